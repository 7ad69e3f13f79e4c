// Batch files: each [[job]] table becomes the words of one command line,
// and a file that is not one says where and what is accepted.
#include "input/batch_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/limits.h"
#include "tests/test_support.h"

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

// What a job cannot hold is refused at its own place: a string with a NUL
// in it (which would end the word there, so "nul.png\u0000junk" would
// write nul.png), in a value or in an array, and a key that names no option
// (at its line, not its job's).
TEST(BatchFileTest, NulsAndKeysThatAreNoOptionAreRefusedAtTheirPlace) {
    const testing::TempFolder folder;
    const struct {
        std::string text;
        const char* mention;
    } cases[] = {
        {"[[job]]\nwidth = 128\noutput = \"nul.png\\u0000junk\"\n",
         "b.toml:3:10: output: a string holding a NUL character (\\u0000)"},
        {"[[job]]\nseed = 1\n\n[[job]]\natlas = [\"a.json\",\n  \"b\\u0000.json\"]\n", "b.toml:6:3: atlas: a string holding a NUL"},
        {"[[job]]\nstyle = \"\\u0000\"\n", "b.toml:2:9: style: a string holding a NUL"},
        {"[[job]]\nseed = 1\n\nwidth = 128\ncolour = 5\n", "b.toml:5:1 (job 1): unknown option '--colour'"},
        {"[[job]]\nseed = 1\n[[job]]\nseed = 2\n\n  frame = 2\n", "b.toml:6:3 (job 2): unknown option '--frame'; did you mean --frames?"},
    };
    const std::string file = folder.File("b.toml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testing::WriteFile(file, c.text);
        const std::vector<const char*> argv = {"treesheet", "--batch", file.c_str()};
        const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_FALSE(parsed.run);
        EXPECT_NE(parsed.errorLine.find(c.mention), std::string::npos) << parsed.errorLine;
    }
}

// A real in a batch file is the real the command line reads for the same
// text: taken or refused alike, for the same reason, and the same 32-bit
// real when taken. The texts sit at the range ends, one step of a double
// beyond them, and at 17 significant digits, where a double's shortest text
// can round to another 32-bit real than the text as written.
TEST(BatchFileTest, RealsAreReadAsTheCommandLineReadsThem) {
    const struct {
        std::vector<std::string> before;  // options the real needs beside it
        std::string option, text;
    } cases[] = {
        {{}, "cell-size", "1.0"},
        {{}, "cell-size", "1024.0"},
        {{}, "cell-size", "1e0"},
        {{}, "cell-size", "0.99999999999999989"},
        {{}, "cell-size", "0.99999999999999995"},
        {{}, "cell-size", "1.0000000000000002"},
        {{}, "cell-size", "1023.9999999999999"},
        {{}, "cell-size", "1024.0000000000002"},
        {{}, "cell-size", "1.0000000596046447"},
        {{}, "cell-size", "1.0000000596046448"},
        {{}, "cell-size", "47.999998569488525"},
        {{}, "cell-size", "1_0.5"},
        {{}, "cell-size", "+inf"},
        {{"frames", "2"}, "sway", "0.0"},
        {{"frames", "2"}, "sway", "-0.0"},
        {{"frames", "2"}, "sway", "16.0"},
        {{"frames", "2"}, "sway", "16.000000000000004"},
        {{"frames", "2"}, "sway", "15.999999999999998"},
        {{"frames", "2"}, "sway", "0.50000002980232238"},
        {{"frames", "2"}, "sway", "-4.9406564584124654e-324"},
    };
    const testing::TempFolder folder;
    const std::string png = folder.File("t.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option + " = " + c.text);
        std::string job = "[[job]]\nheadless = true\noutput = \"" + png + "\"\n";
        std::vector<std::string> line = {"treesheet", "--headless", "-o", png};
        for (std::size_t k = 0; k < c.before.size(); k += 2) {
            job += c.before[k] + " = " + c.before[k + 1] + "\n";
            line.insert(line.end(), {"--" + c.before[k], c.before[k + 1]});
        }
        job += c.option + " = " + c.text + "\n";
        std::string written = c.text;
        std::erase(written, '_');
        line.insert(line.end(), {"--" + c.option, written});
        testing::WriteFile(folder.File("b.toml"), job);

        const std::string batchFile = folder.File("b.toml");
        const std::vector<const char*> batchArgv = {"treesheet", "--batch", batchFile.c_str()};
        const ParsedCommandLine batch = ParseCommandLine(static_cast<int>(batchArgv.size()), batchArgv.data());
        std::vector<const char*> argv;
        for (const std::string& word : line) argv.push_back(word.c_str());
        const ParsedCommandLine alone = ParseCommandLine(static_cast<int>(argv.size()), argv.data());

        ASSERT_EQ(batch.refusal.ok(), alone.refusal.ok()) << batch.refusal.Message() << " | " << alone.refusal.Message();
        if (!alone.refusal.ok()) {
            // The same refusal; the value is quoted in its shortest text.
            const std::string& message = alone.refusal.Message();
            EXPECT_EQ(batch.refusal.code(), alone.refusal.code());
            EXPECT_TRUE(batch.refusal.Message().ends_with(message.substr(message.find(" for --"))))
                << batch.refusal.Message() << " | " << message;
            continue;
        }
        ASSERT_EQ(batch.batch.size(), 1u);
        const RunOptions& fromBatch = batch.batch.front();
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fromBatch.settings.cellSize),
                  std::bit_cast<std::uint32_t>(alone.options.settings.cellSize))
            << fromBatch.settings.cellSize << " for " << alone.options.settings.cellSize;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(fromBatch.sway), std::bit_cast<std::uint64_t>(alone.options.sway))
            << fromBatch.sway << " for " << alone.options.sway;
    }
}

}  // namespace
}  // namespace treesheet
