// The catalogue load as the program does it, one load in a fresh process,
// for tests/bench/site_catalogue_bench.py:
//
//   site_load_probe make FILE COUNT   writes the benchmark site file
//   site_load_probe load PREFIX       loads PREFIX's catalogue once; prints
//                                     "sites N ms T cpu_ms C peak_kb P start_kb S"
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/kernel/text.h"
#include "sites/site_catalogue.h"
#include "tests/bench/bench_site_file.h"

namespace {

double ThreadCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

long PeakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 4) {
        std::ofstream out(argv[2], std::ios::binary);
        out << BenchSiteFile(std::atol(argv[3]));
        return out ? 0 : 1;
    }
    if (mode != "load" || argc != 3) {
        std::fputs("usage: site_load_probe make FILE COUNT | load PREFIX\n", stderr);
        return 2;
    }
    InitTextLocale();
    ::setenv("OSTREL_PREFIX", argv[2], 1);
    ::unsetenv("OSTREL_DEBUG_LOG");
    const long startKilobytes = PeakKilobytes();
    kvCSiteCatalogue catalogue;
    const double cpuBegin = ThreadCpuMilliseconds();
    const auto begin = std::chrono::steady_clock::now();
    const BOOL loaded = catalogue.LoadSiteList();
    const auto took = std::chrono::steady_clock::now() - begin;
    const double cpu = ThreadCpuMilliseconds() - cpuBegin;
    if (!loaded) return 1;
    std::printf("sites %zu ms %.2f cpu_ms %.2f peak_kb %ld start_kb %ld\n", catalogue.allSites.size(),
                std::chrono::duration<double, std::milli>(took).count(), cpu, PeakKilobytes(), startKilobytes);
    return 0;
}
