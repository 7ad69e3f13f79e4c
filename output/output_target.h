// Where an output goes, found before the run as the kernel would find it:
// links followed to the file they end at, folders resolved, and what is
// there now (a regular file to replace atomically, or something to write
// through, as the shell's ">" would: a device, a FIFO, a socket, a terminal).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/status.h"

namespace treesheet {

struct OutputTarget {
    enum class Kind {
        kFile,            // a regular file or a new name: replaced atomically
        kStream,          // anything else that exists there: written through
        kStandardOutput,  // "-"
    };
    Kind kind = Kind::kFile;
    std::string given;  // the path as the user gave it
    // The file the bytes go to, after every link: its folder (absolute, as
    // the kernel resolves it) and its name in that folder.
    std::string folder;
    std::string name;
    // The given path's own folder resolved, with the given name: how files
    // beside each other refer to this one.
    std::string givenFolder;
    std::string givenName;
    // What is there now; a replaced file keeps its mode, owner and group.
    bool exists = false;
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;

    std::string Path() const;
};

// The last part of a path: what follows its last slash.
std::string NameOf(const std::string& path);

// name in folder: "/name" in the root, "folder/name" elsewhere.
std::string JoinPath(const std::string& folder, const std::string& name);

// The nearest folder holding a file named marker, from folder (absolute)
// upwards, folder itself first: the root of the project a file is written
// into, say. Empty when no folder up to the root holds one.
std::string NearestFolderHolding(const std::string& folder, const std::string& marker);

// Resolves given for writing: follows symbolic links (a loop or more than 40
// links is an error), and checks that the user could write there with the
// shell's ">": an existing file must be writable, a new one needs a writable
// folder, and a folder is no target.
Status ResolveOutputTarget(const std::string& given, OutputTarget& target);

// Folders resolved as the kernel resolves them, each text once: many names
// in few folders are found quickly.
class RealFolders {
public:
    Status Resolve(const std::string& folder, std::string& resolved);

private:
    std::unordered_map<std::string, std::string> known_;
};

// Where given ends, as ResolveOutputTarget finds it, without asking whether
// the user may write there: what tells one file from another (SameFile).
Status FindOutputFile(const std::string& given, OutputTarget& target, RealFolders& folders);

OutputTarget StandardOutputTarget();

// Whether two targets end at the same file: the same file after every link,
// or the same name in the same resolved folder; standard output only with
// itself.
bool SameFile(const OutputTarget& a, const OutputTarget& b);

// Outputs by the file each ends at, told apart as SameFile tells two apart,
// each found in constant time however many there are.
class FileClaims {
public:
    // Claims target's file for claimant, numbered on from the claims before
    // it; returns the earliest earlier claimant of the same file, if any.
    std::optional<std::size_t> Claim(const OutputTarget& target, std::size_t claimant);

private:
    std::unordered_map<std::string, std::size_t> claims_;  // by Path() and by the given name in its folder
    std::optional<std::size_t> standardOutput_;
};

}  // namespace treesheet
