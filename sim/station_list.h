#pragma once
// The stations the simulated receiver can hear, read from a site file with
// the program's own record reader, so both agree on what a site line means.
#include <string>
#include <vector>

namespace sim {

struct Station {
    double frequencyKHz = 0.0;
    int bitRate = 0;
    int stationId = 0;
    std::wstring country;  // where it is, for --position
    std::wstring beacon;
};

// The sites of a site file on the host (records with a rate of 0 are not
// sites and are left out). FALSE with a message when it cannot be opened.
bool LoadStationsFromFile(const std::string& path, std::vector<Station>& stations, std::string& error);

// The sites of the catalogue compiled into the program.
bool LoadBundledStations(std::vector<Station>& stations, std::string& error);

}  // namespace sim
