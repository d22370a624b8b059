// Arbitrary bytes as a site file: read record by record from memory, and
// loaded whole from a real file through the catalogue. Both must agree, never
// crash, and leave the indices consistent.
//
//   cmake --preset fuzz && cmake --build --preset fuzz -j4 --target site_file_fuzz
//   build/fuzz/tests/fuzz/site_file_fuzz -max_total_time=60
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/storage/file.h"
#include "sites/site_catalogue.h"

namespace {

std::string prefix;
bool inMemory = false;  // the prefix is on a tmpfs

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

bool IsSite(const kvCBeaconSite& site) {
    return site.GetMskRate() != 0 && site.GetRegion() && site.GetCountry() && site.GetBeacon();
}

std::size_t SitesReadFromMemory(std::string_view bytes) {
    kvCFile file;
    Check(file.OpenMemory(bytes));
    file.SkipIfNext("\xEF\xBB\xBF");  // as the catalogue does: a byte order mark is not part of the first field
    std::size_t sites = 0, records = 0;
    BOOL more = TRUE;
    while (more) {
        kvCBeaconSite site;
        more = site.ReadRecord(file);
        Check(++records <= bytes.size() + 1);  // every record but the last takes a byte
        if (site.GetMskRate() != 0) {
            Check(IsSite(site));
            ++sites;
        }
    }
    return sites;
}

void CheckIndices(const kvCSiteCatalogue& catalogue) {
    std::size_t listed = 0;
    for (const auto& [region, countries] : catalogue.sitesByRegion) {
        Check(countries != nullptr);
        for (const auto& [country, sites] : *countries) {
            Check(sites != nullptr && !sites->empty());
            for (const kvCBeaconSite* site : *sites) {
                Check(region == site->GetRegion() && country == site->GetCountry());
                ++listed;
            }
        }
    }
    Check(listed == catalogue.allSites.size());
    for (const auto& site : catalogue.allSites) {
        Check(IsSite(*site));
        for (WORD id : {site->GetStationId(), site->GetSecondStationId()}) {
            const kvCBeaconSite* found = catalogue.FindSiteById(id);
            Check(id == 0 ? found == nullptr
                          : found && (found->GetStationId() == id || found->GetSecondStationId() == id));
            // Every site under an identifier is kept, once.
            const kvCSiteList& all = catalogue.FindSitesById(id);
            Check(id == 0 ? all.empty() : std::count(all.begin(), all.end(), site) == 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C.UTF-8");
    // In memory where the system has a tmpfs: the input is written anew each
    // run, and a disk file system's writeback would be most of a run's time.
    std::error_code noShm;
    const std::filesystem::path folder =
        std::filesystem::is_directory("/dev/shm", noShm) ? "/dev/shm" : std::filesystem::temp_directory_path();
    inMemory = folder == "/dev/shm";
    prefix = (folder / "ostrel-fuzz-XXXXXX").string();
    if (!::mkdtemp(prefix.data())) std::abort();
    std::filesystem::create_directories(prefix + "/MyDevice");
    ::setenv("OSTREL_PREFIX", prefix.c_str(), 1);
    ::unsetenv("OSTREL_DEBUG_LOG");
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(prefix, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t fromMemory = SitesReadFromMemory(bytes);
    {
        // On a disk, a new file, not one cut to nothing: ext4 writes back a file
        // truncated and rewritten when it is closed. A tmpfs writes back nothing.
        const std::string path = prefix + "/MyDevice/DGPSSites.csv";
        // Written straight through: a stream's buffer would cost more than the write.
        if (!inMemory) ::unlink(path.c_str());
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        Check(out >= 0 && ::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
        ::close(out);
    }
    kvCSiteCatalogue catalogue;
    // A file with no site is passed over, and there is no other to find.
    Check(catalogue.LoadSiteList() == (fromMemory > 0 ? TRUE : FALSE));
    Check(catalogue.allSites.size() == fromMemory);
    CheckIndices(catalogue);
    catalogue.ClearSiteList();
    Check(catalogue.allSites.empty() && catalogue.sitesById.empty() && catalogue.sitesByRegion.empty());
    return 0;
}
