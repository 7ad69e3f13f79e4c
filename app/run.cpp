// The run: resolve the output, open the surface (windowed and paced, or
// headless), generate the sheet, write it, and report failures as one line.
#include "app/run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "generator/sheet_generator.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/drawing_surface.h"
#include "platform/pacer.h"
#include "platform/png_writer.h"
#include "platform/random_source.h"
#include "platform/window.h"

namespace treesheet {

namespace {

constexpr int kPngLevel = 5;
constexpr const char* kDefaultOutputName = "Trees.png";

// The folder that holds the running executable, without changing the
// working directory.
std::string ExecutableFolder() {
    std::vector<char> buffer(4096);
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return ".";
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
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
    // A doomed run fails at once instead of after the window's two seconds.
    if (std::string cause = ProbeOutputPath(outputPath); !cause.empty()) {
        PrintError("cannot write " + outputPath + ": " + cause);
        return kExitOutputFailed;
    }

    DrawingSurface surface(settings.sheetWidth, settings.sheetHeight);
    std::unique_ptr<FrameView> window;
    std::unique_ptr<Pacer> pacer;
    if (!options.headless) {
        std::string cause;
        window = OpenWindow(settings.sheetWidth, settings.sheetHeight, options.zoom, cause);
        if (window) {
            window->Show(surface.Pixels(), surface.Width(), surface.Height());
            pacer = std::make_unique<Pacer>(MonotonicMilliseconds, SleepUntilMilliseconds);
            surface.AttachView(window.get());
            surface.AttachPacer(pacer.get());
        } else {
            PrintError("no window could be opened (" + cause + "); generating headless");
        }
    }

    const std::uint32_t seed = options.seed ? *options.seed : MillisecondsSinceBoot();
    RandomSource random;
    const RgbaImage image = GenerateSheet(settings, seed, surface, random);

    if (SaveResult saved = SavePng(image, outputPath, kPngLevel); !saved) {
        PrintError(saved.message);
        return kExitOutputFailed;
    }

    if (options.verbose) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        std::fprintf(stderr, "treesheet: seed %u, %dx%d, cell %g, wrote %s in %lld ms\n", seed,
                     settings.sheetWidth, settings.sheetHeight, static_cast<double>(settings.cellSize),
                     outputPath.c_str(), static_cast<long long>(elapsed.count()));
    }
    return kExitDone;
}

}  // namespace treesheet
