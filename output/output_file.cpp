// Unnamed files, linking and renaming into place, folder locks, and the
// signal-time removal of the few names a run ever gives a temporary file.
#include "output/output_file.h"

#include <fcntl.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "base/limits.h"
#include "platform/processes.h"
#include "platform/signals.h"

namespace treesheet {

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 18;

// Paths of the temporary names that exist now, for the signal handler. A
// handler may only use async-signal-safe calls, so the paths live in fixed
// buffers. Only two kinds of name ever exist: the fallback file where a file
// system refuses unnamed files, and a link made just before its rename.
// Every file of a run may be staged at once: a sheet of the most pages has a
// PNG, two layers and a tileset or JSON page or two for each page.
constexpr int kCleanupSlots = 8 * static_cast<int>(kMaxPages);
constexpr std::size_t kMaxPath = 4096;
char gCleanupPaths[kCleanupSlots][kMaxPath];
std::atomic<bool> gCleanupUsed[kCleanupSlots];

int RegisterForCleanup(const std::string& path) {
    if (path.empty() || path.size() >= kMaxPath) return -1;
    for (int i = 0; i < kCleanupSlots; ++i) {
        bool expected = false;
        if (gCleanupUsed[i].compare_exchange_strong(expected, true)) {
            // Not yet visible to the handler as a path: write the text first,
            // then publish it with a non-empty first byte.
            gCleanupPaths[i][0] = '\0';
            std::memcpy(gCleanupPaths[i] + 1, path.c_str() + 1, path.size());
            std::atomic_signal_fence(std::memory_order_seq_cst);
            gCleanupPaths[i][0] = path[0];
            return i;
        }
    }
    return -1;
}

void UnregisterFromCleanup(int slot) {
    if (slot < 0) return;
    gCleanupPaths[slot][0] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gCleanupUsed[slot].store(false);
}

extern "C" void RemoveTemporaryNamesAndExit(int signal) {
    for (auto& path : gCleanupPaths) {
        if (path[0] != '\0') unlink(path);
    }
    // End as the signal would have ended the process: its status is 128 + n.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Hidden names are ".treesheet-PID-RANDOM.tmp": the process that made one
// is in its name, so a later run can tell a live run's file from one left by
// a run that was killed (kill -9 during its final step). The random part has
// a fixed length, so a target name of 255 bytes still has room beside it.
constexpr std::string_view kHiddenPrefix = ".treesheet-";
constexpr std::string_view kHiddenSuffix = ".tmp";
constexpr std::size_t kRandomLength = 10;

std::string TemporaryName() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomLength] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Unlikely; the exclusive creation still guarantees a fresh name.
        auto seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(std::clock());
        for (auto& b : bytes) b = static_cast<unsigned char>(seed = seed * 1103515245u + 12345u);
    }
    std::string name = std::string(kHiddenPrefix) + std::to_string(getpid()) + "-";
    for (unsigned char b : bytes) name += kAlphabet[b % (sizeof kAlphabet - 1)];
    return name + std::string(kHiddenSuffix);
}

