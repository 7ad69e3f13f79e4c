// Batches: every sheet byte for byte the sheet made alone, a failed sheet
// named by its seed while the others are made, names that never collide, and
// the progress bar on a terminal only.
#include "app/batch.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/batch_progress.h"
#include "app/command_line.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

using testing::ProcessResult;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempFolder;
using testing::kExe;

std::vector<std::string> BatchCommand(const std::vector<std::string>& args) {
    std::vector<std::string> command = {kExe};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// A small sheet with every kind of output: swaying frames, two atlases, a preview.
const std::vector<std::string> kSheet = {"--columns", "3", "--rows", "2", "--cell-size", "40", "--frames", "2"};

std::vector<std::string> Plus(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(BatchTest, EverySheetIsTheSheetMadeAloneAndAFailedOneIsNamedByItsSeed) {
    TempFolder batch, alone;
    // Sheet 2 (seed 4294967295, the last before the seeds wrap to 0) cannot
    // be written: a folder stands where its PNG goes.
    std::filesystem::create_directory(batch.File("4294967295.png"));
    const std::vector<std::string> names = {"-o", "{seed}.png", "--atlas", "n{n}.json", "--atlas", "{seed}-{n}.atlas",
                                            "--preview", "p{seed}.gif"};
    const ProcessResult run = RunProcess(BatchCommand(Plus(Plus(kSheet, names), {"--count", "5", "-j", "2", "--seed", "4294967293"})),
                                         [&] { chdir(batch.Path().c_str()); });
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(testing::CountLines(run.standardError), 1) << run.standardError;
    EXPECT_NE(run.standardError.find("sheet 2 (seed 4294967295): cannot write"), std::string::npos) << run.standardError;
    const std::vector<std::uint32_t> seeds = {4294967293u, 4294967294u, 4294967295u, 0u, 1u};
    for (std::size_t n = 0; n < seeds.size(); ++n) {
        const std::string seed = std::to_string(seeds[n]);
        const std::string number = std::to_string(n);
        SCOPED_TRACE("sheet " + number);
        const std::vector<std::string> files = {seed + ".png", "n" + number + ".json", seed + "-" + number + ".atlas",
                                                "p" + seed + ".gif"};
        if (n == 2) {
            // Nothing of the failed sheet: its files are one unit.
            for (std::size_t f = 1; f < files.size(); ++f) EXPECT_FALSE(std::filesystem::exists(batch.File(files[f])));
            continue;
        }
        const std::vector<std::string> single = {"--headless", "--seed", seed, "-o", files[0], "--atlas", files[1],
                                                 "--atlas", files[2], "--preview", files[3]};
        ASSERT_EQ(RunProcess(BatchCommand(Plus(kSheet, single)), [&] { chdir(alone.Path().c_str()); }).exitStatus, 0);
        for (const std::string& file : files) {
            EXPECT_EQ(ReadFile(batch.File(file)), ReadFile(alone.File(file))) << file;
            EXPECT_FALSE(ReadFile(batch.File(file)).empty()) << file;
        }
    }
    // No temporary file left behind by the failed sheet or the others.
    std::vector<std::string> entries = batch.Entries();
    EXPECT_EQ(entries.size(), 4u * 4u + 1u);
    // One sheet takes the same names: {n} is 0.
    ASSERT_EQ(RunProcess(BatchCommand({"--headless", "--seed", "7", "--columns", "2", "--rows", "1", "-o",
                                       alone.File("{seed}-{n}.png")}))
                  .exitStatus,
              0);
    EXPECT_TRUE(std::filesystem::exists(alone.File("7-0.png")));
}

TEST(BatchTest, EverySheetNeedsNamesOfItsOwn) {
    struct Case {
        std::vector<std::string> args;
        const char* mention;
    };
    const Case refused[] = {
        {{"--count", "2"}, "--output names one file for every sheet"},
        {{"--count", "2", "-o", "trees.png"}, "--output 'trees.png' names one file"},
        {{"--count", "2", "-o", "{n}.png", "--atlas", "a.json"}, "--atlas 'a.json'"},
        {{"--count", "2", "-o", "{n}.png", "--atlas", "{n}.json", "--image-name", "x.png"}, "--image-name 'x.png'"},
        {{"--count", "2", "-o", "{n}.png", "--frames", "2", "--preview", "p.gif"}, "--preview 'p.gif'"},
        {{"--count", "2", "-o", "{n}.png", "--normal-map", "n.png"}, "--normal-map 'n.png'"},
        {{"--count", "2", "-o", "{n}.png", "--shadow", "s.png"}, "--shadow 's.png'"},
        {{"--count", "2", "-o", "-"}, "standard output takes one sheet"},
        {{"--count", "2", "-o", "{n}.png", "--interactive"}, "--interactive"},
        {{"--count", "2", "-o", "{n}.png", "--trees", "1:0:0"}, "--trees"},
        {{"--count", "0"}, "--count"},
        {{"-j", "0"}, "--jobs"},
    };
    for (const Case& c : refused) {
        std::vector<const char*> argv = {"treesheet"};
        for (const std::string& arg : c.args) argv.push_back(arg.c_str());
        const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_FALSE(parsed.run) << c.mention;
        EXPECT_NE(parsed.errorLine.find(c.mention), std::string::npos) << parsed.errorLine;
    }
    // Names that hold a field but still meet: sheet 1's PNG is sheet 0's
    // atlas when {n} and {seed} differ by one.
    RunOptions job;
    job.seed = 1;
    job.count = 3;
    job.outputPath = "out/a{seed}.png";
    job.atlases = {{"out/./a{n}.png", AtlasFormat::kJsonHash}};
    std::vector<RunOptions> sheets;
    const Status planned = PlanBatch({job}, 0, sheets);
    ASSERT_FALSE(planned);
    EXPECT_EQ(planned.code(), StatusCode::kBadRequest);
    EXPECT_NE(planned.Message().find("sheet 0 (seed 1) and sheet 1 (seed 2) would both write 'out/./a1.png'"),
              std::string::npos)
        << planned.Message();
    // A sheet of pages writes each page's name: a later job's PNG named as
    // an earlier job's second page meets it.
    RunOptions paged;
    paged.seed = 5;
    paged.frames = 2;
    paged.settings.sheetWidth = 256;
    paged.settings.sheetHeight = 128;
    paged.maxSize = 128;  // eight trees of two frames: two a page
    paged.outputPath = "out/p.png";
    RunOptions after = paged;
    after.maxSize = 0;
    after.outputPath = "out/p-1.png";
    const Status pagesMeet = PlanBatch({paged, after}, 0, sheets);
    ASSERT_FALSE(pagesMeet);
    EXPECT_NE(pagesMeet.Message().find("sheet 0 (seed 5) and sheet 1 (seed 5) would both write 'out/p-1.png'"),
              std::string::npos)
        << pagesMeet.Message();
    // Jobs of a batch are numbered on from each other, and a job without a
    // seed starts at the clock's.
    job.atlases.clear();
    RunOptions second = job;
    second.seed.reset();
    second.count = 2;
    second.outputPath = "out/b{n}-{seed}.png";
    ASSERT_TRUE(PlanBatch({job, second}, 40, sheets));
    ASSERT_EQ(sheets.size(), 5u);
    EXPECT_EQ(sheets[2].outputPath, "out/a3.png");
    EXPECT_EQ(sheets[4].seed, 41u);
    EXPECT_EQ(sheets[4].outputPath, "out/b4-41.png");
    EXPECT_TRUE(sheets[4].headless);
}

// One job's options, read as the command line reads them.
RunOptions Job(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"treesheet"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_TRUE(parsed.run) << parsed.errorLine;
    return parsed.options;
}

// Two sheets writing one file are refused before anything starts, whatever
// kind of file it is: the PNG, an atlas of each format, the preview, a
// layer, or one page's PNG, layer, tileset or JSON hash; the refusal names
// both sheets, the file and the options that name it there.
TEST(BatchTest, TwoSheetsWritingOneFileOfAnyKindAreRefused) {
    TempFolder folder;
    const std::string f = folder.Path() + "/";
    // Eight trees of two frames of 64 pixels, two trees a page: four pages.
    const std::vector<std::string> paged = {"--frames", "2", "--max-size", "128"};
    struct Case {
        const char* what;
        std::vector<std::string> first, second;  // sheet 0's options, sheet 1's
        std::string file;
        const char* options;
    };
    const Case cases[] = {
        {"the PNG", {"-o", f + "a.png"}, {"-o", f + "a.png"}, "a.png", "--output and --output"},
        {"a JSON hash", {"--atlas", f + "x.json"}, {"--atlas", f + "x.json"}, "x.json", "--atlas and --atlas"},
        {"a JSON array", {"--atlas-format", "json-array", "--atlas", f + "x.json"},
         {"--atlas-format", "json-array", "--atlas", f + "x.json"}, "x.json", "--atlas and --atlas"},
        {"a Tiled tileset", {"--atlas", f + "x.tsx"}, {"--atlas", f + "x.tsx"}, "x.tsx", "--atlas and --atlas"},
        {"a Tiled JSON tileset", {"--atlas", f + "x.tsj"}, {"--atlas", f + "x.tsj"}, "x.tsj", "--atlas and --atlas"},
        {"Godot 4 frames", {"--atlas", f + "x.tres"}, {"--atlas", f + "x.tres"}, "x.tres", "--atlas and --atlas"},
        {"Godot 3 frames", {"--atlas-format", "godot3", "--atlas", f + "x.tres"},
         {"--atlas-format", "godot3", "--atlas", f + "x.tres"}, "x.tres", "--atlas and --atlas"},
        {"a libGDX atlas", {"--atlas", f + "x.atlas"}, {"--atlas", f + "x.atlas"}, "x.atlas", "--atlas and --atlas"},
        {"the preview", {"--frames", "2", "--preview", f + "p.gif"}, {"--frames", "2", "--preview", f + "p.gif"},
         "p.gif", "--preview and --preview"},
        {"the normal map", {"--normal-map", f + "n.png"}, {"--normal-map", f + "n.png"}, "n.png",
         "--normal-map and --normal-map"},
        {"the shadow layer", {"--shadow", f + "s.png"}, {"--shadow", f + "s.png"}, "s.png", "--shadow and --shadow"},
        {"a normal map on the other's PNG", {"--normal-map", f + "b.png"}, {"-o", f + "b.png"}, "b.png",
         "--normal-map and --output"},
        {"a page's PNG", Plus(paged, {"-o", f + "p.png"}), {"-o", f + "p-3.png"}, "p-3.png", "--output and --output"},
        {"a page's normal map", Plus(paged, {"--normal-map", f + "n.png"}), {"--normal-map", f + "n-2.png"}, "n-2.png",
         "--normal-map and --normal-map"},
        {"a page's shadow layer", Plus(paged, {"--shadow", f + "s.png"}), {"--shadow", f + "s-1.png"}, "s-1.png",
         "--shadow and --shadow"},
        {"a page's tileset", Plus(paged, {"--atlas", f + "t.tsx"}), {"--atlas", f + "t-1.tsx"}, "t-1.tsx",
         "--atlas and --atlas"},
        {"a page's Tiled JSON", Plus(paged, {"--atlas", f + "t.tsj"}), {"--atlas", f + "t-3.tsj"}, "t-3.tsj",
         "--atlas and --atlas"},
        {"a page's JSON hash", Plus(paged, {"--atlas", f + "q.json"}), {"--atlas", f + "q-0.json"}, "q-0.json",
         "--atlas and --atlas"},
        {"a shadow layer on a page's JSON hash", Plus(paged, {"--atlas", f + "r.json"}), {"--shadow", f + "r-2.json"},
         "r-2.json", "--atlas and --shadow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RunOptions> jobs;
        for (const auto& [seed, options] : {std::pair{"1", &c.first}, std::pair{"2", &c.second}}) {
            std::vector<std::string> args = Plus({"--seed", seed}, *options);
            if (std::find(args.begin(), args.end(), "-o") == args.end()) {
                args = Plus(args, {"-o", f + "own" + seed + ".png"});
            }
            jobs.push_back(Job(args));
        }
        std::vector<RunOptions> sheets;
        const Status planned = PlanBatch(jobs, 0, sheets);
        EXPECT_EQ(planned.code(), StatusCode::kBadRequest);
        EXPECT_NE(planned.Message().find("sheet 0 (seed 1) and sheet 1 (seed 2) would both write '" + f + c.file +
                                         "' (" + c.options + ")"),
                  std::string::npos)
            << planned.Message();
    }
    // Every kind at once, each sheet's names its own, pages and all.
    const RunOptions each = Job(Plus(paged, {"--count", "3", "-o", f + "e{n}.png", "--atlas", f + "e{n}.json", "--atlas",
                                             f + "e{seed}.tsx", "--atlas", f + "e{n}.atlas", "--preview", f + "e{n}.gif",
                                             "--normal-map", f + "n{n}.png", "--shadow", f + "s{n}.png"}));
    std::vector<RunOptions> sheets;
    EXPECT_TRUE(PlanBatch({each}, 7, sheets));
    EXPECT_EQ(sheets.size(), 3u);
}

// A batch tells files apart as a single run does, by the file each name
// reaches: two jobs writing one file through a linked folder, or by a
// relative and an absolute name, are refused with one line before any sheet
// is made, and so is a file that every sheet writes twice; a name through a
// link and ".." is the file it reaches, not the one its text reads.
TEST(BatchTest, FilesAreToldApartByTheFileEachNameReaches) {
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.File("real").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real", folder.File("link").c_str()), 0);
    std::filesystem::create_directories(folder.File("x/y"));
    ASSERT_EQ(symlink("x/y", folder.File("L").c_str()), 0);
    const std::string job = "width = 128\nheight = 64\n";
    testing::WriteFile(folder.File("linked.toml"), "[[job]]\nseed = 1\n" + job + "output = \"real/t.png\"\n"
                                                   "[[job]]\nseed = 2\n" + job + "output = \"link/t.png\"\n");
    testing::WriteFile(folder.File("absolute.toml"), "[[job]]\nseed = 1\n" + job + "output = \"t.png\"\n"
                                                     "[[job]]\nseed = 2\n" + job + "output = \"" +
                                                         folder.File("t.png") + "\"\n");
    testing::WriteFile(folder.File("piped.toml"), "[[job]]\nseed = 1\n" + job + "output = \"-\"\n"
                                                  "[[job]]\nseed = 2\n" + job + "output = \"-\"\n");
    const std::vector<std::string> before = testing::Sorted(folder.Entries());
    const std::vector<std::string> small = {"--seed", "1", "--width", "128", "--height", "64", "--count", "2"};
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* mention;
    } refused[] = {
        {"through a linked folder", {"--batch", "linked.toml"}, "would both write 'link/t.png' (--output and --output)"},
        {"relative and absolute", {"--batch", "absolute.toml"}, "(--output and --output)"},
        {"both on standard output", {"--batch", "piped.toml"}, "would both write '-' (--output and --output)"},
        {"each sheet's normal map on its PNG", Plus(small, {"-o", "v{seed}.png", "--normal-map", folder.File("v{seed}.png")}),
         "would both write"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const ProcessResult run = RunProcess(BatchCommand(c.args), [&] { chdir(folder.Path().c_str()); });
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(testing::CountLines(run.standardError), 1) << run.standardError;
        EXPECT_NE(run.standardError.find(c.mention), std::string::npos) << run.standardError;
        EXPECT_EQ(testing::Sorted(folder.Entries()), before);
        EXPECT_TRUE(std::filesystem::is_empty(folder.File("real")));
    }
    // L/.. is x, where L's target lies: each sheet's atlas goes there, its PNG here.
    const ProcessResult apart = RunProcess(
        BatchCommand(Plus(small, {"-o", "u{n}.png", "--atlas-format", "json", "--atlas", "L/../u{n}.png"})),
        [&] { chdir(folder.Path().c_str()); });
    ASSERT_EQ(apart.exitStatus, 0) << apart.standardError;
    for (const char* sheet : {"0", "1"}) {
        EXPECT_EQ(ReadFile(folder.File("u" + std::string(sheet) + ".png")).substr(1, 3), "PNG");
        EXPECT_EQ(ReadFile(folder.File("x/u" + std::string(sheet) + ".png")).substr(0, 1), "{");
    }
}

// A batch file: its jobs' sheets in order, each the sheet made alone, -j
// and -v beside it and nothing else; a job's refusal names its place.
TEST(BatchTest, BatchFileJobsAreTheirSheetsMadeAlone) {
    TempFolder folder;
    testing::WriteFile(folder.File("jobs.toml"),
                       "[[job]]\nseed = 5\ncount = 2\ncolumns = 3\nrows = 1\noutput = \"w{seed}.png\"\n"
                       "style = \"winter\"\natlas = [\"w{n}.json\"]\n"
                       "[[job]]\nseed = 9\ncolumns = 2\nrows = 2\ncell-size = 40.5\nalpha-bleed = true\n"
                       "output = \"a{n}.png\"\npng-compression = \"small\"\n");
    const ProcessResult run = RunProcess(BatchCommand({"--batch", folder.File("jobs.toml"), "-j", "2"}),
                                         [&] { chdir(folder.Path().c_str()); });
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    TempFolder alone;
    const std::vector<std::vector<std::string>> singles = {
        {"--seed", "5", "--columns", "3", "--rows", "1", "-o", "w5.png", "--style", "winter", "--atlas", "w0.json"},
        {"--seed", "6", "--columns", "3", "--rows", "1", "-o", "w6.png", "--style", "winter", "--atlas", "w1.json"},
        {"--seed", "9", "--columns", "2", "--rows", "2", "--cell-size", "40.5", "--alpha-bleed", "-o", "a2.png",
         "--png-compression", "small"},
    };
    for (const auto& single : singles) {
        ASSERT_EQ(RunProcess(BatchCommand(Plus({"--headless"}, single)), [&] { chdir(alone.Path().c_str()); }).exitStatus, 0);
    }
    for (const char* file : {"w5.png", "w6.png", "w0.json", "w1.json", "a2.png"}) {
        EXPECT_EQ(ReadFile(folder.File(file)), ReadFile(alone.File(file))) << file;
    }

    testing::WriteFile(folder.File("bad.toml"), "[[job]]\nseed = 1\noutput = \"x.png\"\n\n[[job]]\nwidth = 0\n");
    const struct {
        std::vector<std::string> args;
        const char* mention;
    } refused[] = {
        {{"--batch", folder.File("jobs.toml"), "--seed", "3"}, "--batch and --seed"},
        {{"--batch", folder.File("bad.toml")}, "bad.toml:5:1 (job 2): bad value '0' for --width"},
        {{"--batch", folder.File("missing.toml")}, "missing.toml: cannot read the batch file"},
    };
    for (const auto& c : refused) {
        const ProcessResult bad = RunProcess(BatchCommand(c.args));
        EXPECT_EQ(bad.exitStatus, 2);
        EXPECT_NE(bad.standardError.find(c.mention), std::string::npos) << bad.standardError;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("x.png")));
}

// The bar's text: counts always; rate and time left once a sheet is done.
TEST(BatchTest, ProgressLineFitsTheTerminalAndSummaryCounts) {
    const BatchProgress half{25, 50, 0, 10.0};
    EXPECT_EQ(ProgressBarLine(half, 80), "[####################....................] 25/50 sheets, 2.5/s, 10 s left");
    EXPECT_EQ(ProgressBarLine({0, 50, 0, 1.0}, 80).substr(0, 6), "[.....");
    EXPECT_NE(ProgressBarLine({1, 7000, 1, 0.5}, 80).find("] 1/7000 sheets, 1 failed, 2.0/s, 58 min 20 s left"),
              std::string::npos);
    for (const int columns : {0, 10, 40, 80, 200}) {
        EXPECT_LT(static_cast<int>(ProgressBarLine(half, columns).size()), std::max(columns, 1)) << columns;
    }
    EXPECT_EQ(BatchSummaryLine({50, 50, 2, 20.0}), "48 of 50 sheets made in 20.0 s (2.5/s); 2 failed");
}

// True once the process pid has a child of its own, within `patience`.
bool HasAChildWithin(int pid, std::chrono::milliseconds patience) {
    const std::string children = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    const auto deadline = std::chrono::steady_clock::now() + patience;
    do {
        std::string listed = ReadFile(children);
        if (listed.find_first_of("0123456789") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Runs a batch and, once its first sheet is being made, holds it still
// (SIGSTOP) for longer than the progress bar's quiet first second, so that
// whether a bar shows never depends on how quickly the machine paints.
ProcessResult RunHeldPastTheQuietSecond(const std::vector<std::string>& args,
                                        const std::function<void()>& beforeExec = {}) {
    testing::ChildProcess batch = testing::StartProcess(BatchCommand(args), beforeExec);
    if (HasAChildWithin(batch.Pid(), std::chrono::seconds(30))) {
        batch.Signal(SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        batch.Signal(SIGCONT);
    } else {
        ADD_FAILURE() << "the batch started no sheet";
    }
    return batch.Wait();
}

// The bar on a terminal: standard error a pseudo-terminal made here; a pipe
// gets nothing unless -v.
TEST(BatchTest, ProgressBarOnlyOnATerminal) {
    TempFolder folder;
    // Small sheets, one at a time: many, so that the batch is always caught
    // with sheets left.
    const std::vector<std::string> args = {"--count", "24", "-j", "1", "--seed", "3", "--width", "128", "--height", "64",
                                           "-o", folder.File("t{n}.png")};
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 24;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    std::string shown;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(got));
    });
    const ProcessResult run = RunHeldPastTheQuietSecond(args, [&] { dup2(slave, STDERR_FILENO); });
    close(slave);
    reader.join();
    close(master);
    ASSERT_EQ(run.exitStatus, 0) << shown;
    EXPECT_NE(shown.find("\r["), std::string::npos) << shown;
    EXPECT_NE(shown.find("/24 sheets, "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" left"), std::string::npos) << shown;
    // The bar is cleared, and one summary line is what stays.
    const std::size_t cleared = shown.rfind("\r\033[K");
    ASSERT_NE(cleared, std::string::npos);
    EXPECT_EQ(shown.substr(cleared + 4).rfind("treesheet: 24 of 24 sheets made in ", 0), 0u) << shown;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;

    const ProcessResult piped = RunProcess(BatchCommand(Plus(args, {"-j", "2"})));
    EXPECT_EQ(piped.exitStatus, 2);  // -j given twice
    // Not on a terminal, however long the run: nothing, or with -v a line a
    // sheet and the summary.
    const ProcessResult quiet = RunHeldPastTheQuietSecond(args);
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.standardError, "");
    const ProcessResult told = RunProcess(BatchCommand(Plus(args, {"-v"})));
    EXPECT_EQ(told.exitStatus, 0);
    EXPECT_EQ(testing::CountLines(told.standardError), 25) << told.standardError;
    EXPECT_NE(told.standardError.find("treesheet: 24 of 24 sheets made in "), std::string::npos);
}

}  // namespace
}  // namespace treesheet
