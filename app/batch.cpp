// The batch: sheets planned with their names, forked one per sheet, their
// messages relayed, the progress drawn on a terminal.
#include "app/batch.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/batch_progress.h"
#include "app/report.h"
#include "app/run.h"
#include "app/sheet_outputs.h"
#include "app/tree_sources.h"
#include "base/text.h"
#include "output/output_file.h"
#include "output/output_target.h"
#include "platform/child_processes.h"
#include "platform/terminal.h"

namespace treesheet {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);       // a shorter batch shows no bar
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kFallbackColumns = 80;

std::string SheetName(const RunOptions& sheet, std::int64_t number) {
    return "sheet " + std::to_string(number) + " (seed " + std::to_string(*sheet.seed) + ")";
}

// The files a sheet writes, as given. A sheet whose pages cannot be planned
// writes nothing; its run says why.
std::vector<SheetFile> WrittenFiles(const RunOptions& sheet) {
    std::optional<PagePlan> pages;
    if (!PagesFor(sheet, pages)) return {};
    return SheetOutputFiles(sheet, pages);
}

// Every file of a batch once, each kept with the option and the sheet that
// write it. Files are told apart as a single run tells its own apart: links
// followed, folders resolved (SameFile). A name that cannot be resolved,
// which its sheet will fail to write, is told apart by its text.
class BatchFiles {
public:
    struct Writer {
        std::string_view option;
        std::int64_t sheet;
    };
    // The earlier writer of the file, if any; else the file is sheet's now.
    std::optional<Writer> Claim(const SheetFile& file, std::int64_t sheet) {
        std::optional<std::size_t> earlier;
        OutputTarget target;
        if (file.ToStandardOutput()) {
            earlier = claims_.Claim(StandardOutputTarget(), writers_.size());
        } else if (FindOutputFile(file.name, target, folders_)) {
            earlier = claims_.Claim(target, writers_.size());
        } else if (const auto [at, added] = unresolved_.try_emplace(
                       std::filesystem::path(file.name).lexically_normal().string(), writers_.size());
                   !added) {
            earlier = at->second;
        }
        if (earlier) return writers_[*earlier];
        writers_.push_back({file.kind->option, sheet});
        return std::nullopt;
    }

private:
    RealFolders folders_;  // a batch's names lie in few folders
    FileClaims claims_;
    std::unordered_map<std::string, std::size_t> unresolved_;
    std::vector<Writer> writers_;
};

void WriteToStandardError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

Status PlanBatch(const std::vector<RunOptions>& jobs, std::uint32_t clockSeed, std::vector<RunOptions>& sheets) {
    sheets.clear();
    // Each file once: a second sheet writing a file names both.
    BatchFiles files;
    for (const RunOptions& job : jobs) {
        const std::uint32_t first = job.seed ? *job.seed : clockSeed;
        for (std::int64_t k = 0; k < job.count; ++k) {
            const auto number = static_cast<std::int64_t>(sheets.size());
            RunOptions sheet = NamedSheet(job, first + static_cast<std::uint32_t>(k), number);
            // Nobody watches a batch: a window per sheet would only slow it.
            sheet.headless = true;
            for (const SheetFile& file : WrittenFiles(sheet)) {
                const auto earlier = files.Claim(file, number);
                if (!earlier) continue;
                const RunOptions& other = earlier->sheet == number ? sheet : sheets[earlier->sheet];
                return {StatusCode::kBadRequest,
                        SheetName(other, earlier->sheet) + " and " + SheetName(sheet, number) + " would both write " +
                            Quoted(file.name) + " (" + std::string(earlier->option) + " and " +
                            std::string(file.kind->option) +
                            "); put {seed} or {n} in every name so that each sheet has its own files"};
            }
            sheets.push_back(std::move(sheet));
        }
    }
    return Status::Ok();
}

ExitStatus RunBatch(const std::vector<RunOptions>& sheets, int jobs, bool verbose) {
    InstallOutputCleanup();
    const auto started = std::chrono::steady_clock::now();
    const std::size_t atOnce = static_cast<std::size_t>(jobs > 0 ? jobs : UsableProcessors());
    const bool terminal = IsTerminal(STDERR_FILENO);
    BatchProgress progress{0, static_cast<std::int64_t>(sheets.size()), 0, 0};
    bool barShown = false;   // on the terminal now
    bool barEverShown = false;
    auto lastDrawn = started;
    auto clearBar = [&] {
        if (barShown) WriteToStandardError("\r\033[K");
        barShown = false;
    };
    auto finish = [&](bool failed, const std::string& said) {
        ++progress.done;
        if (failed) ++progress.failed;
        if (said.empty()) return;
        clearBar();
        WriteToStandardError(said.back() == '\n' ? said : said + "\n");
    };

    ChildProcesses children;
    std::size_t next = 0;
    while (progress.done < progress.total) {
        while (children.Running() < atOnce && next < sheets.size()) {
            const std::size_t number = next++;
            const RunOptions& sheet = sheets[number];
            const auto body = [&sheet, number] {
                const Status ran = RunSheet(sheet);
                if (ran) return ToInt(ExitStatus::kDone);
                return ToInt(Report(ran.Within(SheetName(sheet, static_cast<std::int64_t>(number)))));
            };
            if (Status forked = children.Start(number, body); !forked) {
                finish(true,
                       FailureLine(forked.Within("cannot start " + SheetName(sheet, static_cast<std::int64_t>(number)))));
            }
        }
        for (const EndedChild& ended : children.Wait(static_cast<int>(kRedrawEvery.count()))) {
            std::string said = ended.standardError;
            // A sheet that ended without its line (a signal, a crash) still gets one.
            if (ended.exitStatus != 0 && said.empty()) {
                const RunOptions& sheet = sheets[ended.tag];
                said = FailureLine(Status::Said(
                    StatusCode::kInternal, SheetName(sheet, static_cast<std::int64_t>(ended.tag)) + ": " +
                                               (ended.signal != 0 ? "ended by signal " + std::to_string(ended.signal)
                                                                  : "exit status " + std::to_string(ended.exitStatus))));
            }
            finish(ended.exitStatus != 0, said);
        }
        const auto now = std::chrono::steady_clock::now();
        progress.seconds = std::chrono::duration<double>(now - started).count();
        if (terminal && now - started >= kQuietStart && (now - lastDrawn >= kRedrawEvery || !barShown) &&
            progress.done < progress.total) {
            std::string line(1, '\r');
            line += ProgressBarLine(progress, TerminalColumns(STDERR_FILENO, kFallbackColumns));
            WriteToStandardError(line.append("\033[K"));
            barShown = barEverShown = true;
            lastDrawn = now;
        }
    }
    progress.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    clearBar();
    if (barEverShown || verbose) PrintNote(BatchSummaryLine(progress));
    return progress.failed > 0 ? ExitStatus::kOutputFailed : ExitStatus::kDone;
}

}  // namespace treesheet
