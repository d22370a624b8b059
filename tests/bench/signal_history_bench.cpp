// The history ring: a day of reports at one a second, fed as fast as it
// takes them, stays under 4 MB (ring and names, and the heap's own growth
// while it fills), and one report costs no more in a full ring than in an
// empty one.
//
//   build/default/tests/bench/signal_history_bench
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>

#include "app/signal_history.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kFourMegabytes = 4u * 1024u * 1024u;
constexpr int kDayOfReports = 24 * 60 * 60;
const wchar_t* const kStations[] = {L"Helgoland", L"Skagen", L"Hammer Odde"};

kvSHistoryInput ReportAt(std::chrono::milliseconds at, int i) {
    kvSHistoryInput input;
    input.monotonic = std::chrono::steady_clock::time_point(at);
    input.wall = std::chrono::system_clock::time_point(at);
    input.signalToNoise = 5 + i % 15;
    input.strength = 40 + i % 20;
    input.frequencyKHz = 313.0;
    input.bitRate = 100;
    input.stationId = 491;
    input.station = kStations[(i / 3600) % 3];
    return input;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void DayOfReportsInMemory(benchmark::State& state) {
    for (auto _ : state) {
        const std::size_t heapBefore = HeapInUse();
        auto history = std::make_unique<kvCSignalHistory>();
        for (int i = 0; i < kDayOfReports; ++i) history->Add(ReportAt(std::chrono::seconds(i), i));
        const std::size_t heap = HeapInUse() - heapBefore;
        const std::size_t held = history->MemoryBytes();
        state.counters["reports"] = static_cast<double>(history->Size());
        state.counters["ring_bytes"] = static_cast<double>(held);
        state.counters["heap_bytes"] = static_cast<double>(heap);
        if (history->Size() != kDayOfReports) state.SkipWithError("a report of the day was lost");
        if (held >= kFourMegabytes || heap >= kFourMegabytes) state.SkipWithError("the day takes 4 MB or more");
    }
}
BENCHMARK(DayOfReportsInMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Adding to a ring that holds `range(0)` reports: none, half, full by count
// (two a second, so none is a day old), or a day at one a second, where each
// report added ages the oldest out. Iterations are bounded so that the empty
// ring is still under half full at the end.
void AddOneReport(benchmark::State& state) {
    const int held = static_cast<int>(state.range(0));
    const auto step = held == kDayOfReports ? 1000ms : 500ms;
    kvCSignalHistory history;
    for (int i = 0; i < held; ++i) history.Add(ReportAt(step * i, i));
    // Made before the clock runs: only the times change from report to report.
    kvSHistoryInput input = ReportAt(step * held, held);
    for (auto _ : state) {
        history.Add(input);
        input.monotonic += step;
        input.wall += step;
    }
    state.counters["held"] = static_cast<double>(history.Size());
}
BENCHMARK(AddOneReport)->Arg(0)->Arg(static_cast<int>(kHistoryCapacity / 2))->Arg(static_cast<int>(kHistoryCapacity))
    ->Arg(kDayOfReports)->Iterations(static_cast<benchmark::IterationCount>(kHistoryCapacity / 2))->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
