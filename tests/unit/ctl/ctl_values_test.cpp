// ostrel-ctl's pure pieces on buffers: option values, site positions and
// distances, and the status JSON that the program writes and ostrel-ctl reads.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "status/status_json.h"
#include "ctl/option_values.h"
#include "sites/site_positions.h"
#include "ctl/status_reading.h"
#include "data/bundled_catalogue.h"
#include "data/bundled_site_positions.h"
#include "platform/kernel/text.h"
#include "platform/storage/file.h"
#include "sites/site_catalogue.h"

namespace {

// Tests the parsers and lookups on text held in memory, without a receiver. A table of ValueCase
// rows runs the option parsers through small wrappers that share one signature. The position tests
// load tab-separated text into SitePositions and look sites up by country, name and frequency, the
// last of them against the bundled catalogue. The status tests send a status through
// PublishedStatusJson and FromJson and compare the fields, then feed broken JSON and compare the
// reason given.
struct ValueCase {
    const char* legend;
    bool (*parse)(std::string_view text);
    const char* text;
    bool accepted;
};

// The wrappers drop the parsed value and keep the verdict, so parsers with different result types
// fit the one function pointer in ValueCase.
bool Count(std::string_view t) { long v; return ctl::ParseCount(t, v); }
bool Seconds(std::string_view t) { double v; return ctl::ParseSeconds(t, v); }
bool Interval(std::string_view t) { unsigned v; return ctl::ParseInterval(t, v); }
bool Near(std::string_view t) { ctl::Position v; return ctl::ParsePosition(t, v); }
bool Kilohertz(std::string_view t) { double v; return ctl::ParseKilohertz(t, v); }
bool Rate(std::string_view t) { long v; return ctl::ParseBitRate(t, v); }

const ValueCase kValueCases[] = {
    {"a count", Count, "3", true},
    {"no count of zero", Count, "0", false},
    {"no negative count", Count, "-1", false},
    {"no count with junk", Count, "3x", false},
    {"no empty count", Count, "", false},
    {"fractional seconds", Seconds, "0.5", true},
    {"no zero seconds", Seconds, "0", false},
    {"no seconds beyond a day", Seconds, "86401", false},
    {"no seconds in exponent form", Seconds, "1e3", false},
    {"no nan seconds", Seconds, "nan", false},
    {"interval 0 stops reports", Interval, "0", true},
    {"interval 100", Interval, "100", true},
    {"no interval 101", Interval, "101", false},
    {"no fractional interval", Interval, "1.5", false},
    {"Hamburg", Near, "53.55,9.99", true},
    {"south and west", Near, "-33.9,-70.6", true},
    {"a pole", Near, "90,180", true},
    {"no latitude beyond a pole", Near, "90.1,0", false},
    {"no longitude beyond 180", Near, "0,180.5", false},
    {"no position without comma", Near, "53.55", false},
    {"a position as map sites copy it", Near, "53.55, 9.99", true},
    {"no position with a blank inside a number", Near, "53. 55,9.99", false},
    {"no third number", Near, "1,2,3", false},
    {"lowest of the band", Kilohertz, "283.5", true},
    {"highest of the band", Kilohertz, "325", true},
    {"below the band", Kilohertz, "283.4", false},
    {"above the band", Kilohertz, "325.01", false},
    {"rate 100", Rate, "100", true},
    {"rate 25", Rate, "25", true},
    {"no rate 150", Rate, "150", false},
    {"no rate with sign", Rate, "+100", false},
};

TEST(CtlValues, EachOptionValueIsCheckedWhole) {
    for (const ValueCase& value : kValueCases)
        EXPECT_EQ(value.parse(value.text), value.accepted) << value.legend << ": '" << value.text << "'";
}

TEST(CtlPositions, SitesAreFoundByCountryNameAndFrequency) {
    ctl::SitePositions positions;
    // Six lines follow the header and three are kept. "abc" is no frequency, latitude 91 lies
    // beyond the pole, and one line has too few fields. The line ends are mixed on purpose, CRLF
    // and LF, and the last line has none.
    positions.Load(
        "country\tbeacon\tfrequency_hz\tlatitude\tlongitude\r\n"
        "Land\tTwin\t290000\t10.5\t-20.25\r\n"
        "Land\tTwin\t303000\t11\t-21\n"
        "Land\tBroken\tabc\t1\t1\n"
        "Land\tFar\t300000\t91\t0\n"
        "too\tfew\tfields\n"
        "Land\tLast\t300000\t-1\t2");
    EXPECT_EQ(positions.Size(), 3u);
    // The table holds hertz and the lookup takes kilohertz, so 290000 is found as 290.0.
    const auto first = positions.Find(L"Land", L"Twin", 290.0);
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->latitude, 10.5);
    EXPECT_DOUBLE_EQ(first->longitude, -20.25);
    // Country and name are the same as in the lookup before; the frequency alone selects the
    // second row.
    ASSERT_TRUE(positions.Find(L"Land", L"Twin", 303.0));
    EXPECT_DOUBLE_EQ(positions.Find(L"Land", L"Twin", 303.0)->latitude, 11.0);
    // A frequency that no row has gives an empty result, not the nearest row of that name.
    EXPECT_FALSE(positions.Find(L"Land", L"Twin", 298.5));
    EXPECT_FALSE(positions.Find(L"Other", L"Twin", 290.0));
    // Found although the text ends without a line break after this row.
    EXPECT_TRUE(positions.Find(L"Land", L"Last", 300.0));
}

