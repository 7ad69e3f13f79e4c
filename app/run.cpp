// The run: resolve the output, open the surface (windowed and paced, or
// headless), generate the sheet, write it, and report failures as one line.
#include "app/run.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/atlas.h"
#include "app/command_line.h"
#include "generator/sheet_generator.h"
#include "generator/sheet_pipeline.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/drawing_surface.h"
#include "platform/pacer.h"
#include "platform/png_writer.h"
#include "platform/process_paths.h"
#include "platform/random_source.h"
#include "platform/window.h"

namespace treesheet {

namespace {

constexpr int kPngLevel = 5;
constexpr const char* kDefaultOutputName = "Trees.png";

// Whether two paths name one file: the same path once made absolute, or,
// for files that exist, the same file on disk (through links, say).
bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::absolute(a, error).lexically_normal() == fs::absolute(b, error).lexically_normal()) return true;
    return fs::equivalent(a, b, error);
}

void PrintError(const std::string& line) { std::fprintf(stderr, "treesheet: %s\n", line.c_str()); }

}  // namespace

int RunTreesheet(const RunOptions& options) {
    InstallTemporaryFileCleanup();
    const auto started = std::chrono::steady_clock::now();
    const SheetSettings& settings = options.settings;

    const std::string outputPath = options.outputPath.empty()
                                       ? ExecutableFolder() + "/" + kDefaultOutputName
                                       : options.outputPath;
    const bool wantAtlas = !options.atlasPath.empty();
    // The atlas is written after the PNG and would replace it: a bad command
    // line, refused before anything else.
    if (wantAtlas && SameFile(outputPath, options.atlasPath)) {
        PrintError("--atlas " + options.atlasPath + " names the output PNG " + outputPath +
                   "; give them different files");
        return kExitBadCommandLine;
    }
    // A doomed run fails at once instead of after the window's two seconds.
    if (std::string cause = ProbeOutputPath(outputPath); !cause.empty()) {
        PrintError("cannot write " + outputPath + ": " + cause);
        return kExitOutputFailed;
    }
    if (wantAtlas) {
        if (std::string cause = ProbeOutputPath(options.atlasPath); !cause.empty()) {
            PrintError("cannot write atlas " + options.atlasPath + ": " + cause);
            return kExitOutputFailed;
        }
    }

    // The windowed run draws on this surface; a headless run makes its own.
    std::unique_ptr<DrawingSurface> surface;
    std::unique_ptr<FrameView> window;
    std::unique_ptr<Pacer> pacer;
    if (!options.headless) {
        std::string cause;
        window = OpenWindow(settings.sheetWidth, settings.sheetHeight, options.zoom, cause);
        if (window) {
            surface = std::make_unique<DrawingSurface>(settings.sheetWidth, settings.sheetHeight);
            window->Show(surface->Pixels(), surface->Width(), surface->Height());
            pacer = std::make_unique<Pacer>(MonotonicMilliseconds, SleepUntilMilliseconds);
            surface->AttachView(window.get());
            surface->AttachPacer(pacer.get());
        } else {
            PrintError("no window could be opened (" + cause + "); generating headless");
        }
    }

    const std::uint32_t seed = options.seed ? *options.seed : MillisecondsSinceBoot();
    RandomSource random;
    // The cell records are only needed to describe the frames in the atlas.
    std::vector<CellRecord> cells;
    std::vector<CellRecord>* cellRecords = wantAtlas ? &cells : nullptr;
    SaveResult saved;
    if (surface) {
        // One present per cell, so the window shows the sheet growing.
        const RgbaImage image = GenerateSheet(settings, seed, *surface, random, cellRecords);
        saved = SavePng(image, outputPath, kPngLevel);
    } else {
        // Nobody watches: paint and encode at once. The bytes are the same.
        saved = SaveAtomically(outputPath, [&](OutputStream& out) {
            return WriteSheetPng(settings, seed, random, kPngLevel, out, cellRecords);
        });
    }
    if (!saved) {
        PrintError(saved.message);
        return kExitOutputFailed;
    }

    // The atlas follows the PNG, so an atlas on disk always describes the
    // sheet beside it.
    if (wantAtlas) {
        const std::string atlas = BuildAtlasJson(settings, seed, cells,
                                                 AtlasImageReference(outputPath, options.atlasPath));
        if (std::string cause = WriteFileAtomically(options.atlasPath, atlas); !cause.empty()) {
            PrintError("cannot write atlas " + options.atlasPath + ": " + cause);
            return kExitOutputFailed;
        }
    }

    // One line with everything needed to make the same sheet again.
    if (options.verbose) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        std::string line = "wrote " + outputPath;
        if (wantAtlas) line += " and " + options.atlasPath;
        line += " in " + std::to_string(elapsed.count()) + " ms with " + ReproducingArguments(settings, seed);
        std::fprintf(stderr, "treesheet: %s\n", line.c_str());
    }
    return kExitDone;
}

}  // namespace treesheet
