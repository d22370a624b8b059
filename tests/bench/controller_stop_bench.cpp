// How long Stop takes with the receiver's port closed: as long as the two
// worker threads need to confirm their end (the reader's current pause, the
// monitor's wake-up), far below the 2000 ms that each done-event wait allows
// and below any read time-out. An iteration slower than a read time-out is
// reported as an error.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/beacon_manager.h"

namespace {

// A private prefix for the run, so the named events are this run's alone.
class kvCBenchPrefix {
public:
    kvCBenchPrefix() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
        ::setenv("OSTREL_PREFIX", path.c_str(), 1);
        ::unsetenv("OSTREL_DEBUG_LOG");
    }
    ~kvCBenchPrefix() {
        std::error_code error;
        if (!path.empty()) std::filesystem::remove_all(path, error);
    }
    bool Ready() const { return !path.empty(); }

private:
    std::string path;
};

constexpr auto kReadTimeout = std::chrono::milliseconds(1000);

void BM_StopWithPortsClosed(benchmark::State& state) {
    kvCBenchPrefix prefix;
    if (!prefix.Ready()) {
        state.SkipWithError("no temporary prefix");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<kvCBeaconManager>();
        manager->Start();
        state.ResumeTiming();
        auto begin = std::chrono::steady_clock::now();
        manager->Stop();
        auto took = std::chrono::steady_clock::now() - begin;
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
        if (took >= kReadTimeout) {
            state.SkipWithError("Stop waited out a read time-out");
            break;
        }
    }
}

}  // namespace

BENCHMARK(BM_StopWithPortsClosed)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

BENCHMARK_MAIN();
