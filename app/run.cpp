// The run: resolve the outputs, open the window (or not), generate the sheet
// (painted in place, or as squares of swaying frames), write the PNG, its
// atlases and its preview as one unit, and report any failure as one line.
#include "app/run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/name_patterns.h"
#include "app/report.h"
#include "app/tree_sources.h"
#include "base/text.h"
#include "display/pacer.h"
#include "display/window.h"
#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "atlas/atlas_formats.h"
#include "output/output_file.h"
#include "output/output_target.h"
#include "output/png_writer.h"
#include "output/preview.h"
#include "atlas/describe_sheet.h"
#include "sheet/square_sheet.h"
#include "sheet/streamed_sheet.h"
#include "sheet/cell_bleed.h"
#include "sheet/laid_out_png.h"
#include "sheet/png_beside.h"
#include "sheet/preview_frames.h"
#include "platform/clock.h"
#include "platform/process_paths.h"
#include "platform/quiet_standard_error.h"
#include "raster/colour_quantizer.h"

namespace treesheet {

namespace {

constexpr int kPngLevel = 5;
constexpr const char* kDefaultOutputName = "Trees.png";
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// A failure while doing what: "cannot write x.png: Permission denied". A
// program fault says what it is on its own.
Status Fail(const std::string& what, const Status& status) {
    return status.code() == StatusCode::kInternal ? status : status.Within(what);
}

// Options that together ask for what cannot be done.
Status RefuseRun(std::string line) { return {StatusCode::kBadRequest, std::move(line)}; }

// The sheet goes beside the program unless -o says otherwise; an installed
// program's folder is seldom the user's to write, so a failure there says
// where the file was going and what to do instead.
Status DefaultPlaceHint(const RunOptions& options, const Status& failed) {
    if (!options.outputPath.empty()) return failed;
    return Status::Said(failed.code(), failed.Message() + "; without -o the sheet goes beside the program: "
                                                          "give -o PATH to write it elsewhere");
}

// The window first shows a black buffer; the pacing starts with it.
void ShowBlack(const SheetSettings& settings, Window& window) {
    const std::vector<std::uint32_t> black(static_cast<std::size_t>(settings.sheetWidth) * settings.sheetHeight,
                                           kOpaqueBlack);
    window.Show(black.data(), settings.sheetWidth, settings.sheetHeight);
    window.DrainEvents();
}

// The paced run a window watches: one cell per tick, shown as it is painted.
// What is shown is all it is for: the file is written from its own painting.
Status GenerateInWindow(const SheetSettings& settings, std::uint32_t seed, Window& window) {
    Pacer pacer(MonotonicMilliseconds, SleepUntilMilliseconds);
    RgbaImage image;
    const SheetRun run = GenerateSheet(settings, seed, image, [&](const CellRecord&, const DrawingSurface& surface) {
        pacer.WaitForTick();
        window.Show(surface.Pixels(), settings.sheetWidth, settings.sheetHeight);
        // The run reads no input: events are dropped, keeping the window
        // responsive to the window manager.
        window.DrainEvents();
    });
    if (!run.PlanHeld()) return {StatusCode::kInternal, OffPlanText(run.offPlan->column, run.offPlan->row)};
    return Status::Ok();
}

// One output the run writes: where it goes and what it is called in messages.
struct PlannedOutput {
    std::string what;  // "cannot write <what>"
    OutputTarget target;
    OutputFile* file = nullptr;
};

// Every output found, checked and compared before anything is painted.
struct Outputs {
    PlannedOutput png;
    std::vector<PlannedOutput> atlases;
    std::optional<PlannedOutput> preview;
    OutputSet set;

