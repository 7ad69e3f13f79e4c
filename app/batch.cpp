// The batch: sheets planned with their names, forked one per sheet, their
// messages relayed, the progress drawn on a terminal.
#include "app/batch.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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
#include "platform/signals.h"
#include "platform/terminal.h"

namespace treesheet {

namespace {

// Turns jobs into one numbered list of sheets, then makes each sheet in a child process. PlanBatch
// fills the list and refuses it when two written paths meet. RunBatch takes that list, in which
// each sheet must carry a seed, since SheetName dereferences it. A sheet's index in the list is
// also its number in messages, its entry in the path map and the tag that ties an ended child back
// to it, so the list must not be reordered between the two calls.
constexpr auto kQuietStart = std::chrono::seconds(1);       // a shorter batch shows no bar
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kFallbackColumns = 80;

std::string SheetName(const RunOptions& sheet, std::int64_t number) {
    return "sheet " + std::to_string(number) + " (seed " + std::to_string(*sheet.seed) + ")";
}

// Every file of a batch once, each kept with the sheet that writes it and
// its place among that sheet's files. Files are told apart as a single run
// tells its own apart: links followed, folders resolved (SameFile). A name
// that cannot be resolved, which its sheet will fail to write, is told
// apart by its text. The folders of the files found are kept, each once.
class BatchFiles {
public:
    struct Writer {
        const OutputKindInfo* kind;
        std::int64_t sheet;
        std::size_t file;  // among the sheet's files (SheetOutputFiles)
    };
    // The earlier writer of the file, if any; else the file is this writer's now.
    std::optional<Writer> Claim(const SheetFile& file, const Writer& writer) {
        std::optional<std::size_t> earlier;
        OutputTarget target;
        if (file.ToStandardOutput()) {
            earlier = claims_.Claim(StandardOutputTarget(), writers_.size());
        } else if (FindOutputFile(file.name, target, realFolders_)) {
            earlier = claims_.Claim(target, writers_.size());
            if (target.kind == OutputTarget::Kind::kFile && folderSet_.insert(target.folder).second) {
                folders_.push_back(target.folder);
            }
        } else if (const auto [at, added] = unresolved_.try_emplace(
                       std::filesystem::path(file.name).lexically_normal().string(), writers_.size());
                   !added) {
            earlier = at->second;
        }
        if (earlier) return writers_[*earlier];
        writers_.push_back(writer);
        return std::nullopt;
    }
    std::vector<std::string> TakeFolders() { return std::move(folders_); }

private:
    RealFolders realFolders_;  // a batch's names lie in few folders
    FileClaims claims_;
    std::unordered_map<std::string, std::size_t> unresolved_;
    std::vector<Writer> writers_;
    std::unordered_set<std::string> folderSet_;
    std::vector<std::string> folders_;
};

// The order in which a run checks its files: the image and the layers
// (which the atlases name) first, so a sheet's own two files at one are
// named as the run alone names them.
std::vector<std::size_t> CheckedOrder(const std::vector<SheetFile>& files) {
    std::vector<std::size_t> order;
    for (const bool namedByAtlases : {true, false}) {
        for (std::size_t k = 0; k < files.size(); ++k) {
            if (files[k].kind->namedByAtlases == namedByAtlases) order.push_back(k);
        }
    }
    return order;
}

// Jobs that snap to the same colours hold them once.
class SharedPalettes {
public:
    void Share(SharedColours& colours) {
        if (colours.empty()) return;
        const std::vector<std::uint32_t>& list = colours;
        const std::string_view bytes(reinterpret_cast<const char*>(list.data()), list.size() * sizeof list[0]);
        std::vector<SharedColours>& alike = seen_[std::hash<std::string_view>{}(bytes)];
        for (const SharedColours& earlier : alike) {
            if (earlier == colours) {
                colours = earlier;
                return;
            }
        }
        alike.push_back(colours);
    }

private:
    std::unordered_map<std::size_t, std::vector<SharedColours>> seen_;
};

// Every file a sheet of the batch writes: its own, or with {variant} in its
// names those of each variant's sheet in turn, each with its own pages. A
// variant whose pages cannot be planned writes nothing; its run says why.
std::vector<SheetFile> BatchSheetFiles(const RunOptions& sheet, const std::optional<PagePlan>& pages) {
    if (!sheet.splitByVariant) return SheetOutputFiles(sheet, pages);
    std::vector<SheetFile> files;
    for (const TreeState state : sheet.variants) {
        const RunOptions one = NamedVariant(sheet, state);
        std::optional<PagePlan> onePages;
        if (!PagesFor(one, onePages).ok()) continue;
        std::vector<SheetFile> written = SheetOutputFiles(one, onePages);
        files.insert(files.end(), std::make_move_iterator(written.begin()), std::make_move_iterator(written.end()));
    }
    return files;
}

// A sheet the system refused a resource (a thread, say) tells its batch so
// by this exit status, so that it can be started again once fewer run.
constexpr int kRefusedExitStatus = 75;

void WriteToStandardError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

RunOptions BatchPlan::Sheet(std::int64_t n) const {
    const auto after = std::upper_bound(jobs_.begin(), jobs_.end(), n,
                                        [](std::int64_t number, const Job& job) { return number < job.firstSheet; });
    const Job& job = *std::prev(after);
    return NamedSheet(job.options, job.firstSeed + static_cast<std::uint32_t>(n - job.firstSheet), n);
}

Status PlanBatch(const std::vector<RunOptions>& jobs, std::uint32_t clockSeed, BatchPlan& plan) {
    plan = BatchPlan();
    BatchFiles files;
    SharedPalettes palettes;
    for (const RunOptions& given : jobs) {
        BatchPlan::Job& job = plan.jobs_.emplace_back(
            BatchPlan::Job{given, given.seed ? *given.seed : clockSeed, plan.sheets_});
        // Nobody watches a batch: a window per sheet would only slow it.
        job.options.headless = true;
        palettes.Share(job.options.quantize);
        // Pages do not depend on the seed. A sheet whose pages cannot be
        // planned writes nothing; its run says why. A sheet for each variant
        // plans each one's pages (BatchSheetFiles).
        std::optional<PagePlan> pages;
        const bool writes = job.options.splitByVariant || PagesFor(job.options, pages).ok();
        for (std::int64_t k = 0; writes && k < given.count; ++k) {
            const std::int64_t number = job.firstSheet + k;
            const RunOptions sheet = NamedSheet(job.options, job.firstSeed + static_cast<std::uint32_t>(k), number);
            const std::vector<SheetFile> written = BatchSheetFiles(sheet, pages);
            for (const std::size_t f : CheckedOrder(written)) {
                const SheetFile& file = written[f];
                const auto earlier = files.Claim(file, {file.kind, number, f});
                if (!earlier) continue;
                if (earlier->sheet == number) {
                    // The sheet alone would be refused: said as a run says it.
                    return {StatusCode::kBadRequest,
                            SheetName(sheet, number) + ": its " + std::string(earlier->kind->option) + " and " +
                                std::string(file.kind->option) + " would both write one file: " +
                                SameFileRefusal(sheet, file, written[earlier->file])};
                }
                // Two names of one file (a link, a relative and an absolute
                // name): the earlier one is shown too.
                const RunOptions other = plan.Sheet(earlier->sheet);
                std::optional<PagePlan> otherPages;
                std::string alias;
                if (PagesFor(other, otherPages)) {
                    const std::string otherName = BatchSheetFiles(other, otherPages)[earlier->file].name;
                    if (otherName != file.name) alias = ", the file " + Quoted(otherName) + " names";
                }
                return {StatusCode::kBadRequest,
                        SheetName(other, earlier->sheet) + " and " + SheetName(sheet, number) + " would both write " +
                            Quoted(file.name) + " (" + std::string(earlier->kind->option) + " and " +
                            std::string(file.kind->option) + ")" + alias +
                            "; put {seed} or {n} in every name so that each sheet has its own files"};
            }
        }
        plan.sheets_ += given.count;
    }
    plan.folders_ = files.TakeFolders();
    return Status::Ok();
}

Status PlanBatch(const std::vector<RunOptions>& jobs, std::uint32_t clockSeed, std::vector<RunOptions>& sheets) {
    sheets.clear();
    BatchPlan plan;
    if (Status planned = PlanBatch(jobs, clockSeed, plan); !planned) return planned;
    for (std::int64_t n = 0; n < plan.Sheets(); ++n) sheets.push_back(plan.Sheet(n));
    return Status::Ok();
}

ExitStatus RunBatch(const BatchPlan& plan, int jobs, bool verbose) {
    IgnorePipeAndFileSizeSignals();
    const int signalled = CatchTerminationSignals();
    SweepFolders(plan.Folders());
    const auto started = std::chrono::steady_clock::now();
    std::size_t atOnce = static_cast<std::size_t>(jobs > 0 ? jobs : UsableProcessors());
    const bool terminal = IsTerminal(STDERR_FILENO);
    BatchProgress progress{0, plan.Sheets(), 0, 0};
    bool barShown = false;   // on the terminal now
    bool barEverShown = false;
    auto lastDrawn = started;
    auto clearBar = [&] {
        if (barShown) WriteToStandardError("\r\033[K");
        barShown = false;
    };
    auto say = [&](const std::string& said) {
        if (said.empty()) return;
        clearBar();
        WriteToStandardError(said.back() == '\n' ? said : said + "\n");
    };
    auto finish = [&](bool failed, const std::string& said) {
        ++progress.done;
        if (failed) ++progress.failed;
        say(said);
    };

    ChildProcesses children;
    std::int64_t next = 0;
    // Sheets the system refused while others ran, to start again first.
    std::deque<std::int64_t> refused;
    // The system's limits are met: fewer at once from now on, never none.
    auto runFewer = [&](std::size_t others) { atOnce = std::max<std::size_t>(1, std::min(atOnce, others)); };
    while (progress.done < progress.total) {
        if (const int signal = CaughtTerminationSignal(); signal != 0) {
            // Stopped: the sheets stop too, each removing what it has not
            // put in place, before the batch ends as the signal would end it.
            // A second signal while they stop (a sheet held still, say)
            // ends them at once; what they leave, the next run sweeps.
            children.SignalAll(signal);
            const int asked = TerminationSignalsCaught();
            bool forced = false;
            while (children.Running() > 0) {
                if (!forced && TerminationSignalsCaught() > asked) {
                    children.SignalAll(SIGKILL);
                    forced = true;
                }
                for (const EndedChild& ended : children.Wait(static_cast<int>(kRedrawEvery.count()))) {
                    say(ended.standardError);
                }
            }
            clearBar();
            EndAsSignalled(signal);
        }
        while (children.Running() < atOnce && (!refused.empty() || next < progress.total) &&
               CaughtTerminationSignal() == 0) {
            const std::int64_t number = refused.empty() ? next++ : refused.front();
            if (!refused.empty()) refused.pop_front();
            const RunOptions sheet = plan.Sheet(number);
            const auto body = [&sheet, number] {
                InstallOutputCleanup();
                const Status ran = RunSheet(sheet);
                if (ran) return ToInt(ExitStatus::kDone);
                const ExitStatus reported = Report(ran.Within(SheetName(sheet, number)));
                return ran.code() == StatusCode::kResource ? kRefusedExitStatus : ToInt(reported);
            };
            if (Status forked = children.Start(static_cast<std::size_t>(number), body); !forked) {
                if (children.Running() > 0) {
                    refused.push_front(number);
                    runFewer(children.Running());
                    break;
                }
                finish(true, FailureLine(forked.Within("cannot start " + SheetName(sheet, number))));
            }
        }
        const std::vector<EndedChild> endedNow = children.Wait(static_cast<int>(kRedrawEvery.count()), signalled);
        for (const EndedChild& ended : endedNow) {
            const auto number = static_cast<std::int64_t>(ended.tag);
            // Refused while others ran: again once fewer run, its line unsaid.
            const std::size_t others = children.Running() + endedNow.size() - 1;
            if (ended.exitStatus == kRefusedExitStatus && ended.signal == 0 && others > 0) {
                refused.push_back(number);
                runFewer(others);
                continue;
            }
            std::string said = ended.standardError;
            // A sheet that ended without its line (a signal, a crash) still gets one.
            if (ended.exitStatus != 0 && said.empty()) {
                said = FailureLine(Status::Said(
                    StatusCode::kInternal, SheetName(plan.Sheet(number), number) + ": " +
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
