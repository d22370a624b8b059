// The numbers and texts ostrel-ctl exchanges with scripts and terminals:
// JSON in the "C" form under any locale, JSON numbers checked against their
// type before converting, and control characters shown, not sent.
#include <gtest/gtest.h>

#include <string>

#include "status/status_json.h"
#include "ctl/option_values.h"
#include "ctl/shown_text.h"
#include "ctl/status_reading.h"
#include "tests/support/decimal_comma_locale.h"

namespace {

// Checks the numbers and texts that pass between the status JSON, the option parsers and the
// printed output. SomeStatus builds one valid status as a baseline. The tests print it with
// PublishedStatusJson, directly or through StatusWith, which swaps one value in the printed text.
// FromJson then reads the result, so a refusal can be traced to the one value that was changed.
kvSPublishedStatus SomeStatus() {
    kvSPublishedStatus status;
    status.time = "2026-12-22T09:35:06.120+00:00";
    status.frequencyKHz = 298.0;
    status.port = "COM1:";
    return status;
}

// Cuts the value out of the printed text and puts the given text there as it is, so a number too
// large for any C++ field can still be tried. The 3 counts two quotes and a colon: for snr the
// offset is 3 + 3 = 6. The key must be one that the status prints, and its old value must hold no
// comma or brace, because the cut ends at the first of these.
std::string StatusWith(const std::string& key, const std::string& value) {
    std::string json = PublishedStatusJson(SomeStatus());
    const std::size_t at = json.find("\"" + key + "\":") + key.size() + 3;
    return json.replace(at, json.find_first_of(",}", at) - at, value);
}

TEST(CtlNumbers, PublishedStatusAndOptionsKeepTheDecimalPointUnderADecimalCommaLocale) {
    DecimalCommaLocale locale;
    // A reason from the locale helper skips the test instead of failing it, and the reason is
    // printed.
    if (!locale.Reason().empty()) GTEST_SKIP() << locale.Reason();
    const std::string json = PublishedStatusJson(SomeStatus());
    // The closing comma is part of the match, so both "298,0" and a bare "298" would fail.
    EXPECT_NE(json.find("\"frequency_khz\":298.0,"), std::string::npos) << json;
    ctl::StatusReading reading;
    std::string error;
    ASSERT_TRUE(ctl::FromJson(json, reading, error)) << error;
    EXPECT_DOUBLE_EQ(reading.frequencyKHz, 298.0);
    ctl::Position near{};
    // Here the comma separates two numbers. A parser that followed the locale would stop at the
    // point and read 53 instead of 53.55.
    ASSERT_TRUE(ctl::ParsePosition("53.55,9.99", near));
    EXPECT_DOUBLE_EQ(near.latitude, 53.55);
    double kHz = 0.0;
    ASSERT_TRUE(ctl::ParseKilohertz("298.5", kHz));
    EXPECT_DOUBLE_EQ(kHz, 298.5);
}

TEST(CtlNumbers, PublishedStatusNeverHoldsANonNumber) {
    for (double notFinite : {std::nan(""), 1.0 / 0.0, -1.0 / 0.0}) {
        kvSPublishedStatus status = SomeStatus();
        status.frequencyKHz = notFinite;
        const std::string json = PublishedStatusJson(status);
        // JSON has no notation for NaN or infinity, so null takes the number's place and the key
        // stays.
        EXPECT_NE(json.find("\"frequency_khz\":null,"), std::string::npos) << json;
        // With exceptions off, a syntax error gives a discarded value, which fails this check
        // without ending the test by a throw.
        EXPECT_FALSE(nlohmann::json::parse(json, nullptr, false).is_discarded()) << json;
    }
}

TEST(CtlNumbers, JsonNumbersOutsideTheirTypeAreRefused) {
    // The limits are those of a signed 64-bit integer: 9223372036854775807 is the largest and
    // passes, one more is refused. 9.3e18 lies just above that limit in exponent form, while 45.0
    // shows that a decimal point alone is no reason to refuse.
    const struct {
        const char* key;
        const char* value;
        bool accepted;
    } cases[] = {
        {"strength", "45", true},
        {"strength", "45.0", true},
        {"strength", "-45", true},
        {"strength", "5e80", false},
        {"strength", "-5e80", false},
        {"strength", "9223372036854775807", true},
        {"strength", "9223372036854775808", false},
        {"strength", "18446744073709551615", false},
        {"strength", "9.3e18", false},
        {"snr", "1e19", false},
        {"bit_rate", "-1e300", false},
        {"station_id", "1e300", false},
        {"station_id", "762", true},
        {"frequency_khz", "298.5", true},
    };
    for (const auto& c : cases) {
        const std::string json = StatusWith(c.key, c.value);
        ctl::StatusReading reading;
        std::string error;
        EXPECT_EQ(ctl::FromJson(json, reading, error), c.accepted) << json;
        if (!c.accepted) {
            // The message has to name the key that was replaced, which also proves that no other
            // field caused the refusal.
            EXPECT_EQ(error, std::string("\"") + c.key + "\" is out of range") << json;
        }
    }
}

TEST(CtlNumbers, ControlCharactersInTextOutputAreShownAsHex) {
    // The bytes C2 9B encode the control character U+009B and are shown as hex, while C2 A0, a
    // no-break space, passes unchanged. That literal is split before "2J" because the compiler
    // would otherwise take the 2 as a further digit of the hex escape.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Helgoland", "Helgoland"},
        {"Gro\xce\xb2 Mohrdorf", "Gro\xce\xb2 Mohrdorf"},
        {"\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"a\tb\nc\rd\x7f", "a\\x09b\\x0Ac\\x0Dd\\x7F"},
        {"csi \xc2\x9b" "2J", "csi \\xC2\\x9B2J"},
        {"nbsp \xc2\xa0 stays", "nbsp \xc2\xa0 stays"},
    };
    for (const auto& c : cases) EXPECT_EQ(ctl::ShownText(c.text), c.shown) << c.text;

    ctl::StatusReading reading;
    // Assigns just the published part of the reading; what StatusReading adds keeps its defaults.
    static_cast<kvSPublishedStatus&>(reading) = SomeStatus();
    reading.stationId = 666;
    reading.station = "\x1b[2Jfake";
    const std::string line = ctl::FormatReading(reading, false);
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    EXPECT_NE(line.find("\\x1B[2Jfake"), std::string::npos) << line;
    EXPECT_EQ(line.back(), '\n');
    EXPECT_NE(ctl::FormatReading(reading, true).find("\\u001b[2Jfake"), std::string::npos)
        << "JSON escapes them its own way";
}

}  // namespace
