/*
 * Pairs each string number with its text, in rows of rising number. Some texts are formats, so
 * their placeholders must match in type and order what the caller passes: IDS_HISTORY_FIGURES
 * takes five integers (now, lowest, median, highest, share locked), and its %% prints a single
 * percent sign. A new text needs a number in resource_ids.h and a row here; the row count follows
 * by itself.
 */
#include "res/string_table.h"

#include <iterator>

#include "res/resource_ids.h"

// The texts are the product's own, typos included.
const kvSStringResource kStringTable[] = {
    {IDS_CAPTION, L"Korvex Beacon Configuration"},
    {IDS_TUNE_TITLE, L"Tune"},
    {IDS_STATUS_TITLE, L"Status"},
    {IDS_OPEN_PORT, L"Open Port"},
    {IDS_SITE_FILE_OPEN_FAILED, L"Could not open Beacon Site file."},
    {IDS_TUNE_SUCCEEDED, L"Beacon Tuned Successfully!"},
    {IDS_TUNE_FAILED, L"Beacon tuning failed. Check beacon port settings."},
    {IDS_NONE, L"None"},
    {IDS_NO, L"No"},
    {IDS_YES, L"Yes"},
    {IDS_NOT_AVAILABLE, L"N/A"},
    {IDS_PORT_CLOSED, L"Port Closed"},
    {IDS_CLOSE_PORT, L"Close Port"},
    {IDS_AUTOMATIC, L"Automatic"},
    {IDS_SELECTED_BY_FREQUENCY, L"Selected by frequncy"},
    {IDS_PORT_TEST_OK, L"Able to open port for %s."},
    {IDS_PORT_OPEN_FAILED, L"Failed to open port for %s."},
    {IDS_PORT_CLOSED_FOR, L"Port closed for %s."},
    {IDS_BEACON_CONNECTED, L"Beacon connected for %s."},
    {IDS_WINDOW_TITLE, L"Terrabel Beacon Configuration"},
    {IDS_ACCESS_READ, L"reading"},
    {IDS_ACCESS_WRITE, L"writing"},
    {IDS_ACCESS_READ_WRITE, L"reading and writing"},
    {IDS_ACCESS_OTHER, L"access"},
    {IDS_INPUT_OUTPUT_PORT, L"Input and Output Port"},
    {IDS_INPUT_PORT, L"Input Port"},
    {IDS_OUTPUT_PORT, L"Output Port"},
    {IDS_CONFIGURE_TITLE, L"Configure"},
    {IDS_SETTINGS_NOT_SAVED, L"Settings could not be saved: %s"},
    {IDS_RECEIVER_SILENT, L"The receiver did not answer."},
    {IDS_HISTORY_TITLE, L"History"},
    {IDS_HISTORY_FIGURES, L"SNR now %d, lowest %d, median %d, highest %d;\nlocked %d%% of the time"},
    {IDS_HISTORY_EMPTY, L"No reports in this span."},
    {IDS_HISTORY_SPAN, L"Last %s"},
};
// Counted here because the header declares the array without a bound, so std::size would not
// compile elsewhere.
const std::size_t kStringTableSize = std::size(kStringTable);
