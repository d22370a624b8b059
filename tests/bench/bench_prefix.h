#pragma once
// The main body of a benchmark program: its benchmarks run in a throwaway
// prefix that prepare fills first, without debug output.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/kernel/text.h"

inline int RunBenchmarksInTemporaryPrefix(int argc, char** argv,
                                          const std::function<bool(const std::string& prefix)>& prepare) {
    InitTextLocale();
    std::string prefix = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (!::mkdtemp(prefix.data())) return 1;
    ::setenv("OSTREL_PREFIX", prefix.c_str(), 1);
    ::unsetenv("OSTREL_DEBUG_LOG");
    int status = 1;
    if (prepare(prefix)) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        status = 0;
    }
    std::error_code error;
    std::filesystem::remove_all(prefix, error);
    return status;
}
