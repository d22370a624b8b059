// ostrel-ctl sites: the beacon catalogue, filtered, optionally ranked by
// distance from a place.
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "ctl/command.h"
#include "ctl/command_line.h"
#include "ctl/kept_sites.h"
#include "ctl/option_problems.h"
#include "ctl/site_output.h"
#include "ctl/site_source.h"
#include "platform/kernel/text.h"

namespace ctl {

const char kSitesHelp[] = R"(NAME
    ostrel-ctl sites - list the beacon stations of the catalogue

SYNOPSIS
    ostrel-ctl sites [--region R] [--country C] [--name TEXT]
                     [--near LAT,LON] [--limit N] [--json]

DESCRIPTION
    Lists the catalogue the program loads: the DGPSSites.csv it finds in the
    prefix (MyDevice/ first, then Windows/), or the bundled catalogue when
    there is no prefix or no site file. A site file with no site in it is
    passed over, as the program passes it over, with one line on standard
    error. One line per site: region, country,
    beacon, frequency in kHz, MSK bit rate in bps and station ids.

    With --near, the great-circle distance in km is added and the nearest
    sites come first; sites whose position is unknown come last, without a
    distance. Positions come from the bundled DGPSSitePositions.tsv.

OPTIONS
    --region R      only sites of region R (whole name)
    --country C     only sites of country C (whole name, or the country's
                    earlier formal name, such as Federal Republic of Germany)
    --name TEXT     only beacons whose name contains TEXT
                    Names match in any letter case and without regard to
                    accents: goteborg finds Göteborg, gross finds Groß.
    --near LAT,LON  rank by distance from LAT degrees north (-90 to 90),
                    LON degrees east (-180 to 180; negative for south and
                    west), e.g. 53.55,9.99 or, as map sites copy it,
                    "53.55, 9.99"
    --limit N       print at most N sites
    --json          print a JSON array of objects with the keys region,
                    country, beacon, frequency_khz, bit_rate, station_ids
                    (an array) and distance_km (null without --near or
                    without a position)
    --help          print this help

EXIT STATUS
    0 the list was printed, 2 bad usage, 3 nothing matched the filters (one
    line on standard error says so).

EXAMPLES
    ostrel-ctl sites --near 53.55,9.99 --limit 5
    ostrel-ctl sites --country Germany --json | jq -r '.[].beacon'
)";

namespace {

// The flag says whether the option takes a value. Names here must match those tested in RunSites
// and described in the help text.
constexpr OptionRule kOptions[] = {
    {"region", true}, {"country", true}, {"name", true}, {"near", true}, {"limit", true}, {"json", false},
};

}  // namespace

// Reads the options, then goes through the catalogue once with a visitor that prints, keeps or
// merely counts each match. Whatever was kept is then ranked, cut to the limit and printed.
int RunSites(const GlobalOptions&, int argc, char** argv) {
    ParsedCommandLine line;
    if (const int status = StartCommand(argc, argv, kOptions, kSitesHelp, false, line); status != kGoOn) return status;
    SiteFilter filter;
    long limit = -1;
    bool json = false;
    // Options are applied in the order they are stored, so a later value for the same name
    // replaces an earlier one.
    for (const auto& [name, value] : line.options) {
        if (name == "region") filter.region = MultiByteToWide(value);
        if (name == "country") filter.country = MultiByteToWide(value);
        if (name == "name") filter.namePart = MultiByteToWide(value);
        if (name == "json") json = true;
        if (name == "near") {
            Position near{};
            if (!ParsePosition(value, near))
                return UsageError("sites", PositionProblem("--near", value));
            filter.near = near;
        }
        if (name == "limit" && !ParseCount(value, limit))
            return UsageError("sites", CountProblem("--limit", value));
    }

    // Without --near a site is printed (JSON) or sized up (table) as it is
    // read, so memory does not grow with the catalogue beyond what the table
    // keeps; with it only the matching sites' printed fields are kept.
    const SitePositions positions = LoadSitePositions();
    // Ranking needs all matches before the first can be printed, so JSON is written during the
    // visit only without --near.
    const bool streamed = json && !filter.near;
    // The initial -1 means no --limit was given and becomes SIZE_MAX, which no count can exceed.
    const std::size_t most = limit > 0 ? static_cast<std::size_t>(limit) : SIZE_MAX;
    std::size_t matched = 0;
    SiteJsonArray array(stdout);
    KeptSites kept;
    VisitCatalogue([&](const kvCBeaconSite& site) {
        if (!SiteMatches(site, filter)) return;
        ++matched;
        // The limit is not applied yet, because the nearest site may be the last one read.
        if (filter.near) return kept.Add(site, SiteDistanceKm(site, positions, *filter.near));
        // The count already includes this site: with --limit 5 the sixth match makes it 6 and is
        // dropped. The visit itself goes on, since the visitor returns nothing that could end it.
        if (matched > most) return;
        if (streamed) return array.Add(Shown(site, std::nullopt));
        kept.Add(site, std::nullopt);
    });
    // Nothing has gone to standard output at this point, as the array writes nothing before its
    // first Add. Without a name filter an empty catalogue is no failure: it prints a bare header
    // or [].
    if (matched == 0 && (filter.region || filter.country || filter.namePart)) {
        std::fprintf(stderr, "ostrel-ctl sites: nothing matched (ostrel-ctl sites lists the catalogue)\n");
        return kNothingMatched;
    }
    // Ranking must come before the cut, or --limit would keep the first sites read instead of the
    // nearest.
    if (filter.near) kept.RankByDistance();
    kept.KeepFirst(most);

    // After streaming, kept is empty, so the loop adds nothing and End just closes the array. With
    // --near the loop writes all the objects.
    if (json) {
        for (std::size_t i = 0; i < kept.Size(); ++i) array.Add(kept.At(i));
        array.End();
    } else {
        WriteSiteTable(
            kept.Size(), [&kept](std::size_t i) { return kept.At(i); }, filter.near.has_value(),
            [](const std::string& line) { std::fputs(line.c_str(), stdout); });
    }
    // The results of the single writes are not looked at, so failures are caught here. The flush
    // reports output that could not be delivered now, and ferror remembers an earlier failed write
    // even if this flush succeeds.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kDone : OutputFailed();
}

}  // namespace ctl
