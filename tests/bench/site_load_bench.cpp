// Loading site files of 1,000 to 100,000 lines (the file of
// site_catalogue_bench.py): the cost should grow linearly with the number of
// lines (the Complexity line of the output), and 100,000 sites should load
// within 30 ms.
//
//   build/default/tests/bench/site_load_bench
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/kernel/text.h"
#include "tests/bench/bench_prefix.h"
#include "sites/site_catalogue.h"
#include "tests/bench/bench_site_file.h"

namespace {

void LoadSiteFile(benchmark::State& state) {
    const long count = state.range(0);
    const std::string name = "sites-" + std::to_string(count) + ".csv";
    {
        std::ofstream out(std::string(std::getenv("OSTREL_PREFIX")) + "/MyDevice/" + name, std::ios::binary);
        out << BenchSiteFile(count);
    }
    const std::wstring path = L"\\MyDevice\\" + MultiByteToWide(name);
    kvCSiteCatalogue catalogue;
    for (auto _ : state) {
        if (!catalogue.LoadBeaconListFile(path.c_str())) state.SkipWithError("cannot open the site file");
        benchmark::DoNotOptimize(catalogue.allSites.data());
        state.PauseTiming();
        if (catalogue.allSites.size() != static_cast<std::size_t>(count)) state.SkipWithError("wrong site count");
        catalogue.ClearSiteList();
        // The program loads once, into a fresh heap. After a clear the next large
        // allocation would first merge the hundreds of thousands of blocks just
        // freed: let that happen here, outside the measured load.
        ::operator delete(::operator new(1 << 16));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetComplexityN(count);
}

BENCHMARK(LoadSiteFile)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksInTemporaryPrefix(argc, argv, [](const std::string& prefix) {
        return std::filesystem::create_directories(prefix + "/MyDevice");
    });
}
