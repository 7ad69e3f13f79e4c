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
#include "sheet/sheet_layers.h"
#include "sheet/page_layout.h"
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

// Every output found, checked and compared before anything is painted. A
// sheet written as pages has its first page's PNG and layers where a sheet
// has its one, and the later pages' beside them; each atlas is one file
// listing every page, with a JSON hash for each page beside it (for PixiJS),
// or a tileset for each page (Tiled), the first where the atlas would be.
struct Outputs {
    PlannedOutput png;
    std::vector<PlannedOutput> atlases;
    std::optional<PlannedOutput> preview;
    std::optional<PlannedOutput> normalMap;
    std::optional<PlannedOutput> shadow;
    std::vector<PlannedOutput> laterPngs, laterNormalMaps, laterShadows;
    std::vector<std::vector<PlannedOutput>> atlasPages;  // by atlas: its files of one page each
    OutputSet set;

    std::vector<PlannedOutput*> All() {
        std::vector<PlannedOutput*> all{&png};
        for (PlannedOutput& page : laterPngs) all.push_back(&page);
        for (PlannedOutput& atlas : atlases) all.push_back(&atlas);
        for (std::vector<PlannedOutput>& files : atlasPages)
            for (PlannedOutput& file : files) all.push_back(&file);
        if (preview) all.push_back(&*preview);
        if (normalMap) all.push_back(&*normalMap);
        for (PlannedOutput& page : laterNormalMaps) all.push_back(&page);
        if (shadow) all.push_back(&*shadow);
        for (PlannedOutput& page : laterShadows) all.push_back(&page);
        return all;
    }
    // Page k's PNG, normal map and shadow layer.
    PlannedOutput& Png(std::size_t k) { return k == 0 ? png : laterPngs[k - 1]; }
    PlannedOutput& NormalMap(std::size_t k) { return k == 0 ? *normalMap : laterNormalMaps[k - 1]; }
    PlannedOutput& Shadow(std::size_t k) { return k == 0 ? *shadow : laterShadows[k - 1]; }
    // Atlas i's file for page k: a tileset's, or the JSON hash beside a multi-atlas.
    PlannedOutput& AtlasPage(std::size_t i, std::size_t k, AtlasFormat format) {
        if (FilePerPage(format)) return k == 0 ? atlases[i] : atlasPages[i][k - 1];
        return atlasPages[i][k];
    }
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
    squares.grid = SquareGridSettings(settings, cells.size(), options.frames, grid.stillColumns, grid.stillRows);
    squares.frames = options.frames;
    for (const auto& [column, row] : cells) squares.trees.push_back({column, row, MakeCellFrame(settings, column, row), {}});
    if (pages) return DescribePagedSheet(squares, settings, *pages, 0, options.fps, RecipeTexts(options));
    return DescribeSquareSheet(squares, settings, SheetLayout(squares.grid, options.layout), 0, grid.stillColumns,
                               options.fps, RecipeTexts(options), {});
}

// How an atlas beside atlasTarget names the lighting layers, and what it
// says of them.
void NameLayers(const RunOptions& options, Outputs& outputs, const OutputTarget& atlasTarget,
                SheetDescription& sheet) {
    sheet.normalMap = outputs.normalMap ? ImageReference(outputs.normalMap->target, atlasTarget) : "";
    sheet.normalConvention = options.layers.convention;
    sheet.shadow = outputs.shadow ? ImageReference(outputs.shadow->target, atlasTarget) : "";
    sheet.shadowBaked = options.layers.shadow == ShadowKind::kBaked;
    for (std::size_t k = 0; k < sheet.pages.size(); ++k) {
        PageDescription& page = sheet.pages[k];
        page.normalMap = outputs.normalMap ? ImageReference(outputs.NormalMap(k).target, atlasTarget) : "";
        page.shadow = outputs.shadow ? ImageReference(outputs.Shadow(k).target, atlasTarget) : "";
    }
}

// A name of a sheet written as one image: with --max-size, its {page} as
// page 0; else as given, braces and all, as it always was.
std::string OneImageName(const RunOptions& options, const std::string& path) {
    return options.maxSize > 0 && NamesEachPage(path) ? PageName(path, 0) : path;
}

