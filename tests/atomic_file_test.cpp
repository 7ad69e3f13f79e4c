// Atomic files: a finished file replaces the target in one step; a failed or
// interrupted write leaves the earlier file as it was and nothing partial.
#include "output/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "output/png_writer.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// A small asymmetric image.
RgbaImage AsymmetricImage() {
    // The list replaces the image's whole pixel vector, so it must hold exactly width times height
    // values, here 3 * 2 = 6.
    RgbaImage image(3, 2);
    image.pixels = {0xFFFF0000u, 0xFF00FF00u, 0x00000000u, 0xFF0000FFu, 0x80123456u, 0xFFFFFFFFu};
    return image;
}

// The expected bytes come from the same encoder at the same level, written to memory. A difference
// therefore points at how the file was saved, not at the PNG encoding.
TEST(AtomicFileTest, SaveReplacesAnExistingFileAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.File("Trees.png");
    WriteFile(path, "old");
    ASSERT_TRUE(SavePng(AsymmetricImage(), path, 5));
    MemoryStream expected;
    ASSERT_TRUE(WritePng(AsymmetricImage(), 5, expected));
    EXPECT_EQ(ReadFile(path), std::string(expected.buffer.begin(), expected.buffer.end()));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"Trees.png"});
}

TEST(AtomicFileTest, UnwritableTargetsFailAndKeepWhatWasThere) {
    TempFolder folder;
    WriteFile(folder.File("keep.png"), "earlier good file");

    struct Case {
        const char* name;
        std::string path;
        StatusCode code;
        const char* cause;
    };
    // The two cases fail at different stages: a missing folder when the file is created, a
    // directory in the target's place when it is to be replaced.
    const Case cases[] = {
        {"missing folder", folder.File("missing/Trees.png"), StatusCode::kCannotCreate, "No such file or directory"},
        {"directory of that name", folder.Path(), StatusCode::kCannotReplace, "Is a directory"},
    };
    for (const Case& c : cases) {
        const Status result = SavePng(AsymmetricImage(), c.path, 5);
        EXPECT_EQ(result.code(), c.code) << c.name;
        EXPECT_NE(result.Message().find(c.cause), std::string::npos) << result.Message();
    }
    // A folder where the file should be: the rename fails, the folder stays.
    const std::string dirTarget = folder.File("Trees.png");
    ASSERT_EQ(mkdir(dirTarget.c_str(), 0755), 0);
    EXPECT_FALSE(SavePng(AsymmetricImage(), dirTarget, 5));
    EXPECT_EQ(ReadFile(folder.File("keep.png")), "earlier good file");
    auto entries = folder.Entries();
    // Sorting makes the comparison independent of the listing's order; capitals sort before small
    // letters, so "Trees.png" comes first.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"Trees.png", "keep.png"}));
}

// Runs body in a child process and returns its wait status.
template <typename Body>
int InChild(Body body) {
    // The child gets its own copy of the process, so signal handlers, limits and a fatal signal do
    // not touch the test run. It must end by _exit or a signal: returning from here would run the
    // remaining tests a second time in the child.
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    // The status is the raw one from waitpid, so callers take it apart with WIFEXITED, WIFSIGNALED
    // and the like.
    waitpid(pid, &status, 0);
    return status;
}

TEST(AtomicFileTest, DiskFullPartWayKeepsTheEarlierFile) {
    TempFolder folder;
    const std::string path = folder.File("Trees.png");
    const std::string earlier(5000, 'x');
    WriteFile(path, earlier);

    RgbaImage big(256, 256);
    // Widely varying pixels compress badly, which keeps the PNG well over the 4096-byte limit set
    // below. A flat image could fit under it, and the save would succeed.
    for (std::size_t i = 0; i < big.pixels.size(); ++i)
        big.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);

    const int status = InChild([&] {
        // This has to come before the save: by default the signal for exceeding the file-size
        // limit kills the process, and WIFEXITED below would fail.
        InstallTemporaryFileCleanup();  // also turns the file-size signal into an error
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const Status result = SavePng(big, path, 5);
        // The exit code carries the verdict, since a gtest failure recorded in the child would not
        // reach the parent.
        _exit(result.code() == StatusCode::kStreamWrite &&
                      result.Message().starts_with("Error writing to stream (File too large)")
                  ? 0
                  : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(path), earlier);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"Trees.png"});
}

TEST(AtomicFileTest, InterruptionRemovesTheTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.File("Trees.png");
    for (int signal : {SIGINT, SIGTERM}) {
        const int status = InChild([&] {
            InstallTemporaryFileCleanup();
            Status created;
            auto file = AtomicFile::Create(path, created);
            // The partial bytes are flushed before the signal so that there is unfinished output
            // to clean up. Exit code 3 marks a failed setup, which WIFSIGNALED below rejects.
            if (!file || !file->Write("partial", 7) || !file->Flush()) _exit(3);
            std::raise(signal);
            _exit(4);  // not reached: the signal ends the process
        });
        // Cleaning up must not swallow the signal: the process still has to die of it, so that its
        // parent sees an interruption and not a normal exit.
        ASSERT_TRUE(WIFSIGNALED(status)) << signal;
        EXPECT_EQ(WTERMSIG(status), signal);
        // The target never existed here, so an empty folder shows both that the temporary file is
        // gone and that no partial target appeared.
        EXPECT_TRUE(folder.Entries().empty());
    }
}

TEST(AtomicFileTest, ProbeFindsDoomedPathsEarly) {
    TempFolder folder;
    EXPECT_TRUE(ProbeOutputPath(folder.File("a.png")).ok());
    EXPECT_EQ(ProbeOutputPath(folder.Path()).Message(), "is a directory");
    EXPECT_NE(ProbeOutputPath(folder.File("missing/a.png")).Message().find("No such file or directory"),
              std::string::npos);
    EXPECT_EQ(ProbeOutputPath("").Message(), "empty path");
    // A plain file used as a folder in the path; its content does not matter.
    WriteFile(folder.File("plain"), "");
    EXPECT_NE(ProbeOutputPath(folder.File("plain/a.png")).Message().find("not a directory"), std::string::npos);
}

}  // namespace
}  // namespace treesheet
