// Writing a run's outputs so that they can be trusted: every file is written
// completely and flushed to disk before any is put in place, and then all are
// put in place together, or none. A regular file's new content is written
// unnamed (O_TMPFILE) in the target's own folder, so a run killed while it
// paints leaves nothing behind; only at the end is it given a hidden name and
// swapped with the target, keeping the old file's mode (and, for root, its
// owner and group). When one swap fails, the files already swapped are put
// back. Anything else (a device, a FIFO, standard output) is written through
// as the shell's ">" would. Concurrent runs writing the same files take their
// final step one at a time (an advisory lock on each folder), so the files on
// disk always come from one run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "output/output_stream.h"
#include "output/output_target.h"
#include "base/status.h"

namespace treesheet {

class OutputFile : public OutputStream {
public:
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Write(const void* data, std::size_t size) override;
    bool Flush() override;
    std::string LastError() const override;

    const OutputTarget& Target() const { return target_; }

private:
    friend class OutputSet;
    OutputFile(OutputTarget target, int fd, int folderFd, std::string namedTemporary, int cleanupSlot);
    // Writes out what is buffered and, for a regular file, flushes it to
    // disk; kStreamWrite when the bytes are refused.
    Status Finish();
    // The three steps of putting a finished regular file in place (streams
    // are already there): give it a hidden name beside its target; swap it
    // with the target (the old file, if any, keeps the hidden name); and
    // either drop the old file (kept) or undo the swap.
    Status Stage();
    Status Swap();
    void Settle(bool kept);

    OutputTarget target_;
    int fd_;
    int folderFd_;                // the target's folder, for the *at calls and the lock
    std::string namedTemporary_;  // the hidden name, once the content has one
    int cleanupSlot_;
    bool swapped_ = false;     // the target holds the new content now
    bool hadOldFile_ = false;  // and the hidden name the old one
    std::vector<char> buffer_;
    int lastErrno_ = 0;
    bool failed_ = false;
};

class OutputSet {
public:
    OutputSet() = default;
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Opens the output: an unnamed file in the target's folder, or the stream
    // itself (a FIFO's open waits for its reader, as with the shell). Null
    // with the cause in status when it cannot.
    OutputFile* Add(const OutputTarget& target, Status& status);

    // Finishes every file and flushes it to disk; then, with the termination
    // signals held off and each folder locked, puts them all in place: each
    // is given a hidden name, the folders are flushed, and each is swapped
    // with its target. A failure at any step leaves every earlier file as it
    // was (the swapped ones are swapped back) and FailedTarget() names the
    // file that failed. Hidden files left by runs that were killed during
    // their final step (kill -9) are removed from the folders on the way,
    // unless SweepFolders has swept the folder already.
    Status CommitAll();

    // The output whose step failed in the last CommitAll, or null.
    const OutputTarget* FailedTarget() const { return failed_; }

    std::size_t Size() const { return files_.size(); }

private:
    std::vector<std::unique_ptr<OutputFile>> files_;
    const OutputTarget* failed_ = nullptr;
};

// Makes the termination signals remove any named temporary file before the
// process ends with that signal (signals ignored at start stay ignored), and
// turns broken pipes and file-size limits into write errors.
void InstallOutputCleanup();

// Removes from each folder the hidden files that runs killed during their
// final step left there, as CommitAll does, and marks the folder swept:
// CommitAll, in this process and in the processes it forks from now on,
// leaves a swept folder's other entries alone. For a batch, whose sheets
// write into the same folders: one listing of a folder for the whole batch
// instead of one for each sheet. A folder that cannot be listed is left
// unmarked. Each folder's listing stops after kMaxSweptEntries entries.
void SweepFolders(const std::vector<std::string>& folders);

// The most entries one folder's sweep looks at: a folder of millions of
// files costs its writers a bounded listing, and keeps the rest of its
// hidden files for a later sweep to meet.
inline constexpr std::size_t kMaxSweptEntries = std::size_t{1} << 20;

// Writes bytes to one target through its own OutputSet.
Status WriteWholeFile(const OutputTarget& target, const std::string& bytes);

}  // namespace treesheet