    std::vector<PlannedOutput*> All() {
        std::vector<PlannedOutput*> all{&png};
        for (PlannedOutput& atlas : atlases) all.push_back(&atlas);
        if (preview) all.push_back(&*preview);
        return all;
    }
};

// The sheet the run will write, described before it is painted: frames need
// their places, not their trees. Used to refuse a format that cannot describe it.
SheetDescription DescribeBeforePainting(const RunOptions& options) {
    const SheetSettings& settings = options.settings;
    if (!MadeOfSquares(options)) {
        return DescribeSheet(settings, SheetLayout(settings, options.layout), 0, {}, {});
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> cells;
    if (options.trees.empty()) {
        for (std::int32_t row = 0; row < RowCount(settings); ++row)
            for (std::int32_t column = 0; column < ColumnCount(settings); ++column) cells.emplace_back(column, row);
    } else {
        for (const TreeRecipe& recipe : options.trees) cells.emplace_back(recipe.column, recipe.row);
    }
    const SquareGrid grid = SquareGridFor(options, cells.size());
    SquareSheet squares;
    squares.grid = SquareGridSettings(settings, cells.size(), options.frames, grid.stillColumns, grid.stillRows);
    squares.frames = options.frames;
    for (const auto& [column, row] : cells) squares.trees.push_back({column, row, MakeCellFrame(settings, column, row), {}});
    return DescribeSquareSheet(squares, settings, SheetLayout(squares.grid, options.layout), 0, grid.stillColumns,
                               options.fps, RecipeTexts(options), {});
}

// What an atlas calls the image: the name given, else the output's path as
// seen from the atlas's folder.
std::string ImageNameFor(const RunOptions& options, const PlannedOutput& png, const PlannedOutput& atlas) {
    return options.imageName.empty() ? ImageReference(png.target, atlas.target) : options.imageName;
}

// Resolves and opens every output; fails on a refusal or a failure.
Status PlanOutputs(const RunOptions& options, Outputs& outputs) {
    PlannedOutput& png = outputs.png;
    auto resolve = [](PlannedOutput& output, const std::string& path) {
        if (Status resolved = ResolveOutputTarget(path, output.target); !resolved) {
            return Fail("cannot write " + output.what, resolved);
        }
        return Status::Ok();
    };
    if (options.outputPath == "-") {
        if (isatty(STDOUT_FILENO)) {
            return RefuseRun("--output -: standard output is a terminal; redirect it to a file or a pipe");
        }
        png = {"standard output", StandardOutputTarget()};
    } else {
        const std::string path =
            options.outputPath.empty() ? ExecutableFolder() + "/" + kDefaultOutputName : options.outputPath;
        png.what = ShownPath(path);
        if (Status resolved = resolve(png, path); !resolved) return DefaultPlaceHint(options, resolved);
    }
    // Any two outputs at one file would overwrite each other.
    auto clash = [&](const PlannedOutput& output, const std::string& option) {
        if (SameFile(output.target, png.target)) {
            return RefuseRun(option + " " + ShownPath(output.target.given) + " names the output PNG " + png.what +
                          "; give them different files");
        }
        for (const PlannedOutput& earlier : outputs.atlases) {
            if (&earlier != &output && SameFile(output.target, earlier.target)) {
                return RefuseRun(option + " " + ShownPath(output.target.given) + " and --atlas " +
                              ShownPath(earlier.target.given) + " name the same file; give each its own file");
            }
        }
        return Status::Ok();
    };
    // What every format is asked to describe, made once for all of them.
    std::optional<SheetDescription> before;
    for (const AtlasRequest& request : options.atlases) {
        PlannedOutput atlas{"atlas " + ShownPath(request.path), {}};
        if (Status resolved = resolve(atlas, request.path); !resolved) return resolved;
        if (Status distinct = clash(atlas, "--atlas"); !distinct) return distinct;
        // The atlas names the image in text, which holds UTF-8 only.
        const std::string image = ImageNameFor(options, png, atlas);
        if (!IsValidUtf8(image)) {
            return RefuseRun("--output " + png.what + ": the atlas cannot name an image whose name is not UTF-8");
        }
        // A format that cannot describe this sheet says so before any work.
        if (!before) before = DescribeBeforePainting(options);
        before->image = image;
        if (Status describable = CanDescribe(request.format, *before); !describable) {
            return RefuseRun("--atlas " + ShownPath(request.path) + ": " + describable.Message());
        }
        outputs.atlases.push_back(std::move(atlas));
    }
    if (!options.previewPath.empty()) {
        PlannedOutput preview{"preview " + ShownPath(options.previewPath), {}};
        if (Status resolved = resolve(preview, options.previewPath); !resolved) return resolved;
        if (Status distinct = clash(preview, "--preview"); !distinct) return distinct;
        // Known before any painting: a preview that cannot be encoded.
        if (Status loaded = LoadPreviewModule(); !loaded) return Fail("cannot write " + preview.what, loaded);
        outputs.preview = std::move(preview);
    }

    // Opened now, so that a file system that takes no file fails the run
    // before the painting.
    for (PlannedOutput* output : outputs.All()) {
        Status opened;
        output->file = outputs.set.Add(output->target, opened);
        if (output->file == nullptr) {
            const Status failed = Fail("cannot write " + output->what, opened);
            return output == &png ? DefaultPlaceHint(options, failed) : failed;
        }
    }
    return Status::Ok();
}

Status Run(const RunOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    const SheetSettings& settings = options.settings;
    const PngEncoding encoding(kPngLevel, options.pngCompression);

    // A doomed run fails at once instead of after the window's two seconds.
    Outputs outputs;
    if (Status planned = PlanOutputs(options, outputs); !planned) return planned;
    const PlannedOutput& png = outputs.png;

    std::unique_ptr<Window> window;
    // Picked trees come from many sheets: there is no one sheet to watch grow.
    if (!options.headless && options.trees.empty()) {
        Status opened;
        {
            // The window system's libraries talk on standard error; the one
            // line below says what matters.
            QuietStandardError quiet;
            opened = Window::Open(settings.sheetWidth, settings.sheetHeight, options.zoom, kWindowTitle, window);
        }
        if (!opened) {
            PrintFailure(Status::Said(opened.code(), "no window could be opened (" + OneLine(opened.Message()) +
                                                         "); generating headless"));
        }
    }

    const std::uint32_t seed = options.seed ? *options.seed : MillisecondsSinceBoot();
    std::vector<CellRecord> cells;
    // The window shows the still sheet growing, whatever is written; it
    // closes as soon as the last cell has been shown.
    if (window) ShowBlack(settings, *window);
    auto watch = [&]() -> Status {
        const Status generated = GenerateInWindow(settings, seed, *window);
        window.reset();
        return generated;
    };
    if (window && MadeOfSquares(options)) {
        if (Status generated = watch(); !generated) return Fail("cannot generate the sheet", generated);
    }

    // What the atlases describe, once the sheet is written.
    std::function<SheetDescription()> describe;
    std::optional<SquareSheet> squares;
    std::optional<SheetLayout> layout;
    if (MadeOfSquares(options)) {
        // Swaying trees, picked trees: each tree painted as squares where it
        // stood in its sheet, then moved; a tree's frames side by side.
        const std::vector<TreeSource> trees = TreesOf(options, seed);
        const SquareGrid grid = SquareGridFor(options, trees.size());
        squares.emplace();
        if (Status sheet = PaintSquareSheet(settings, trees, options.frames, options.sway, grid.stillColumns,
                                            *squares, grid.stillRows);
            !sheet) {
            return Fail("cannot generate the sheet", sheet);
        }
        if (outputs.preview) {
            const auto format = PreviewFormatForPath(outputs.preview->target.given);
            const std::vector<RgbaImage> frames =
                PreviewFrames(*squares, settings, !options.trees.empty(), grid.stillColumns, grid.stillRows,
                              options.quantize);
            if (Status written = WritePreview(*format, frames, options.fps, *outputs.preview->file); !written) {
                return Fail("cannot write " + outputs.preview->what, written);
            }
        }
        if (options.layout.alphaBleed) BleedCells(squares->grid, squares->pixels);
        layout.emplace(squares->grid, options.layout, options.quantize);
        if (Status written = WriteLaidOutPng(squares->pixels, *layout, encoding, *png.file); !written) {
            return Fail("cannot write " + png.what, written);
        }
        describe = [&, stillColumns = grid.stillColumns] {
            return DescribeSquareSheet(*squares, settings, *layout, seed, stillColumns, options.fps,
                                       RecipeTexts(options), {});
        };
    } else {
        layout.emplace(settings, options.layout, options.quantize);
        const SheetPlan plan = PlanSheet(settings, seed);
        if (window) {
            // The sheet is painted and written beside the paced window, whose
            // two seconds leave the processors mostly idle. The bytes are the same.
            Status generated;
            const Status written = WriteSheetPngBeside(settings, plan, *layout, encoding, *png.file, cells,
                                                       [&] { generated = watch(); });
            if (!generated) return Fail("cannot generate the sheet", generated);
            if (!written) return Fail("cannot write " + png.what, written);
        } else if (Status written = WriteSheetPng(settings, plan, *layout, encoding, *png.file, cells); !written) {
            // Nobody watches: paint and encode at once. The bytes are the same.
            return Fail("cannot write " + png.what, written);
        }
        describe = [&] { return DescribeSheet(settings, *layout, seed, cells, {}); };
    }

    // One description serves every atlas; only the way each names the image differs.
    SheetDescription sheet;
    if (!outputs.atlases.empty()) {
        sheet = describe();
        if (!options.styleFile.empty()) {
            sheet.styleFile = NameOf(options.styleFile);
            sheet.styleHash = options.styleHash;
        }
    }
    for (std::size_t i = 0; i < outputs.atlases.size(); ++i) {
        const PlannedOutput& atlas = outputs.atlases[i];
        sheet.image = ImageNameFor(options, png, atlas);
        if (Status written = WriteAtlas(options.atlases[i].format, sheet, TREESHEET_VERSION, *atlas.file); !written) {
            return Fail("cannot write " + atlas.what, written);
        }
    }
    // The PNG, its atlases and its preview go in place together, or not at all.
    if (Status committed = outputs.set.CommitAll(); !committed) {
        // Named for the file whose step failed; every file is as it was.
        std::string what = png.what;
        if (const OutputTarget* failed = outputs.set.FailedTarget()) {
            for (const PlannedOutput* output : outputs.All()) {
                if (&output->file->Target() == failed) what = output->what;
            }
        }
        return Fail("cannot write " + what, committed);
    }

    // One line with everything needed to make the same sheet again.
    if (options.verbose) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::string line = "wrote " + png.what;
        for (const PlannedOutput& atlas : outputs.atlases) line += " and " + ShownPath(atlas.target.given);
        if (outputs.preview) line += " and " + ShownPath(outputs.preview->target.given);
        line += " in " + std::to_string(elapsed.count()) + " ms with " + ReproducingArguments(options, seed);
        PrintNote(line);
    }
    return Status::Ok();
}

}  // namespace

Status RunSheet(const RunOptions& options) {
    // Every failure is one line and exit status 1: the outputs are unnamed
    // files until the end, so nothing is left behind and nothing replaced.
    Status ran;
    try {
        ran = Run(options);
    } catch (const std::bad_alloc&) {
        // Named by the sheet being written, which is what the memory is for:
        // picked trees take the memory of their squares, not of their sources.
        const SheetExtent written = WrittenSheetSize(options);
        ran = Status{StatusCode::kNoMemory, "the sheet written is " + std::to_string(written.width) + " x " +
                                                std::to_string(written.height) + " pixels"}
                  .Within("cannot generate the sheet");
    } catch (const std::system_error& error) {
        ran = Status::Said(StatusCode::kResource, "cannot generate the sheet: " + OneLine(error.code().message()));
    } catch (const std::exception& error) {
        ran = Status::Said(StatusCode::kInternal, "cannot generate the sheet: " + OneLine(error.what()));
    }
    return ran;
}

RunOptions NamedSheet(const RunOptions& options, std::uint32_t seed, std::int64_t sheet) {
    RunOptions named = options;
    named.seed = seed;
    named.count = 1;
    auto expand = [&](std::string& pattern) { pattern = ExpandName(pattern, seed, sheet); };
    expand(named.outputPath);
    for (AtlasRequest& atlas : named.atlases) expand(atlas.path);
    expand(named.previewPath);
    expand(named.imageName);
    return named;
}

bool NamesEachSheet(const RunOptions& options) {
    if (NamesEachSheet(options.outputPath) || NamesEachSheet(options.previewPath) ||
        NamesEachSheet(options.imageName)) {
        return true;
    }
    for (const AtlasRequest& atlas : options.atlases) {
        if (NamesEachSheet(atlas.path)) return true;
    }
    return false;
}

ExitStatus RunTreesheet(const RunOptions& options) {
    InstallOutputCleanup();
    // Names with {seed} or {n} in them are this sheet's: the seed is chosen now.
    Status ran;
    if (NamesEachSheet(options)) {
        ran = RunSheet(NamedSheet(options, options.seed ? *options.seed : MillisecondsSinceBoot(), 0));
    } else {
        ran = RunSheet(options);
    }
    return ran ? ExitStatus::kDone : Report(ran);
}

}  // namespace treesheet
