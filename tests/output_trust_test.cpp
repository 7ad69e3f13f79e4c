// The program's outputs under faults, run for real in a private folder:
// targets that are not regular files, links, modes and owners, users who may
// not write, full disks, memory and thread limits, signals at random moments
// and concurrent writers. Each case checks the exit status, a one-line
// message, the earlier files and that nothing is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::CountLines;
using testing::ProcessResult;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempFolder;
using testing::Sorted;
using testing::WriteFile;

using testing::kExe;

// A small sheet, quick to make.
std::vector<std::string> Sheet(const std::string& seed, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {kExe, "--headless", "--seed", seed, "--width", "256", "--height", "128"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string Reference(const std::string& seed) {
    TempFolder folder;
    const ProcessResult run = RunProcess(Sheet(seed, {"-o", folder.File("r.png")}));
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    return ReadFile(folder.File("r.png"));
}

void ExpectOneLine(const ProcessResult& run, const std::vector<std::string>& mentions) {
    EXPECT_EQ(CountLines(run.standardError), 1) << run.standardError;
    EXPECT_EQ(run.standardError.rfind("treesheet: ", 0), 0u) << run.standardError;
    for (const std::string& mention : mentions) {
        EXPECT_NE(run.standardError.find(mention), std::string::npos)
            << "missing \"" << mention << "\" in: " << run.standardError;
    }
}

TEST(OutputTrustTest, TargetsThatAreNotRegularFilesAreWrittenThroughNeverReplaced) {
    TempFolder folder;
    const std::string expected = Reference("31");

    // A FIFO with a reader gets the whole PNG and stays a FIFO; a device node
    // made here (the same device numbers as the system's null device) is
    // written to and stays a device.
    const testing::StreamCases streams = testing::WriteThroughStreamCases(folder, [](const std::string& path) {
        const ProcessResult run = RunProcess(Sheet("31", {"-o", path}));
        EXPECT_EQ(run.exitStatus, 0) << path << ": " << run.standardError;
    });
    EXPECT_TRUE(streams.fifoReceived == expected) << "the reader got " << streams.fifoReceived.size() << " bytes";
    EXPECT_TRUE(streams.fifoStayed) << "the FIFO was replaced";
    if (streams.deviceMade) {
        EXPECT_TRUE(streams.deviceStayed) << "the device node was replaced";
    }

    // "-o -" writes to standard output: the same bytes as a file.
    const ProcessResult toStdout = RunProcess(Sheet("31", {"-o", "-"}));
    EXPECT_EQ(toStdout.exitStatus, 0) << toStdout.standardError;
    EXPECT_TRUE(toStdout.standardOutput == expected) << "standard output differs";

    EXPECT_EQ(Sorted(folder.Entries()), Sorted(streams.names));
}

// "-o -" to a terminal would print binary to a screen: refused.
TEST(OutputTrustTest, StandardOutputThatIsATerminalIsRefused) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const ProcessResult run = RunProcess(Sheet("3", {"-o", "-"}), [slave] { dup2(slave, STDOUT_FILENO); });
    close(master);
    close(slave);
    EXPECT_EQ(run.exitStatus, 2);
    ExpectOneLine(run, {"standard output is a terminal"});
}

TEST(OutputTrustTest, LinksAreFollowedToTheFileTheyEndAt) {
    TempFolder folder;
    const std::vector<std::string> made = testing::MakeLinkCases(folder);
    const std::string expected = Reference("12");

    for (const char* link : {"link.png", "dangling.png"}) {
        SCOPED_TRACE(link);
        const ProcessResult run = RunProcess(Sheet("12", {"-o", folder.File(link)}));
        EXPECT_EQ(run.exitStatus, 0) << run.standardError;
        struct stat info {};
        ASSERT_EQ(lstat(folder.File(link).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
        EXPECT_TRUE(ReadFile(folder.File(link)) == expected);
    }
    EXPECT_TRUE(ReadFile(folder.File("real/t.png")) == expected);
    EXPECT_TRUE(ReadFile(folder.File("real/made.png")) == expected);

    const ProcessResult loop = RunProcess(Sheet("12", {"-o", folder.File("loop-a.png")}));
    EXPECT_EQ(loop.exitStatus, 1);
    ExpectOneLine(loop, {folder.File("loop-a.png"), "too many levels of symbolic links"});
    EXPECT_EQ(Sorted(folder.Entries()), Sorted(made));
}

// The shell's ">" keeps a file's mode and owner and refuses a file the user
// may not write; so does the program, though it replaces the file.
TEST(OutputTrustTest, ReplacingKeepsModeAndOwnerAndRespectsWhoMayWrite) {
    TempFolder folder;
    const std::vector<testing::ModeCase> modes = {{"private.png", 0600}, {"setgid.png", 02664}};
    const auto replaced = testing::ReplaceFilesOfModes(folder, modes, [](const std::string& path) {
        const ProcessResult run = RunProcess(Sheet("4", {"-o", path}));
        EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    });
    for (const testing::ReplacedFile& file : replaced) {
        SCOPED_TRACE(file.path);
        EXPECT_EQ(file.after.st_mode & 07777, file.before.st_mode & 07777);
        EXPECT_EQ(file.after.st_uid, file.before.st_uid);
        EXPECT_EQ(file.after.st_gid, file.before.st_gid);
        EXPECT_NE(ReadFile(file.path), "old");
    }

    // An unprivileged user, in a folder it may write, and a 0400 file of its own.
    TempFolder shared;
    chmod(shared.Path().c_str(), 0777);
    const std::string readOnly = shared.File("readonly.png");
    WriteFile(readOnly, "keep me");
    chmod(readOnly.c_str(), 0400);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(readOnly.c_str(), 65534, 65534), 0);
    }
    const testing::ReachableProgram program;
    const ProcessResult refused = RunProcess(
        {program.Path(), "--headless", "--seed", "4", "--width", "128", "--height", "64", "-o", readOnly},
        testing::BecomeUnprivileged);
    ASSERT_NE(refused.exitStatus, 127) << "the unprivileged user could not start " << program.Path();
    EXPECT_EQ(refused.exitStatus, 1);
    ExpectOneLine(refused, {readOnly, "Permission denied"});
    EXPECT_EQ(ReadFile(readOnly), "keep me");
    EXPECT_EQ(shared.Entries(), std::vector<std::string>{"readonly.png"});
}

// Without -o the sheet goes beside the program, a folder an installed
// program's user seldom may write: the one line says where the sheet was
// going and how to write it elsewhere, and nothing is left there. Given -o,
// the same user's run writes where it is told.
TEST(OutputTrustTest, ADefaultPlaceThatCannotBeWrittenSuggestsAnOutput) {
    const testing::ReachableProgram program;
    const std::string folder = program.Path().substr(0, program.Path().rfind('/'));
    // Read-only for everyone: an unprivileged user, or the test's own user
    // when the tests run unprivileged, is refused.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const std::vector<std::string> sheet = {program.Path(), "--headless", "--seed", "4", "--width", "128",
                                            "--height", "64"};
    const ProcessResult refused = RunProcess(sheet, testing::BecomeUnprivileged);
    TempFolder elsewhere;
    chmod(elsewhere.Path().c_str(), 0777);
    std::vector<std::string> told = sheet;
    told.insert(told.end(), {"-o", elsewhere.File("trees.png")});
    const ProcessResult written = RunProcess(told, testing::BecomeUnprivileged);
    chmod(folder.c_str(), 0755);

    ASSERT_NE(refused.exitStatus, 127) << "the unprivileged user could not start " << program.Path();
    EXPECT_EQ(refused.exitStatus, 1);
    ExpectOneLine(refused, {"cannot write " + folder + "/Trees.png: ",
                            "Permission denied; without -o the sheet goes beside the program: give -o PATH to write "
                            "it elsewhere"});
    EXPECT_FALSE(std::filesystem::exists(folder + "/Trees.png"));
    EXPECT_EQ(written.exitStatus, 0) << written.standardError;
    EXPECT_EQ(written.standardError, "");
    EXPECT_GT(testing::DecodePng(ReadFile(elsewhere.File("trees.png"))).width, 0);

    // Only the image's failure says where it goes without -o: an atlas that
    // cannot be written, found before the run (no folder) or as it is
    // opened (a socket takes no file), is named alone.
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = elsewhere.File("socket.json");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    for (const std::string& atlas : {elsewhere.File("none/a.json"), socketPath}) {
        SCOPED_TRACE(atlas);
        std::vector<std::string> args = sheet;
        args.insert(args.end(), {"--atlas", atlas});
        const ProcessResult run = RunProcess(args);
        EXPECT_EQ(run.exitStatus, 1);
        ExpectOneLine(run, {"cannot write atlas " + atlas + ": "});
        EXPECT_EQ(run.standardError.find("without -o"), std::string::npos) << run.standardError;
        EXPECT_FALSE(std::filesystem::exists(folder + "/Trees.png"));
    }
    close(listening);
}

