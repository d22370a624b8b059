#include "status/status_file_publisher.h"

#include "platform/storage/run_directory.h"
#include "status/status_json.h"

void kvCStatusFilePublisher::SignalStatusRead(const kvSPublishedStatus& status) {
    PublishRunFile("status.json", PublishedStatusJson(status));
}
