// Temporary file, rename-over-target, and the signal-time cleanup of leftovers.
#include "output/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace treesheet {

namespace {

// Paths of the temporary files now open, for the signal handler. A handler may
// only use async-signal-safe calls, so the paths live in fixed buffers.
constexpr int kCleanupSlots = 8;
// Counts the terminating zero, so the longest path a slot can hold has 4095 characters.
constexpr std::size_t kMaxPath = 4096;
// The handler looks only at the first byte of a slot: zero means there is nothing to remove.
// Static storage starts zeroed, so every slot begins empty.
char gCleanupPaths[kCleanupSlots][kMaxPath];
std::atomic<bool> gCleanupUsed[kCleanupSlots];

// Returns the slot taken, or -1 when the path is too long or all slots are in use. The save still
// goes ahead with -1; its temporary file is just not removed by the signal handler.
int RegisterForCleanup(const std::string& path) {
    if (path.size() >= kMaxPath) return -1;
    for (int i = 0; i < kCleanupSlots; ++i) {
        bool expected = false;
        if (gCleanupUsed[i].compare_exchange_strong(expected, true)) {
            // The slot is not yet visible to the handler as a path: write the
            // text first, then publish it with a non-empty first byte.
            gCleanupPaths[i][0] = '\0';
            // Starting at the second character, path.size() bytes take in the rest of the text and
            // its terminating zero. The path must not be empty.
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
    // The path is blanked before the slot is released. In the opposite order another thread could
    // claim the slot and have its new path wiped.
    gCleanupPaths[slot][0] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gCleanupUsed[slot].store(false);
}

extern "C" void RemoveTemporaryFilesAndExit(int signal) {
    for (auto& path : gCleanupPaths) {
        if (path[0] != '\0') unlink(path);
    }
    // With the default action back in place, raising the signal again ends the process by that
    // signal, so a parent sees the true cause of the exit.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string ErrnoText(int error) { return std::strerror(error); }

// The temporary file is made in this folder because rename cannot cross file systems. "out.png"
// gives ".", "/out.png" gives "/" and "a/b/out.png" gives "a/b".
std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[8] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Unlikely; the exclusive open still guarantees a fresh file.
        auto seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(clock());
        for (auto& b : bytes) b = static_cast<unsigned char>(seed = seed * 1103515245u + 12345u);
    }
    std::string suffix;
    // sizeof counts the string's terminating zero; subtracting it leaves 36 characters to choose
    // from.
    for (unsigned char b : bytes) suffix += kAlphabet[b % (sizeof kAlphabet - 1)];
    return suffix;
}

}  // namespace

AtomicFile::AtomicFile(std::string target, std::string tempPath, std::FILE* file, int slot)
    : target_(std::move(target)), tempPath_(std::move(tempPath)), file_(file), slot_(slot) {}

// On failure returns null with the reason in status; on success status is left as it was. The
// target itself is not touched until Commit.
std::unique_ptr<AtomicFile> AtomicFile::Create(const std::string& target, Status& status) {
    if (target.empty()) {
        status = {StatusCode::kCannotCreate, "empty path"};
        return nullptr;
    }
    const std::string folder = FolderOf(target);
    const std::string base = BaseNameOf(target);
    // A path ending in a slash, such as "out/", leaves an empty base name and is refused here.
    if (base.empty() || base == "." || base == "..") {
        status = {StatusCode::kCannotCreate, "not a file name"};
        return nullptr;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tempPath = folder + "/." + base + "." + RandomSuffix() + ".tmp";
        // O_EXCL makes the open fail if the name already exists, so another file is never
        // overwritten. Only that failure is retried with a new suffix; any other ends the attempt
        // at once.
        int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            status = {StatusCode::kCannotCreate, ErrnoText(errno)};
            return nullptr;
        }
        int slot = RegisterForCleanup(tempPath);
        std::FILE* file = fdopen(fd, "wb");
        // A sheet is a few hundred kilobytes: write it in large pieces.
        if (file != nullptr) std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
        if (file == nullptr) {
            status = {StatusCode::kCannotCreate, ErrnoText(errno)};
            // Without a stream the descriptor is still ours to close. The file is unlinked before
            // its slot is given up, so a signal in between still finds the path.
            close(fd);
            unlink(tempPath.c_str());
            UnregisterFromCleanup(slot);
            return nullptr;
        }
        return std::unique_ptr<AtomicFile>(new AtomicFile(target, std::move(tempPath), file, slot));
    }
    status = {StatusCode::kCannotCreate, "could not find a free temporary file name"};
    return nullptr;
}

