// Phase timings of a default sheet on fixed seeds: painting, key-out, PNG
// encoding (ours and plain libpng side by side) and the whole headless
// process with its peak memory.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "input/style_file.h"
#include "generator/sheet_run.h"
#include "atlas/atlas_json.h"
#include "output/output_file.h"
#include "atlas/describe_sheet.h"
#include "output/png_writer.h"
#include "sheet/square_sheet.h"
#include "sheet/streamed_sheet.h"
#include "sheet/cell_bleed.h"
#include "sheet/laid_out_png.h"
#include "sheet/sheet_painter.h"
#include "tests/test_support.h"

namespace treesheet {
namespace {

constexpr std::uint32_t kSeed = 20261215;

RgbaImage FinishedSheet() {
    RgbaImage image;
    GenerateSheet(SheetSettings{}, kSeed, image);
    return image;
}

// The middle of the timings: what every figure and ratio here is taken from.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from spawning treesheet with args to reaping it, or -1 when it
// cannot start or does not succeed.
double TimedRunMs(const std::vector<std::string>& args) {
    std::vector<std::string> command = {TREESHEET_EXE};
    command.insert(command.end(), args.begin(), args.end());
    const testing::ProcessResult run = testing::RunProcess(command);
    return run.signal == 0 && run.exitStatus == 0 ? run.wallMs : -1.0;
}

// Peak resident memory of one run of treesheet with args. A child spawned
// from this large process would inherit its high-water mark through exec, so
// the run is started by /usr/bin/time, a small process, which reports the
// child's own (in KiB, on the last line of its standard error).
double PeakResidentMiB(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"/usr/bin/time", "-f", "%M", TREESHEET_EXE};
    command.insert(command.end(), args.begin(), args.end());
    const testing::ProcessResult run = testing::RunProcess(command);
    std::string report = run.standardError;
    while (!report.empty() && report.back() == '\n') report.pop_back();
    // npos + 1 is 0: a report of one line is read from its start.
    const long kib = std::strtol(report.c_str() + (report.find_last_of('\n') + 1), nullptr, 10);
    return run.exitStatus != 0 || kib <= 0 ? -1.0 : static_cast<double>(kib) / 1024.0;
}

// The literal run sequence over every cell, plan included.
void BM_PaintCells(benchmark::State& state) {
    const SheetSettings settings;
    RgbaImage image(settings.sheetWidth, settings.sheetHeight);
    DrawingSurface surface(image.pixels.data(), image.width, image.height);
    for (auto _ : state) {
        const SheetPlan plan = PlanSheet(settings, kSeed + static_cast<std::uint32_t>(state.iterations() % 8));
        benchmark::DoNotOptimize(PaintSheet(settings, plan, surface).PlanHeld());
    }
}
BENCHMARK(BM_PaintCells)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The default sheet painted in each look, one after the other in every
// iteration (same seeds, plan included); the counter is the pixel look's
// time over the default look's, which the pixel look keeps at most 1.5. Both
// are timed in this thread's processor time, which other programs on a
// shared machine do not stretch.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void BM_PaintLooks(benchmark::State& state) {
    const SheetSettings plain;
    SheetSettings pixel = plain;
    TreeStyle style = plain.Style();
    style.look = TreeLook::Pixel;
    pixel.style = std::make_shared<const TreeStyle>(std::move(style));
    RgbaImage image(plain.sheetWidth, plain.sheetHeight);
    DrawingSurface surface(image.pixels.data(), image.width, image.height);
    double plainTime = 0.0, pixelTime = 0.0;
    for (auto _ : state) {
        const std::uint32_t seed = kSeed + static_cast<std::uint32_t>(state.iterations() % 8);
        const double start = ThreadSeconds();
        benchmark::DoNotOptimize(PaintSheet(plain, PlanSheet(plain, seed), surface).PlanHeld());
        const double middle = ThreadSeconds();
        benchmark::DoNotOptimize(PaintSheet(pixel, PlanSheet(pixel, seed), surface).PlanHeld());
        pixelTime += ThreadSeconds() - middle;
        plainTime += middle - start;
    }
    state.counters["pixel_over_default"] = pixelTime / plainTime;
}
BENCHMARK(BM_PaintLooks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The default sheet of each species, and of random species, painted in one
// look (range 0: 0 the default look, 1 the pixel look), one after the other
// in every iteration on the same seeds, beside the default sheet itself
// (broadleaf, default look). Each counter is a sheet's time over the default
// sheet's, which every species keeps at most 1.5, in both looks; the
// broadleaf_... counter is today's tree in that look.
void BM_PaintSpecies(benchmark::State& state) {
    const TreeLook look = state.range(0) == 0 ? TreeLook::Default : TreeLook::Pixel;
    const SheetSettings plain;
    struct Sheet {
        std::string name;
        SheetSettings settings;
        double seconds = 0.0;
    };
    std::vector<Sheet> sheets;
    auto add = [&](std::string name, std::vector<Species> species) {
        SheetSettings settings = plain;
        TreeStyle style = plain.Style();
        style.look = look;
        style.randomSpecies = std::move(species);
        settings.style = std::make_shared<const TreeStyle>(std::move(style));
        sheets.push_back({std::move(name), settings});
    };
    std::vector<Species> every;
    for (const SpeciesEntry& entry : SpeciesTable()) {
        add(std::string(entry.name), {entry.species});
        every.push_back(entry.species);
    }
    add("random", every);
    RgbaImage image(plain.sheetWidth, plain.sheetHeight);
    DrawingSurface surface(image.pixels.data(), image.width, image.height);
    double plainSeconds = 0.0;
    for (auto _ : state) {
        const std::uint32_t seed = kSeed + static_cast<std::uint32_t>(state.iterations() % 8);
        const double start = ThreadSeconds();
        benchmark::DoNotOptimize(PaintSheet(plain, PlanSheet(plain, seed), surface).PlanHeld());
        plainSeconds += ThreadSeconds() - start;
        for (Sheet& sheet : sheets) {
            const double begin = ThreadSeconds();
            benchmark::DoNotOptimize(PaintSheet(sheet.settings, PlanSheet(sheet.settings, seed), surface).PlanHeld());
            sheet.seconds += ThreadSeconds() - begin;
        }
    }
    for (const Sheet& sheet : sheets) state.counters[sheet.name + "_over_default"] = sheet.seconds / plainSeconds;
}
BENCHMARK(BM_PaintSpecies)->Arg(0)->Arg(1)->ArgName("pixel")->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_KeyOut(benchmark::State& state) {
    RgbaImage painted(1024, 512);
    DrawingSurface surface(painted.pixels.data(), 1024, 512);
    PaintSheet(SheetSettings{}, PlanSheet(SheetSettings{}, kSeed), surface);
    RgbaImage image = painted;
    for (auto _ : state) {
        state.PauseTiming();
        image.pixels = painted.pixels;
        state.ResumeTiming();
        KeyOutBackground(image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_KeyOut)->Unit(benchmark::kMicrosecond);

// Bleeding alpha into every cell of a finished sheet.
void BM_AlphaBleed(benchmark::State& state) {
    const RgbaImage painted = FinishedSheet();
    RgbaImage image = painted;
    for (auto _ : state) {
        state.PauseTiming();
        image.pixels = painted.pixels;
        state.ResumeTiming();
        BleedCells(SheetSettings{}, image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_AlphaBleed)->Unit(benchmark::kMillisecond);

// Plain libpng at level 5 on RGBA bytes, no transforms: the floor for saving.
void LibpngAloneWrite(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

std::size_t LibpngAloneEncode(const std::vector<unsigned char>& rgba, int width, int height,
                              std::vector<unsigned char>& out) {
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, LibpngAloneWrite, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 5);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.size();
}

std::vector<unsigned char> RgbaBytes(const RgbaImage& image) {
    std::vector<unsigned char> bytes;
    bytes.reserve(image.pixels.size() * 4);
    for (std::uint32_t v : image.pixels) {
        bytes.push_back(static_cast<unsigned char>(v >> 16));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
        bytes.push_back(static_cast<unsigned char>(v));
        bytes.push_back(static_cast<unsigned char>(v >> 24));
    }
    return bytes;
}

void BM_EncodeLibpngAlone(benchmark::State& state) {
    const RgbaImage image = FinishedSheet();
    const std::vector<unsigned char> rgba = RgbaBytes(image);
    std::vector<unsigned char> out;
    for (auto _ : state) benchmark::DoNotOptimize(LibpngAloneEncode(rgba, image.width, image.height, out));
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_EncodeLibpngAlone)->Unit(benchmark::kMillisecond);

void BM_EncodePng(benchmark::State& state) {
    const RgbaImage image = FinishedSheet();
    for (auto _ : state) {
        MemoryStream stream;
        stream.buffer.reserve(1 << 20);
        benchmark::DoNotOptimize(WritePng(image, 5, stream).ok());
    }
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

// The headless fast path in-process: the plan, banded drawing on a worker
// and encoding of finished rows, overlapped.
void BM_PaintAndEncodeOverlapped(benchmark::State& state) {
    const SheetSettings settings;
    std::vector<CellRecord> cells;
    for (auto _ : state) {
        MemoryStream stream;
        stream.buffer.reserve(1 << 20);
        benchmark::DoNotOptimize(WriteSheetPng(settings, PlanSheet(settings, kSeed), SheetLayout(settings, {}), 5, stream, cells).ok());
    }
}
BENCHMARK(BM_PaintAndEncodeOverlapped)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SavePngToFile(benchmark::State& state) {
    const RgbaImage image = FinishedSheet();
    const std::string path = "/tmp/treesheet-bench-save.png";
    for (auto _ : state) {
        OutputTarget target;
        ResolveOutputTarget(path, target);
        OutputSet set;
        Status status;
        OutputFile* file = set.Add(target, status);
        if (file == nullptr || !WritePng(image, 5, *file).ok() || !set.CommitAll().ok()) {
            state.SkipWithError("cannot write the PNG");
            break;
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_SavePngToFile)->Unit(benchmark::kMillisecond);

// Bytes counted, not kept: what writing costs without the disk.
class CountingStream : public OutputStream {
public:
    bool Write(const void*, std::size_t size) override {
        bytes += size;
        return true;
    }
    bool Flush() override { return true; }
    std::size_t bytes = 0;
};

// 131,072 frames (cells of 2 pixels on the default sheet): describing and
// streaming the atlas beside encoding the PNG of the same sheet, in the same
// iteration, so their ratio is taken under the same load. The whole process
// writing both reports its peak memory beside the atlas's size.
void BM_AtlasOf131072Frames(benchmark::State& state) {
    SheetSettings settings;
    settings.cellSize = 2.0f;
    RgbaImage image;
    const SheetRun run = GenerateSheet(settings, kSeed, image);
    std::vector<double> atlasMs;
    std::vector<double> pngMs;
    std::size_t atlasBytes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        CountingStream atlas;
        WriteJsonHashAtlas(DescribeSheet(settings, SheetLayout(settings, {}), kSeed, run.cells, "Trees.png"), "bench", atlas);
        const auto t1 = std::chrono::steady_clock::now();
        CountingStream png;
        WritePng(image, 5, png);
        const auto t2 = std::chrono::steady_clock::now();
        atlasBytes = atlas.bytes;
        atlasMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        pngMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    state.counters["frames"] = static_cast<double>(run.cells.size());
    state.counters["atlas_ms"] = Median(atlasMs);
    state.counters["png_ms"] = Median(pngMs);
    state.counters["atlas_to_png"] = Median(atlasMs) / Median(pngMs);
    state.counters["atlas_MiB"] = static_cast<double>(atlasBytes) / (1 << 20);

    // The same as whole processes: the PNG alone, then the PNG and its atlas.
    const std::string png = "/tmp/treesheet-bench-atlas.png";
    const std::string json = "/tmp/treesheet-bench-atlas.json";
    const std::vector<std::string> pngOnly = {"--headless", "--cell-size", "2", "--seed", std::to_string(kSeed), "-o", png};
    std::vector<std::string> pair = pngOnly;
    pair.insert(pair.end(), {"--atlas", json});
    std::vector<double> pngProcess, pairProcess;
    for (int i = 0; i < 5; ++i) {
        pngProcess.push_back(TimedRunMs(pngOnly));
        pairProcess.push_back(TimedRunMs(pair));
    }
    state.counters["png_process_ms"] = Median(pngProcess);
    state.counters["atlas_added_ms"] = Median(pairProcess) - Median(pngProcess);
    state.counters["process_peak_MiB"] = PeakResidentMiB(pair);
    std::remove(png.c_str());
    std::remove(json.c_str());
}
BENCHMARK(BM_AtlasOf131072Frames)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A default headless run beside the same run with extra options, alternating,
// so their ratio is taken under the same load.
void CompareWithDefaultRun(benchmark::State& state, const std::vector<std::string>& extra) {
    const std::vector<std::string> plainRun = {"--headless", "--seed", std::to_string(kSeed), "-o",
                                               "/tmp/treesheet-bench-compare.png"};
    std::vector<std::string> extraRun = plainRun;
    extraRun.insert(extraRun.end(), extra.begin(), extra.end());
    std::vector<double> plain, withExtra;
    for (auto _ : state) {
        plain.push_back(TimedRunMs(plainRun));
        withExtra.push_back(TimedRunMs(extraRun));
        if (plain.back() < 0 || withExtra.back() < 0) {
            state.SkipWithError("a run failed");
            return;
        }
    }
    state.counters["default_ms"] = Median(plain);
    state.counters["with_options_ms"] = Median(withExtra);
    state.counters["ratio"] = Median(withExtra) / Median(plain);
    std::remove("/tmp/treesheet-bench-compare.png");
}

// Margin, spacing, extruded edges and bled alpha against the plain sheet.
void BM_LayoutOverhead(benchmark::State& state) {
    CompareWithDefaultRun(state, {"--margin", "1", "--spacing", "2", "--extrude", "1", "--alpha-bleed"});
}
BENCHMARK(BM_LayoutOverhead)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

// A style file holding the built-in values against no style at all.
void BM_StyleOverhead(benchmark::State& state) {
    const std::string path = "/tmp/treesheet-bench-style.toml";
    FILE* out = std::fopen(path.c_str(), "w");
    if (out != nullptr) {
        std::fputs(StyleToToml(BuiltInStyle()).c_str(), out);
        std::fclose(out);
    }
    CompareWithDefaultRun(state, {"--style", path});
    std::remove(path.c_str());
}
BENCHMARK(BM_StyleOverhead)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

// Eight swaying frames of every tree of the default sheet: their painting
// (wall and CPU time, so the share of both processors shows) beside eight
// times the still sheet's painting, and the PNG encode of the bigger sheet.
void BM_SwayFrames(benchmark::State& state) {
    constexpr int kFrames = 8;
    const SheetSettings settings;
    auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    RgbaImage still(settings.sheetWidth, settings.sheetHeight);
    DrawingSurface surface(still.pixels.data(), still.width, still.height);
    std::vector<double> framesMs, framesCpuMs, stillMs, encodeMs;
    for (auto _ : state) {
        const auto plan = std::make_shared<const SheetPlan>(PlanSheet(settings, kSeed));
        std::vector<TreeSource> trees;
        for (std::int32_t row = 0; row < plan->rows; ++row)
            for (std::int32_t column = 0; column < plan->columns; ++column) trees.push_back({plan, column, row});
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuNow();
        SquareSheet sheet;
        PaintSquareSheet(settings, trees, kFrames, 2.0, plan->columns, sheet);
        const double c1 = cpuNow();
        const auto t1 = std::chrono::steady_clock::now();
        PaintSheet(settings, *plan, surface);
        const auto t2 = std::chrono::steady_clock::now();
        CountingStream png;
        WriteLaidOutPng(sheet.pixels, SheetLayout(sheet.grid, {}), 5, png);
        const auto t3 = std::chrono::steady_clock::now();
        framesMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        framesCpuMs.push_back(c1 - c0);
        stillMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        encodeMs.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    }
    state.counters["frames_paint_ms"] = Median(framesMs);
    state.counters["frames_cpu_share"] = Median(framesCpuMs) / Median(framesMs);
    state.counters["still_paint_ms"] = Median(stillMs);
    state.counters["big_encode_ms"] = Median(encodeMs);
    // At most 1: frames cost no more than N still paintings plus the encode.
    state.counters["cost_ratio"] =
        (Median(framesMs) + Median(encodeMs)) / (kFrames * Median(stillMs) + Median(encodeMs));
}
BENCHMARK(BM_SwayFrames)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// What the interactive window waits for after a key: a new default sheet
// planned and painted on both processors (it must show within 100 ms).
void BM_InteractiveNewSheet(benchmark::State& state) {
    const SheetSettings settings;
    RgbaImage image;
    std::vector<CellRecord> cells;
    std::uint32_t seed = kSeed;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PaintSheetOnTwoThreads(settings, PlanSheet(settings, ++seed), image, cells).ok());
    }
}
BENCHMARK(BM_InteractiveNewSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole headless process (start, paint, key-out, save, exit), timed from
// spawn to reaped, beside a plain libpng encode of the same finished image in
// the same iteration, so the ratio is taken under the same machine load.
void BM_WholeProcessVersusEncode(benchmark::State& state) {
    const RgbaImage image = FinishedSheet();
    const std::vector<unsigned char> rgba = RgbaBytes(image);
    std::vector<unsigned char> out;
    const std::string seed = std::to_string(kSeed);
    const std::string path = "/tmp/treesheet-bench-process.png";
    std::vector<double> processMs;
    std::vector<double> encodeMs;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        LibpngAloneEncode(rgba, image.width, image.height, out);
        auto t1 = std::chrono::steady_clock::now();

        const double ms = TimedRunMs({"--headless", "--seed", seed, "--output", path});
        if (ms < 0) {
            state.SkipWithError("treesheet failed");
            return;
        }
        encodeMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        processMs.push_back(ms);
    }
    state.counters["process_ms"] = Median(processMs);
    state.counters["libpng_ms"] = Median(encodeMs);
    state.counters["ratio"] = Median(processMs) / Median(encodeMs);
    state.counters["peak_rss_MiB"] = PeakResidentMiB({"--headless", "--seed", seed, "--output", path});
    std::remove(path.c_str());
}
BENCHMARK(BM_WholeProcessVersusEncode)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace
}  // namespace treesheet
