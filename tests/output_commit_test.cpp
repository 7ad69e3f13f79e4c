// The final step of a run: every file in place, or every earlier file as it
// was, with the failing file named; hidden files of killed runs cleaned up.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "output/output_file.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::ProcessResult;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempFolder;
using testing::WriteFile;

// Adds a file to the set and writes bytes into it.
OutputFile* AddWritten(OutputSet& set, const std::string& path, const std::string& bytes) {
    OutputTarget target;
    EXPECT_TRUE(ResolveOutputTarget(path, target).ok()) << path;
    Status status;
    OutputFile* file = set.Add(target, status);
    EXPECT_NE(file, nullptr) << status.Message();
    if (file != nullptr) {
        EXPECT_TRUE(file->Write(bytes.data(), bytes.size()));
    }
    return file;
}

bool HasHiddenFile(const TempFolder& folder) {
    for (const std::string& entry : folder.Entries()) {
        if (entry.starts_with(".treesheet-")) return true;
    }
    return false;
}

TEST(OutputCommitTest, AFailedLaterFilePutsEveryEarlierFileBack) {
    // Each case: which earlier files exist before the run. The last output's
    // folder is removed before the final step, so its swap fails after the
    // others have been swapped.
    for (const bool earlierExist : {true, false}) {
        TempFolder first;
        TempFolder second;
        TempFolder doomed;
        const std::string png = first.File("sheet.png");
        const std::string json = second.File("sheet.json");
        if (earlierExist) {
            WriteFile(png, "old sheet");
            WriteFile(json, "old atlas");
        }
        OutputSet set;
        AddWritten(set, png, "new sheet");
        AddWritten(set, json, "new atlas");
        OutputFile* last = AddWritten(set, doomed.File("preview.gif"), "new preview");
        ASSERT_EQ(rmdir(doomed.Path().c_str()), 0);

        const Status committed = set.CommitAll();
        EXPECT_FALSE(committed.ok());
        EXPECT_EQ(committed.code(), StatusCode::kCannotReplace);
        ASSERT_NE(set.FailedTarget(), nullptr);
        EXPECT_EQ(set.FailedTarget(), &last->Target()) << "the message must name the file that failed";
        if (earlierExist) {
            EXPECT_EQ(ReadFile(png), "old sheet");
            EXPECT_EQ(ReadFile(json), "old atlas");
        } else {
            EXPECT_EQ(access(png.c_str(), F_OK), -1) << "a file the run made is gone again";
            EXPECT_EQ(access(json.c_str(), F_OK), -1);
        }
        EXPECT_FALSE(HasHiddenFile(first));
        EXPECT_FALSE(HasHiddenFile(second));
        ASSERT_EQ(mkdir(doomed.Path().c_str(), 0700), 0);  // for the folder's own clean-up
    }
}

TEST(OutputCommitTest, ACommittedSetReplacesEveryFileAndLeavesNoHiddenName) {
    TempFolder folder;
    WriteFile(folder.File("a.png"), "old");
    OutputSet set;
    AddWritten(set, folder.File("a.png"), "new png");
    AddWritten(set, folder.File("a.json"), "new json");
    ASSERT_TRUE(set.CommitAll().ok());
    EXPECT_EQ(set.FailedTarget(), nullptr);
    EXPECT_EQ(ReadFile(folder.File("a.png")), "new png");
    EXPECT_EQ(ReadFile(folder.File("a.json")), "new json");
    EXPECT_EQ(folder.Entries().size(), 2u);
}

TEST(OutputCommitTest, HiddenFilesOfEndedRunsAreRemovedAndOthersKept) {
    TempFolder folder;
    // A process that has ended: a child that exits at once.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const std::string stale = ".treesheet-" + std::to_string(ended) + "-abcdefghij.tmp";
    // Pid 1 runs since before any file here was made: its file is in use.
    const std::string live = ".treesheet-1-abcdefghij.tmp";
    const std::vector<std::string> notOurs = {".treesheet-12-short.tmp", ".treesheet-abcdefghij.tmp",
                                              "treesheet-5-abcdefghij.tmp", ".treesheet-5-abcdefghij.png"};
    WriteFile(folder.File(stale), "left by a killed run");
    WriteFile(folder.File(live), "in use");
    for (const std::string& name : notOurs) WriteFile(folder.File(name), "someone else's");

    OutputSet set;
    AddWritten(set, folder.File("sheet.png"), "new");
    ASSERT_TRUE(set.CommitAll().ok());
    EXPECT_EQ(access(folder.File(stale).c_str(), F_OK), -1);
    EXPECT_EQ(ReadFile(folder.File(live)), "in use");
    for (const std::string& name : notOurs) EXPECT_EQ(ReadFile(folder.File(name)), "someone else's") << name;
}

TEST(OutputCommitTest, TheProgramNamesTheAtlasThatCouldNotBeWritten) {
    // A small sheet with a larger atlas, small enough to wait in the write
    // buffer: a file-size limit between the two lets the PNG through and
    // stops the atlas only when the final step flushes it.
    TempFolder folder;
    const std::string png = folder.File("t.png");
    const std::string atlas = folder.File("t.json");
    WriteFile(png, "old sheet");
    const ProcessResult result = RunProcess(
        {TREESHEET_EXE, "--headless", "--seed", "5", "--columns", "2", "--rows", "1", "--cell-size", "8",
         "--frames", "64", "-o", png, "--atlas", atlas},
        [] {
            const rlimit limit{16384, 16384};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(result.exitStatus, 1) << result.standardError;
    EXPECT_NE(result.standardError.find("cannot write atlas " + atlas), std::string::npos) << result.standardError;
    EXPECT_EQ(testing::CountLines(result.standardError), 1);
    EXPECT_EQ(ReadFile(png), "old sheet");
    EXPECT_FALSE(HasHiddenFile(folder));
}

}  // namespace
}  // namespace treesheet
