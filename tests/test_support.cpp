// Child processes, temporary folders, file cases and PNG helpers for the tests and benchmarks.
#include "tests/test_support.h"

#include <fcntl.h>
#include <png.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs child programs with their output captured, and makes and checks the files that the tests
// feed to them. StartProcess opens the capture files and hands them, with the child's id and start
// time, to a ChildProcess; its Wait then reaps the child, reads the files back and closes them,
// and RunProcess and RunHeadless are both steps in one call. The file cases build their targets
// inside a caller's TempFolder and pass the paths to a callback. The rest turns PNG bytes into
// pixel words and back, compares those pixels, and cuts sections and code blocks out of Markdown
// text. Failures while setting up throw, while decoding, encoding and lookups return an empty
// value.
extern char** environ;

namespace treesheet::testing {

const std::string kExe = TREESHEET_EXE;

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// Reads from the descriptor's current offset until read returns 0 or an error, so the caller has
// to rewind first.
std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}
}  // namespace

namespace {

// The steady clock does not jump when the system time is set; only differences between two calls
// mean anything.
double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An unlinked temporary file, so that a chatty child cannot block on a pipe.
int UnnamedFile() {
    char name[] = "/tmp/treesheet-out-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    // The name goes at once, but the file lives until the last descriptor to it is closed, so
    // nothing is left in /tmp even if a test crashes.
    unlink(name);
    return fd;
}

}  // namespace

ChildProcess StartProcess(const std::vector<std::string>& args, const std::function<void()>& beforeExec) {
    const int outFd = UnnamedFile();
    const int errFd = UnnamedFile();
    // Standard input: an empty pipe, closed at the writing end.
    int input[2];
    if (pipe(input) != 0) throw std::runtime_error("pipe failed");
    // With no writer left, a child that reads its standard input sees the end of file at once
    // instead of waiting.
    close(input[1]);
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which stay alive until the child has started. The
    // closing null ends the list, as exec requires.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Taken before the fork or spawn, so that wallMs includes the cost of starting the child.
    const double startMs = NowMs();
    pid_t pid = -1;
    if (beforeExec) {
        pid = fork();
        if (pid == 0) {
            // The redirections come before beforeExec, so whatever the callback prints is captured
            // too, and a user switch in it cannot affect files that are already open.
            dup2(outFd, STDOUT_FILENO);
            dup2(errFd, STDERR_FILENO);
            dup2(input[0], STDIN_FILENO);
            beforeExec();
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and stdio buffers
            // copied from the parent, which would otherwise run or be flushed twice.
            _exit(127);
        }
    } else {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        // A program that cannot start ends with 127, as from the shell.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid = fork();
            if (pid == 0) _exit(127);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    close(input[0]);
    if (pid < 0) {
        close(outFd);
        close(errFd);
        throw std::runtime_error("cannot start a child process");
    }
    return ChildProcess(pid, outFd, errFd, startMs);
}

ChildProcess::ChildProcess(int pid, int outFd, int errFd, double startMs)
    : pid_(pid), outFd_(outFd), errFd_(errFd), startMs_(startMs) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), outFd_(other.outFd_), errFd_(other.errFd_), startMs_(other.startMs_) {
    // A pid of -1 marks the object as finished: its destructor and Wait then do nothing, so the
    // descriptors, whose numbers both objects now hold, are closed by the new owner alone.
    other.pid_ = -1;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        // SIGKILL cannot be caught or ignored, so the Wait that follows is not held up by a child
        // that would run on. Wait also closes the capture files.
        Signal(SIGKILL);
        Wait();
    }
}

void ChildProcess::Signal(int signal) const {
    // The check matters because kill treats 0 and -1 as whole groups of processes. After Wait the
    // pid is -1, so a number the system has since reused is not signalled.
    if (pid_ > 0) kill(pid_, signal);
}

ProcessResult ChildProcess::Wait() {
    ProcessResult result;
    // A second Wait, or one on a moved-from object, returns the defaults: exit status -1, signal 0
    // and empty output.
    if (pid_ <= 0) return result;
    int status = 0;
    rusage usage{};
    // wait4 reports the resource use of this child, not the total of all children so far. A wait
    // interrupted by a signal is started again.
    while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.wallMs = NowMs() - startMs_;
    pid_ = -1;
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // The child wrote through duplicates of these descriptors, which share one file offset, so the
    // offset stands where the child's output ended and must go back to 0 before reading.
    lseek(outFd_, 0, SEEK_SET);
    lseek(errFd_, 0, SEEK_SET);
    result.standardOutput = Drain(outFd_);
    result.standardError = Drain(errFd_);
    close(outFd_);
    close(errFd_);
    return result;
}

ProcessResult RunHeadless(std::vector<std::string> args) {
    args.insert(args.begin(), {kExe, "--headless"});
    return RunProcess(args);
}

ProcessResult RunProcess(const std::vector<std::string>& args, const std::function<void()>& beforeExec) {
    return StartProcess(args, beforeExec).Wait();
}

