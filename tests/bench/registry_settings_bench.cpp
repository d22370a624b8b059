// The settings with a large registry.reg: 10,000 keys in about 1 MB, as a
// registry shared with other programs may hold. Reading the settings at
// start (with the catalogue) and saving them on OK should each stay well
// under 100 ms, since each parses the file once and a save replaces it once.
//
//   build/default/tests/bench/registry_settings_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/beacon_manager.h"
#include "data/bundled_catalogue.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"
#include "tests/bench/bench_prefix.h"

namespace {

constexpr int kKeys = 10'000;

std::string LargeRegistry() {
    std::string text = "Windows Registry Editor Version 5.00\n";
    char entry[256];
    for (int i = 0; i < kKeys; ++i) {
        int length = std::snprintf(entry, sizeof entry,
                                   "\n[HKEY_LOCAL_MACHINE\\Software\\Vendor %d\\Product %d]\n\"Path\"=\"C:\\\\Program "
                                   "Files\\\\Product %d\"\n\"Count\"=dword:%08x\n",
                                   i % 50, i, i, i);
        text.append(entry, static_cast<std::size_t>(length));
    }
    text += "\n[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Ostrel]\n\"BeaconToDevicePort\"=\"COM4:\"\n"
            "\"DeviceToBeaconPort\"=\"COM4:\"\n\"TuneMode\"=dword:00000002\n\"SID\"=dword:000001eb\n";
    return text;
}

void SettingsAtStart(benchmark::State& state) {
    kvCBeaconManager manager;
    for (auto _ : state) {
        manager.LoadSiteList();
        manager.GetRegistrySettings();
        state.PauseTiming();
        manager.ClearSiteList();
        state.ResumeTiming();
    }
}

void SettingsOnOk(benchmark::State& state) {
    kvCBeaconManager manager;
    manager.LoadSiteList();
    manager.GetRegistrySettings();
    LONG mode = 0;
    for (auto _ : state) {
        manager.tuneMode = mode++ % 3;  // a change each time, so each save writes
        if (!manager.SaveRegistrySettings()) state.SkipWithError("the save failed");
    }
}

BENCHMARK(SettingsAtStart)->Unit(benchmark::kMillisecond);
BENCHMARK(SettingsOnOk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksInTemporaryPrefix(argc, argv, [](const std::string& prefix) {
        if (!EnsurePrefix(BundledCatalogue())) return false;
        const std::string registry = LargeRegistry();
        std::ofstream(prefix + "/registry.reg", std::ios::binary) << registry;
        std::fprintf(stderr, "registry.reg: %zu bytes, %d keys\n", registry.size(), kKeys + 1);
        return true;
    });
}