// A file system with room for the PNG and not for its atlas: neither is
// replaced, and nothing is left there.
TEST(OutputTrustTest, APairThatDoesNotFitLeavesTheEarlierPair) {
    TempFolder folder;
    const std::string disk = folder.File("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=160k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    }
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    const std::string png = disk + "/s.png";
    const std::string atlas = disk + "/s.json";
    WriteFile(png, "earlier sheet");
    WriteFile(atlas, "earlier atlas");
    // About 30 KB of PNG and 800 KB of atlas.
    const ProcessResult run = RunProcess({kExe, "--headless", "--seed", "9", "--width", "64", "--height", "32",
                                          "--cell-size", "1", "-o", png, "--atlas", atlas});
    EXPECT_EQ(run.exitStatus, 1);
    ExpectOneLine(run, {atlas, "Error writing to stream", "No space left on device"});
    EXPECT_EQ(ReadFile(png), "earlier sheet");
    EXPECT_EQ(ReadFile(atlas), "earlier atlas");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(disk)) left.push_back(entry.path().filename());
    EXPECT_EQ(Sorted(left), (std::vector<std::string>{"s.json", "s.png"}));
}

// Out of memory: one line, exit 1, nothing replaced.
TEST(OutputTrustTest, OutOfMemoryEndsInOneLineAndNothingReplaced) {
#ifdef TREESHEET_SANITIZED
    GTEST_SKIP() << "a sanitized program cannot start within a small address space";
#endif
    TempFolder folder;
    const std::string png = folder.File("s.png");
    const std::string atlas = folder.File("s.json");
    WriteFile(png, "earlier sheet");
    WriteFile(atlas, "earlier atlas");
    const ProcessResult memory = RunProcess(
        {kExe, "--headless", "--width", "16384", "--height", "3906", "-o", png, "--atlas", atlas}, [] {
            rlimit limit{250'000'000, 250'000'000};
            setrlimit(RLIMIT_AS, &limit);
        });
    EXPECT_EQ(memory.signal, 0);
    EXPECT_EQ(memory.exitStatus, 1);
    ExpectOneLine(memory, {"out of memory"});
    EXPECT_EQ(ReadFile(png), "earlier sheet");
    EXPECT_EQ(ReadFile(atlas), "earlier atlas");
    EXPECT_EQ(Sorted(folder.Entries()), (std::vector<std::string>{"s.json", "s.png"}));
}

