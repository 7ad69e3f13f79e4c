// The windowed run on a private Xvfb: how long the 128 paced presents take
// when they really go to a window, and the whole windowed process's wall and CPU time.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/pacer.h"
#include "display/window.h"
#include "generator/sheet_run.h"
#include "platform/clock.h"
#include "tests/test_support.h"
#include "tests/xvfb_server.h"

namespace treesheet {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSeed = 7;
// 128 presents at 60 per second, counted from the start of pacing.
constexpr double kPacedSpanMs = 128 * 1000.0 / 60;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double CpuSeconds(const rusage& usage) {
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One Xvfb for the whole benchmark run, stopped at exit.
const std::string& Display() {
    static const testing::XvfbServer server;
    if (server.Display().empty()) throw std::runtime_error("could not start Xvfb (package xvfb)");
    return server.Display();
}

// The run's present loop in this process: window, real pacer, real sheet.
void BM_WindowedPresents(benchmark::State& state) {
    setenv("DISPLAY", Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    const SheetSettings settings;
    double worstPacedErrorMs = 0;
    double pacedSum = 0, firstToLastSum = 0, cpuShareMax = 0;
    for (auto _ : state) {
        std::unique_ptr<Window> window;
        if (Status opened = Window::Open(settings.sheetWidth, settings.sheetHeight, 1, kWindowTitle, window); !opened) {
            state.SkipWithError(("no window: " + opened.Message()).c_str());
            return;
        }
        RgbaImage image(settings.sheetWidth, settings.sheetHeight);
        window->Show(image.pixels.data(), image.width, image.height);
        std::vector<Clock::time_point> shown;
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const Clock::time_point pacingStart = Clock::now();
        Pacer pacer(MonotonicMilliseconds, SleepUntilMilliseconds);
        // As the program does: wait for the tick, show the buffer, drop input.
        GenerateSheet(settings, kSeed, image, [&](const CellRecord&, const DrawingSurface& surface) {
            pacer.WaitForTick();
            window->Show(surface.Pixels(), surface.Width(), surface.Height());
            window->DrainEvents();
            shown.push_back(Clock::now());
        });
        rusage after{};
        getrusage(RUSAGE_SELF, &after);

        if (shown.size() != 128) {
            state.SkipWithError("expected 128 presents");
            return;
        }
        const double paced = Milliseconds(shown.back() - pacingStart);
        const double firstToLast = Milliseconds(shown.back() - shown.front());
        state.SetIterationTime(paced / 1000);
        pacedSum += paced;
        firstToLastSum += firstToLast;
        worstPacedErrorMs = std::max(worstPacedErrorMs, std::abs(paced - kPacedSpanMs));
        cpuShareMax = std::max(cpuShareMax, 100 * (CpuSeconds(after) - CpuSeconds(before)) / (paced / 1000));
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["paced_span_ms"] = pacedSum / n;
    state.counters["first_to_last_ms"] = firstToLastSum / n;
    state.counters["worst_paced_error_ms"] = worstPacedErrorMs;
    state.counters["max_cpu_pct"] = cpuShareMax;
}
BENCHMARK(BM_WindowedPresents)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole program as a user starts it, windowed: wall time from spawn to
// exit, and the child's own CPU time as a share of it.
void BM_WindowedProcess(benchmark::State& state) {
    const std::string display = "DISPLAY=" + Display();
    char outputTemplate[] = "/tmp/treesheet-bench-XXXXXX";
    if (mkdtemp(outputTemplate) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string output = std::string(outputTemplate) + "/Trees.png";
    const std::vector<std::string> args = {"/usr/bin/env", "-u", "WAYLAND_DISPLAY", display, TREESHEET_EXE,
                                           "--seed", std::to_string(kSeed), "--output", output};

    double wallMax = 0, wallSum = 0, cpuShareMax = 0;
    for (auto _ : state) {
        const testing::ProcessResult run = testing::RunProcess(args);
        if (run.signal != 0 || run.exitStatus != 0) {
            state.SkipWithError(run.exitStatus == 127 ? "spawn failed" : "the run failed");
            break;
        }
        const double wall = run.wallMs / 1000;
        state.SetIterationTime(wall);
        wallMax = std::max(wallMax, wall);
        wallSum += wall;
        cpuShareMax = std::max(cpuShareMax, 100 * run.cpuSeconds / wall);
    }
    unlink(output.c_str());
    rmdir(outputTemplate);
    state.counters["mean_wall_s"] = wallSum / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["max_wall_s"] = wallMax;
    state.counters["max_cpu_pct"] = cpuShareMax;
}
BENCHMARK(BM_WindowedProcess)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace treesheet
