#pragma once
// Numbers of the program's resources: strings, dialog templates, bitmap.
// Only numbers, so the logic may name a text without linking the resources.
#include "platform/kernel/win_types.h"

// The program's own resource module, the instance every load uses.
HINSTANCE OstrelModule();

enum : UINT {
    IDS_CAPTION = 5,               // "Korvex Beacon Configuration"
    IDS_TUNE_TITLE = 19,           // "Tune"
    IDS_STATUS_TITLE = 20,         // "Status"
    IDS_OPEN_PORT = 22,            // "Open Port"
    IDS_SITE_FILE_OPEN_FAILED = 39,
    IDS_TUNE_SUCCEEDED = 40,
    IDS_TUNE_FAILED = 41,
    IDS_NONE = 43,
    IDS_NO = 44,
    IDS_YES = 45,
    IDS_NOT_AVAILABLE = 52,        // "N/A"
    IDS_PORT_CLOSED = 54,
    IDS_CLOSE_PORT = 55,
    IDS_AUTOMATIC = 56,
    IDS_SELECTED_BY_FREQUENCY = 57,
    IDS_PORT_TEST_OK = 66,
    IDS_PORT_OPEN_FAILED = 67,
    IDS_PORT_CLOSED_FOR = 68,
    IDS_BEACON_CONNECTED = 69,
    IDS_WINDOW_TITLE = 72,         // "Terrabel Beacon Configuration"
    IDS_ACCESS_READ = 73,
    IDS_ACCESS_WRITE = 74,
    IDS_ACCESS_READ_WRITE = 75,
    IDS_ACCESS_OTHER = 76,
    IDS_INPUT_OUTPUT_PORT = 77,
    IDS_INPUT_PORT = 78,
    IDS_OUTPUT_PORT = 79,
    IDS_CONFIGURE_TITLE = 80,
    IDS_SETTINGS_NOT_SAVED = 81,   // "Settings could not be saved: %s"
    IDS_RECEIVER_SILENT = 90,      // second line when a port opened but no tune was acknowledged
    IDS_HISTORY_TITLE = 91,        // "History"
    IDS_HISTORY_FIGURES = 92,      // SNR now, lowest, median, highest; the share locked
    IDS_HISTORY_EMPTY = 93,        // no report in the span shown
    IDS_HISTORY_SPAN = 94,         // "Last %s"
};

enum : UINT {
    IDD_STATUS = 131,
    IDD_TUNE = 132,
    IDD_CONFIGURATION = 133,
    IDD_HISTORY = 134,
    IDB_LOGO = 137,
};

// Controls, by dialog. Numbers repeat between dialogs, never within one.
enum : int {
    // Status (131)
    IDC_LOCKED = 1017,
    IDC_FREQUENCY = 1018,
    IDC_MSK_RATE = 1019,
    IDC_STATION_ID = 1020,
    IDC_SITE = 1021,
    IDC_SIGNAL_TO_NOISE = 1023,
    IDC_SIGNAL_STRENGTH = 1031,

    // Tune (132)
    IDC_FREQUENCY_LIST = 1020,
    IDC_MSK_RATE_LIST = 1023,
    IDC_COUNTRY_LIST = 1024,
    IDC_BEACON_LIST = 1031,
    IDC_REGION_LIST = 1033,
    IDC_TUNE = 1038,
    IDC_TUNE_AUTOMATIC = 1039,
    IDC_TUNE_BY_FREQUENCY = 1040,
    IDC_TUNE_BY_SITE = 1041,

    // Configuration (133)
    IDC_OPEN_INPUT = 1044,
    IDC_OPEN_OUTPUT = 1045,
    IDC_INPUT_LIST = 1048,
    IDC_OUTPUT_LIST = 1049,
    IDC_TEST_INPUT = 1050,
    IDC_TEST_OUTPUT = 1051,
    IDC_SAME_PORT = 1053,
    IDC_SCAN_PORTS = 1054,
    IDC_INPUT_GROUP = 1056,
    IDC_OUTPUT_GROUP = 1057,

    // History (134): the span buttons first, in the order of their keys.
    IDC_SPAN_10_MINUTES = 1060,
    IDC_SPAN_1_HOUR = 1061,
    IDC_SPAN_24_HOURS = 1062,
    IDC_HISTORY_SPAN = 1063,
    IDC_HISTORY_PLOT = 1064,
    IDC_HISTORY_FIGURES = 1065,
};
