// Batches: every sheet byte for byte the sheet made alone, a failed sheet
// named by its seed while the others are made, names that never collide, and
// the progress bar on a terminal only.
#include "app/batch.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sstream>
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
        {"through a linked folder", {"--batch", "linked.toml"},
         "would both write 'link/t.png' (--output and --output), the file 'real/t.png' names"},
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

// The processes of group pgid that have not ended (a zombie has).
std::vector<int> LiveProcessesOfGroup(int pgid) {
    std::vector<int> live;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ReadFile("/proc/" + name + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // After the command's name: state, parent, group.
        std::istringstream fields(stat.substr(close + 1));
        char state = 0;
        int parent = 0, group = 0;
        if (fields >> state >> parent >> group && group == pgid && state != 'Z' && state != 'X') {
            live.push_back(std::stoi(name));
        }
    }
    return live;
}

// True once group pgid has no process left, within `patience`.
bool GroupEndsWithin(int pgid, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!LiveProcessesOfGroup(pgid).empty()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Sheets that take seconds each, so that a batch of them is caught with
// sheets under way; started in a process group of its own.
testing::ChildProcess StartSlowBatch(const std::string& pattern) {
    testing::ChildProcess batch = testing::StartProcess(
        BatchCommand({"--count", "4", "-j", "2", "--seed", "3", "--png-compression", "smallest", "-o", pattern}), [] {
            setpgid(0, 0);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
        });
    if (!HasAChildWithin(batch.Pid(), std::chrono::seconds(30))) ADD_FAILURE() << "the batch started no sheet";
    // The sheets under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return batch;
}

// How a stopped batch ended, seen from a process that adopts the orphans
// of what it starts (a subreaper): the signal that ended the batch, and how
// many of its sheets were left to be adopted instead of ended by it.
struct StoppedBatch {
    int signal = 0;
    int orphans = 0;
};

StoppedBatch StopABatch(const std::string& pattern, int signal, bool toTheGroup) {
    const int status = testing::RunInChild([&] {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        testing::ChildProcess batch = StartSlowBatch(pattern);
        const int group = batch.Pid();
        if (toTheGroup) {
            kill(-group, signal);
        } else {
            batch.Signal(signal);
        }
        const ProcessResult run = batch.Wait();
        // A sheet still running or ended after its batch was adopted here
        // as the batch ended: it is this process's child now.
        kill(-group, SIGKILL);
        int orphans = 0;
        while (waitpid(-1, nullptr, 0) > 0) ++orphans;
        _exit(std::min(orphans, 3) * 64 + run.signal);
    });
    if (!WIFEXITED(status)) return {-1, -1};
    return {WEXITSTATUS(status) % 64, WEXITSTATUS(status) / 64};
}

// Stopped by a signal (kill PID, a service manager, a build tool; a
// terminal's ^C to the whole group), a batch passes it to its sheets, waits
// for them and only then ends as the signal would end it: none of its
// sheets outlives it, and nothing is written after it has ended.
TEST(BatchTest, AStoppedBatchStopsItsSheetsBeforeItEnds) {
    const struct {
        int signal;
        bool toTheGroup;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGQUIT, false}, {SIGUSR1, false}, {SIGINT, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.signal) + (c.toTheGroup ? " to the group" : " to the batch"));
        TempFolder folder;
        const StoppedBatch stopped = StopABatch(folder.File("t{n}.png"), c.signal, c.toTheGroup);
        EXPECT_EQ(stopped.signal, c.signal);
        EXPECT_EQ(stopped.orphans, 0) << "sheets outlived their batch";
        // Whole sheets or none: no hidden file, and nothing more later.
        const std::vector<std::string> made = testing::Sorted(folder.Entries());
        for (const std::string& name : made) EXPECT_EQ(name.front(), 't') << name;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(testing::Sorted(folder.Entries()), made);
    }
}