TEST(CtlPositions, GreatCircleDistances) {
    const ctl::Position london{51.5074, -0.1278};
    const ctl::Position paris{48.8566, 2.3522};
    EXPECT_NEAR(ctl::DistanceKm(london, paris), 343.5, 1.0);
    // Swapping the ends may change the rounding, hence a tolerance instead of equality.
    EXPECT_NEAR(ctl::DistanceKm(paris, london), ctl::DistanceKm(london, paris), 1e-9);
    // Two opposite points on the equator are half a circumference apart: 6371.0088 km times pi is
    // about 20015.1 km. Rounding matters most at this extreme.
    EXPECT_NEAR(ctl::DistanceKm({0, 0}, {0, 180}), 6371.0088 * M_PI, 0.01);
    EXPECT_DOUBLE_EQ(ctl::DistanceKm(london, london), 0.0);
}

// The generator joined every bundled site to a position; a site the join
// missed would be listed without distance. Only the sites whose position the
// corrections call unknown have none.
TEST(CtlPositions, EveryBundledSiteHasAPosition) {
    const std::set<std::wstring> unknown = {L"Indigirka", L"Kamenka", L"Van-der-Linda"};
    kvCSiteCatalogue catalogue;
    kvCFile file;
    ASSERT_TRUE(file.OpenMemory(BundledCatalogue()));
    catalogue.LoadSiteRecords(file, L"bundled");
    ctl::SitePositions positions;
    positions.Load(BundledSitePositions());
    // Without this check an empty or badly cut catalogue would let the loop below pass with little
    // or nothing compared.
    ASSERT_GT(catalogue.allSites.size(), 200u);
    // The comparison works both ways: a site missing from the set must have a position, and a site
    // named in the set must have none. Adding a position for one of those names therefore means
    // removing it from the set.
    for (const auto& site : catalogue.allSites)
        EXPECT_EQ(positions.Find(site->GetCountry(), site->GetBeacon(), site->GetFrequency()).has_value(),
                  !unknown.contains(site->GetBeacon()))
            << WideToUtf8(site->GetBeacon());
}

TEST(CtlStatusJson, WhatTheProgramPublishesReadsBack) {
    kvSPublishedStatus status;
    status.time = "2026-12-22T09:35:06.120+00:00";
    status.locked = true;
    status.strength = 45;
    status.signalToNoise = 18;
    status.frequencyKHz = 298.5;
    status.bitRate = 100;
    status.stationId = 762;
    // Quote, backslash, tab and a control byte need escaping in JSON, and the two-byte UTF-8
    // character must come through unchanged.
    status.station = "Gro\xce\xb2 \"Mohr\\dorf\"\t\x01";
    status.stationFrom = "site";
    status.port = "COM1:";
    const std::string json = PublishedStatusJson(status);
    EXPECT_EQ(json.back(), '\n');
    // The first line break is also the last character, so one status is exactly one line.
    EXPECT_EQ(json.find('\n'), json.size() - 1) << json;

    ctl::StatusReading reading;
    std::string error;
    ASSERT_TRUE(ctl::FromJson(json, reading, error)) << error << "\n" << json;
    EXPECT_EQ(reading.time, status.time);
    EXPECT_TRUE(reading.locked);
    EXPECT_EQ(reading.strength, 45);
    EXPECT_EQ(reading.signalToNoise, 18);
    EXPECT_DOUBLE_EQ(reading.frequencyKHz, 298.5);
    EXPECT_EQ(reading.bitRate, 100);
    EXPECT_EQ(reading.stationId, 762);
    EXPECT_EQ(reading.station, status.station);
    EXPECT_EQ(reading.stationFrom, "site");
    // The stored word "site" is printed as "(chosen site)" in the text form.
    EXPECT_NE(ctl::ToText(reading).find(" (chosen site) port COM1:"), std::string::npos) << ctl::ToText(reading);
    EXPECT_EQ(reading.port, "COM1:");
    // The test set no source, yet the reading carries one after FromJson.
    EXPECT_EQ(reading.source, "ostrel");
    // Printed again, it has the keys of a reading of ostrel-ctl's own, then the source.
    EXPECT_EQ(ctl::ToJson(reading).dump().rfind("{\"time\":", 0), 0u);
    EXPECT_NE(ctl::FormatReading(reading, true).find(",\"source\":\"ostrel\",\"schema\":1}\n"), std::string::npos);

    status.stationId.reset();
    status.station.reset();
    status.stationFrom.reset();
    // The same reading is used again and still holds station 762 from the first pass. FromJson
    // must clear the three optional fields, not just leave them alone when the JSON has no value
    // for them.
    ASSERT_TRUE(ctl::FromJson(PublishedStatusJson(status), reading, error)) << error;
    EXPECT_FALSE(reading.stationId);
    EXPECT_FALSE(reading.station);
    EXPECT_FALSE(reading.stationFrom);
}

TEST(CtlStatusJson, AnythingElseIsRefusedWithTheReason) {
    // The first fault met is the one reported: {"time":1} lacks the other keys too, but the answer
    // is the wrong type of time. In the last row the null station fields are accepted, so the
    // missing port is what remains to be told.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {"{\"time\":", "not a JSON object"},
        {"{}", "no \"time\""},
        {"{\"time\":1}", "\"time\" has the wrong type"},
        {"{\"time\":\"t\",\"locked\":true,\"strength\":1,\"snr\":\"7\"}", "\"snr\" has the wrong type"},
        {"{\"time\":\"t\",\"locked\":true,\"strength\":1,\"snr\":7,\"frequency_khz\":1,\"bit_rate\":1,"
         "\"station_id\":null,\"station\":null}",
         "no \"port\""},
    };
    for (const auto& bad : cases) {
        ctl::StatusReading reading;
        std::string error;
        EXPECT_FALSE(ctl::FromJson(bad.text, reading, error)) << bad.text;
        EXPECT_EQ(error, bad.reason) << bad.text;
    }
}

}  // namespace