// No thread to paint with: one line, exit 1, nothing replaced.
TEST(OutputTrustTest, AThreadThatCannotStartEndsInOneLine) {
    // Threads count against the user's process limit, which binds an
    // unprivileged user (root is exempt).
    TempFolder shared;
    chmod(shared.Path().c_str(), 0777);
    const std::string sharedPng = shared.File("s.png");
    WriteFile(sharedPng, "earlier sheet");
    chmod(sharedPng.c_str(), 0666);
    const testing::ReachableProgram program;
    const ProcessResult threads = RunProcess(
        {program.Path(), "--headless", "--seed", "2", "-o", sharedPng}, [] {
            // A leak checker would need a thread of its own at the end.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            testing::BecomeUnprivileged();
            rlimit limit{1, 1};
            setrlimit(RLIMIT_NPROC, &limit);
        });
    ASSERT_NE(threads.exitStatus, 127) << "the unprivileged user could not start " << program.Path();
    EXPECT_EQ(threads.signal, 0);
    EXPECT_EQ(threads.exitStatus, 1);
    ExpectOneLine(threads, {"cannot start a painting thread"});
    EXPECT_EQ(ReadFile(sharedPng), "earlier sheet");
    EXPECT_EQ(shared.Entries(), std::vector<std::string>{"s.png"});
}

// Killed at random moments, a run leaves no file behind: the earlier pair or
// a complete new one.
TEST(OutputTrustTest, SignalsAtRandomMomentsLeaveNothingBehind) {
    TempFolder folder;
    const std::string png = folder.File("s.png");
    const std::string atlas = folder.File("s.json");
    WriteFile(png, "earlier sheet");
    WriteFile(atlas, "earlier atlas");
    std::mt19937 random(20261215);
    const int signals[] = {SIGKILL, SIGINT, SIGTERM, SIGQUIT, SIGALRM, SIGXCPU, SIGHUP};
    for (int round = 0; round < 14; ++round) {
        const int signal = signals[round % std::size(signals)];
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 120000)(random));
        testing::ChildProcess run = testing::StartProcess(
            {kExe, "--headless", "--seed", "77", "--width", "2048", "--height", "1024", "-o", png, "--atlas", atlas});
        std::this_thread::sleep_for(delay);
        run.Signal(signal);
        run.Wait();
        SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(delay.count()) + " us");
        EXPECT_EQ(Sorted(folder.Entries()), (std::vector<std::string>{"s.json", "s.png"}));
        const std::string sheet = ReadFile(png);
        const std::string description = ReadFile(atlas);
        // Either the earlier pair, or a whole new pair.
        if (sheet == "earlier sheet") {
            EXPECT_EQ(description, "earlier atlas");
        } else {
            EXPECT_NE(description, "earlier atlas");
            EXPECT_EQ(sheet.substr(sheet.size() - 8, 4), "IEND");
        }
    }
}

