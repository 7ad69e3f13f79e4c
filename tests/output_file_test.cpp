// Outputs that can be trusted: what a path resolves to, how a regular file is
// replaced (atomically, keeping its mode and owner, leaving no name behind),
// how anything else is written through, and that a set of files goes in place
// together or not at all. Every path is inside the test's own folder.
#include "output/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::Sorted;
using testing::WriteFile;

OutputTarget Resolved(const std::string& path) {
    OutputTarget target;
    const Status status = ResolveOutputTarget(path, target);
    EXPECT_TRUE(status.ok()) << path << ": " << status.Message();
    return target;
}

TEST(OutputTargetTest, ResolvesLinksAndKindsAsTheKernelWould) {
    TempFolder folder;
    testing::MakeLinkCases(folder);
    ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0644), 0);
    const bool devices = mknod(folder.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    const std::string real = folder.Path() + "/real";
    struct Case {
        std::string path;
        OutputTarget::Kind kind;
        std::string folder, name;
        bool exists;
    };
    std::vector<Case> cases = {
        {folder.File("real/t.png"), OutputTarget::Kind::kFile, real, "t.png", true},
        {folder.File("real/../real/fresh.png"), OutputTarget::Kind::kFile, real, "fresh.png", false},
        {folder.File("link.png"), OutputTarget::Kind::kFile, real, "t.png", true},
        {folder.File("chain.png"), OutputTarget::Kind::kFile, real, "t.png", true},
        // A dangling link is followed: the file is made where it points, as ">" would.
        {folder.File("dangling.png"), OutputTarget::Kind::kFile, real, "made.png", false},
        {folder.File("lk/y.png"), OutputTarget::Kind::kFile, real, "y.png", false},
        {folder.File("fifo"), OutputTarget::Kind::kStream, folder.Path(), "fifo", true},
    };
    if (devices) cases.push_back({folder.File("null"), OutputTarget::Kind::kStream, folder.Path(), "null", true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const OutputTarget target = Resolved(c.path);
        EXPECT_EQ(target.kind, c.kind);
        EXPECT_EQ(target.folder, c.folder);
        EXPECT_EQ(target.name, c.name);
        EXPECT_EQ(target.exists, c.exists);
    }

    struct Refusal {
        std::string path;
        std::string cause;
    };
    const Refusal refusals[] = {
        {folder.File("loop-a.png"), "too many levels of symbolic links"},
        {folder.File("real"), "is a directory"},
        {folder.File("missing/x.png"), "No such file or directory"},
        {folder.File("real/t.png/x.png"), "Not a directory"},
        {folder.File("real/"), "not a file name"},
        {"", "empty path"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.path);
        OutputTarget target;
        const Status status = ResolveOutputTarget(r.path, target);
        EXPECT_EQ(status.code(), StatusCode::kCannotCreate);
        EXPECT_NE(status.Message().find(r.cause), std::string::npos) << status.Message();
    }

    // Two spellings of one file, also before it exists.
    EXPECT_TRUE(SameFile(Resolved(folder.File("lk/y.png")), Resolved(folder.File("real/y.png"))));
    EXPECT_TRUE(SameFile(Resolved(folder.File("link.png")), Resolved(folder.File("real/t.png"))));
    EXPECT_FALSE(SameFile(Resolved(folder.File("real/a.png")), Resolved(folder.File("real/b.png"))));
}

TEST(OutputFileTest, ReplacesAtomicallyKeepingModeOwnerAndLeavingNoName) {
    TempFolder folder;
    const std::vector<testing::ModeCase> cases = {
        {"private.png", 0600}, {"shared.png", 0664}, {"setgid.png", 02640}, {"plain.png", 0644}};
    const auto replaced = testing::ReplaceFilesOfModes(folder, cases, [](const std::string& path) {
        ASSERT_TRUE(WriteWholeFile(Resolved(path), "new content").ok());
    });
    for (const testing::ReplacedFile& file : replaced) {
        SCOPED_TRACE(file.path);
        EXPECT_EQ(ReadFile(file.path), "new content");
        EXPECT_EQ(file.after.st_mode & 07777, file.before.st_mode & 07777);
        EXPECT_EQ(file.after.st_uid, file.before.st_uid);
        EXPECT_EQ(file.after.st_gid, file.before.st_gid);
    }
    // A name of 255 bytes, the most a folder takes, still gets its file.
    const std::string longest = folder.File(std::string(251, 'n') + ".png");
    WriteFile(longest, "old");
    ASSERT_TRUE(WriteWholeFile(Resolved(longest), "new").ok());
    EXPECT_EQ(ReadFile(longest), "new");
    // Through a link, the file it points to is replaced and the link stays.
    ASSERT_EQ(symlink("plain.png", folder.File("link.png").c_str()), 0);
    ASSERT_TRUE(WriteWholeFile(Resolved(folder.File("link.png")), "through the link").ok());
    EXPECT_EQ(ReadFile(folder.File("plain.png")), "through the link");
    struct stat link {};
    ASSERT_EQ(lstat(folder.File("link.png").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));

    std::vector<std::string> expected = {"link.png", std::string(251, 'n') + ".png"};
    for (const testing::ModeCase& c : cases) expected.push_back(c.name);
    EXPECT_EQ(Sorted(folder.Entries()), Sorted(expected));
}

TEST(OutputFileTest, WritesThroughWhatIsNotARegularFile) {
    TempFolder folder;
    const testing::StreamCases streams = testing::WriteThroughStreamCases(folder, [](const std::string& path) {
        EXPECT_TRUE(WriteWholeFile(Resolved(path), "through the pipe").ok()) << path;
    });
    EXPECT_EQ(streams.fifoReceived, "through the pipe");
    EXPECT_TRUE(streams.fifoStayed) << "the FIFO was replaced";
    // A device node made here: written to, never replaced.
    if (streams.deviceMade) {
        EXPECT_TRUE(streams.deviceStayed) << "the device node was replaced";
    }
    EXPECT_EQ(Sorted(folder.Entries()), Sorted(streams.names));
}

// Nothing goes in place until every file is complete: a second file that
// cannot be finished keeps the first one's old content too.
TEST(OutputFileTest, FilesGoInPlaceTogetherOrNotAtAll) {
    TempFolder folder;
    const std::string png = folder.File("sheet.png");
    const std::string atlas = folder.File("sheet.json");
    WriteFile(png, "old sheet");
    WriteFile(atlas, "old atlas");
    const int status = testing::RunInChild([&] {
        InstallOutputCleanup();
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        OutputSet set;
        Status opened;
        OutputFile* first = set.Add(Resolved(png), opened);
        OutputFile* second = set.Add(Resolved(atlas), opened);
        if (first == nullptr || second == nullptr) _exit(3);
        const std::string small(1000, 's');
        const std::string big(100000, 'b');
        first->Write(small.data(), small.size());
        second->Write(big.data(), big.size());
        const Status committed = set.CommitAll();
        _exit(committed.code() == StatusCode::kStreamWrite &&
                      committed.Message() == "Error writing to stream (File too large)"
                  ? 0
                  : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(png), "old sheet");
    EXPECT_EQ(ReadFile(atlas), "old atlas");
    EXPECT_EQ(Sorted(folder.Entries()), (std::vector<std::string>{"sheet.json", "sheet.png"}));

    // Both complete: both replaced.
    OutputSet set;
    Status opened;
    set.Add(Resolved(png), opened)->Write("new sheet", 9);
    set.Add(Resolved(atlas), opened)->Write("new atlas", 9);
    ASSERT_TRUE(set.CommitAll().ok());
    EXPECT_EQ(ReadFile(png), "new sheet");
    EXPECT_EQ(ReadFile(atlas), "new atlas");
}

// Killed at any moment before the end, a run leaves no name behind: the
// content is unnamed until it takes its place.
TEST(OutputFileTest, AKilledWriterLeavesNothing) {
    TempFolder folder;
    const std::string path = folder.File("Trees.png");
    WriteFile(path, "earlier");
    for (int signal : {SIGKILL, SIGINT, SIGTERM, SIGQUIT, SIGALRM}) {
        SCOPED_TRACE(signal);
        const int status = testing::RunInChild([&] {
            InstallOutputCleanup();
            OutputSet set;
            Status opened;
            OutputFile* file = set.Add(Resolved(path), opened);
            if (file == nullptr || !file->Write("partial", 7) || !file->Flush()) _exit(3);
            std::raise(signal);
            _exit(4);  // not reached: the signal ends the process
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"Trees.png"});
        EXPECT_EQ(ReadFile(path), "earlier");
    }
}

// A signal ignored by whoever started the program (nohup) stays ignored.
TEST(OutputFileTest, SignalsIgnoredAtStartStayIgnored) {
    const int status = testing::RunInChild([] {
        std::signal(SIGHUP, SIG_IGN);
        InstallOutputCleanup();
        std::raise(SIGHUP);
        _exit(7);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
}  // namespace treesheet
