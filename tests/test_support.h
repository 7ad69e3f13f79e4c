// Helpers shared by the tests: running the program as a child process,
// temporary folders and whole-file reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace treesheet::testing {

// The program under test, built beside the tests.
extern const std::string kExe;

struct ProcessResult {
    int exitStatus = -1;  // when it exited
    int signal = 0;       // when a signal ended it
    std::string standardOutput;
    std::string standardError;
};

// Runs program with args (argv[0] is the program), waiting for it to end.
// beforeExec runs in the child just before exec (limits, user switch, env).
ProcessResult RunProcess(const std::vector<std::string>& args,
                         const std::function<void()>& beforeExec = {});

// A fresh folder under /tmp, removed with its content on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> Entries() const;

private:
    std::string path_;
};

// For runs as an unprivileged user: switches to the user nobody (when root)
// in the child just before exec.
void BecomeUnprivileged();

// A copy of the program (and its window module) in a fresh folder that every
// user can reach, wherever the build lies: an unprivileged user may not be
// able to enter the build folder.
class ReachableProgram {
public:
    ReachableProgram();
    const std::string& Path() const { return path_; }

private:
    TempFolder folder_;
    std::string path_;
};

std::string ReadFile(const std::string& path);

// A PNG decoded by libpng into 0xAARRGGBB pixels; width 0 when it is no PNG.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
DecodedImage DecodePng(const std::string& bytes);
// The number of newline characters in text.
int CountLines(const std::string& text);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace treesheet::testing