// The process that made a hidden name, or 0 when the name is not one of ours.
pid_t HiddenNameOwner(std::string_view name) {
    if (!name.starts_with(kHiddenPrefix) || !name.ends_with(kHiddenSuffix)) return 0;
    name.remove_prefix(kHiddenPrefix.size());
    name.remove_suffix(kHiddenSuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != kRandomLength) return 0;
    long long pid = 0;
    for (char c : name.substr(0, dash)) {
        if (c < '0' || c > '9' || pid > 1'000'000'000) return 0;
        pid = pid * 10 + (c - '0');
    }
    return static_cast<pid_t>(pid);
}

// Removes the hidden files of runs that ended without removing them: their
// process is gone, or its number now belongs to a process started later.
// False when the folder cannot be listed; it keeps what it has.
bool RemoveStaleHiddenFiles(int folderFd) {
    const int listed = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return false;
    DIR* folder = fdopendir(listed);
    if (folder == nullptr) {
        close(listed);
        return false;
    }
    std::size_t seen = 0;
    while (const dirent* entry = readdir(folder)) {
        if (++seen > kMaxSweptEntries) break;
        const pid_t owner = HiddenNameOwner(entry->d_name);
        if (owner == 0 || owner == getpid()) continue;
        struct stat info {};
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (!ProcessRanSince(owner, info.st_mtime)) unlinkat(folderFd, entry->d_name, 0);
    }
    closedir(folder);
    return true;
}

// The folders SweepFolders has swept, by device and inode. A fork copies
// them: a batch's sheets leave alone what the batch swept before them.
std::mutex gSweptMutex;
std::set<std::pair<dev_t, ino_t>> gSwept;

bool Swept(const struct stat& folder) {
    const std::lock_guard lock(gSweptMutex);
    return gSwept.contains({folder.st_dev, folder.st_ino});
}

void LockFolder(int fd) {
    // Advisory only; a file system without locks still takes the files.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Gives the unnamed file behind fd a name in the folder. The plain way needs
// a privilege; the /proc way works for everyone.
int LinkUnnamed(int fd, int folderFd, const std::string& name) {
    if (linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW);
}

bool WriteAll(int fd, const char* data, std::size_t size, int& error) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (written == 0) {
            error = ENOSPC;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

OutputFile::OutputFile(OutputTarget target, int fd, int folderFd, std::string namedTemporary, int cleanupSlot)
    : target_(std::move(target)),
      fd_(fd),
      folderFd_(folderFd),
      namedTemporary_(std::move(namedTemporary)),
      cleanupSlot_(cleanupSlot) {
    buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0 && target_.kind != OutputTarget::Kind::kStandardOutput) close(fd_);
    // An unnamed file simply vanishes; a named one that never took its place goes.
    if (!namedTemporary_.empty()) unlinkat(folderFd_, namedTemporary_.c_str(), 0);
    UnregisterFromCleanup(cleanupSlot_);
    if (folderFd_ >= 0) close(folderFd_);
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (failed_) return false;
    const auto* bytes = static_cast<const char*>(data);
    if (buffer_.size() + size > kBufferSize) {
        if (!Flush()) return false;
        if (size >= kBufferSize) {
            failed_ = !WriteAll(fd_, bytes, size, lastErrno_);
            return !failed_;
        }
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return true;
}

bool OutputFile::Flush() {
    if (failed_) return false;
    failed_ = !WriteAll(fd_, buffer_.data(), buffer_.size(), lastErrno_);
    buffer_.clear();
    return !failed_;
}

std::string OutputFile::LastError() const { return lastErrno_ != 0 ? ErrnoText(lastErrno_) : ""; }

Status OutputFile::Finish() {
    if (!Flush()) return {StatusCode::kStreamWrite, LastError()};
    // On disk before any name points at it: a power loss after the swap
    // must not leave an empty file in place of the old one.
    if (target_.kind == OutputTarget::Kind::kFile && fsync(fd_) != 0) {
        return {StatusCode::kStreamWrite, ErrnoText(errno)};
    }
    return Status::Ok();
}

Status OutputFile::Stage() {
    if (target_.kind != OutputTarget::Kind::kFile) return Status::Ok();
    if (target_.exists) {
        // As careful editors do: the new file keeps what the old one had.
        // Only root may give a file away; the mode comes after the owner,
        // since a change of owner clears the set-id bits.
        if (geteuid() == 0) static_cast<void>(fchown(fd_, target_.owner, target_.group));
        if (fchmod(fd_, target_.mode) != 0) return {StatusCode::kCannotReplace, ErrnoText(errno)};
    }
    if (!namedTemporary_.empty()) return Status::Ok();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName();
        if (LinkUnnamed(fd_, folderFd_, name) == 0) {
            namedTemporary_ = name;
            cleanupSlot_ = RegisterForCleanup(JoinPath(target_.folder, name));
            return Status::Ok();
        }
        if (errno != EEXIST) break;
    }
    return {StatusCode::kCannotReplace, ErrnoText(errno)};
}

Status OutputFile::Swap() {
    if (target_.kind != OutputTarget::Kind::kFile) return Status::Ok();
    const char* hidden = namedTemporary_.c_str();
    const char* name = target_.name.c_str();
    // Exchanged in one step: the target holds the new file and the hidden
    // name the old one, which is what an undo needs.
    if (renameat2(folderFd_, hidden, folderFd_, name, RENAME_EXCHANGE) == 0) {
        swapped_ = true;
        hadOldFile_ = true;
        return Status::Ok();
    }
    if (errno != ENOENT && errno != EINVAL) return {StatusCode::kCannotReplace, ErrnoText(errno)};
    if (errno == ENOENT) {
        // No file there: a new name, which an undo removes again.
        if (renameat2(folderFd_, hidden, folderFd_, name, RENAME_NOREPLACE) != 0) {
            return {StatusCode::kCannotReplace, ErrnoText(errno)};
        }
        namedTemporary_.clear();
        swapped_ = true;
        return Status::Ok();
    }
    // A file system that cannot exchange: keep the old file under a second
    // hidden name first, then rename over it.
    const std::string keep = TemporaryName();
    if (linkat(folderFd_, name, folderFd_, keep.c_str(), 0) == 0) {
        hadOldFile_ = true;
    } else if (errno != ENOENT) {
        return {StatusCode::kCannotReplace, ErrnoText(errno)};
    }
    if (renameat(folderFd_, hidden, folderFd_, name) != 0) {
        const int error = errno;
        if (hadOldFile_) unlinkat(folderFd_, keep.c_str(), 0);
        hadOldFile_ = false;
        return {StatusCode::kCannotReplace, ErrnoText(error)};
    }
    // The hidden name now holds the old file, as after an exchange.
    if (hadOldFile_) {
        UnregisterFromCleanup(cleanupSlot_);
        namedTemporary_ = keep;
        cleanupSlot_ = RegisterForCleanup(JoinPath(target_.folder, keep));
    } else {
        namedTemporary_.clear();
    }
    swapped_ = true;
    return Status::Ok();
}

void OutputFile::Settle(bool kept) {
    if (target_.kind != OutputTarget::Kind::kFile) return;
    if (!kept && swapped_) {
        // Back as it was: the old file to its name, or the new name gone.
        if (hadOldFile_) {
            const char* hidden = namedTemporary_.c_str();
            if (renameat2(folderFd_, hidden, folderFd_, target_.name.c_str(), RENAME_EXCHANGE) != 0) {
                renameat(folderFd_, hidden, folderFd_, target_.name.c_str());
            }
        } else {
            unlinkat(folderFd_, target_.name.c_str(), 0);
        }
        swapped_ = false;
    }
    // What is left under the hidden name (the old file, or the new one never
    // put in place) goes.
    if (!namedTemporary_.empty()) unlinkat(folderFd_, namedTemporary_.c_str(), 0);
    namedTemporary_.clear();
    UnregisterFromCleanup(cleanupSlot_);
    cleanupSlot_ = -1;
}

OutputSet::~OutputSet() = default;

OutputFile* OutputSet::Add(const OutputTarget& target, Status& status) {
    int fd = -1;
    int folderFd = -1;
    std::string named;
    int slot = -1;
    switch (target.kind) {
        case OutputTarget::Kind::kStandardOutput:
            fd = STDOUT_FILENO;
            break;
        case OutputTarget::Kind::kStream:
            // No O_CREAT and no O_TRUNC: only what is there is written to.
            do {
                fd = open(target.Path().c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0) {
                status = {StatusCode::kCannotCreate, ErrnoText(errno)};
                return nullptr;
            }
            break;
        case OutputTarget::Kind::kFile: {
            // Readable for the lock; a folder that can only be written and
            // searched still takes the file, unlocked.
            folderFd = open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folderFd < 0) folderFd = open(target.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (folderFd < 0) {
                status = {StatusCode::kCannotCreate, "folder " + target.folder + ": " + ErrnoText(errno)};
                return nullptr;
            }
            fd = openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
                // This file system keeps no unnamed files: a hidden name,
                // removed on failure and by the termination signals.
                for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
                    named = TemporaryName();
                    fd = openat(folderFd, named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
                    if (fd < 0 && errno != EEXIST) break;
                }
                if (fd >= 0) slot = RegisterForCleanup(JoinPath(target.folder, named));
            }
            if (fd < 0) {
                status = {StatusCode::kCannotCreate, ErrnoText(errno)};
                close(folderFd);
                return nullptr;
            }
            break;
        }
    }
    files_.push_back(std::unique_ptr<OutputFile>(new OutputFile(target, fd, folderFd, named, slot)));
    return files_.back().get();
}

Status OutputSet::CommitAll() {
    failed_ = nullptr;
    for (auto& file : files_) {
        if (Status finished = file->Finish(); !finished) {
            failed_ = &file->Target();
            return finished;
        }
    }
    // One lock per folder, taken in a fixed order so that two runs writing
    // to the same folders never wait for each other in a circle.
    struct Folder {
        dev_t device;
        ino_t inode;
        int fd;
        bool swept;
    };
    std::vector<Folder> folders;
    for (auto& file : files_) {
        if (file->Target().kind != OutputTarget::Kind::kFile) continue;
        struct stat info {};
        if (fstat(file->folderFd_, &info) != 0) continue;
        folders.push_back({info.st_dev, info.st_ino, file->folderFd_, Swept(info)});
    }
    std::sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    });
    folders.erase(std::unique(folders.begin(), folders.end(),
                              [](const Folder& a, const Folder& b) { return a.device == b.device && a.inode == b.inode; }),
                  folders.end());
    for (const Folder& folder : folders) {
        LockFolder(folder.fd);
        if (!folder.swept) RemoveStaleHiddenFiles(folder.fd);
    }
    // A folder's new names are on disk once it is flushed; one opened only
    // to be searched cannot be, and keeps what the file system does.
    auto flushFolders = [&] {
        for (const Folder& folder : folders) fsync(folder.fd);
    };
    Status status;
    {
        // From the first swap to the last, a signal waits: the files on disk
        // are all old or all new.
        TerminationSignalsHeld held;
        std::size_t swapped = 0;
        for (auto& file : files_) {
            status = file->Stage();
            if (!status) {
                failed_ = &file->Target();
                break;
            }
        }
        if (status) {
            flushFolders();
            for (; swapped < files_.size(); ++swapped) {
                status = files_[swapped]->Swap();
                if (!status) {
                    failed_ = &files_[swapped]->Target();
                    break;
                }
            }
        }
        // Undone in reverse, so two outputs in one folder come back in order.
        for (auto file = files_.rbegin(); file != files_.rend(); ++file) (*file)->Settle(status.ok());
        flushFolders();
    }
    for (const Folder& folder : folders) flock(folder.fd, LOCK_UN);
    return status;
}

void SweepFolders(const std::vector<std::string>& folders) {
    for (const std::string& path : folders) {
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (fstat(fd, &info) == 0 && !Swept(info)) {
            LockFolder(fd);
            const bool listed = RemoveStaleHiddenFiles(fd);
            flock(fd, LOCK_UN);
            if (listed) {
                const std::lock_guard lock(gSweptMutex);
                gSwept.insert({info.st_dev, info.st_ino});
            }
        }
        close(fd);
    }
}

void InstallOutputCleanup() {
    InstallTerminationHandler(RemoveTemporaryNamesAndExit);
    IgnorePipeAndFileSizeSignals();
}

Status WriteWholeFile(const OutputTarget& target, const std::string& bytes) {
    OutputSet set;
    Status status;
    OutputFile* file = set.Add(target, status);
    if (file == nullptr) return status;
    if (!file->Write(bytes.data(), bytes.size())) return {StatusCode::kStreamWrite, file->LastError()};
    return set.CommitAll();
}

}  // namespace treesheet
