// The run: resolve the outputs, open the window (or not), generate the sheet,
// write it, and report failures as one line.
#include "app/run.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/atlas.h"
#include "app/command_line.h"
#include "display/pacer.h"
#include "display/window.h"
#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "output/atomic_file.h"
#include "output/png_writer.h"
#include "output/streamed_sheet.h"
#include "platform/clock.h"
#include "platform/process_paths.h"

namespace treesheet {

namespace {

constexpr int kPngLevel = 5;
constexpr const char* kDefaultOutputName = "Trees.png";
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Whether two paths name one file: the same path once made absolute, or,
// for files that exist, the same file on disk (through links, say).
bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::absolute(a, error).lexically_normal() == fs::absolute(b, error).lexically_normal()) return true;
    return fs::equivalent(a, b, error);
}

void PrintError(const std::string& line) { std::fprintf(stderr, "treesheet: %s\n", line.c_str()); }

ExitStatus Fail(const std::string& what, const Status& status) {
    if (status.code() == StatusCode::kInternal) {
        PrintError(status.Message());
    } else {
        PrintError(what + ": " + status.Message());
    }
    return ExitStatus::kOutputFailed;
}

// The paced run a window watches: one cell per tick, shown as it is painted.
Status GenerateInWindow(const SheetSettings& settings, std::uint32_t seed, Window& window, RgbaImage& image,
                        std::vector<CellRecord>& cells) {
    const int width = settings.sheetWidth;
    const int height = settings.sheetHeight;
    // The window first shows a black buffer; the pacing starts with it.
    const std::vector<std::uint32_t> black(static_cast<std::size_t>(width) * height, kOpaqueBlack);
    window.Show(black.data(), width, height);
    window.DrainEvents();
    Pacer pacer(MonotonicMilliseconds, SleepUntilMilliseconds);
    SheetRun run = GenerateSheet(settings, seed, image, [&](const CellRecord&, const DrawingSurface& surface) {
        pacer.WaitForTick();
        window.Show(surface.Pixels(), width, height);
        // The run reads no input: events are dropped, keeping the window
        // responsive to the window manager.
        window.DrainEvents();
    });
    if (!run.PlanHeld()) return {StatusCode::kInternal, OffPlanText(run.offPlan->column, run.offPlan->row)};
    cells = std::move(run.cells);
    return Status::Ok();
}

}  // namespace

ExitStatus RunTreesheet(const RunOptions& options) {
    InstallTemporaryFileCleanup();
    const auto started = std::chrono::steady_clock::now();
    const SheetSettings& settings = options.settings;

    const std::string outputPath =
        options.outputPath.empty() ? ExecutableFolder() + "/" + kDefaultOutputName : options.outputPath;
    const bool wantAtlas = !options.atlasPath.empty();
    // The atlas is written after the PNG and would replace it: a bad command
    // line, refused before anything else.
    if (wantAtlas && SameFile(outputPath, options.atlasPath)) {
        PrintError("--atlas " + options.atlasPath + " names the output PNG " + outputPath +
                   "; give them different files");
        return ExitStatus::kBadCommandLine;
    }
    // A doomed run fails at once instead of after the window's two seconds.
    if (Status probe = ProbeOutputPath(outputPath); !probe) return Fail("cannot write " + outputPath, probe);
    if (wantAtlas) {
        if (Status probe = ProbeOutputPath(options.atlasPath); !probe) {
            return Fail("cannot write atlas " + options.atlasPath, probe);
        }
    }

    std::unique_ptr<Window> window;
    if (!options.headless) {
        std::string cause;
        window = Window::Open(settings.sheetWidth, settings.sheetHeight, options.zoom, kWindowTitle, cause);
        if (!window) PrintError("no window could be opened (" + cause + "); generating headless");
    }

    const std::uint32_t seed = options.seed ? *options.seed : MillisecondsSinceBoot();
    std::vector<CellRecord> cells;
    Status saved;
    if (window) {
        RgbaImage image;
        const Status generated = GenerateInWindow(settings, seed, *window, image, cells);
        if (!generated) return Fail("cannot generate the sheet", generated);
        saved = SavePng(image, outputPath, kPngLevel);
    } else {
        // Nobody watches: paint and encode at once. The bytes are the same.
        const SheetPlan plan = PlanSheet(settings, seed);
        saved = SaveAtomically(outputPath, [&](OutputStream& out) {
            return WriteSheetPng(settings, plan, kPngLevel, out, cells);
        });
    }
    if (!saved) return Fail("cannot write " + outputPath, saved);

    // The atlas follows the PNG, so an atlas on disk always describes the
    // sheet beside it.
    if (wantAtlas) {
        const std::string atlas =
            BuildAtlasJson(settings, seed, cells, AtlasImageReference(outputPath, options.atlasPath));
        if (Status written = WriteFileAtomically(options.atlasPath, atlas); !written) {
            return Fail("cannot write atlas " + options.atlasPath, written);
        }
    }

    // One line with everything needed to make the same sheet again.
    if (options.verbose) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::string line = "wrote " + outputPath;
        if (wantAtlas) line += " and " + options.atlasPath;
        line += " in " + std::to_string(elapsed.count()) + " ms with " + ReproducingArguments(settings, seed);
        std::fprintf(stderr, "treesheet: %s\n", line.c_str());
    }
    return ExitStatus::kDone;
}

}  // namespace treesheet
