// The run: resolve the outputs, open the window (or not), generate the sheet
// (painted in place, or as squares of swaying frames, picked trees or pages),
// write the PNG (or its pages), its atlases and its preview as one unit, and
// report any failure as one line.
#include "app/run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "app/command_line.h"
#include "app/name_patterns.h"
#include "app/report.h"
#include "app/sheet_outputs.h"
#include "app/tree_sources.h"
#include "base/text.h"
#include "display/pacer.h"
#include "display/window.h"
#include "generator/sheet_plan.h"
#include "generator/sheet_run.h"
#include "atlas/atlas_formats.h"
#include "atlas/defold_tile_source.h"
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
#include "sheet/sheet_layers.h"
#include "sheet/page_layout.h"
#include "sheet/preview_frames.h"
#include "platform/clock.h"
#include "platform/quiet_standard_error.h"
#include "raster/colour_quantizer.h"

namespace treesheet {

namespace {

constexpr int kPngLevel = 5;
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

// One file the run writes: which it is, what messages call it, where it
// goes and, once opened, what takes its bytes.
struct PlannedOutput {
    SheetFile listed;
    std::string what;  // "cannot write <what>"
    OutputTarget target;
    OutputFile* file = nullptr;
};

// Every file the run writes (SheetOutputFiles), found, checked and opened
// before anything is painted, and where each is: a sheet written as pages
// has its first page's PNG and layers where a sheet has its one and the
// later pages' beside them; each atlas is one file listing every page, with
// a JSON hash for each page beside it (for PixiJS), or a tileset for each
// page (Tiled), the first where the atlas would be.
struct Outputs {
    std::vector<PlannedOutput> files;  // as SheetOutputFiles lists them
    std::vector<std::size_t> written;  // the order they are opened and named in: WrittenOrder
    OutputSet set;

