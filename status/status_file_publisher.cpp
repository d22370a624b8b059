/*
 * Formats each status as it arrives and hands the line to the writer.
 */
#include "status/status_file_publisher.h"

#include "status/status_json.h"

void kvCStatusFilePublisher::SignalStatusRead(const kvSPublishedStatus& status) {
    writer.Publish("status.json", PublishedStatusJson(status));
}