// How an atlas beside atlasTarget names each image: the sheet's, or each
// page's (--image-name gives the pages' names by the page rule).
void NameImages(const RunOptions& options, Outputs& outputs, const OutputTarget& atlasTarget, SheetDescription& sheet) {
    auto named = [&](PlannedOutput& png, std::size_t k) {
        if (options.imageName.empty()) return ImageReference(png.target, atlasTarget);
        return sheet.pages.empty() ? OneImageName(options, options.imageName) : PageName(options.imageName, k);
    };
    sheet.image = named(outputs.png, 0);
    for (std::size_t k = 0; k < sheet.pages.size(); ++k) sheet.pages[k].image = named(outputs.Png(k), k);
    NameLayers(options, outputs, atlasTarget, sheet);
}



// Resolves and opens every output; fails on a refusal or a failure. With
// pages, every page's files are named by the page rule and planned alike.
Status PlanOutputs(const RunOptions& options, const std::optional<PagePlan>& pages, Outputs& outputs) {
    PlannedOutput& png = outputs.png;
    const std::size_t pageCount = pages ? pages->Pages() : 1;
    const SheetFileNames names = FileNamesOf(options, pages);
    auto resolve = [](PlannedOutput& output, const std::string& path) {
        if (Status resolved = ResolveOutputTarget(path, output.target); !resolved) {
            return Fail("cannot write " + output.what, resolved);
        }
        return Status::Ok();
    };
    // Any two outputs at one file would overwrite each other. Each output
    // checked is kept with the option that named it.
    std::vector<std::pair<const PlannedOutput*, std::string>> checked;
    auto clash = [&](const PlannedOutput& output, const std::string& option) {
        if (&output != &png && SameFile(output.target, png.target)) {
            return RefuseRun(option + " " + ShownPath(output.target.given) + " names the output PNG " + png.what +
                          "; give them different files");
        }
        for (const auto& [earlier, earlierOption] : checked) {
            if (SameFile(output.target, earlier->target)) {
                return RefuseRun(option + " " + ShownPath(output.target.given) + " and " + earlierOption + " " +
                                 ShownPath(earlier->target.given) + " name the same file; give each its own file");
            }
        }
        return Status::Ok();
    };
    if (options.outputPath == "-") {
        if (isatty(STDOUT_FILENO)) {
            return RefuseRun("--output -: standard output is a terminal; redirect it to a file or a pipe");
        }
        png = {"standard output", StandardOutputTarget()};
    } else {
        outputs.laterPngs.reserve(pageCount);  // checked keeps pointers to them
        for (std::size_t k = 0; k < pageCount; ++k) {
            PlannedOutput& page = k == 0 ? png : outputs.laterPngs.emplace_back();
            page.what = ShownPath(names.pngs[k]);
            if (Status resolved = resolve(page, names.pngs[k]); !resolved) return DefaultPlaceHint(options, resolved);
            if (k > 0) {
                if (Status distinct = clash(page, "--output"); !distinct) return distinct;
                checked.emplace_back(&page, "--output");
            }
        }
    }
    // The lighting layers first: the atlases name them.
    outputs.laterNormalMaps.reserve(pageCount);  // checked keeps pointers to them
    outputs.laterShadows.reserve(pageCount);
    for (auto [layer, later, paths, option, what] :
         {std::tuple{&outputs.normalMap, &outputs.laterNormalMaps, &names.normalMaps, "--normal-map", "normal map "},
          std::tuple{&outputs.shadow, &outputs.laterShadows, &names.shadows, "--shadow", "shadow layer "}}) {
        for (std::size_t k = 0; k < paths->size(); ++k) {
            PlannedOutput planned{what + ShownPath((*paths)[k]), {}};
            if (Status resolved = resolve(planned, (*paths)[k]); !resolved) return resolved;
            if (Status distinct = clash(planned, option); !distinct) return distinct;
            PlannedOutput& kept = k == 0 ? layer->emplace(std::move(planned)) : later->emplace_back(std::move(planned));
            checked.emplace_back(&kept, option);
        }
    }
    // What every format is asked to describe, made once for all of them.
    std::optional<SheetDescription> before;
    outputs.atlases.reserve(options.atlases.size());  // checked keeps pointers to them
    outputs.atlasPages.resize(options.atlases.size());
    for (std::size_t i = 0; i < options.atlases.size(); ++i) {
        const AtlasRequest& request = options.atlases[i];
        const std::string& path = names.atlases[i];
        outputs.atlases.push_back({"atlas " + ShownPath(path), {}});
        PlannedOutput& atlas = outputs.atlases.back();
        if (Status resolved = resolve(atlas, path); !resolved) return resolved;
        if (Status distinct = clash(atlas, "--atlas"); !distinct) return distinct;
        checked.emplace_back(&atlas, "--atlas");
        std::vector<PlannedOutput>& files = outputs.atlasPages[i];
        files.reserve(pageCount);  // checked keeps pointers to them
        for (const std::string& name : names.atlasPages[i]) {
            PlannedOutput file{"atlas " + ShownPath(name), {}};
            if (Status resolved = resolve(file, name); !resolved) return resolved;
            if (Status distinct = clash(file, "--atlas"); !distinct) return distinct;
            files.push_back(std::move(file));
            checked.emplace_back(&files.back(), "--atlas");
        }
        // A format that cannot describe this sheet says so before any work.
        if (!before) before = DescribeBeforePainting(options, pages);
        NameImages(options, outputs, atlas.target, *before);
        // The atlas names the images in text, which holds UTF-8 only.
        const std::vector<PageDescription> images = before->Images();
        for (const PageDescription& image : images) {
            if (!IsValidUtf8(image.image)) {
                return RefuseRun("--output " + png.what + ": the atlas cannot name an image whose name is not UTF-8");
            }
        }
        for (std::size_t k = 0; k < pageCount; ++k) {
            for (const auto& [layer, named] :
                 {std::pair{&outputs.normalMap, &PageDescription::normalMap}, std::pair{&outputs.shadow, &PageDescription::shadow}}) {
                if (*layer && !IsValidUtf8(images[k].*named)) {
                    PlannedOutput& file = layer == &outputs.normalMap ? outputs.NormalMap(k) : outputs.Shadow(k);
                    return RefuseRun(file.what + ": the atlas cannot name a layer whose name is not UTF-8");
                }
            }
        }
        for (const PlannedOutput& file : files) {
            if (!IsValidUtf8(ImageReference(file.target, atlas.target))) {
                return RefuseRun(file.what + ": the atlas cannot name a page's atlas whose name is not UTF-8");
            }
        }
        if (Status describable = CanDescribe(request.format, *before); !describable) {
            return RefuseRun("--atlas " + ShownPath(request.path) + ": " + describable.Message());
        }
    }
    if (!options.previewPath.empty()) {
        PlannedOutput preview{"preview " + ShownPath(names.preview), {}};
        if (Status resolved = resolve(preview, names.preview); !resolved) return resolved;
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

// Every page's PNG and layers, each page's squares cut from the sheet of
// squares (colours bled already when bleeding) and written through the
// page's own layout, as a sheet's are: margin, spacing, extrude, snapping.
Status WritePages(const RunOptions& options, const PagePlan& pages, SquareSheet& squares, std::int32_t stillColumns,
                  const PngEncoding& encoding, Outputs& outputs) {
    for (std::size_t k = 0; k < pages.Pages(); ++k) {
        const SheetSettings grid = pages.PageGrid(options.settings, k);
        PlannedOutput& png = outputs.Png(k);
        const SheetLayout layout(grid, options.layout, options.quantize);
        if (Status written = WriteLaidOutPng(PageSquares(pages, squares.pixels, stillColumns, k), layout, encoding,
                                             *png.file);
            !written) {
            return Fail("cannot write " + png.what, written);
        }
        const SheetLayout layerLayout(grid, options.layout);
        if (outputs.normalMap) {
            RgbaImage normals = PageSquares(pages, squares.layers.normals, stillColumns, k);
            if (Status written = WriteNormalMapPng(normals, options.layers.convention, layerLayout, encoding,
                                                   *outputs.NormalMap(k).file);
                !written) {
                return Fail("cannot write " + outputs.NormalMap(k).what, written);
            }
        }
        if (outputs.shadow) {
            if (Status written = WriteLaidOutPng(PageSquares(pages, squares.layers.shadow, stillColumns, k),
                                                 layerLayout, encoding, *outputs.Shadow(k).file);
                !written) {
                return Fail("cannot write " + outputs.Shadow(k).what, written);
            }
        }
    }
    return Status::Ok();
}

// Atlas i's files of one page each, for a sheet of pages: each page's
// tileset, or each page's JSON hash naming the others' (PixiJS loads them
// all from any one), every name as seen from the file itself.
Status WritePageAtlases(const RunOptions& options, Outputs& outputs, std::size_t i, const SheetDescription& sheet) {
    const AtlasFormat format = options.atlases[i].format;
    if (sheet.pages.empty() || (!FilePerPage(format) && format != AtlasFormat::kJsonHash)) return Status::Ok();
    for (std::size_t k = 0; k < sheet.pages.size(); ++k) {
        PlannedOutput& file = outputs.AtlasPage(i, k, format);
        SheetDescription named = sheet;
        NameImages(options, outputs, file.target, named);
        SheetDescription page = named.Page(k);
        if (!FilePerPage(format)) {
            for (std::size_t other = 0; other < sheet.pages.size(); ++other) {
                if (other != k) {
                    page.relatedPacks.push_back(ImageReference(outputs.AtlasPage(i, other, format).target, file.target));
                }
            }
        }
        if (Status written = WriteAtlas(format, page, TREESHEET_VERSION, *file.file); !written) {
            return Fail("cannot write " + file.what, written);
        }
    }
    return Status::Ok();
}

Status Run(const RunOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    const SheetSettings& settings = options.settings;
    const PngEncoding encoding(kPngLevel, options.pngCompression);

    // A sheet beyond --max-size is written as pages, painted as squares.
    std::optional<PagePlan> pages;
    if (Status planned = PagesFor(options, pages); !planned) return planned;
    const bool squared = MadeOfSquares(options) || pages.has_value();

    // A doomed run fails at once instead of after the window's two seconds.
    Outputs outputs;
    if (Status planned = PlanOutputs(options, pages, outputs); !planned) return planned;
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
    if (window && squared) {
        if (Status generated = watch(); !generated) return Fail("cannot generate the sheet", generated);
    }

    // What the atlases describe, once the sheet is written.
    std::function<SheetDescription()> describe;
    std::optional<SquareSheet> squares;
    std::optional<SheetLayout> layout;
    // The lighting layers as painted, and the layout they are written
    // through: the sheet's, without its colour snapping.
    SheetLayers stillLayers{options.layers, {}, {}};
    SheetLayers* layers = &stillLayers;
    std::optional<SheetLayout> layerLayout;
    if (squared) {
        // Swaying trees, picked trees, pages: each tree painted as squares
        // where it stood in its sheet, then moved; a tree's frames side by side.
        const std::vector<TreeSource> trees = TreesOf(options, seed);
        const SquareGrid grid = SquareGridFor(options, trees.size());
        squares.emplace();
        if (Status sheet = PaintSquareSheet(settings, trees, options.frames, options.sway, grid.stillColumns,
                                            *squares, grid.stillRows, options.layers);
            !sheet) {
            return Fail("cannot generate the sheet", sheet);
        }
        layers = &squares->layers;
        if (outputs.preview) {
            const auto format = PreviewFormatForPath(outputs.preview->target.given);
            const std::vector<RgbaImage> frames =
                PreviewFrames(*squares, settings, !options.trees.empty(), grid.stillColumns, grid.stillRows,
                              options.quantize);
            if (Status written = WritePreview(*format, frames, options.fps, *outputs.preview->file); !written) {
                return Fail("cannot write " + outputs.preview->what, written);
            }
        }
        if (options.layout.alphaBleed) {
            BleedCells(squares->grid, squares->pixels);
            if (options.layers.normalMap) BleedCells(squares->grid, squares->layers.normals);
        }
        if (pages) {
            if (Status written = WritePages(options, *pages, *squares, grid.stillColumns, encoding, outputs);
                !written) {
                return written;
            }
            describe = [&] {
                return DescribePagedSheet(*squares, settings, *pages, seed, options.fps, RecipeTexts(options));
            };
        } else {
            layout.emplace(squares->grid, options.layout, options.quantize);
            layerLayout.emplace(squares->grid, options.layout);
            if (Status written = WriteLaidOutPng(squares->pixels, *layout, encoding, *png.file); !written) {
                return Fail("cannot write " + png.what, written);
            }
        }
        if (!pages) describe = [&, stillColumns = grid.stillColumns] {
            return DescribeSquareSheet(*squares, settings, *layout, seed, stillColumns, options.fps,
                                       RecipeTexts(options), {});
        };
    } else {
        layout.emplace(settings, options.layout, options.quantize);
        layerLayout.emplace(settings, options.layout);
        const SheetPlan plan = PlanSheet(settings, seed);
        if (window) {
            // The sheet is painted and written beside the paced window, whose
            // two seconds leave the processors mostly idle. The bytes are the same.
            Status generated;
            const Status written = WriteSheetPngBeside(settings, plan, *layout, encoding, *png.file, cells,
                                                       [&] { generated = watch(); }, layers);
            if (!generated) return Fail("cannot generate the sheet", generated);
            if (!written) return Fail("cannot write " + png.what, written);
        } else if (Status written = WriteSheetPng(settings, plan, *layout, encoding, *png.file, cells, layers);
                   !written) {
            // Nobody watches: paint and encode at once. The bytes are the same.
            return Fail("cannot write " + png.what, written);
        }
        describe = [&] { return DescribeSheet(settings, *layout, seed, cells, {}); };
    }
    if (outputs.normalMap && !pages) {
        if (Status written = WriteNormalMapPng(layers->normals, options.layers.convention, *layerLayout, encoding,
                                               *outputs.normalMap->file);
            !written) {
            return Fail("cannot write " + outputs.normalMap->what, written);
        }
    }
    if (outputs.shadow && !pages) {
        if (Status written = WriteLaidOutPng(layers->shadow, *layerLayout, encoding, *outputs.shadow->file); !written) {
            return Fail("cannot write " + outputs.shadow->what, written);
        }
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
        const AtlasFormat format = options.atlases[i].format;
        if (sheet.pages.empty() || !FilePerPage(format)) {
            NameImages(options, outputs, atlas.target, sheet);
            if (Status written = WriteAtlas(format, sheet, TREESHEET_VERSION, *atlas.file); !written) {
                return Fail("cannot write " + atlas.what, written);
            }
        }
        if (Status written = WritePageAtlases(options, outputs, i, sheet); !written) return written;
    }
    // The PNG, its atlases, its preview and its layers go in place together, or not at all.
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
        for (const PlannedOutput* output : outputs.All()) {
            if (output != &png) line += " and " + ShownPath(output->target.given);
        }
        line += " in " + std::to_string(elapsed.count()) + " ms with " + ReproducingArguments(options, seed);
        PrintNote(line);
    }
    return Status::Ok();
}

}  // namespace

