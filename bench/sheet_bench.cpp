// Phase timings of a default sheet on fixed seeds: painting, key-out, PNG
// encoding (ours and plain libpng side by side) and the whole headless
// process with its peak memory.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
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
#include "sheet/sheet_layers.h"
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

// Wall time and peak resident memory of one run of treesheet with args that
// ends with exit status `expected`; -1 each when it ends otherwise. A child
// spawned from this large process would inherit its high-water mark through
// exec, so the run is started by /usr/bin/time, a small process, which
// reports the child's own (in KiB, on the last line of its standard error).
struct MeasuredRun {
    double ms = -1.0;
    double mib = -1.0;
};
MeasuredRun Measure(const std::vector<std::string>& args, int expected) {
    std::vector<std::string> command = {"/usr/bin/time", "-f", "%M", TREESHEET_EXE};
    command.insert(command.end(), args.begin(), args.end());
    const testing::ProcessResult run = testing::RunProcess(command);
    std::string report = run.standardError;
    while (!report.empty() && report.back() == '\n') report.pop_back();
    // npos + 1 is 0: a report of one line is read from its start.
    const long kib = std::strtol(report.c_str() + (report.find_last_of('\n') + 1), nullptr, 10);
    if (run.signal != 0 || run.exitStatus != expected || kib <= 0) return {};
    return {run.wallMs, static_cast<double>(kib) / 1024.0};
}

// Peak resident memory of one successful run of treesheet with args.
double PeakResidentMiB(const std::vector<std::string>& args) { return Measure(args, 0).mib; }

