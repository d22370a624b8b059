/*
 * Keeps an error code for each thread and translates between errno values and those codes through
 * one table, read in both directions.
 */
#include "platform/kernel/last_error.h"

#include <cerrno>
#include <cstring>

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

struct kvSErrnoCode {
    int number;
    DWORD code;
};

// The first row of a code is the errno it is said as.
constexpr kvSErrnoCode kErrnoCodes[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},  {ENOTDIR, ERROR_PATH_NOT_FOUND}, {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},    {ELOOP, ERROR_ACCESS_DENIED},    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},       {EROFS, ERROR_WRITE_PROTECT},    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EEXIST, ERROR_ALREADY_EXISTS},  {EINVAL, ERROR_INVALID_PARAMETER},
};

}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

DWORD FileErrorFromErrno(int error) {
    // An errno without a row, such as EIO, becomes ERROR_GEN_FAILURE.
    for (const kvSErrnoCode& row : kErrnoCodes)
        if (row.number == error) return row.code;
    return ERROR_GEN_FAILURE;
}

std::string DescribeError(DWORD error) {
    // The first match wins, so ERROR_ACCESS_DENIED is worded as EACCES, not EPERM or ELOOP. A code
    // without a row is given as a number: ERROR_NOT_OWNER reads "error 288".
    for (const kvSErrnoCode& row : kErrnoCodes)
        if (row.code == error) return std::strerror(row.number);
    return "error " + std::to_string(error);
}