SheetFileNames FileNamesOf(const RunOptions& options, const std::optional<PagePlan>& pages) {
    SheetFileNames names;
    const std::size_t pageCount = pages ? pages->Pages() : 1;
    // Each page's name of a path by the page rule, or the one image's.
    auto paged = [&](const std::string& path) {
        std::vector<std::string> each;
        for (std::size_t k = 0; k < pageCount; ++k) each.push_back(pages ? PageName(path, k) : OneImageName(options, path));
        return each;
    };
    if (options.outputPath == "-") {
        names.pngs = {"-"};
    } else {
        names.pngs = paged(options.outputPath.empty() ? ExecutableFolder() + "/" + kDefaultOutputName : options.outputPath);
    }
    for (const AtlasRequest& request : options.atlases) {
        // A tileset for each page, the first where the atlas would be; a
        // multi-atlas beside a JSON hash for each page; else one file.
        std::vector<std::string> files;
        if (pages && FilePerPage(request.format)) {
            files = paged(request.path);
            names.atlases.push_back(files.front());
            files.erase(files.begin());
        } else {
            names.atlases.push_back(pages ? request.path : OneImageName(options, request.path));
            if (pages && request.format == AtlasFormat::kJsonHash) files = paged(request.path);
        }
        names.atlasPages.push_back(std::move(files));
    }
    // One animation of the whole sheet, pages or not.
    if (!options.previewPath.empty()) names.preview = OneImageName(options, options.previewPath);
    if (!options.normalMapPath.empty()) names.normalMaps = paged(options.normalMapPath);
    if (!options.shadowPath.empty()) names.shadows = paged(options.shadowPath);
    return names;
}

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
    expand(named.normalMapPath);
    expand(named.shadowPath);
    return named;
}

bool NamesEachSheet(const RunOptions& options) {
    if (NamesEachSheet(options.outputPath) || NamesEachSheet(options.previewPath) ||
        NamesEachSheet(options.imageName) || NamesEachSheet(options.normalMapPath) ||
        NamesEachSheet(options.shadowPath)) {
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