// A hang-up ignored by whoever started the program (nohup) stays ignored.
// Whether the process ignores SIGHUP, from the mask of ignored signals the
// kernel shows for it.
bool IgnoresHangUp(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGHUP - 1) & 1) != 0;
    }
    return false;
}

TEST(OutputTrustTest, AnIgnoredHangUpStaysIgnored) {
    TempFolder folder;
    testing::ChildProcess started = testing::StartProcess(
        {kExe, "--headless", "--seed", "5", "--width", "4096", "--height", "2048", "-o", folder.File("s.png")},
        [] { std::signal(SIGHUP, SIG_IGN); });
    // The hang-up goes only to a child that ignores it already: on a busy
    // machine the child may not have run as far as ignoring it for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!IgnoresHangUp(started.Pid()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(IgnoresHangUp(started.Pid()));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    started.Signal(SIGHUP);
    const ProcessResult run = started.Wait();
    ASSERT_EQ(run.signal, 0) << "ended by signal " << run.signal;
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"s.png"});
}

// Runs writing the same pair at once: every pair on disk comes from one run.
TEST(OutputTrustTest, ConcurrentWritersLeaveAMatchingPair) {
    TempFolder folder;
    const std::string png = folder.File("s.png");
    const std::string atlas = folder.File("s.json");
    std::map<std::uint32_t, std::string> sheets;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) sheets[seed] = Reference(std::to_string(seed));
    for (int round = 0; round < 5; ++round) {
        std::vector<testing::ChildProcess> writers;
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            writers.push_back(testing::StartProcess(Sheet(std::to_string(seed), {"-o", png, "--atlas", atlas})));
        }
        for (testing::ChildProcess& writer : writers) {
            const ProcessResult run = writer.Wait();
            EXPECT_TRUE(run.signal == 0 && run.exitStatus == 0);
        }
        const auto seed = nlohmann::json::parse(ReadFile(atlas)).at("meta").at("seed").get<std::uint32_t>();
        EXPECT_TRUE(ReadFile(png) == sheets.at(seed)) << "round " << round << ": the PNG is not from seed " << seed;
        EXPECT_EQ(Sorted(folder.Entries()), (std::vector<std::string>{"s.json", "s.png"}));
    }
}

