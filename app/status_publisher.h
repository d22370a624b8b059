#pragma once
// The status the controller publishes after each signal status it read:
// the receiver's state, the station the current site names and the port.
// Observers (status/status_file_publisher.h writes status.json) are told it;
// the controller itself writes nothing.
//
// station_from says where the name came from: "receiver" when the
// receiver's full status gave the identifier (automatic mode, after an
// identification), "site" when it is the site the user chose.
#include <optional>
#include <string>

class kvCBeaconManager;

struct kvSPublishedStatus {
    std::string time;  // ISO 8601, local time with its offset
    bool locked = false;
    long strength = 0;
    long signalToNoise = 0;
    double frequencyKHz = 0.0;
    long bitRate = 0;
    std::optional<long> stationId;
    std::optional<std::string> station;  // UTF-8
    std::optional<std::string> stationFrom;  // "receiver" or "site"
    std::string port;                    // UTF-8
};

class kvIStatusObserver {
public:
    virtual ~kvIStatusObserver() = default;
    // On the status monitor thread, with no lock of the controller held.
    virtual void SignalStatusRead(const kvSPublishedStatus& status) = 0;
};

// The controller's state as published, copied under its locks.
kvSPublishedStatus PublishedStatusOf(kvCBeaconManager& manager);
// A reading taken while the controller's own readings rest (another page is
// shown): the receiver's values are the reading's, the rest the controller's.
struct kvSSessionReading;
kvSPublishedStatus PublishedStatusOf(kvCBeaconManager& manager, const kvSSessionReading& reading);
