#pragma once
// Publishes each signal status the controller reads as status.json in the
// prefix's run-time folder (platform/storage/run_directory.h), replaced
// atomically, so scripts (ostrel-ctl status) can watch the receiver while the
// program holds its port. A failure to write is said once in the debug
// output; the file just ages, and readers say how old it is.
#include "app/status_publisher.h"
#include "platform/storage/run_directory.h"

class kvCStatusFilePublisher : public kvIStatusObserver {
public:
    void SignalStatusRead(const kvSPublishedStatus& status) override;

private:
    kvCRunFileWriter writer;
};
