/*
 * Builds the simulator's station list from a site file or the compiled-in catalogue. Both routes
 * end in the same record reader: the catalogue is first written to a memory file, then opened by
 * path like a file on disk. Stations are appended in record order, and whatever the vector already
 * holds stays.
 */
#include "sim/station_list.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "data/bundled_catalogue.h"
#include "platform/storage/file.h"
#include "sites/beacon_site.h"

namespace sim {

namespace {

void ReadStations(kvCFile& file, std::vector<Station>& stations) {
    for (;;) {
        kvCBeaconSite site;
        const bool more = site.ReadRecord(file) != FALSE;
        // Checked before the end test, so a last record that arrives together with FALSE still
        // counts; a record with rate 0 is skipped.
        if (site.GetMskRate() != 0)
            stations.push_back({site.GetFrequency(), site.GetMskRate(), site.GetStationId(),
                                site.GetCountry() ? site.GetCountry() : L"", site.GetBeacon() ? site.GetBeacon() : L""});
        if (!more) return;
    }
}

// Owns a descriptor and closes it.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may take only part of the bytes; the loop carries on with the rest.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

bool LoadStationsFromFile(const std::string& path, std::vector<Station>& stations, std::string& error) {
    kvCFile file;
    // Cleared so that an older error is not reported as the reason.
    errno = 0;
    if (!file.OpenHostPath(path)) {
        error = "cannot open the site file '" + path + "'";
        if (errno != 0) error += std::string(": ") + std::strerror(errno);
        return false;
    }
    ReadStations(file, stations);
    return true;
}

// The file reader opens paths only, so the compiled-in text is handed to it
// as an anonymous in-memory file.
bool LoadBundledStations(std::vector<Station>& stations, std::string& error) {
    const std::string_view catalogue = BundledCatalogue();
    if (catalogue.empty()) return true;
    Descriptor memory{::memfd_create("ostrel-sim-catalogue", MFD_CLOEXEC)};
    if (memory.fd < 0 || !WriteAll(memory.fd, catalogue)) {
        error = std::string("cannot stage the bundled catalogue: ") + std::strerror(errno);
        return false;
    }
    // Opening this path gives a new file offset at 0, so no rewind is needed; memory closes only
    // after the read.
    return LoadStationsFromFile("/proc/self/fd/" + std::to_string(memory.fd), stations, error);
}

}  // namespace sim