// A batch waits for its sheets to stop, however long; a second signal
// meanwhile ends them at once (here a sheet held still with SIGSTOP, which
// no termination signal reaches until it goes on).
TEST(BatchTest, ASecondSignalEndsSheetsThatDoNotStop) {
    TempFolder folder;
    const int status = testing::RunInChild([&] {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        testing::ChildProcess batch = StartSlowBatch(folder.File("t{n}.png"));
        const std::string listed = ReadFile("/proc/" + std::to_string(batch.Pid()) + "/task/" +
                                            std::to_string(batch.Pid()) + "/children");
        const int sheet = std::atoi(listed.c_str());
        if (sheet <= 0) _exit(10);
        kill(sheet, SIGSTOP);
        batch.Signal(SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Still waiting for the sheet held still.
        if (LiveProcessesOfGroup(batch.Pid()).empty()) _exit(11);
        batch.Signal(SIGTERM);
        // The batch is its group's leader: the group ends with it and its sheets.
        const bool ended = GroupEndsWithin(batch.Pid(), std::chrono::seconds(20));
        kill(-batch.Pid(), SIGKILL);
        const ProcessResult run = batch.Wait();
        if (!ended) _exit(16);
        int orphans = 0;
        while (waitpid(-1, nullptr, 0) > 0) ++orphans;
        _exit(run.signal == SIGTERM && orphans == 0 ? 0 : 12 + std::min(orphans, 3));
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no sheet, 11: the batch did not wait, 12-15: not ended by the signal or orphans, 16: still waiting";
}

// A batch killed outright (kill -9) takes its sheets with it: a batch
// started at once after it with the same names keeps its own files.
TEST(BatchTest, ABatchKilledOutrightTakesItsSheetsWithIt) {
    TempFolder folder;
    const std::string pattern = folder.File("t{n}.png");
    testing::ChildProcess killed = StartSlowBatch(pattern);
    const int group = killed.Pid();
    killed.Signal(SIGKILL);
    EXPECT_EQ(killed.Wait().signal, SIGKILL);
    const ProcessResult again = RunProcess(
        BatchCommand({"--count", "4", "-j", "2", "--seed", "50", "--width", "128", "--height", "64", "-o", pattern}));
    ASSERT_EQ(again.exitStatus, 0) << again.standardError;
    std::vector<std::string> written;
    for (int n = 0; n < 4; ++n) written.push_back(ReadFile(folder.File("t" + std::to_string(n) + ".png")));
    // Orphans, if any, are given the time to do their harm before the files are read again.
    EXPECT_TRUE(GroupEndsWithin(group, std::chrono::seconds(1))) << "sheets outlived their batch";
    EXPECT_TRUE(GroupEndsWithin(group, std::chrono::seconds(60)));
    for (int n = 0; n < 4; ++n) {
        EXPECT_TRUE(ReadFile(folder.File("t" + std::to_string(n) + ".png")) == written[n]) << "sheet " << n << " overwritten";
    }
    kill(-group, SIGKILL);
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TREESHEET_TEST_UNDER_THREAD_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(TREESHEET_TEST_UNDER_THREAD_CHECKER)
constexpr bool kUnderThreadChecker = true;
#else
constexpr bool kUnderThreadChecker = false;
#endif

// Under a limit of open files or of processes, a batch runs fewer sheets at
// once instead of failing the sheets the system refuses; a sheet refused
// with no other running fails with its line.
TEST(BatchTest, UnderALimitOfFilesOrProcessesFewerSheetsRunAtOnce) {
    const std::vector<std::string> tiny = {"-j", "64", "--seed", "1", "--width", "128", "--height", "64"};
    {
        // The batch holds a pipe for each sheet running.
        TempFolder folder;
        const ProcessResult run = RunProcess(BatchCommand(Plus(tiny, {"--count", "40", "-o", folder.File("t{n}.png")})), [] {
            const rlimit files{24, 24};
            setrlimit(RLIMIT_NOFILE, &files);
        });
        EXPECT_EQ(run.exitStatus, 0) << run.standardError;
        EXPECT_EQ(run.standardError, "");
        EXPECT_EQ(folder.Entries().size(), 40u);
    }
    if (geteuid() != 0) GTEST_SKIP() << "the limit of processes is tried as a user of the test's own: root only";
    if (kUnderThreadChecker) {
        // The thread checker starts threads of its own in every process,
        // which count against the limit at moments the batch cannot see.
        GTEST_SKIP() << "the limit of processes counts the thread checker's own threads";
    }
    // Processes are counted per user: a user no other process has, so that
    // only the batch's own count.
    const auto user = static_cast<uid_t>(1'500'000'000 + getpid() % 1'000'000);
    const testing::ReachableProgram program;
    const struct {
        rlim_t processes;  // threads included
        const char* count;
        int exitStatus;
        int lines;
    } cases[] = {{8, "40", 0, 0}, {2, "2", 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("at most " + std::to_string(c.processes) + " processes");
        TempFolder folder;
        ASSERT_EQ(chown(folder.Path().c_str(), user, user), 0);
        std::vector<std::string> command = {program.Path()};
        command = Plus(Plus(command, tiny), {"--count", c.count, "-o", folder.File("t{n}.png")});
        const ProcessResult run = RunProcess(command, [&] {
            // A leak checker would need a thread of its own at the end.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            const rlimit processes{c.processes, c.processes};
            if (setrlimit(RLIMIT_NPROC, &processes) != 0 || setgroups(0, nullptr) != 0 || setgid(user) != 0 ||
                setuid(user) != 0) {
                _exit(98);
            }
        });
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.standardError;
        EXPECT_EQ(testing::CountLines(run.standardError), c.lines) << run.standardError;
        if (c.lines > 0) {
            EXPECT_NE(run.standardError.find("cannot start a painting thread"), std::string::npos);
        }
        EXPECT_EQ(folder.Entries().size(), c.exitStatus == 0 ? 40u : 0u);
    }
}

// Hidden files that killed runs left in a folder are swept once for a whole
// batch, before its sheets start, not by each sheet (which listed the whole
// folder each time): one left meanwhile waits for the next run.
TEST(BatchTest, StaleHiddenFilesAreSweptOnceForTheWholeBatch) {
    TempFolder folder;
    // Named for process numbers no system gives.
    const std::string before = folder.File(".treesheet-999999999-abcdefghij.tmp");
    const std::string meanwhile = folder.File(".treesheet-999999998-abcdefghij.tmp");
    testing::WriteFile(before, "left by a killed run");
    constexpr std::size_t kSheets = 200;
    testing::ChildProcess batch =
        testing::StartProcess(BatchCommand({"--count", std::to_string(kSheets), "-j", "1", "--seed", "1", "--width", "64",
                                            "--height", "32", "--cell-size", "32", "-o", folder.File("t{n}.png")}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(folder.File("t0.png")) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    testing::WriteFile(meanwhile, "left by another killed run");
    const std::size_t madeBefore = folder.Entries().size();
    const ProcessResult run = batch.Wait();
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    ASSERT_LT(madeBefore, kSheets) << "the batch was over before the file was left";
    EXPECT_FALSE(std::filesystem::exists(before));
    EXPECT_TRUE(std::filesystem::exists(meanwhile));
    ASSERT_EQ(RunProcess(BatchCommand({"--headless", "--width", "64", "--height", "32", "-o", folder.File("t0.png")}))
                  .exitStatus,
              0);
    EXPECT_FALSE(std::filesystem::exists(meanwhile));
}

// A sheet's own two files at one are refused once for the batch, before
// any sheet starts, as the sheet run alone refuses them; a file that is an
// atlas's page file says which atlas writes it, in a batch and alone.
TEST(BatchTest, ASheetsOwnTwoFilesAtOneAreRefusedAsTheRunAloneRefusesThem) {
    TempFolder folder;
    const std::string f = folder.Path() + "/";
    const std::vector<std::string> batch = {"--count", "2", "--seed", "1", "--width", "128", "--height", "64"};
    const std::vector<std::string> paged = {"--seed", "1", "--frames", "2", "--width", "256", "--height", "128",
                                            "--max-size", "128"};
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {"an atlas on its sheet's PNG", Plus(batch, {"-o", "v{seed}.png", "--atlas-format", "json", "--atlas", "v{seed}.png"}),
         "treesheet: sheet 0 (seed 1): its --output and --atlas would both write one file: --atlas v1.png names the "
         "output PNG v1.png; give them different files"},
        {"a normal map on its sheet's PNG by its full name", Plus(batch, {"-o", "v{seed}.png", "--normal-map", f + "v{seed}.png"}),
         "treesheet: sheet 0 (seed 1): its --output and --normal-map would both write one file: --normal-map " + f +
             "v1.png names the output PNG v1.png; give them different files"},
        {"an atlas on another's page file in a batch",
         Plus(Plus(paged, {"--count", "2"}), {"-o", "p{n}.png", "--atlas", "q{n}.json", "--atlas", "q{n}-2.json"}),
         "treesheet: sheet 0 (seed 1): its --atlas and --atlas would both write one file: --atlas q0-2.json and --atlas "
         "q0-2.json name the same file (--atlas q0.json writes it for page 2); give each its own file"},
        {"an atlas's page file on another alone", Plus(paged, {"-o", "p.png", "--atlas", "q-1.json", "--atlas", "q.json"}),
         "treesheet: --atlas q-1.json and --atlas q-1.json name the same file (--atlas q.json writes it for page 1); "
         "give each its own file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult run = RunProcess(BatchCommand(c.args), [&] { chdir(folder.Path().c_str()); });
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.standardError, c.says + "\n");
        EXPECT_TRUE(folder.Entries().empty());
    }
}

}  // namespace
}  // namespace treesheet
