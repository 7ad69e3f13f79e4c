// Unnamed files, linking and renaming into place, folder locks, and the
// signal-time removal of the few names a run ever gives a temporary file.
#include "output/output_file.h"

#include <fcntl.h>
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
#include <utility>

#include "platform/signals.h"

namespace treesheet {

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 18;

// Paths of the temporary names that exist now, for the signal handler. A
// handler may only use async-signal-safe calls, so the paths live in fixed
// buffers. Only two kinds of name ever exist: the fallback file where a file
// system refuses unnamed files, and a link made just before its rename.
constexpr int kCleanupSlots = 16;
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

// A name of fixed length, whatever the target's: a target name of 255 bytes
// still has room beside it.
std::string TemporaryName() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[10] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Unlikely; the exclusive creation still guarantees a fresh name.
        auto seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(std::clock());
        for (auto& b : bytes) b = static_cast<unsigned char>(seed = seed * 1103515245u + 12345u);
    }
    std::string name = ".treesheet-";
    for (unsigned char b : bytes) name += kAlphabet[b % (sizeof kAlphabet - 1)];
    return name + ".tmp";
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
    return Status::Ok();
}

Status OutputFile::PutInPlace() {
    if (target_.kind != OutputTarget::Kind::kFile) return Status::Ok();
    if (target_.exists) {
        // As careful editors do: the new file keeps what the old one had.
        // Only root may give a file away; the mode comes after the owner,
        // since a change of owner clears the set-id bits.
        if (geteuid() == 0) static_cast<void>(fchown(fd_, target_.owner, target_.group));
        if (fchmod(fd_, target_.mode) != 0) return {StatusCode::kCannotReplace, ErrnoText(errno)};
    }
    if (!namedTemporary_.empty()) {
        if (renameat(folderFd_, namedTemporary_.c_str(), folderFd_, target_.name.c_str()) != 0) {
            return {StatusCode::kCannotReplace, ErrnoText(errno)};
        }
        namedTemporary_.clear();
        return Status::Ok();
    }
    // A new name takes the file directly; an existing one is replaced by a
    // link made beside it and renamed over it in one step.
    if (!target_.exists && LinkUnnamed(fd_, folderFd_, target_.name) == 0) return Status::Ok();
    if (!target_.exists && errno != EEXIST) return {StatusCode::kCannotReplace, ErrnoText(errno)};
    const std::string link = TemporaryName();
    const int slot = RegisterForCleanup(JoinPath(target_.folder, link));
    Status status;
    if (LinkUnnamed(fd_, folderFd_, link) != 0) {
        status = {StatusCode::kCannotReplace, ErrnoText(errno)};
    } else if (renameat(folderFd_, link.c_str(), folderFd_, target_.name.c_str()) != 0) {
        status = {StatusCode::kCannotReplace, ErrnoText(errno)};
        unlinkat(folderFd_, link.c_str(), 0);
    }
    UnregisterFromCleanup(slot);
    return status;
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
    for (auto& file : files_) {
        if (Status finished = file->Finish(); !finished) return finished;
    }
    // One lock per folder, taken in a fixed order so that two runs writing
    // to the same folders never wait for each other in a circle.
    struct Lock {
        dev_t device;
        ino_t inode;
        int fd;
    };
    std::vector<Lock> locks;
    for (auto& file : files_) {
        if (file->Target().kind != OutputTarget::Kind::kFile) continue;
        struct stat info {};
        if (fstat(file->folderFd_, &info) != 0) continue;
        locks.push_back({info.st_dev, info.st_ino, file->folderFd_});
    }
    std::sort(locks.begin(), locks.end(), [](const Lock& a, const Lock& b) {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    });
    locks.erase(std::unique(locks.begin(), locks.end(),
                            [](const Lock& a, const Lock& b) { return a.device == b.device && a.inode == b.inode; }),
                locks.end());
    for (const Lock& lock : locks) {
        // Advisory only; a file system without locks still takes the files.
        while (flock(lock.fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    Status status;
    {
        // From the first rename to the last, a signal waits: the files on
        // disk are all old or all new.
        TerminationSignalsHeld held;
        for (auto& file : files_) {
            status = file->PutInPlace();
            if (!status) break;
        }
    }
    for (const Lock& lock : locks) flock(lock.fd, LOCK_UN);
    return status;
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
