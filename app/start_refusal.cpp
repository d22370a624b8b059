/*
 * Keeps one refusal reason with its detail in unguarded globals and turns them into a line of text
 * and an exit status; the reason noted last wins.
 */
#include "app/start_refusal.h"

#include "platform/kernel/last_error.h"
#include "platform/kernel/prefix_root.h"

namespace {

kvEStartRefusal refusal = kvEStartRefusal::None;
DWORD refusalDetail = 0;

}  // namespace

void NoteStartRefusal(kvEStartRefusal reason, DWORD detail) {
    refusal = reason;
    refusalDetail = detail;
}

// On false, line and exitStatus are left untouched, so a caller that reads them anyway must have
// set them first.
bool DescribeStartRefusal(const char* program, std::string& line, int& exitStatus) {
    const std::string prefix = PrefixRoot();
    switch (refusal) {
    case kvEStartRefusal::None:
        return false;
    case kvEStartRefusal::AlreadyRunning:
        line = std::string(program) + ": Ostrel is already running for the prefix " + prefix;
        if (refusalDetail != 0) line += " (process " + std::to_string(refusalDetail) + ")";
        exitStatus = 0;
        return true;
    case kvEStartRefusal::NoInstanceMutex:
        line = std::string(program) + ": cannot take the single-instance mutex in " + prefix +
               "/objects: " + DescribeError(refusalDetail);
        exitStatus = 1;
        return true;
    }
    return false;
}