int RunInChild(const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        // A body that leaves early, by _exit or a signal, shows in the returned status. That is
        // the raw wait status, to be read with WIFEXITED and its kin.
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TempFolder::TempFolder() {
    // mkdtemp writes the chosen letters over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/treesheet-test-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // A test may have taken away write permission on the folder, which would keep its entries from
    // being removed. The error_code forms keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    return names;
}

namespace {

void Require(bool done, const std::string& what) {
    if (!done) throw std::runtime_error("cannot make the test's files: " + what);
}

}  // namespace

std::vector<std::string> MakeLinkCases(const TempFolder& folder) {
    Require(mkdir(folder.File("real").c_str(), 0755) == 0, "real/");
    WriteFile(folder.File("real/t.png"), "old");
    // Relative targets are resolved from the folder that holds the link, so they work whatever the
    // current directory is. real/made.png is not created here, which leaves dangling.png without a
    // target.
    const std::pair<const char*, const char*> links[] = {
        {"link.png", "real/t.png"}, {"chain.png", "link.png"},   {"dangling.png", "real/made.png"},
        {"loop-a.png", "loop-b.png"}, {"loop-b.png", "loop-a.png"}, {"lk", "real"},
    };
    // Holds only top-level names, as Entries lists them, so real/t.png is left out.
    std::vector<std::string> names = {"real"};
    for (const auto& [name, target] : links) {
        Require(symlink(target, folder.File(name).c_str()) == 0, name);
        names.push_back(name);
    }
    return names;
}

StreamCases WriteThroughStreamCases(const TempFolder& folder, const std::function<void(const std::string&)>& write) {
    StreamCases cases;
    const std::string fifo = folder.File("pipe.png");
    Require(mkfifo(fifo.c_str(), 0644) == 0, "a FIFO");
    cases.names.push_back("pipe.png");
    // Opening a FIFO blocks until its other end is opened too, so the reader needs its own thread,
    // and write must open the path for the join to return. The join also makes fifoReceived ready
    // to read.
    std::thread reader([&] { cases.fifoReceived = ReadFile(fifo); });
    write(fifo);
    reader.join();
    struct stat info {};
    cases.fifoStayed = stat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);

    const std::string device = folder.File("sink.png");
    // Making a device node usually needs root, so a refusal is recorded in deviceMade instead of
    // thrown.
    cases.deviceMade = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (cases.deviceMade) {
        cases.names.push_back("sink.png");
        write(device);
        cases.deviceStayed = stat(device.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
    }
    return cases;
}

std::vector<ReplacedFile> ReplaceFilesOfModes(const TempFolder& folder, const std::vector<ModeCase>& cases,
                                              const std::function<void(const std::string&)>& replace) {
    std::vector<ReplacedFile> files;
    for (const ModeCase& c : cases) {
        ReplacedFile file{folder.File(c.name)};
        WriteFile(file.path, "old");
        // The mode is set after the content is written, so even a read-only case can be filled,
        // and chmod is not subject to the umask. The status in before is taken after both chmod
        // and chown, so it is what replace really meets.
        Require(chmod(file.path.c_str(), c.mode) == 0, "chmod " + c.name);
        if (geteuid() == 0) Require(chown(file.path.c_str(), 65534, 65534) == 0, "chown " + c.name);
        Require(stat(file.path.c_str(), &file.before) == 0, c.name);
        replace(file.path);
        Require(stat(file.path.c_str(), &file.after) == 0, c.name + " after");
        files.push_back(file);
    }
    return files;
}

void BecomeUnprivileged() {
    if (geteuid() != 0) return;
    constexpr gid_t kNobodyGroup = 65534;
    constexpr uid_t kNobody = 65534;
    // The order matters: once setuid has given up root, the groups could no longer be changed. A
    // failure ends the child with status 98, so the program does not run with the wrong rights.
    if (setgroups(0, nullptr) != 0 || setgid(kNobodyGroup) != 0 || setuid(kNobody) != 0) _exit(98);
}

ReachableProgram::ReachableProgram() {
    namespace fs = std::filesystem;
    // mkdtemp makes the folder for its owner alone; this lets other users enter it. The folder
    // goes with this object, so the object must outlive every run of the copy.
    fs::permissions(folder_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    path_ = folder_.File("treesheet");
    fs::copy_file(TREESHEET_EXE, path_);
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
}

// A file that is missing, unreadable or empty gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

DecodedImage DecodePng(const std::string& bytes) {
    DecodedImage image;
    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&decoded, bytes.data(), bytes.size())) return image;
    decoded.format = PNG_FORMAT_BGRA;  // in memory B, G, R, A: 0xAARRGGBB words on little-endian
    // One 32-bit word holds one pixel, and the cast makes the product 64 bits wide where size_t
    // is. Below, a row stride of 0 tells libpng that the rows are packed without gaps.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(decoded.width) * decoded.height);
    if (!png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&decoded);
        return image;
    }
    image.width = static_cast<int>(decoded.width);
    image.height = static_cast<int>(decoded.height);
    image.pixels = std::move(pixels);
    return image;
}

