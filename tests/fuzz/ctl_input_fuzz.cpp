// What ostrel-ctl reads from outside: the status.json another process left in
// the run-time folder, a positions file, and option values (and what it says
// of a refused one).
#include <cstddef>
#include <cstdint>
#include <string>

#include "ctl/option_problems.h"
#include "ctl/option_values.h"
#include "ctl/status_csv.h"
#include "sites/site_positions.h"
#include "ctl/status_reading.h"
#include "ctl/survey_options.h"
#include "platform/kernel/name_fold.h"
#include "platform/kernel/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ctl::StatusReading reading;
    std::string error;
    if (ctl::FromJson(text, reading, error)) (void)ctl::FormatReading(reading, true), (void)ctl::ToText(reading);
    if (ctl::FromJson(text, reading, error)) (void)ctl::CsvRecord(reading);
    ctl::SitePositions positions;
    positions.Load(text);
    ctl::Position position{};
    if (ctl::ParsePosition(text, position)) (void)ctl::DistanceKm(position, {0.0, 0.0});
    double kHz = 0.0;
    (void)ctl::ParseKilohertz(text, kHz);
    double km = 0.0;
    (void)ctl::ParseRadius(text, km);  // survey --radius
    // What a refused value is told, for any value.
    for (auto problem : {ctl::CountProblem, ctl::SecondsProblem, ctl::IntervalProblem, ctl::PositionProblem})
        (void)problem("--option", text);
    (void)ctl::KilohertzProblem("KHZ is", text);
    (void)ctl::BitRateProblem("RATE", text);
    (void)FoldName(Utf8ToWide(text));  // names typed for --name, --country, tune site
    return 0;
}
