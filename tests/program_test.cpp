// The treesheet program run for real: reproducible output, the default output
// place, and the failure paths with their message, status and untouched files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::CountLines;
using testing::ProcessResult;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempFolder;
using testing::WriteFile;

using testing::kExe;

TEST(ProgramTest, SameSeedSameBytesAndSilentSuccess) {
    TempFolder folder;
    // Two runs share a seed and the third differs by one, so the test shows both that output
    // repeats and that the seed matters.
    const ProcessResult first = RunProcess({kExe, "--headless", "--seed", "424242", "--output", folder.File("a.png")});
    const ProcessResult second = RunProcess({kExe, "--headless", "--seed", "424242", "--output", folder.File("b.png")});
    const ProcessResult other = RunProcess({kExe, "--headless", "--seed", "424243", "--output", folder.File("c.png")});
    for (const ProcessResult* r : {&first, &second, &other}) {
        EXPECT_EQ(r->exitStatus, 0);
        EXPECT_EQ(r->standardOutput, "");
        EXPECT_EQ(r->standardError, "");
    }
    const std::string bytes = ReadFile(folder.File("a.png"));
    // Two missing or empty files would also compare equal, so a real size is required first.
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes, ReadFile(folder.File("b.png")));
    EXPECT_NE(bytes, ReadFile(folder.File("c.png")));
}

TEST(ProgramTest, DefaultOutputLandsBesideTheExecutable) {
    TempFolder installed;
    TempFolder elsewhere;
    // The program is copied because the default place depends on where the executable lies;
    // running it from the build folder would leave a sheet there.
    const std::string copy = installed.File("treesheet");
    std::filesystem::copy_file(kExe, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    // No output option is given, and the working folder is moved away from the copy. If chdir
    // fails, the run ends with 99, which the status check below reports.
    const ProcessResult run = RunProcess({copy, "--headless"}, [&] {
        if (chdir(elsewhere.Path().c_str()) != 0) _exit(99);
    });
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_TRUE(std::filesystem::exists(installed.File("Trees.png")));
    // An empty working folder shows that the default path was not taken from the current
    // directory.
    EXPECT_TRUE(elsewhere.Entries().empty());
}

TEST(ProgramTest, OutputFailuresExitOneWithOneLine) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string output;
        const char* cause;
    };
    // The second case needs a real directory at its output path; the `missing` folder of the first
    // case is deliberately never made.
    ASSERT_EQ(mkdir(folder.File("dir").c_str(), 0755), 0);
    const Case cases[] = {
        {"missing folder", folder.File("missing/Trees.png"), "No such file or directory"},
        {"a directory of that name", folder.File("dir"), "is a directory"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = RunProcess({kExe, "--headless", "--seed", "1", "--output", c.output});
        EXPECT_EQ(run.exitStatus, 1) << c.name;
        // Scripts and users get exactly one line, which must hold both the path as given and the
        // cause.
        EXPECT_EQ(CountLines(run.standardError), 1) << run.standardError;
        EXPECT_NE(run.standardError.find(c.output), std::string::npos) << run.standardError;
        EXPECT_NE(run.standardError.find(c.cause), std::string::npos) << run.standardError;
    }
}

TEST(ProgramTest, ReadOnlyFolderFailsForAnOrdinaryUser) {
    TempFolder folder;
    const std::string path = folder.File("Trees.png");
    WriteFile(path, "earlier");
    // Root may write anywhere: run as an unprivileged user when we are root,
    // from a copy that user can reach wherever the build lies.
    chmod(folder.Path().c_str(), 0555);
    // The folder is closed to new files and the file itself to writing, so neither a direct write
    // nor a temporary file beside it can succeed.
    chmod(path.c_str(), 0444);
    const testing::ReachableProgram program;
    const ProcessResult run =
        RunProcess({program.Path(), "--headless", "--seed", "1", "--output", path}, testing::BecomeUnprivileged);
    // Statuses 127 and 98 mean that the run was never properly set up. They are ruled out first so
    // that they are not mistaken for the program's own failure.
    ASSERT_NE(run.exitStatus, 127) << "the unprivileged user could not start " << program.Path();
    ASSERT_NE(run.exitStatus, 98) << "could not switch to the unprivileged user";
    EXPECT_EQ(run.exitStatus, 1) << run.standardError;
    EXPECT_EQ(CountLines(run.standardError), 1);
    EXPECT_NE(run.standardError.find("Permission denied"), std::string::npos) << run.standardError;
    EXPECT_EQ(ReadFile(path), "earlier");
}

TEST(ProgramTest, DiskFullPartWayKeepsTheEarlierFile) {
    TempFolder folder;
    const std::string path = folder.File("Trees.png");
    // The old content has a known length and letter, so a file cut short or partly overwritten
    // differs from it.
    const std::string earlier(1000, 'e');
    WriteFile(path, earlier);
    // The sheet is far larger than 64 KiB, so the limit hits part-way.
    const ProcessResult run = RunProcess({kExe, "--headless", "--seed", "8", "--output", path}, [] {
        // RLIMIT_FSIZE stands in for a full disk, since writes past 65536 bytes fail without
        // filling a real one.
        rlimit limit{65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // Crossing this limit also raises SIGXFSZ, which kills a process by default. Signal 0 shows
    // that the program outlived it and turned the failed write into an ordinary error.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(CountLines(run.standardError), 1);
    EXPECT_NE(run.standardError.find("Error writing to stream"), std::string::npos) << run.standardError;
    EXPECT_NE(run.standardError.find(path), std::string::npos) << run.standardError;
    EXPECT_EQ(ReadFile(path), earlier);
    // The earlier file must be the only entry, so a partial or temporary file left behind fails
    // the test.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"Trees.png"});
}

}  // namespace
}  // namespace treesheet
