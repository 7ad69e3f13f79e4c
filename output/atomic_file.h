// Writes a file so that readers only ever see the old file or the complete
// new one: the bytes go to a fresh temporary file beside the target, which is
// renamed over it once complete and removed on any failure or interruption.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "output/output_stream.h"
#include "output/status.h"

namespace treesheet {

class AtomicFile : public OutputStream {
public:
    // Creates the temporary file (a fresh name, opened exclusively, never
    // through a link). Returns null with the cause in status when it cannot.
    static std::unique_ptr<AtomicFile> Create(const std::string& target, Status& status);
    ~AtomicFile() override;

    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Write(const void* data, std::size_t size) override;
    bool Flush() override;
    std::string LastError() const override;

    // Flushes and closes the temporary file, then renames it over the
    // target. On failure the temporary file is removed (a write that failed
    // late is kStreamWrite).
    Status Commit();

private:
    AtomicFile(std::string target, std::string tempPath, std::FILE* file, int slot);
    void Discard();

    std::string target_;
    std::string tempPath_;
    std::FILE* file_;
    int slot_;  // index in the interrupt-cleanup table, or -1
    int lastErrno_ = 0;
};

// Writes bytes to path through an AtomicFile.
Status WriteFileAtomically(const std::string& path, const std::string& bytes);

// Makes SIGINT, SIGTERM and SIGHUP remove every temporary file still open
// before the process ends with that signal, and makes writes past a file-size
// limit fail with an error instead of killing the process.
void InstallTemporaryFileCleanup();

// Checks before any work that a file can be created at path: its folder
// exists and is writable, and path does not name a folder.
Status ProbeOutputPath(const std::string& path);

}  // namespace treesheet
