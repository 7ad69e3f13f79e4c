// Link following with lstat and readlink, folders with realpath.
#include "output/output_target.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace treesheet {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path

// "out/a.png" gives "out", "/a.png" gives "/", and "a.png" gives "."; without the root case, the
// prefix before a leading slash would be an empty string.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

Status Cannot(std::string cause) { return {StatusCode::kCannotCreate, std::move(cause)}; }

// The folder as the kernel resolves it: links and ".." taken, absolute.
Status RealFolder(const std::string& folder, std::string& out) {
    // Given a null buffer, realpath allocates its result with malloc, so it must go back through
    // free.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(folder.c_str(), nullptr), &std::free);
    if (!resolved) return Cannot("folder " + folder + ": " + ErrnoText(errno));
    out = resolved.get();
    return Status::Ok();
}

bool ReadLink(const std::string& path, std::string& target) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) return false;
        // readlink cuts a long target silently and adds no terminator. A length equal to the
        // buffer's may therefore be a cut one: 256 bytes read into 256 are read again with 512.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string NearestFolderHolding(const std::string& folder, const std::string& marker) {
    std::string at = folder;
    for (;;) {
        struct stat info {};
        if (stat(JoinPath(at, marker).c_str(), &info) == 0 && S_ISREG(info.st_mode)) return at;
        if (at.empty() || at == "/") return "";
        const std::size_t slash = at.rfind('/');
        at = slash == 0 || slash == std::string::npos ? "/" : at.substr(0, slash);
    }
}

std::string OutputTarget::Path() const { return JoinPath(folder, name); }

namespace {

// Where given ends: links followed to the file they end at, its folder and
// the given name's folder resolved, what is there now; type is its file
// type (0 when nothing is there). Folders resolved before are taken from
// folders, when given.
Status Locate(const std::string& given, OutputTarget& target, mode_t& type, RealFolders* folders) {
    target = OutputTarget{};
    target.given = given;
    type = 0;
    if (given.empty()) return Cannot("empty path");
    target.givenName = NameOf(given);
    if (target.givenName.empty() || target.givenName == "." || target.givenName == "..") {
        return Cannot("not a file name");
    }

    std::string path = given;
    struct stat info {};
    int links = 0;
    for (;; ++links) {
        if (lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) return Cannot(ErrnoText(errno));
            target.exists = false;
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            target.exists = true;
            break;
        }
        if (links == kMaxLinks) return Cannot(ErrnoText(ELOOP));
        std::string next;
        if (!ReadLink(path, next)) return Cannot(ErrnoText(errno));
        // A relative link is read from the link's own folder.
        path = next.starts_with('/') ? next : FolderOf(path) + "/" + next;
    }
    target.name = NameOf(path);
    if (target.name.empty() || target.name == "." || target.name == "..") return Cannot("not a file name");
    auto real = [&](const std::string& folder, std::string& out) {
        return folders != nullptr ? folders->Resolve(folder, out) : RealFolder(folder, out);
    };
    if (Status folder = real(FolderOf(path), target.folder); !folder) return folder;
    if (Status folder = real(FolderOf(given), target.givenFolder); !folder) return folder;
    if (target.exists) {
        type = info.st_mode & S_IFMT;
        target.mode = info.st_mode & 07777;
        target.owner = info.st_uid;
        target.group = info.st_gid;
        if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) target.kind = OutputTarget::Kind::kStream;
    }
    return Status::Ok();
}

}  // namespace

Status RealFolders::Resolve(const std::string& folder, std::string& out) {
    if (const auto known = known_.find(folder); known != known_.end()) {
        out = known->second;
        return Status::Ok();
    }
    if (Status resolved = RealFolder(folder, out); !resolved) return resolved;
    known_.emplace(folder, out);
    return Status::Ok();
}

Status FindOutputFile(const std::string& given, OutputTarget& target, RealFolders& folders) {
    mode_t type = 0;
    return Locate(given, target, type, &folders);
}

Status ResolveOutputTarget(const std::string& given, OutputTarget& target) {
    mode_t type = 0;
    if (Status located = Locate(given, target, type, nullptr); !located) return located;
    if (target.exists) {
        if (type == S_IFDIR) return Cannot("is a directory");
        if (type != S_IFREG) return Status::Ok();
        // The shell's ">" opens an existing file for writing: the user must be
        // allowed to, even though the file is replaced rather than rewritten.
        if (faccessat(AT_FDCWD, target.Path().c_str(), W_OK, AT_EACCESS) != 0) return Cannot(ErrnoText(errno));
    }
    target.kind = OutputTarget::Kind::kFile;
    if (faccessat(AT_FDCWD, target.folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return Cannot("folder " + target.folder + ": " + ErrnoText(errno));
    }
    return Status::Ok();
}

OutputTarget StandardOutputTarget() {
    OutputTarget target;
    target.kind = OutputTarget::Kind::kStandardOutput;
    target.given.assign(1, '-');  // assign, not = "-": GCC 12 misreads the one-byte copy (-Wrestrict)
    target.name = "standard output";
    return target;
}

bool SameFile(const OutputTarget& a, const OutputTarget& b) {
    // Standard output has no folder and only a label for a name, so its kind decides before any
    // paths are compared.
    if (a.kind == OutputTarget::Kind::kStandardOutput || b.kind == OutputTarget::Kind::kStandardOutput) {
        return a.kind == b.kind;
    }
    return a.Path() == b.Path() || (a.givenFolder == b.givenFolder && a.givenName == b.givenName);
}

std::optional<std::size_t> FileClaims::Claim(const OutputTarget& target, std::size_t claimant) {
    if (target.kind == OutputTarget::Kind::kStandardOutput) {
        if (standardOutput_) return standardOutput_;
        standardOutput_ = claimant;
        return std::nullopt;
    }
    // SameFile's two names, each kept with the first to claim it, in one
    // table: the file a name ends at is no link, so it is never another
    // output's given name unless that output ends there too. A name in a
    // folder holds no slash, so folder and name joined tell both apart.
    const std::string file = target.Path();
    const std::string given = JoinPath(target.givenFolder, target.givenName);
    std::optional<std::size_t> earlier;
    for (const std::string* name : {&file, &given}) {
        const auto [at, added] = claims_.try_emplace(*name, claimant);
        if (!added) earlier = std::min(earlier.value_or(at->second), at->second);
        if (given == file) break;
    }
    return earlier;
}

}  // namespace treesheet