// An object destroyed without a successful Commit removes its temporary file and leaves the target
// alone.
AtomicFile::~AtomicFile() { Discard(); }

// Each part is reset once released, so a second call does nothing, as when the destructor runs
// after a failed Commit.
void AtomicFile::Discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!tempPath_.empty()) {
        unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    UnregisterFromCleanup(slot_);
    slot_ = -1;
}

// True means only that the stream took the bytes; they may still sit in its buffer and fail in a
// later Write, Flush or Commit.
bool AtomicFile::Write(const void* data, std::size_t size) {
    if (file_ == nullptr) return false;
    if (std::fwrite(data, 1, size, file_) != size) {
        lastErrno_ = errno;
        return false;
    }
    return true;
}

bool AtomicFile::Flush() {
    if (file_ == nullptr) return false;
    if (std::fflush(file_) != 0) {
        lastErrno_ = errno;
        return false;
    }
    return true;
}

std::string AtomicFile::LastError() const { return lastErrno_ != 0 ? ErrnoText(lastErrno_) : ""; }

Status AtomicFile::Commit() {
    if (file_ == nullptr) return {StatusCode::kCannotReplace, "file already closed"};
    // Bytes still buffered can fail here (a full disk shows late). There is no
    // fsync: the rename already gives readers the old or the whole new file,
    // and a sync would cost more than painting the sheet.
    bool written = std::fflush(file_) == 0;
    // errno is saved at once because the fclose below may change it.
    int cause = errno;
    // file_ is emptied before closing, so a Discard on the failure path cannot close the same
    // stream twice.
    std::FILE* file = std::exchange(file_, nullptr);
    // fclose runs whether or not the flush succeeded, but its error counts only if the flush did,
    // which keeps the first cause.
    if (std::fclose(file) != 0 && written) {
        written = false;
        cause = errno;
    }
    if (!written) {
        lastErrno_ = cause;
        Discard();
        return {StatusCode::kStreamWrite, ErrnoText(cause)};
    }
    if (std::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        lastErrno_ = errno;
        Discard();
        return {StatusCode::kCannotReplace, ErrnoText(lastErrno_)};
    }
    // After the rename the temporary name is gone. Clearing it keeps the destructor from unlinking
    // a path that is no longer ours.
    tempPath_.clear();
    UnregisterFromCleanup(slot_);
    slot_ = -1;
    return Status::Ok();
}

Status WriteFileAtomically(const std::string& path, const std::string& bytes) {
    Status status;
    auto file = AtomicFile::Create(path, status);
    if (!file) return status;
    // Returning early destroys the file object, which removes the partly written temporary file.
    if (!file->Write(bytes.data(), bytes.size())) return {StatusCode::kStreamWrite, file->LastError()};
    return file->Commit();
}

void InstallTemporaryFileCleanup() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryFilesAndExit;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    // Past RLIMIT_FSIZE, write() then fails with EFBIG and the save reports it.
    std::signal(SIGXFSZ, SIG_IGN);
}

// Looks without creating anything, so a bad path can be reported early. The answer can change
// before the save, and Create and Commit still report their own failures.
Status ProbeOutputPath(const std::string& path) {
    auto cannot = [](std::string cause) { return Status{StatusCode::kCannotCreate, std::move(cause)}; };
    if (path.empty()) return cannot("empty path");
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return cannot("is a directory");
    const std::string folder = FolderOf(path);
    if (stat(folder.c_str(), &info) != 0) return cannot("folder " + folder + ": " + ErrnoText(errno));
    if (!S_ISDIR(info.st_mode)) return cannot("folder " + folder + ": not a directory");
    // Adding a name to a folder takes both write and search permission on it. An existing target's
    // own permissions are not checked, since rename replaces its folder entry instead of writing
    // into it.
    if (access(folder.c_str(), W_OK | X_OK) != 0) return cannot("folder " + folder + ": " + ErrnoText(errno));
    return Status::Ok();
}

}  // namespace treesheet