TEST(OutputTrustTest, MessagesAndRefusalsBeforeTheRun) {
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.File("real").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real", folder.File("lk").c_str()), 0);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        // The same file through a linked folder, before either exists.
        {"atlas onto the PNG through a link", Sheet("1", {"--atlas-format", "json", "--atlas", folder.File("lk/y.png"), "-o",
                                                          folder.File("real/y.png")}),
         2, {"names the output PNG"}},
        // The atlas names the image in JSON, which holds UTF-8 only.
        {"image name not UTF-8", Sheet("1", {"-o", folder.File("bad\xff.png"), "--atlas", folder.File("a.json")}),
         2, {"not UTF-8", "\\xff"}},
        // Each page's JSON hash names the others.
        {"a page's atlas name not UTF-8", Sheet("1", {"--frames", "2", "--max-size", "128", "-o", folder.File("p.png"),
                                                       "--atlas", folder.File("q\xff.json")}),
         2, {"the atlas cannot name a page's atlas whose name is not UTF-8"}},
        // A path with a line break stays on one line.
        {"path with a newline", Sheet("1", {"-o", folder.File("no\nsuch/x.png")}), 1,
         {"no\\x0asuch", "No such file or directory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = RunProcess(c.args);
        EXPECT_EQ(run.exitStatus, c.status);
        ExpectOneLine(run, c.mentions);
    }
    EXPECT_EQ(Sorted(folder.Entries()), (std::vector<std::string>{"lk", "real"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder.File("real")));

    // Without an atlas any name is fine.
    const ProcessResult plain = RunProcess(Sheet("1", {"-o", folder.File("bad\xff.png")}));
    EXPECT_EQ(plain.exitStatus, 0) << plain.standardError;

    // A very long path is shortened in the message.
    const std::string deep = folder.File(std::string(3000, 'd') + "/x.png");
    const ProcessResult longPath = RunProcess(Sheet("1", {"-o", deep}));
    EXPECT_EQ(longPath.exitStatus, 1);
    EXPECT_LT(longPath.standardError.size(), 600u) << longPath.standardError.size();
}

// Two outputs of one run at one file would overwrite each other: refused
// before anything is painted, naming both, whatever their kinds and however
// their names reach the file (a link, "./", a page's name).
TEST(OutputTrustTest, TwoOutputsAtOneFileAreRefusedNamingBoth) {
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.File("real").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real", folder.File("lk").c_str()), 0);
    ASSERT_EQ(symlink("a.png", folder.File("a.gif").c_str()), 0);
    const std::string f = folder.Path() + "/";
    const std::vector<std::string> paged = {"--frames", "2", "--max-size", "128"};
    auto plus = [](std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {"an atlas on the PNG", {"-o", f + "a.png", "--atlas-format", "json", "--atlas", f + "./a.png"},
         "--atlas " + f + "./a.png names the output PNG " + f + "a.png"},
        {"a normal map on the PNG", {"-o", f + "a.png", "--normal-map", f + "a.png"}, "--normal-map " + f + "a.png names the output PNG"},
        {"a shadow layer on the PNG", {"-o", f + "real/a.png", "--shadow", f + "lk/a.png"},
         "--shadow " + f + "lk/a.png names the output PNG " + f + "real/a.png"},
        {"the preview on the PNG through a link", {"-o", f + "a.png", "--frames", "2", "--preview", f + "a.gif"},
         "--preview " + f + "a.gif names the output PNG"},
        {"an atlas on the normal map", {"--normal-map", f + "x.png", "--atlas-format", "json", "--atlas", f + "x.png"},
         "--atlas " + f + "x.png and --normal-map " + f + "x.png name the same file"},
        {"the shadow layer on the normal map", {"--normal-map", f + "x.png", "--shadow", f + "x.png"},
         "--shadow " + f + "x.png and --normal-map " + f + "x.png name the same file"},
        {"two atlases through a linked folder", {"--atlas", f + "real/y.json", "--atlas", f + "lk/y.json"},
         "--atlas " + f + "lk/y.json and --atlas " + f + "real/y.json name the same file"},
        {"the preview on an atlas", {"--frames", "2", "--preview", f + "p.gif", "--atlas-format", "json", "--atlas", f + "p.gif"},
         "--preview " + f + "p.gif and --atlas " + f + "p.gif name the same file"},
        {"an atlas on a later page's PNG", plus(paged, {"-o", f + "p.png", "--atlas-format", "json", "--atlas", f + "p-1.png"}),
         "--atlas " + f + "p-1.png and --output " + f + "p-1.png name the same file"},
        {"an atlas on another's page file", plus(paged, {"--atlas", f + "q.json", "--atlas", f + "q-2.json"}),
         "--atlas " + f + "q-2.json and --atlas " + f + "q-2.json name the same file"},
    };
    const std::vector<std::string> made = Sorted(folder.Entries());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult run = RunProcess(Sheet("1", c.args));
        EXPECT_EQ(run.exitStatus, 2);
        ExpectOneLine(run, {c.says});
        EXPECT_EQ(Sorted(folder.Entries()), made);
        EXPECT_TRUE(std::filesystem::is_empty(folder.File("real")));
    }
}

// Help and version that cannot reach standard output are a failure.
TEST(OutputTrustTest, HelpAndVersionThatCannotBeWrittenExitOne) {
    TempFolder folder;
    const std::string full = folder.File("full");
    const bool haveFull = mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    for (const char* flag : {"--help", "--version"}) {
        SCOPED_TRACE(flag);
        const ProcessResult closed = RunProcess({kExe, flag}, [] { close(STDOUT_FILENO); });
        EXPECT_EQ(closed.exitStatus, 1);
        ExpectOneLine(closed, {"cannot write to standard output"});
        if (haveFull) {
            const ProcessResult toFull = RunProcess({kExe, flag}, [&] {
                const int fd = open(full.c_str(), O_WRONLY);
                if (fd >= 0) dup2(fd, STDOUT_FILENO);
            });
            EXPECT_EQ(toFull.exitStatus, 1);
            ExpectOneLine(toFull, {"cannot write to standard output", "No space left on device"});
        }
    }
}

}  // namespace
}  // namespace treesheet