std::string PngStrip(const std::vector<std::uint32_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.size());
    image.height = 1;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // Without a buffer, this call only works out the size needed. The second call writes the bytes
    // and sets size to the count written, to which the string is then cut.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    bytes.resize(size);
    return bytes;
}

std::uint64_t PixelHash(const std::vector<std::uint32_t>& pixels) {
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint32_t v : pixels) {
        for (int b = 0; b < 4; ++b) {
            // Shifting takes the bytes in the same order on any machine: 0xFF102030 gives 30, 20,
            // 10, FF. The picture's width is not hashed, so a 2 x 3 and a 3 x 2 picture with the
            // same words hash alike.
            hash ^= (v >> (8 * b)) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

int CountLines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int DifferingFromFrame(const DecodedImage& picture, const DecodedImage& sheet, const FrameRect& frame, int left,
                       int top, std::uint32_t background) {
    int differing = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            std::uint32_t want = background;
            if (x >= left && x < left + frame.width && y >= top && y < top + frame.height) {
                // Maps a picture pixel back to the sheet: with left 10 and frame.x 32, picture
                // column 12 reads sheet column 34. Pixels match exactly or count as differing;
                // there is no blending of partly transparent ones.
                const std::uint32_t p = sheet.At(frame.x + x - left, frame.y + y - top);
                if (p >> 24 != 0) want = p;
            }
            if (picture.At(x, y) != want) ++differing;
        }
    }
    return differing;
}

int FewestDifferingNear(const DecodedImage& picture, const DecodedImage& sheet, const FrameRect& frame, double left,
                        double top, std::uint32_t background) {
    int fewest = picture.width * picture.height;
    // The 1e-9 absorbs rounding errors: 10.5 tries 10 and 11, while 12.0000000001 tries only 12,
    // where a plain ceil would give 13. With both axes between pixels, four corners are compared.
    for (const double x : {std::floor(left + 1e-9), std::ceil(left - 1e-9)}) {
        for (const double y : {std::floor(top + 1e-9), std::ceil(top - 1e-9)}) {
            fewest = std::min(fewest, DifferingFromFrame(picture, sheet, frame, static_cast<int>(x),
                                                         static_cast<int>(y), background));
        }
    }
    return fewest;
}

std::string DocPage(const std::string& page) { return ReadFile(std::string(TREESHEET_SOURCE_DIR) + "/docs/" + page); }

std::string DocSection(const std::string& markdown, const std::string& heading) {
    // The index of the first character that is not # is also the number of hashes: 2 for "## Godot
    // 3".
    const std::size_t level = heading.find_first_not_of('#');
    std::size_t start = 0;
    if (markdown.rfind(heading + "\n", 0) == 0) {
        start = 0;
    } else if (const std::size_t found = markdown.find("\n" + heading + "\n"); found != std::string::npos) {
        start = found + 1;
    } else {
        return "";
    }
    // The next heading of this level or above, outside code blocks.
    bool fenced = false;
    // The search starts at the newline ending the heading's own line, so the heading cannot end
    // its own section. When that newline is the last character, line equals the size, which
    // compare accepts.
    for (std::size_t at = markdown.find('\n', start); at != std::string::npos; at = markdown.find('\n', at + 1)) {
        const std::size_t line = at + 1;
        if (markdown.compare(line, 3, "```") == 0) fenced = !fenced;
        if (fenced || markdown.compare(line, 1, "#") != 0) continue;
        const std::size_t hashes = markdown.find_first_not_of('#', line) - line;
        // For a level 2 section, "### Export" has 3 hashes and stays inside, while "# Next" ends
        // it. The space rules out words such as "#tag". If hashes run to the end of the text, the
        // count is huge and the first test fails before anything is indexed.
        if (hashes <= level && markdown[line + hashes] == ' ') return markdown.substr(start, line - start);
    }
    return markdown.substr(start);
}

std::vector<std::string> CodeBlocks(const std::string& text, const std::string& language) {
    std::vector<std::string> blocks;
    bool inside = false, wanted = false;
    std::string block;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("```", 0) == 0) {
            // An opening fence names its language; a closing one is bare.
            if (inside && wanted) blocks.push_back(block);
            wanted = !inside && line.substr(3) == language;
            inside = !inside;
            block.clear();
            continue;
        }
        if (inside) block += line + "\n";
    }
    return blocks;
}

ProcessResult RunDocCommand(const std::string& command, const std::string& folder, const std::string& extra) {
    // A shell function stands for the program, so the command runs word for
    // word; the extra words come first, as options may come in any order.
    const std::string script = "treesheet() { '" + kExe + "' " + extra + " \"$@\"; }\ncd '" + folder + "' || exit 1\n" +
                               command;
    return RunProcess({"/bin/sh", "-c", script});
}

}  // namespace treesheet::testing