    void List(std::vector<SheetFile> listed) {
        written = WrittenOrder(listed);
        files.reserve(listed.size());
        for (SheetFile& file : listed) {
            std::string what =
                file.ToStandardOutput() ? "standard output" : std::string(file.kind->label) + ShownPath(file.name);
            places_.emplace(Place{file.kind->kind, file.page, file.atlas}, files.size());
            files.push_back({std::move(file), std::move(what), {}, nullptr});
        }
    }
    // The kind's file for the page (0 for a sheet of one image; kWholeSheet
    // for a file of the whole sheet), of the atlas-th atlas; null if none.
    PlannedOutput* Find(OutputKind kind, std::size_t page = 0, std::size_t atlas = 0) {
        const auto found = places_.find(Place{kind, page, atlas});
        return found == places_.end() ? nullptr : &files[found->second];
    }
    PlannedOutput& Png(std::size_t page = 0) { return *Find(OutputKind::kImage, page); }

private:
    using Place = std::tuple<OutputKind, std::size_t, std::size_t>;
    std::map<Place, std::size_t> places_;
};

// The sheet the run will write, described before it is painted: frames need
// their places, not their trees. Used to refuse a format that cannot describe it.
SheetDescription DescribeBeforePainting(const RunOptions& options, const std::optional<PagePlan>& pages) {
    const SheetSettings& settings = options.settings;
    if (!MadeOfSquares(options) && !pages) {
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
    squares.frames = FramesPerTree(options);
    squares.variants = VariantRow(options);
    squares.grid = SquareGridSettings(settings, cells.size(), squares.frames, grid.stillColumns, grid.stillRows);
    for (const auto& [column, row] : cells) squares.trees.push_back({column, row, MakeCellFrame(settings, column, row), {}});
    if (pages) return DescribePagedSheet(squares, settings, *pages, 0, options.fps, RecipeTexts(options));
    return DescribeSquareSheet(squares, settings, SheetLayout(squares.grid, options.layout), 0, grid.stillColumns,
                               options.fps, RecipeTexts(options), {});
}

// How an atlas beside atlasTarget names the lighting layers, and what it
// says of them.
void NameLayers(const RunOptions& options, Outputs& outputs, const OutputTarget& atlasTarget,
                SheetDescription& sheet) {
    auto named = [&](OutputKind kind, std::size_t page) {
        const PlannedOutput* layer = outputs.Find(kind, page);
        return layer != nullptr ? ImageReference(layer->target, atlasTarget) : "";
    };
    sheet.normalMap = named(OutputKind::kNormalMap, 0);
    sheet.normalConvention = options.layers.convention;
    sheet.shadow = named(OutputKind::kShadow, 0);
    sheet.shadowBaked = InTheSheet(options.layers.shadow);
    for (std::size_t k = 0; k < sheet.pages.size(); ++k) {
        sheet.pages[k].normalMap = named(OutputKind::kNormalMap, k);
        sheet.pages[k].shadow = named(OutputKind::kShadow, k);
    }
}

// How an atlas of format beside atlasTarget names an image: as ImageReference
// does, but a Defold tile source by the image's path in its Defold project,
// the nearest folder up from the tile source's that holds the project file
// ("/main/forest.png"); outside any project the tile source's own folder
// stands for the project's. An image outside the project has no such path:
// empty.
std::string ImageNamed(AtlasFormat format, const OutputTarget& image, const OutputTarget& atlasTarget) {
    if (format != AtlasFormat::kDefold) return ImageReference(image, atlasTarget);
    std::string project = NearestFolderHolding(atlasTarget.givenFolder, std::string(kDefoldProjectFile));
    if (project.empty()) project = atlasTarget.givenFolder;
    const std::string path = JoinPath(image.givenFolder, image.givenName);
    if (project == "/") return path;
    return path.compare(0, project.size() + 1, project + "/") == 0 ? path.substr(project.size()) : "";
}

// How an atlas of format beside atlasTarget names each image: the sheet's,
// or each page's (--image-name gives the pages' names by the page rule).
void NameImages(const RunOptions& options, Outputs& outputs, AtlasFormat format, const OutputTarget& atlasTarget,
                SheetDescription& sheet) {
    auto named = [&](PlannedOutput& png, std::size_t k) {
        if (options.imageName.empty()) return ImageNamed(format, png.target, atlasTarget);
        return sheet.pages.empty() ? OneImageName(options, options.imageName) : PageName(options.imageName, k);
    };
    sheet.image = named(outputs.Png(), 0);
    for (std::size_t k = 0; k < sheet.pages.size(); ++k) sheet.pages[k].image = named(outputs.Png(k), k);
    NameLayers(options, outputs, atlasTarget, sheet);
}

// The outputs checked so far, each claiming its file in the order checked:
// the first is the PNG.
struct Claims {
    FileClaims files;
    std::vector<const PlannedOutput*> checked;
};

// Finds where one output goes and claims its file: any two outputs at one
// file would overwrite each other.
Status PlanFile(const RunOptions& options, PlannedOutput& output, Claims& claims) {
    const OutputKindInfo& kind = *output.listed.kind;
    if (output.listed.ToStandardOutput()) {
        output.target = StandardOutputTarget();
    } else if (Status resolved = ResolveOutputTarget(output.listed.name, output.target); !resolved) {
        const Status failed = Fail("cannot write " + output.what, resolved);
        return kind.writtenUnnamed ? DefaultPlaceHint(options, failed) : failed;
    }
    const std::optional<std::size_t> earlier = claims.files.Claim(output.target, claims.checked.size());
    claims.checked.push_back(&output);
    if (!earlier) return Status::Ok();
    return RefuseRun(SameFileRefusal(options, output.listed, claims.checked[*earlier]->listed));
}

// A format that cannot describe this sheet, or an atlas that cannot name its
// images, says so before any work. atlas is its files: its own, then those
// of one page each. before is what every format is asked to describe, made
// once for all of them.
Status CheckAtlas(const RunOptions& options, const std::optional<PagePlan>& pages, Outputs& outputs,
                  std::span<const PlannedOutput> atlas, std::optional<SheetDescription>& before) {
    const PlannedOutput& own = atlas.front();
    const AtlasRequest& request = options.atlases[own.listed.atlas];
    if (!before) before = DescribeBeforePainting(options, pages);
    NameImages(options, outputs, request.format, own.target, *before);
    // The atlas names the images in text, which holds UTF-8 only.
    const std::vector<PageDescription> images = before->Images();
    for (const PageDescription& image : images) {
        if (!IsValidUtf8(image.image)) {
            return RefuseRun("--output " + outputs.Png().what + ": the atlas cannot name an image whose name is not UTF-8");
        }
        if (image.image.empty()) {
            return RefuseRun("--output " + outputs.Png().what + " and --atlas " + ShownPath(request.path) +
                             ": Defold loads only files inside its project (the folder holding " +
                             std::string(kDefoldProjectFile) + ", or else the tile source's own); write the image "
                             "there, or name it with --image-name");
        }
    }
    for (std::size_t k = 0; k < images.size(); ++k) {
        for (const auto& [kind, named] : {std::pair{OutputKind::kNormalMap, &PageDescription::normalMap},
                                          std::pair{OutputKind::kShadow, &PageDescription::shadow}}) {
            const PlannedOutput* layer = outputs.Find(kind, k);
            if (layer != nullptr && !IsValidUtf8(images[k].*named)) {
                return RefuseRun(layer->what + ": the atlas cannot name a layer whose name is not UTF-8");
            }
        }
    }
    for (const PlannedOutput& file : atlas.subspan(1)) {
        if (!IsValidUtf8(ImageReference(file.target, own.target))) {
            return RefuseRun(file.what + ": the atlas cannot name a page's atlas whose name is not UTF-8");
        }
    }
    if (Status describable = CanDescribe(request.format, *before); !describable) {
        return RefuseRun("--atlas " + ShownPath(request.path) + ": " + describable.Message());
    }
    return Status::Ok();
}

// What is known of an output before any painting, once it and the outputs
// before it are planned: an atlas that cannot describe the sheet, once its
// last file is; a preview that cannot be encoded.
Status CheckBeforePainting(const RunOptions& options, const std::optional<PagePlan>& pages, Outputs& outputs,
                           std::size_t k, std::optional<SheetDescription>& before) {
    const PlannedOutput& output = outputs.files[k];
    const OutputKind kind = output.listed.kind->kind;
    auto sameAtlas = [&](std::size_t other) {
        return other < outputs.files.size() && outputs.files[other].listed.kind->kind == OutputKind::kAtlas &&
               outputs.files[other].listed.atlas == output.listed.atlas;
    };
    if (kind == OutputKind::kAtlas && !sameAtlas(k + 1)) {
        std::size_t first = k;
        while (first > 0 && sameAtlas(first - 1)) --first;
        return CheckAtlas(options, pages, outputs, std::span(outputs.files).subspan(first, k + 1 - first), before);
    }
    if (kind == OutputKind::kPreview) {
        if (Status loaded = LoadPreviewModule(); !loaded) return Fail("cannot write " + output.what, loaded);
    }
    return Status::Ok();
}

// Opened now, so that a file system that takes no file fails the run
// before the painting.
Status OpenOutputs(const RunOptions& options, Outputs& outputs) {
    for (const std::size_t k : outputs.written) {
        PlannedOutput& output = outputs.files[k];
        Status opened;
        output.file = outputs.set.Add(output.target, opened);
        if (output.file == nullptr) {
            const Status failed = Fail("cannot write " + output.what, opened);
            return &output == &outputs.Png() ? DefaultPlaceHint(options, failed) : failed;
        }
    }
    return Status::Ok();
}

// Resolves, checks and opens every output; fails on a refusal or a failure.
// With pages, every page's files are named by the page rule and planned alike.
Status PlanOutputs(const RunOptions& options, const std::optional<PagePlan>& pages, Outputs& outputs) {
    if (options.outputPath == "-" && isatty(STDOUT_FILENO)) {
        return RefuseRun("--output -: standard output is a terminal; redirect it to a file or a pipe");
    }
    outputs.List(SheetOutputFiles(options, pages));
    Claims claims;
    std::optional<SheetDescription> before;
    // The image and the lighting layers first: the atlases name them.
    for (const bool namedByAtlases : {true, false}) {
        for (std::size_t k = 0; k < outputs.files.size(); ++k) {
            if (outputs.files[k].listed.kind->namedByAtlases != namedByAtlases) continue;
            if (Status planned = PlanFile(options, outputs.files[k], claims); !planned) return planned;
            if (Status checked = CheckBeforePainting(options, pages, outputs, k, before); !checked) return checked;
        }
    }
    return OpenOutputs(options, outputs);
}

// What each way of painting a sheet is given: the run's options and seed,
// how its PNGs are encoded, the files they go to and, when an atlas is
// written, where the sheet's description goes.
struct SheetJob {
    const RunOptions& options;
    std::uint32_t seed;
    const PngEncoding& encoding;
    Outputs& outputs;
    std::optional<SheetDescription>* description;  // null: no atlas
};

// The page's lighting layers (page 0: those of a sheet of one image), each
// asked for written through layout: the sheet's, without its colour
// snapping. normals() and shadow() give the painted layers, made only for a
// layer that is written.
template <class Normals, class Shadow>
Status WriteLayers(const SheetJob& job, const SheetLayout& layout, std::size_t page, Normals normals, Shadow shadow) {
    if (const PlannedOutput* normalMap = job.outputs.Find(OutputKind::kNormalMap, page)) {
        decltype(auto) image = normals();
        if (Status written = WriteNormalMapPng(image, job.options.layers.convention, layout, job.encoding,
                                               *normalMap->file);
            !written) {
            return Fail("cannot write " + normalMap->what, written);
        }
    }
    if (const PlannedOutput* layer = job.outputs.Find(OutputKind::kShadow, page)) {
        if (Status written = WriteLaidOutPng(shadow(), layout, job.encoding, *layer->file); !written) {
            return Fail("cannot write " + layer->what, written);
        }
    }
    return Status::Ok();
}

// The headless and the windowed sheet painted in place. Headless, the cells
// are painted band by band and encoded as they are finished; beside a
// window, painted on a helper thread while watch() shows the window the
// sheet growing. The bytes are the same either way.
Status WriteStreamedSheet(const SheetJob& job, const std::function<Status()>& watch) {
    const RunOptions& options = job.options;
    const SheetSettings& settings = options.settings;
    const SheetLayout layout(settings, options.layout, options.quantize);
    const SheetPlan plan = PlanSheet(settings, job.seed);
    PlannedOutput& png = job.outputs.Png();
    SheetLayers layers{options.layers, {}, {}};
    std::vector<CellRecord> cells;
    if (watch) {
        // The window's two seconds leave the processors mostly idle.
        Status generated;
        const Status written = WriteSheetPngBeside(settings, plan, layout, job.encoding, *png.file, cells,
                                                   [&] { generated = watch(); }, &layers);
        if (!generated) return Fail("cannot generate the sheet", generated);
        if (!written) return Fail("cannot write " + png.what, written);
    } else if (Status written = WriteSheetPng(settings, plan, layout, job.encoding, *png.file, cells, &layers);
               !written) {
        return Fail("cannot write " + png.what, written);
    }
    if (Status written = WriteLayers(
            job, SheetLayout(settings, options.layout), 0, [&]() -> RgbaImage& { return layers.normals; },
            [&]() -> const RgbaImage& { return layers.shadow; });
        !written) {
        return written;
    }
    if (job.description) *job.description = DescribeSheet(settings, layout, job.seed, cells, {});
    return Status::Ok();
}

// The trees of a sheet of squares (swaying trees, picked trees, pages), each
// painted where it stood in its sheet, then moved: a tree's frames side by
// side. The preview is made from the squares; then they are bled when asked.
Status PaintSquares(const SheetJob& job, SquareSheet& squares, SquareGrid& grid) {
    const RunOptions& options = job.options;
    const SheetSettings& settings = options.settings;
    const std::vector<TreeSource> trees = TreesOf(options, job.seed);
    grid = SquareGridFor(options, trees.size());
    if (Status painted = PaintSquareSheet(settings, trees, FramesPerTree(options), options.sway, grid.stillColumns,
                                          squares, grid.stillRows, options.layers, VariantRow(options));
        !painted) {
        return Fail("cannot generate the sheet", painted);
    }
    if (const PlannedOutput* preview = job.outputs.Find(OutputKind::kPreview, kWholeSheet)) {
        const auto format = PreviewFormatForPath(preview->target.given);
        const std::vector<RgbaImage> frames = PreviewFrames(squares, settings, !options.trees.empty(),
                                                            grid.stillColumns, grid.stillRows, options.quantize);
        if (Status written = WritePreview(*format, frames, options.fps, *preview->file); !written) {
            return Fail("cannot write " + preview->what, written);
        }
    }
    if (options.layout.alphaBleed) {
        BleedCells(squares.grid, squares.pixels);
        if (options.layers.normalMap) BleedCells(squares.grid, squares.layers.normals);
    }
    return Status::Ok();
}

// Swaying trees or picked trees written as one image.
Status WriteSquareSheet(const SheetJob& job) {
    const RunOptions& options = job.options;
    SquareSheet squares;
    SquareGrid grid;
    if (Status painted = PaintSquares(job, squares, grid); !painted) return painted;
    const SheetLayout layout(squares.grid, options.layout, options.quantize);
    PlannedOutput& png = job.outputs.Png();
    if (Status written = WriteLaidOutPng(squares.pixels, layout, job.encoding, *png.file); !written) {
        return Fail("cannot write " + png.what, written);
    }
    if (Status written = WriteLayers(
            job, SheetLayout(squares.grid, options.layout), 0, [&]() -> RgbaImage& { return squares.layers.normals; },
            [&]() -> const RgbaImage& { return squares.layers.shadow; });
        !written) {
        return written;
    }
    if (job.description) {
        *job.description = DescribeSquareSheet(squares, options.settings, layout, job.seed, grid.stillColumns,
                                               options.fps, RecipeTexts(options), {});
    }
    return Status::Ok();
}

// A sheet beyond --max-size, painted as squares: each page's squares cut
// from the sheet of squares (colours bled already when bleeding) and its PNG
// and layers written through the page's own layout, as a sheet's are:
// margin, spacing, extrude, snapping.
Status WritePagedSheet(const SheetJob& job, const PagePlan& pages) {
    const RunOptions& options = job.options;
    SquareSheet squares;
    SquareGrid grid;
    if (Status painted = PaintSquares(job, squares, grid); !painted) return painted;
    const std::int32_t stillColumns = grid.stillColumns;
    for (std::size_t k = 0; k < pages.Pages(); ++k) {
        const SheetSettings pageGrid = pages.PageGrid(options.settings, k);
        PlannedOutput& png = job.outputs.Png(k);
        const SheetLayout layout(pageGrid, options.layout, options.quantize);
        if (Status written = WriteLaidOutPng(PageSquares(pages, squares.pixels, stillColumns, k), layout,
                                             job.encoding, *png.file);
            !written) {
            return Fail("cannot write " + png.what, written);
        }
        if (Status written = WriteLayers(
                job, SheetLayout(pageGrid, options.layout), k,
                [&] { return PageSquares(pages, squares.layers.normals, stillColumns, k); },
                [&] { return PageSquares(pages, squares.layers.shadow, stillColumns, k); });
            !written) {
            return written;
        }
    }
    if (job.description) {
        *job.description = DescribePagedSheet(squares, options.settings, pages, job.seed, options.fps,
                                              RecipeTexts(options));
    }
    return Status::Ok();
}

// Atlas i's files of one page each, for a sheet of pages: each page's
// tileset, or each page's JSON hash naming the others' (PixiJS loads them
// all from any one), every name as seen from the file itself.
Status WritePageAtlases(const RunOptions& options, Outputs& outputs, std::size_t i, const SheetDescription& sheet) {
    const AtlasFormat format = options.atlases[i].format;
    for (std::size_t k = 0; k < sheet.pages.size(); ++k) {
        PlannedOutput* file = outputs.Find(OutputKind::kAtlas, k, i);
        if (file == nullptr) return Status::Ok();  // one file lists every page
        SheetDescription named = sheet;
        NameImages(options, outputs, format, file->target, named);
        SheetDescription page = named.Page(k);
        if (!FilePerPage(format)) {
            for (std::size_t other = 0; other < sheet.pages.size(); ++other) {
                if (other != k) {
                    page.relatedPacks.push_back(ImageReference(outputs.Find(OutputKind::kAtlas, other, i)->target,
                                                               file->target));
                }
            }
        }
        if (Status written = WriteAtlas(format, page, TREESHEET_VERSION, *file->file); !written) {
            return Fail("cannot write " + file->what, written);
        }
    }
    return Status::Ok();
}

// Every atlas, from one description; only the way each names the images differs.
Status WriteAtlases(const RunOptions& options, Outputs& outputs, SheetDescription& sheet) {
    if (!options.styleFile.empty()) {
        sheet.styleFile = NameOf(options.styleFile);
        sheet.styleHash = options.styleHash;
    }
    for (std::size_t i = 0; i < options.atlases.size(); ++i) {
        if (PlannedOutput* atlas = outputs.Find(OutputKind::kAtlas, kWholeSheet, i)) {
            NameImages(options, outputs, options.atlases[i].format, atlas->target, sheet);
            if (Status written = WriteAtlas(options.atlases[i].format, sheet, TREESHEET_VERSION, *atlas->file);
                !written) {
                return Fail("cannot write " + atlas->what, written);
            }
        }
        if (Status written = WritePageAtlases(options, outputs, i, sheet); !written) return written;
    }
    return Status::Ok();
}

// The PNG, its atlases, its preview and its layers go in place together, or
// not at all; a failure is named for the file whose step failed, and every
// file is as it was.
Status CommitOutputs(Outputs& outputs) {
    const Status committed = outputs.set.CommitAll();
    if (committed) return committed;
    std::string what = outputs.Png().what;
    if (const OutputTarget* failed = outputs.set.FailedTarget()) {
        for (const PlannedOutput& output : outputs.files) {
            if (&output.file->Target() == failed) what = output.what;
        }
    }
    return Fail("cannot write " + what, committed);
}

// The window that shows the sheet growing, unless the run is headless. Picked
// trees come from many sheets: there is no one sheet to watch grow.
std::unique_ptr<Window> OpenWindow(const RunOptions& options) {
    std::unique_ptr<Window> window;
    if (options.headless || !options.trees.empty()) return window;
    Status opened;
    {
        // The window system's libraries talk on standard error; the one
        // line below says what matters.
        QuietStandardError quiet;
        opened = Window::Open(options.settings.sheetWidth, options.settings.sheetHeight, options.zoom, kWindowTitle,
                              window);
    }
    if (!opened) {
        PrintFailure(Status::Said(opened.code(), "no window could be opened (" + OneLine(opened.Message()) +
                                                     "); generating headless"));
    }
    return window;
}

// One line with every file written and everything needed to make the same
// sheet again.
std::string WroteLine(const RunOptions& options, Outputs& outputs, std::uint32_t seed,
                      std::chrono::steady_clock::time_point started) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const PlannedOutput& png = outputs.Png();
    std::string line = "wrote " + png.what;
    for (const std::size_t k : outputs.written) {
        if (&outputs.files[k] != &png) line += " and " + ShownPath(outputs.files[k].target.given);
    }
    return line + " in " + std::to_string(elapsed.count()) + " ms with " + ReproducingArguments(options, seed);
}

Status Run(const RunOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    const SheetSettings& settings = options.settings;

    // A sheet beyond --max-size is written as pages, painted as squares.
    std::optional<PagePlan> pages;
    if (Status planned = PagesFor(options, pages); !planned) return planned;
    const bool paintedAsSquares = MadeOfSquares(options) || pages.has_value();

    // A doomed run fails at once instead of after the window's two seconds.
    Outputs outputs;
    if (Status planned = PlanOutputs(options, pages, outputs); !planned) return planned;

    std::unique_ptr<Window> window = OpenWindow(options);
    const std::uint32_t seed = options.seed ? *options.seed : MillisecondsSinceBoot();
    // The window shows the still sheet growing, whatever is written; it
    // closes as soon as the last cell has been shown.
    std::function<Status()> watch;
    if (window) {
        ShowBlack(settings, *window);
        watch = [&]() -> Status {
            const Status generated = GenerateInWindow(settings, seed, *window);
            window.reset();
            return generated;
        };
    }

    const PngEncoding encoding(kPngLevel, options.pngCompression);
    std::optional<SheetDescription> sheet;
    const SheetJob job{options, seed, encoding, outputs, options.atlases.empty() ? nullptr : &sheet};
    Status written;
    if (paintedAsSquares) {
        // Squares are painted once the window has shown the sheet.
        if (watch) {
            if (Status generated = watch(); !generated) return Fail("cannot generate the sheet", generated);
        }
        written = pages ? WritePagedSheet(job, *pages) : WriteSquareSheet(job);
    } else {
        written = WriteStreamedSheet(job, watch);
    }
    if (!written) return written;
    if (sheet) {
        if (Status atlases = WriteAtlases(options, outputs, *sheet); !atlases) return atlases;
    }
    if (Status committed = CommitOutputs(outputs); !committed) return committed;
    if (options.verbose) PrintNote(WroteLine(options, outputs, seed, started));
    return Status::Ok();
}

}  // namespace

Status RunSheet(const RunOptions& options) {
    // {variant} in the names: a sheet of its own for each variant, each
    // exactly the sheet --variants of that one alone writes.
    if (options.splitByVariant) {
        for (const TreeState state : options.variants) {
            if (Status ran = RunSheet(NamedVariant(options, state)); !ran) return ran;
        }
        return Status::Ok();
    }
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
