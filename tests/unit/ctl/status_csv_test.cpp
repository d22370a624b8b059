// status --csv: the JSON's values under the JSON's keys, quoted where a
// field needs it, numbers with a decimal point under any locale.
#include <gtest/gtest.h>

#include <string>

#include "ctl/status_csv.h"
#include "tests/support/decimal_comma_locale.h"

namespace {

// A reading without station, stationId or stationFrom, so a test sets only the ones it looks at;
// the decimal comma test sets none and expects empty fields for them. The port is filled in but
// has no column.
ctl::StatusReading Reading() {
    ctl::StatusReading reading;
    reading.time = "2026-12-22T09:35:06.120+00:00";
    reading.locked = true;
    reading.strength = 45;
    reading.signalToNoise = 18;
    reading.frequencyKHz = 298.5;
    reading.bitRate = 100;
    reading.port = "COM1:";
    return reading;
}

TEST(StatusCsv, TheHeaderNamesTheJsonKeys) {
    // Nine columns, in the order CsvRecord writes them. A missing value leaves its field empty, so
    // a record still has eight commas and the columns stay in place.
    EXPECT_EQ(ctl::CsvHeader(), "time,station,station_id,frequency_khz,bit_rate,locked,strength,snr,station_from\n");
}

TEST(StatusCsv, FieldsAreQuotedWhereTheyNeedIt) {
    const struct {
        const char* legend;
        std::optional<std::string> station;
        const char* line;
    } cases[] = {
        {"no station: empty fields", std::nullopt, "2026-12-22T09:35:06.120+00:00,,762,298.5,100,true,45,18,receiver\n"},
        {"a plain name", "Helgoland", "2026-12-22T09:35:06.120+00:00,Helgoland,762,298.5,100,true,45,18,receiver\n"},
        {"a comma", "Cape Race, NL", "2026-12-22T09:35:06.120+00:00,\"Cape Race, NL\",762,298.5,100,true,45,18,receiver\n"},
        {"a quote, doubled", "The \"Rock\"", "2026-12-22T09:35:06.120+00:00,\"The \"\"Rock\"\"\",762,298.5,100,true,45,18,receiver\n"},
        {"a line end", "Two\nLines", "2026-12-22T09:35:06.120+00:00,\"Two\nLines\",762,298.5,100,true,45,18,receiver\n"},
    };
    for (const auto& test : cases) {
        ctl::StatusReading reading = Reading();
        reading.station = test.station;
        reading.stationId = 762;
        reading.stationFrom = "receiver";
        // For The "Rock" each inner quote is doubled and the whole field quoted, so the field ends
        // in three quotes: two for the inner one, one to close. A line feed in a name stays as it
        // is inside the quotes, so one record may span two lines of text.
        EXPECT_EQ(ctl::CsvRecord(reading), test.line) << test.legend;
    }
}

TEST(StatusCsv, NumbersKeepTheDecimalPointUnderADecimalCommaLocale) {
    DecimalCommaLocale locale;
    if (!locale.Reason().empty()) GTEST_SKIP() << locale.Reason();
    ctl::StatusReading reading = Reading();
    // A whole number must still come out as 313.0. Written as 313,0 it would fall into two columns
    // and shift the rest.
    reading.frequencyKHz = 313.0;
    EXPECT_EQ(ctl::CsvRecord(reading), "2026-12-22T09:35:06.120+00:00,,,313.0,100,true,45,18,\n");
}

}  // namespace
