// Batch files: each [[job]] table becomes the words of one command line,
// and a file that is not one says where and what is accepted.
#include "input/batch_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/limits.h"

namespace treesheet {
namespace {

using Words = std::vector<std::string>;

TEST(BatchFileTest, JobsBecomeTheirOptionsWords) {
    const char* text =
        "# two looks\n"
        "[[job]]\n"
        "seed = -1\n"
        "output = \"bäume-{seed}.png\"\n"
        "alpha-bleed = true\n"
        "headless = false\n"
        "atlas = [\"a.json\", \"a.tsx\"]\n"
        "cell-size = 40.1\n"
        "\n"
        "[[job]]\n"
        "count = 3\n";
    std::vector<BatchJob> jobs;
    const Status read = ParseBatch(text, "jobs.toml", jobs);
    ASSERT_TRUE(read) << read.Message();
    ASSERT_EQ(jobs.size(), 2u);
    // Words keep the order of the keys in the file. A true key is its bare option, a false one
    // (headless) leaves no word at all, and an array repeats its option before each element. The
    // {seed} field stays unfilled, and 40.1 must come back as written, not as a longer decimal.
    EXPECT_EQ(jobs[0].arguments, (Words{"--seed", "-1", "--output", "bäume-{seed}.png", "--alpha-bleed", "--atlas",
                                        "a.json", "--atlas", "a.tsx", "--cell-size", "40.1"}));
    EXPECT_EQ(jobs[0].where, "jobs.toml:2:1");
    EXPECT_EQ(jobs[1].arguments, (Words{"--count", "3"}));
}

TEST(BatchFileTest, FilesThatAreNoListOfJobsAreRefusedWithTheirPlace) {
    // Each mention is only a part of the message. A refused value is placed at its key, so seed =
    // {a = 1} gives 4:1, while a syntax error is placed where reading stopped: "seed = " fills
    // columns 1 to 7, hence 2:8.
    const struct {
        // A std::string, as the last case is joined at run time and a bare pointer to it would
        // dangle.
        std::string text;
        const char* mention;
    } cases[] = {
        {"", "b.toml: no jobs"},
        {"job = 3\n", "b.toml:1: no jobs"},
        {"[job]\nseed = 1\n", "no jobs"},
        {"jobs = []\n", "b.toml:1:1: unknown key 'jobs'"},
        {"[[job]]\nseed = 1\n[[job]]\nseed = {a = 1}\n", "b.toml:4:1: seed: not a value"},
        {"[[job]]\natlas = [[\"a.json\"]]\n", "b.toml:2:1: atlas: not a value"},
        {"[[job]]\n\"--seed\" = 1\n", "key '--seed' is no option's name"},
        {"[[job]]\nSeed = 1\n", "key 'Seed'"},
        {"[[job]]\nseed = \n", "b.toml:2:8: not TOML"},
        {"[[job]]\nwhen = 1979-05-27\n", "when: not a value"},
        {"[[job]]\noutput = \"\\U0010FFFF\"\n", "b.toml:2:"},
        {"[[job]]\n" + std::string(10, 'a') + std::string(600, '.') + "\n", "b.toml:2:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<BatchJob> jobs;
        const Status read = ParseBatch(c.text, "b.toml", jobs);
        // Fatal, so one accepted text also ends the cases after it and the limit check below.
        ASSERT_FALSE(read);
        EXPECT_EQ(read.code(), StatusCode::kBadInput);
        EXPECT_NE(read.Message().find(c.mention), std::string::npos) << read.Message();
        // Holds even though nearly every text has line breaks that a message could quote.
        EXPECT_EQ(read.Message().find('\n'), std::string::npos) << read.Message();
    }
    std::string many;
    // The bound is inclusive, which makes kMaxBatchJobs + 1 tables, one more than is accepted.
    for (std::size_t k = 0; k <= kMaxBatchJobs; ++k) many += "[[job]]\n";
    std::vector<BatchJob> jobs;
    const Status tooMany = ParseBatch(many, "b.toml", jobs);
    ASSERT_FALSE(tooMany);
    EXPECT_NE(tooMany.Message().find("at most " + std::to_string(kMaxBatchJobs)), std::string::npos);
}

}  // namespace
}  // namespace treesheet
