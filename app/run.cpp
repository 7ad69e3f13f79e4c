// The run: resolve the outputs, open the window (or not), generate the sheet,
// write the PNG and its atlas as one unit, and report any failure as one line.
#include "app/run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/value_readers.h"
#include "display/pacer.h"
#include "display/window.h"
#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "output/atlas_formats.h"
#include "output/output_file.h"
#include "output/output_target.h"
#include "output/png_writer.h"
#include "output/sheet_description.h"
#include "output/streamed_sheet.h"
#include "platform/clock.h"
#include "platform/process_paths.h"
#include "platform/quiet_standard_error.h"

namespace treesheet {

namespace {

constexpr int kPngLevel = 5;
constexpr const char* kDefaultOutputName = "Trees.png";
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Paths inside the line were shortened where they were put in; a cause may
// still name a folder, so the whole line is made one safe line too.
void PrintError(const std::string& line) { std::fprintf(stderr, "treesheet: %s\n", ShownLine(line).c_str()); }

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

// One output the run writes: where it goes and what it is called in messages.
struct PlannedOutput {
    std::string what;  // "cannot write <what>"
    OutputTarget target;
};

ExitStatus Run(const RunOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    const SheetSettings& settings = options.settings;

    // Every output is found, checked and compared before anything is painted:
    // a doomed run fails at once instead of after the window's two seconds.
    PlannedOutput png;
    if (options.outputPath == "-") {
        if (isatty(STDOUT_FILENO)) {
            PrintError("--output -: standard output is a terminal; redirect it to a file or a pipe");
            return ExitStatus::kBadCommandLine;
        }
        png = {"standard output", StandardOutputTarget()};
    } else {
        const std::string path =
            options.outputPath.empty() ? ExecutableFolder() + "/" + kDefaultOutputName : options.outputPath;
        png.what = ShownPath(path);
        if (Status resolved = ResolveOutputTarget(path, png.target); !resolved) {
            return Fail("cannot write " + png.what, resolved);
        }
    }
    std::vector<PlannedOutput> atlases;
    const SheetLayout layout(settings, options.layout, options.quantize);
    for (const AtlasRequest& request : options.atlases) {
        PlannedOutput atlas{"atlas " + ShownPath(request.path), {}};
        if (Status resolved = ResolveOutputTarget(request.path, atlas.target); !resolved) {
            return Fail("cannot write " + atlas.what, resolved);
        }
        // An atlas would replace the sheet it describes, or another atlas.
        if (SameFile(atlas.target, png.target)) {
            PrintError("--atlas " + ShownPath(request.path) + " names the output PNG " + png.what +
                       "; give them different files");
            return ExitStatus::kBadCommandLine;
        }
        for (const PlannedOutput& earlier : atlases) {
            if (SameFile(atlas.target, earlier.target)) {
                PrintError("--atlas " + ShownPath(request.path) + " and --atlas " + ShownPath(earlier.target.given) +
                           " name the same file; give each atlas its own file");
                return ExitStatus::kBadCommandLine;
            }
        }
        // The atlas names the image in text, which holds UTF-8 only.
        const std::string image = ImageReference(png.target, atlas.target);
        if (!IsValidUtf8(image)) {
            PrintError("--output " + png.what + ": the atlas cannot name an image whose name is not UTF-8");
            return ExitStatus::kBadCommandLine;
        }
        // A format that cannot describe this sheet says so before any work.
        if (Status describable = CanDescribe(request.format, DescribeSheet(settings, layout, 0, {}, image));
            !describable) {
            PrintError("--atlas " + ShownPath(request.path) + ": " + describable.Message());
            return ExitStatus::kBadCommandLine;
        }
        atlases.push_back(std::move(atlas));
    }

    OutputSet outputs;
    Status opened;
    OutputFile* pngFile = outputs.Add(png.target, opened);
    if (pngFile == nullptr) return Fail("cannot write " + png.what, opened);
    std::vector<OutputFile*> atlasFiles;
    for (const PlannedOutput& atlas : atlases) {
        OutputFile* file = outputs.Add(atlas.target, opened);
        if (file == nullptr) return Fail("cannot write " + atlas.what, opened);
        atlasFiles.push_back(file);
    }

    std::unique_ptr<Window> window;
    if (!options.headless) {
        std::string cause;
        {
            // The window system's libraries talk on standard error; the one
            // line below says what matters.
            QuietStandardError quiet;
            window = Window::Open(settings.sheetWidth, settings.sheetHeight, options.zoom, kWindowTitle, cause);
        }
        if (!window) PrintError("no window could be opened (" + OneLine(cause) + "); generating headless");
    }

    const std::uint32_t seed = options.seed ? *options.seed : MillisecondsSinceBoot();
    std::vector<CellRecord> cells;
    if (window) {
        RgbaImage image;
        const Status generated = GenerateInWindow(settings, seed, *window, image, cells);
        if (!generated) return Fail("cannot generate the sheet", generated);
        window.reset();
        if (options.layout.alphaBleed) BleedCells(settings, image);
        if (Status written = WriteLaidOutPng(image, layout, kPngLevel, *pngFile); !written) {
            return Fail("cannot write " + png.what, written);
        }
    } else {
        // Nobody watches: paint and encode at once. The bytes are the same.
        const SheetPlan plan = PlanSheet(settings, seed);
        if (Status written = WriteSheetPng(settings, plan, layout, kPngLevel, *pngFile, cells); !written) {
            return Fail("cannot write " + png.what, written);
        }
    }

    for (std::size_t i = 0; i < atlases.size(); ++i) {
        SheetDescription sheet =
            DescribeSheet(settings, layout, seed, cells, ImageReference(png.target, atlases[i].target));
        if (!options.styleFile.empty()) {
            const auto slash = options.styleFile.find_last_of('/');
            sheet.styleFile = slash == std::string::npos ? options.styleFile : options.styleFile.substr(slash + 1);
            sheet.styleHash = options.styleHash;
        }
        if (Status written = WriteAtlas(options.atlases[i].format, sheet, TREESHEET_VERSION, *atlasFiles[i]);
            !written) {
            return Fail("cannot write " + atlases[i].what, written);
        }
    }
    // The PNG and its atlases go in place together, or not at all.
    if (Status committed = outputs.CommitAll(); !committed) {
        return Fail("cannot write " + png.what + (atlases.empty() ? "" : " and its atlases"), committed);
    }

    // One line with everything needed to make the same sheet again.
    if (options.verbose) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::string line = "wrote " + png.what;
        for (const PlannedOutput& atlas : atlases) line += " and " + ShownPath(atlas.target.given);
        line += " in " + std::to_string(elapsed.count()) + " ms with " + ReproducingArguments(options, seed);
        std::fprintf(stderr, "treesheet: %s\n", line.c_str());
    }
    return ExitStatus::kDone;
}

}  // namespace

ExitStatus RunTreesheet(const RunOptions& options) {
    InstallOutputCleanup();
    // Every failure is one line and exit status 1: the outputs are unnamed
    // files until the end, so nothing is left behind and nothing replaced.
    try {
        return Run(options);
    } catch (const std::bad_alloc&) {
        PrintError("cannot generate the sheet: out of memory (" + std::to_string(options.settings.sheetWidth) +
                   " x " + std::to_string(options.settings.sheetHeight) + " pixels)");
    } catch (const std::system_error& error) {
        PrintError("cannot generate the sheet: " + OneLine(error.code().message()));
    } catch (const std::exception& error) {
        PrintError("cannot generate the sheet: " + OneLine(error.what()));
    }
    return ExitStatus::kOutputFailed;
}

}  // namespace treesheet
