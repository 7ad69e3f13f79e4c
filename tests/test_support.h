// Helpers shared by the tests and the benchmarks: child processes (started,
// timed, their output captured), temporary folders, the file cases every
// writer of outputs must get right, PNG reads and writes, and pixel hashes.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace treesheet::testing {

// The program under test, built beside the tests.
extern const std::string kExe;

// The names in order, to compare listings whatever order they came in.
std::vector<std::string> Sorted(std::vector<std::string> names);

struct ProcessResult {
    int exitStatus = -1;  // when it exited
    int signal = 0;       // when a signal ended it
    std::string standardOutput;
    std::string standardError;
    double wallMs = 0;      // from the start to the child reaped
    double cpuSeconds = 0;  // the child's own user and system time
};

// A child started with StartProcess: standard input an empty pipe, its
// standard output and error captured. Waited for (and so reaped) once, by
// Wait or, failing that, on destruction after a SIGKILL.
class ChildProcess {
public:
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();

    void Signal(int signal) const;
    ProcessResult Wait();
    int Pid() const { return pid_; }

private:
    friend ChildProcess StartProcess(const std::vector<std::string>&, const std::function<void()>&);
    ChildProcess(int pid, int outFd, int errFd, double startMs);
    int pid_;
    int outFd_, errFd_;
    double startMs_;
};

// Starts program args[0] with args (argv[0] is the program). beforeExec runs
// in the child just before exec (limits, user switch, signals); without it the
// child is spawned without copying this process, so its start costs what a
// shell's would, whatever this process's size (the benchmarks time it).
ChildProcess StartProcess(const std::vector<std::string>& args, const std::function<void()>& beforeExec = {});

// Runs program with args, waiting for it to end.
ProcessResult RunProcess(const std::vector<std::string>& args, const std::function<void()>& beforeExec = {});
// The program (kExe) run headless with args.
ProcessResult RunHeadless(std::vector<std::string> args);

// Runs body in a child copy of this process (which ends when body returns)
// and returns its wait status.
int RunInChild(const std::function<void()>& body);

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

// The file cases every writer of outputs must get right, made inside a
// test's own folder; the writer under test is a callback, so the program and
// the in-process writer meet the same cases. The checks stay with the tests.

// Links made in folder: link.png -> real/t.png (a file holding "old"),
// chain.png -> link.png, dangling.png -> real/made.png, loop-a.png <->
// loop-b.png, and lk -> real. Returns the names made in folder.
std::vector<std::string> MakeLinkCases(const TempFolder& folder);

// What became of targets that are not regular files once written through.
struct StreamCases {
    std::string fifoReceived;  // everything the FIFO's reader got
    bool fifoStayed = false;   // still a FIFO afterwards
    bool deviceMade = false;   // this process may make device nodes
    bool deviceStayed = false; // still a character device afterwards
    std::vector<std::string> names;  // made in folder
};
// Calls write(path) for a FIFO made in folder (read whole on a thread
// meanwhile), then for a device node with the null device's numbers when one
// can be made.
StreamCases WriteThroughStreamCases(const TempFolder& folder, const std::function<void(const std::string&)>& write);

// Files of the given modes holding "old" (owned by nobody when run as root),
// each replaced by replace(path): their status before and after.
struct ModeCase {
    std::string name;
    mode_t mode;
};
struct ReplacedFile {
    std::string path;
    struct stat before {};
    struct stat after {};
};
std::vector<ReplacedFile> ReplaceFilesOfModes(const TempFolder& folder, const std::vector<ModeCase>& cases,
                                              const std::function<void(const std::string&)>& replace);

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
// A picture an engine drew compared with a frame of a sheet drawn on it with
// its top left corner at (left, top): how many of the picture's pixels differ,
// a transparent pixel of the frame showing the background.
struct FrameRect {
    int x = 0, y = 0, width = 0, height = 0;
};
int DifferingFromFrame(const DecodedImage& picture, const DecodedImage& sheet, const FrameRect& frame, int left,
                       int top, std::uint32_t background);
// The same for a frame whose corner lands between pixels (an anchor ending
// in .5): the fewest differing over the whole-pixel corners beside it, 0
// when one shows the frame exactly.
int FewestDifferingNear(const DecodedImage& picture, const DecodedImage& sheet, const FrameRect& frame, double left,
                        double top, std::uint32_t background);
// A PNG of one row holding pixels (0xAARRGGBB), encoded by libpng itself.
std::string PngStrip(const std::vector<std::uint32_t>& pixels);
// FNV-1a over the pixels' bytes, lowest byte first: the hash the golden
// tables hold.
std::uint64_t PixelHash(const std::vector<std::uint32_t>& pixels);
// The pages under docs/ as the tests run what they show: a page's text, one
// section of it, its code blocks of one language, and its shell commands
// run as written.

// The text of docs/page in the source tree ("engines/love2d.md").
std::string DocPage(const std::string& page);
// The part of markdown from the line that is heading exactly ("## Godot 3")
// to the next heading of its level or above; empty when there is none.
std::string DocSection(const std::string& markdown, const std::string& heading);
// The fenced code blocks of language ("sh", "lua") in text, in order, each
// without its fences.
std::vector<std::string> CodeBlocks(const std::string& text, const std::string& language);
// Runs a command of a page in folder through /bin/sh, treesheet being the
// program under test, with extra (shell words) given to every treesheet it
// runs before the words of the page: --cell-size 16, say.
ProcessResult RunDocCommand(const std::string& command, const std::string& folder, const std::string& extra = "");

// The number of newline characters in text.
int CountLines(const std::string& text);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace treesheet::testing
