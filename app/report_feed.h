#pragma once
// The controller's reader of its session's stream: every signal status the
// session takes, on whichever page, goes into the history; while the Status
// page is not shown (its poll publishes after it updated the controller)
// the report is published as status.json is; and the History page is told.
// Called on the thread that took the reading, with no lock held.
#include "app/beacon_session.h"

class kvCBeaconManager;

class kvCReportFeed : public kvIBeaconSessionObserver {
public:
    explicit kvCReportFeed(kvCBeaconManager& manager) : manager(manager) {}
    void ReadingTaken(const kvSSessionReading& reading) override;

private:
    kvCBeaconManager& manager;
};