// The literal run sequence over every cell, plan included.
void BM_PaintCells(benchmark::State& state) {
    const SheetSettings settings;
    RgbaImage image(settings.sheetWidth, settings.sheetHeight);
    DrawingSurface surface(image.pixels.data(), image.width, image.height);
    // Counted here: the state's iteration count is not kept up inside the loop.
    std::uint32_t round = 0;
    for (auto _ : state) {
        const SheetPlan plan = PlanSheet(settings, kSeed + round++ % 8);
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

// The argument is the cell size: 64 is the default sheet; 16 and 32 px keep
// its 16 x 8 cells, as a game's sheet of small trees. Three seeds take turns;
// beside the ratio over them all, each seed's own ratio (seed_0 ...), so
// that no one seed's trees hide a slow case.
void BM_PaintLooks(benchmark::State& state) {
    SheetSettings plain;
    const auto cellSize = static_cast<float>(state.range(0));
    const double columns = plain.sheetWidth / plain.cellSize, rows = plain.sheetHeight / plain.cellSize;
    plain.cellSize = cellSize;
    plain.sheetWidth = static_cast<std::int32_t>(columns * cellSize);
    plain.sheetHeight = static_cast<std::int32_t>(rows * cellSize);
    SheetSettings pixel = plain;
    TreeStyle style = plain.Style();
    style.look = TreeLook::Pixel;
    pixel.style = std::make_shared<const TreeStyle>(std::move(style));
    RgbaImage image(plain.sheetWidth, plain.sheetHeight);
    DrawingSurface surface(image.pixels.data(), image.width, image.height);
    constexpr int kSeeds = 3;
    double plainTime[kSeeds] = {}, pixelTime[kSeeds] = {};
    // Counted here: the state's iteration count is not kept up inside the loop.
    int round = 0;
    for (auto _ : state) {
        const int turn = round++ % kSeeds;
        const std::uint32_t seed = kSeed + static_cast<std::uint32_t>(turn);
        const double start = ThreadSeconds();
        benchmark::DoNotOptimize(PaintSheet(plain, PlanSheet(plain, seed), surface).PlanHeld());
        const double middle = ThreadSeconds();
        benchmark::DoNotOptimize(PaintSheet(pixel, PlanSheet(pixel, seed), surface).PlanHeld());
        pixelTime[turn] += ThreadSeconds() - middle;
        plainTime[turn] += middle - start;
    }
    double plainAll = 0.0, pixelAll = 0.0;
    for (int k = 0; k < kSeeds; ++k) {
        plainAll += plainTime[k];
        pixelAll += pixelTime[k];
        if (plainTime[k] > 0.0) state.counters["seed_" + std::to_string(k)] = pixelTime[k] / plainTime[k];
    }
    state.counters["pixel_over_default"] = pixelAll / plainAll;
}
BENCHMARK(BM_PaintLooks)->Arg(16)->Arg(32)->Arg(64)->ArgName("cell")->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The lighting layers' cost beside the painting they go with, on the default
// sheet in each look (argument 0: default, 1: pixel), same seeds, in this
// thread's processor time: the sheet painted alone; painted with its normal
// layer and each cell finished (the normals keyed where the colours are);
// painted alone, then each cell's shadow cast into a shadow layer. The
// counters are each layer's extra time over the painting alone, which the
// normal map keeps at most 1 and the shadow at most 0.5.
void BM_LightingLayers(benchmark::State& state) {
    SheetSettings settings;
    if (state.range(0) == 1) {
        TreeStyle style = settings.Style();
        style.look = TreeLook::Pixel;
        settings.style = std::make_shared<const TreeStyle>(std::move(style));
    }
    RgbaImage image(settings.sheetWidth, settings.sheetHeight);
    DrawingSurface surface(image.pixels.data(), image.width, image.height);
    LayerOptions normalOnly;
    normalOnly.normalMap = true;
    LayerOptions shadowOnly;
    shadowOnly.shadow = ShadowKind::kLayer;
    SheetLayers normals = SheetLayers::Made(normalOnly, image.width, image.height);
    SheetLayers shadow = SheetLayers::Made(shadowOnly, image.width, image.height);
    const LayerBuffers normalBuffers{image.pixels.data(), normals.normals.pixels.data(), nullptr, image.width,
                                     image.height};
    const LayerBuffers shadowBuffers{image.pixels.data(), nullptr, shadow.shadow.pixels.data(), image.width,
                                     image.height};
    std::vector<std::uint8_t> scratch;
    double paintTime = 0.0, normalTime = 0.0, shadowTime = 0.0;
    // Counted here: the state's iteration count is not kept up inside the loop.
    std::uint32_t round = 0;
    for (auto _ : state) {
        const std::uint32_t seed = kSeed + round++ % 8;
        const SheetPlan plan = PlanSheet(settings, seed);
        const double start = ThreadSeconds();
        benchmark::DoNotOptimize(PaintSheet(settings, plan, surface).PlanHeld());
        const double painted = ThreadSeconds();
        surface.SetNormalLayer(normalBuffers.normals);
        const SheetRun withNormals = PaintSheet(settings, plan, surface);
        for (const CellRecord& cell : withNormals.cells) {
            FinishCell(settings, cell.frame, normalOnly, normalBuffers, scratch);
        }
        surface.SetNormalLayer(nullptr);
        const double normalsDone = ThreadSeconds();
        const SheetRun plain = PaintSheet(settings, plan, surface);
        const double shadowStart = ThreadSeconds();
        for (const CellRecord& cell : plain.cells) FinishCell(settings, cell.frame, shadowOnly, shadowBuffers, scratch);
        const double shadowDone = ThreadSeconds();
        paintTime += painted - start;
        normalTime += (normalsDone - painted) - (painted - start);
        shadowTime += shadowDone - shadowStart;
        benchmark::DoNotOptimize(normals.normals.pixels.data());
        benchmark::DoNotOptimize(shadow.shadow.pixels.data());
    }
    state.counters["normal_map_extra_over_paint"] = normalTime / paintTime;
    state.counters["shadow_extra_over_paint"] = shadowTime / paintTime;
}
BENCHMARK(BM_LightingLayers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    // Counted here: the state's iteration count is not kept up inside the loop.
    std::uint32_t round = 0;
    for (auto _ : state) {
        const std::uint32_t seed = kSeed + round++ % 8;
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

// Picked trees from a large source sheet: 4096 recipes of a 16384 x 3906
// source, each of its own seed, at cell size 64 (a sheet written of
// 16384 x 1024) and, with 16 seeds, at cell size 8 (16384 x 16). The peak
// memory of the whole process beside the bytes of the sheet written and a
// run of one picked tree, whose difference is what the trees cost: at most
// twice the sheet written.
void BM_PickedTreesMemory(benchmark::State& state) {
    const int cellSize = static_cast<int>(state.range(0));
    const int seeds = static_cast<int>(state.range(1));
    const int columns = 16384 / cellSize, rows = 3906 / cellSize;
    const std::string list = "/tmp/treesheet-bench-picks.txt", one = "/tmp/treesheet-bench-pick.txt";
    const std::string path = "/tmp/treesheet-bench-picks.png";
    FILE* out = std::fopen(list.c_str(), "w");
    std::uint32_t mix = 12345;
    for (int k = 0; k < 4096; ++k) {
        mix = mix * 1103515245u + 12345u;
        std::fprintf(out, "%d:%u:%u\n", 1000 + k % seeds, (mix >> 8) % static_cast<unsigned>(columns),
                     (mix >> 4) % static_cast<unsigned>(rows));
    }
    std::fclose(out);
    out = std::fopen(one.c_str(), "w");
    std::fputs("1000:0:0\n", out);
    std::fclose(out);
    const std::vector<std::string> source = {"--headless", "--width", "16384", "--height", "3906", "--cell-size",
                                             std::to_string(cellSize), "-o", path, "--trees"};
    auto withList = [&](const std::string& file) {
        std::vector<std::string> args = source;
        args.emplace_back(1, '@');
        args.back() += file;
        return args;
    };
    double peak = 0, baseline = 0;
    for (auto _ : state) {
        peak = PeakResidentMiB(withList(list));
        baseline = PeakResidentMiB(withList(one));
    }
    // 4096 squares in rows of the source's columns.
    const double written = static_cast<double>(std::min(4096, columns)) * cellSize *
                           ((4096 + columns - 1) / columns) * cellSize * 4.0 / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = peak;
    state.counters["one_tree_rss_MiB"] = baseline;
    state.counters["sheet_written_MiB"] = written;
    state.counters["trees_cost_per_sheet"] = (peak - baseline) / written;
    std::remove(list.c_str());
    std::remove(one.c_str());
    std::remove(path.c_str());
}
BENCHMARK(BM_PickedTreesMemory)->Args({64, 4096})->Args({8, 16})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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

// A sheet the program wrote, decoded: what the compressions are compared on.
// With a layer option (--normal-map, --shadow) the layer's image instead.
RgbaImage WrittenSheet(const std::vector<std::string>& options, const std::string& layer, const std::string& path) {
    const std::string sheet = layer.empty() ? path : path + ".sheet.png";
    std::vector<std::string> args = {"--headless", "-o", sheet};
    args.insert(args.end(), options.begin(), options.end());
    if (!layer.empty()) args.insert(args.end(), {layer, path});
    if (TimedRunMs(args) < 0) return {};
    if (!layer.empty()) std::remove(sheet.c_str());
    const testing::DecodedImage decoded = testing::DecodePng(testing::ReadFile(path));
    RgbaImage image(decoded.width, decoded.height);
    image.pixels = decoded.pixels;
    return image;
}

// A PNG optimiser run on the default file as a process: its output's size
// and its time from start to end, or -1 for both when it is not installed.
struct OptimiserResult {
    double kib = -1, ms = -1;
};
OptimiserResult RunOptimiser(const std::vector<std::string>& command, const std::string& out) {
    std::remove(out.c_str());
    const testing::ProcessResult run = testing::RunProcess(command);
    const std::string bytes = run.exitStatus == 0 ? testing::ReadFile(out) : "";
    if (bytes.empty()) return {};
    return {static_cast<double>(bytes.size()) / 1024.0, run.wallMs};
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The sheets every --png-compression is compared on, beside optipng -o2
// and zopflipng (default settings) on the default file: several seeds of
// each look, sway frames, a normal map, a shadow layer, species and a
// quantised sheet.
struct CompressionSheet {
    std::string name;
    std::vector<std::string> options;
    std::string layer;  // --normal-map or --shadow: the layer's image is compared
};
const char* const kSixteenColours = "/tmp/treesheet-bench-16.hex";
std::vector<CompressionSheet> CompressionSheets() {
    return {
        {"Seed1", {"--seed", "1"}, ""},
        {"Seed7", {"--seed", "7"}, ""},
        {"Seed2026", {"--seed", "2026"}, ""},
        {"Seed42", {"--seed", "42"}, ""},
        {"PixelLook", {"--seed", "9", "--look", "pixel"}, ""},
        {"PixelLook32", {"--seed", "5", "--look", "pixel", "--cell-size", "32"}, ""},
        {"Sway", {"--seed", "3", "--frames", "4", "--columns", "8", "--rows", "4"}, ""},
        {"SwayBlack", {"--seed", "15", "--frames", "4", "--columns", "8", "--rows", "4"}, ""},
        {"SwayPixelLook", {"--seed", "11", "--frames", "8", "--columns", "16", "--rows", "4", "--look", "pixel"}, ""},
        {"NormalMap", {"--seed", "4"}, "--normal-map"},
        {"ShadowLayer", {"--seed", "6"}, "--shadow"},
        {"ShadowBaked", {"--seed", "6", "--shadow", "baked"}, ""},
        {"Species", {"--seed", "8", "--species", "random"}, ""},
        {"Bled", {"--seed", "14", "--margin", "1", "--spacing", "2", "--alpha-bleed"}, ""},
        {"Quantised", {"--seed", "12", "--quantize", kSixteenColours}, ""},
    };
}

// The worst ratios over the sheets run so far, for BM_PngCompressionsWorst.
std::map<std::string, double>& WorstRatios() {
    static std::map<std::string, double> worst;
    return worst;
}

// Every --png-compression of one sheet beside the optimisers: sizes in KiB
// and times in ms from start to end (ours the least of a few encodes, in
// this process, on the threads the encoder starts; the optimisers' the
// whole process, decoding their input included). The ratios are the
// promises: small no larger than optipng's file in no more time than the
// default encode, smallest no larger than zopflipng's in no more time.
void ComparePngCompressions(benchmark::State& state, const CompressionSheet& sheet) {
    testing::WriteFile(kSixteenColours, "1a1c2c\n5d275d\nb13e53\nef7d57\nffcd75\na7f070\n38b764\n257179\n29366f\n3b5dc9\n"
                                        "41a6f6\n73eff7\nf4f4f4\n94b0c2\n566c86\n333c57\n");
    const std::string path = "/tmp/treesheet-bench-png-" + sheet.name + ".png";
    const RgbaImage image = WrittenSheet(sheet.options, sheet.layer, path);
    if (image.width == 0) {
        state.SkipWithError("the sheet could not be made");
        return;
    }
    std::map<std::string, double> kib, ms;
    for (auto _ : state) {
        for (const PngCompressionInfo& info : PngCompressions()) {
            const int tries = info.compression == PngCompression::kSmallest ? 1 : 7;
            double least = 0;
            std::size_t bytes = 0;
            for (int i = 0; i < tries; ++i) {
                CountingStream png;
                const double start = WallMs();
                WritePng(image, PngEncoding(kDefaultPngLevel, info.compression), png);
                const double took = WallMs() - start;
                least = i == 0 ? took : std::min(least, took);
                bytes = png.bytes;
            }
            kib[std::string(info.name)] = static_cast<double>(bytes) / 1024.0;
            ms[std::string(info.name)] = least;
        }
        // zopflipng's own reader refuses some of libpng's default files
        // ("invalid ADLER32", where zlib and pngcheck find none): both
        // optimisers are then given the fast file, the same pixels.
        const std::string optimised = path + ".optipng.png";
        auto optimise = [&](const std::string& input) {
            return std::pair{RunOptimiser({"/usr/bin/optipng", "-quiet", "-o2", "-out", optimised, input}, optimised),
                             RunOptimiser({"/usr/bin/zopflipng", "-y", input, optimised + ".z.png"}, optimised + ".z.png")};
        };
        auto [optipng, zopflipng] = optimise(path);
        if (zopflipng.kib < 0) {
            const std::string fast = path + ".fast.png";
            MemoryStream png;
            WritePng(image, PngEncoding(kDefaultPngLevel, PngCompression::kFast), png);
            testing::WriteFile(fast, std::string(png.buffer.begin(), png.buffer.end()));
            std::tie(optipng, zopflipng) = optimise(fast);
            std::remove(fast.c_str());
        }
        kib["optipng"] = optipng.kib;
        ms["optipng"] = optipng.ms;
        kib["zopflipng"] = zopflipng.kib;
        ms["zopflipng"] = zopflipng.ms;
        std::remove(optimised.c_str());
        std::remove((optimised + ".z.png").c_str());
    }
    for (const auto& [what, value] : kib) state.counters[what + "_KiB"] = value;
    for (const auto& [what, value] : ms) state.counters[what + "_ms"] = value;
    std::map<std::string, double> ratios = {{"small_time_over_default", ms["small"] / ms["default"]}};
    if (kib["optipng"] > 0) ratios["small_over_optipng"] = kib["small"] / kib["optipng"];
    if (kib["zopflipng"] > 0) {
        ratios["smallest_over_zopflipng"] = kib["smallest"] / kib["zopflipng"];
        ratios["smallest_time_over_zopflipng"] = ms["smallest"] / ms["zopflipng"];
    }
    for (const auto& [what, value] : ratios) {
        state.counters[what] = value;
        double& worst = WorstRatios()[what];
        worst = std::max(worst, value);
    }
    std::remove(path.c_str());
    std::remove(kSixteenColours);
}

// One benchmark a sheet, BM_PngCompressions/NAME, then the worst of each
// ratio over them all.
const bool kCompressionBenchmarks = [] {
    for (const CompressionSheet& sheet : CompressionSheets()) {
        benchmark::RegisterBenchmark(("BM_PngCompressions/" + sheet.name).c_str(),
                                     [sheet](benchmark::State& state) { ComparePngCompressions(state, sheet); })
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("BM_PngCompressionsWorst", [](benchmark::State& state) {
        for (auto _ : state) {
        }
        for (const auto& [what, value] : WorstRatios()) state.counters[what] = value;
    })->Iterations(1);
    return true;
}();

// A batch's throughput: the same 16 default sheets made one at a time
// (-j 1) and two at a time (-j 2), beside single runs of one sheet, in the
// same iteration so that the ratios are taken under the same load. The
// promise: on 2 cores, -j 2 makes at least 1.8 times one sheet's rate.
// What two processors give this machine over one on work that shares
// nothing: a fixed arithmetic loop run alone, then on two threads at once,
// as the ratio of their rates. A machine whose one busy processor runs faster
// than two busy ones (a boost clock, a host that shares its cores) holds the
// batch's gain to this figure, whatever the batch does.
double TwoProcessorSpeedup() {
    auto spin = [] {
        volatile std::uint64_t sum = 0;
        for (std::uint64_t i = 0; i < 400'000'000; ++i) sum = sum + i * i;
    };
    auto timed = [](auto work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double alone = timed(spin);
    const double together = timed([&] {
        std::thread other(spin);
        spin();
        other.join();
    });
    return 2.0 * alone / together;
}

void BM_BatchThroughput(benchmark::State& state) {
    constexpr int kSheets = 16;
    testing::TempFolder folder;
    const std::string pattern = folder.File("t{n}.png");
    std::vector<double> singleRate, oneAtATimeRate, twoAtATimeRate, machine;
    for (auto _ : state) {
        machine.push_back(TwoProcessorSpeedup());
        std::vector<double> singles;
        for (int k = 0; k < 3; ++k) singles.push_back(TimedRunMs({"--headless", "--seed", std::to_string(kSeed + k),
                                                                  "-o", folder.File("single.png")}));
        const double one = TimedRunMs({"--count", std::to_string(kSheets), "-j", "1", "--seed", std::to_string(kSeed),
                                       "-o", pattern});
        const double two = TimedRunMs({"--count", std::to_string(kSheets), "-j", "2", "--seed", std::to_string(kSeed),
                                       "-o", pattern});
        if (one < 0 || two < 0 || *std::min_element(singles.begin(), singles.end()) < 0) {
            state.SkipWithError("treesheet failed");
            return;
        }
        singleRate.push_back(1000.0 / Median(singles));
        oneAtATimeRate.push_back(kSheets * 1000.0 / one);
        twoAtATimeRate.push_back(kSheets * 1000.0 / two);
    }
    state.counters["single_sheets_per_s"] = Median(singleRate);
    state.counters["j1_sheets_per_s"] = Median(oneAtATimeRate);
    state.counters["j2_sheets_per_s"] = Median(twoAtATimeRate);
    state.counters["j2_over_single"] = Median(twoAtATimeRate) / Median(singleRate);
    state.counters["j2_over_j1"] = Median(twoAtATimeRate) / Median(oneAtATimeRate);
    state.counters["machine_two_over_one"] = Median(machine);
}
BENCHMARK(BM_BatchThroughput)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// A batch as it grows. Planning: a job of `sheets` sheets snapped to 4096
// colours, then one that meets its first sheet, so the run ends once the
// whole plan is made (exit 2); its peak memory beside the same plan without
// the palette (held once for the job, so about 1; a copy for every sheet
// made it about 100), and 100,000 sheets' time beside 25,000 (about 4:
// linear). Making: tiny sheets at -j 2 into a folder beside 50,000 other
// files, beside the same batch into an empty folder, as time per sheet
// (each folder is swept once for the batch, so about 1; every sheet's
// listing of the folder made it about 2). Two seeds each.
void BM_BatchScale(benchmark::State& state) {
    testing::TempFolder folder;
    std::string palette;
    for (std::uint32_t colour = 0; colour < 4096; ++colour) {
        char line[8];
        std::snprintf(line, sizeof line, "%06x\n", (colour * 2654435761u) & 0xffffffu);
        palette += line;
    }
    testing::WriteFile(folder.File("p4096.hex"), palette);
    auto plan = [&](std::int64_t sheets, bool snapped, std::uint32_t seed) {
        const std::string name = folder.File("plan.toml");
        const std::string job = "width = 64\nheight = 32\ncell-size = 32\n";
        testing::WriteFile(name, "[[job]]\ncount = " + std::to_string(sheets - 1) + "\nseed = " + std::to_string(seed) +
                                     "\n" + job + (snapped ? "quantize = \"" + folder.File("p4096.hex") + "\"\n" : "") +
                                     "output = \"" + folder.File("o/t{n}.png") + "\"\n[[job]]\n" + job + "output = \"" +
                                     folder.File("o/t0.png") + "\"\n");
        return Measure({"--batch", name}, 2);
    };
    testing::TempFolder crowded, empty;
    for (int k = 0; k < 50'000; ++k) testing::WriteFile(crowded.File("other-" + std::to_string(k)), "");
    constexpr int kSheets = 400;
    auto make = [&](const testing::TempFolder& into, std::uint32_t seed) {
        return Measure({"--count", std::to_string(kSheets), "-j", "2", "--seed", std::to_string(seed), "--width", "64",
                        "--height", "32", "--cell-size", "32", "-o", into.File("t{n}.png")},
                       0);
    };
    std::vector<double> snappedMiB, plainMiB, paletteRatio, growthRatio, crowdedMs, emptyMs, crowdedRatio;
    for (auto _ : state) {
        for (const std::uint32_t seed : {kSeed, kSeed + 1}) {
            const MeasuredRun snapped = plan(100'000, true, seed);
            const MeasuredRun plain = plan(100'000, false, seed);
            const MeasuredRun quarter = plan(25'000, true, seed);
            const MeasuredRun inCrowd = make(crowded, seed);
            const MeasuredRun alone = make(empty, seed);
            for (const MeasuredRun& run : {snapped, plain, quarter, inCrowd, alone}) {
                if (run.ms < 0) {
                    state.SkipWithError("treesheet failed");
                    return;
                }
            }
            snappedMiB.push_back(snapped.mib);
            plainMiB.push_back(plain.mib);
            paletteRatio.push_back(snapped.mib / plain.mib);
            growthRatio.push_back(snapped.ms / quarter.ms);
            crowdedMs.push_back(inCrowd.ms / kSheets);
            emptyMs.push_back(alone.ms / kSheets);
            crowdedRatio.push_back(inCrowd.ms / alone.ms);
        }
    }
    state.counters["plan_100k_snapped_MiB"] = Median(snappedMiB);
    state.counters["plan_100k_plain_MiB"] = Median(plainMiB);
    state.counters["palette_memory_ratio"] = Median(paletteRatio);
    state.counters["plan_100k_over_25k_time"] = Median(growthRatio);
    state.counters["crowded_ms_per_sheet"] = Median(crowdedMs);
    state.counters["empty_ms_per_sheet"] = Median(emptyMs);
    state.counters["crowded_over_empty"] = Median(crowdedRatio);
}
BENCHMARK(BM_BatchScale)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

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
