// ostrel-ctl catalogue: which catalogue the program loads, how old the
// bundled one is and what it leaves out.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "ctl/command.h"
#include "ctl/command_line.h"
#include "ctl/site_output.h"
#include "ctl/site_source.h"
#include "data/bundled_catalogue.h"
#include "platform/kernel/prefix_root.h"
#include "platform/kernel/text.h"
#include "platform/storage/catalogue_copy.h"

namespace ctl {

// The key names and the values of source and windows_copy listed here are what Report writes, so a
// change to either belongs in both.
const char kCatalogueHelp[] = R"(NAME
    ostrel-ctl catalogue - which beacon catalogue the program loads

SYNOPSIS
    ostrel-ctl catalogue [--json]

DESCRIPTION
    Says which site file the program loads, searching as it does:
    MyDevice/ (a catalogue of your own: put a DGPSSites.csv there), then
    Windows/ (the program's copy of the bundled catalogue), then the bundled
    catalogue it carries; a file with no site in it is passed over. Then how
    many stations and lines the file has and how many lines were passed over
    (not a site), the day the bundled catalogue's facts were last checked,
    which services it leaves out because they ended, and whether Windows/
    holds an earlier release's copy that the next start replaces.

OPTIONS
    --json   print one JSON object with the keys schema (1), file (the
             device path loaded, or null for the bundled one), source
             ("MyDevice", "Windows" or "bundled"), stations, lines,
             lines_passed_over, files_passed_over (an array of objects with
             file and reason), checked, left_out (an array of objects with
             country, station (null for every station of the country),
             ended, stations and source), windows_copy ("missing",
             "current", "earlier" or "changed") and replaced_at_next_start
    --help   print this help

EXIT STATUS
    0 the report was printed, 2 bad usage.

EXAMPLES
    ostrel-ctl catalogue
    ostrel-ctl catalogue --json | jq -r .checked
)";

namespace {

constexpr OptionRule kOptions[] = {{"json", false}};

const char* CopyState(kvECatalogueCopy copy) {
    switch (copy) {
    case kvECatalogueCopy::Missing: return "missing";
    case kvECatalogueCopy::Current: return "current";
    case kvECatalogueCopy::Earlier: return "earlier";
    case kvECatalogueCopy::Changed: return "changed";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new state is left out.
    return "changed";
}

// rfind from position 0 tests the start of the path alone, so a path such as
// \MyDevice\DGPSSites.csv gives "MyDevice". A path with neither start counts as bundled.
const char* Source(const std::wstring& loaded) {
    if (loaded.rfind(L"\\MyDevice", 0) == 0) return "MyDevice";
    if (loaded.rfind(L"\\Windows", 0) == 0) return "Windows";
    return "bundled";
}

// Builds the one report that both output forms are made from. The ordered type keeps keys in the
// order they are assigned, so moving a line here changes the printed JSON.
nlohmann::ordered_json Report(const kvSCatalogueAbout& about, const kvCSiteCatalogue& catalogue,
                              kvECatalogueCopy copy) {
    nlohmann::ordered_json report;
    report["schema"] = 1;
    // An empty path counts as bundled too, which keeps file and source in step: null goes with
    // "bundled".
    const bool bundled = catalogue.loadedPath == kvCSiteCatalogue::kBundledPath || catalogue.loadedPath.empty();
    report["file"] = bundled ? nlohmann::ordered_json() : nlohmann::ordered_json(DevicePathText(catalogue.loadedPath));
    report["source"] = bundled ? "bundled" : Source(catalogue.loadedPath);
    report["stations"] = catalogue.allSites.size();
    report["lines"] = catalogue.loadedRecords;
    // Lines that gave no site: 300 records with 290 sites loaded give 10. The station count above
    // comes from allSites instead, not from this pair.
    report["lines_passed_over"] = catalogue.loadedRecords - catalogue.loadedSites;
    // Set to an array before the loop, so that an empty list prints as [] and not as null;
    // left_out is handled the same way.
    report["files_passed_over"] = nlohmann::ordered_json::array();
    for (const auto& [path, reason] : catalogue.passedOver)
        report["files_passed_over"].push_back({{"file", DevicePathText(path)}, {"reason", WideToUtf8(reason)}});
    report["checked"] = WideToUtf8(about.checked);
    report["left_out"] = nlohmann::ordered_json::array();
    for (const kvSEndedService& service : about.ended) {
        nlohmann::ordered_json left;
        left["country"] = WideToUtf8(service.country);
        // An empty station stands for the whole country and becomes null, which Text tests for to
        // leave the station name out.
        left["station"] = service.station.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(WideToUtf8(service.station));
        left["ended"] = WideToUtf8(service.ended);
        left["stations"] = service.stations;
        left["source"] = WideToUtf8(service.source);
        report["left_out"].push_back(left);
    }
    report["windows_copy"] = CopyState(copy);
    // Only an earlier release's copy is replaced; a changed one is kept, and a missing or current
    // one has nothing to replace.
    report["replaced_at_next_start"] = copy == kvECatalogueCopy::Earlier;
    return report;
}

// Reads its facts back out of the JSON report, so the two forms cannot disagree. Each key used
// here has to be set by Report with a matching type: operator[] on a const object requires the key
// to exist, and get throws on a wrong type.
std::string Text(const nlohmann::ordered_json& report) {
    std::string text = "Catalogue: ";
    if (report["file"].is_null()) {
        text += "the bundled one the program carries\n";
    } else {
        text += report["file"].get<std::string>() +
                (report["source"] == "MyDevice" ? " (your own)\n" : " (the program's copy)\n");
    }
    text += "Stations: " + std::to_string(report["stations"].get<std::size_t>()) + " (" +
            std::to_string(report["lines"].get<std::size_t>()) + " lines, " +
            std::to_string(report["lines_passed_over"].get<std::size_t>()) + " passed over)\n";
    for (const auto& file : report["files_passed_over"])
        text += "Passed over: " + file["file"].get<std::string>() + " (" + file["reason"].get<std::string>() + ")\n";
    text += "Bundled catalogue: facts last checked " + report["checked"].get<std::string>() + "\n";
    if (!report["left_out"].empty()) text += "Left out, their service ended:\n";
    for (const auto& left : report["left_out"]) {
        // Held in a variable because it is printed and also picks the singular: 1 gives "(1
        // station)", 3 gives "(3 stations)".
        const int stations = left["stations"].get<int>();
        text += "  " + (left["station"].is_null() ? "" : left["station"].get<std::string>() + ", ") +
                left["country"].get<std::string>() + " (" +
                std::to_string(stations) + (stations == 1 ? " station" : " stations") + "), ended " +
                left["ended"].get<std::string>() + ": " + left["source"].get<std::string>() + "\n";
    }
    // Only two of the four states need a word to the user; missing and current add no line.
    const std::string copy = report["windows_copy"];
    if (copy == "earlier")
        text += "Windows/DGPSSites.csv is an earlier release's catalogue: the next start of the program replaces it.\n";
    if (copy == "changed")
        text += "Windows/DGPSSites.csv was changed by you: the program keeps it and does not update it.\n";
    return text;
}

}  // namespace

// Gathers the facts, builds the report once and prints it in the form asked for. A status other
// than kGoOn from StartCommand ends the command before the catalogue is loaded.
int RunCatalogue(const GlobalOptions&, int argc, char** argv) {
    ParsedCommandLine line;
    if (const int status = StartCommand(argc, argv, kOptions, kCatalogueHelp, false, line); status != kGoOn)
        return status;
    bool json = false;
    for (const auto& [name, value] : line.options)
        if (name == "json") json = true;

    kvCSiteCatalogue catalogue;
    LoadCatalogue(catalogue);
    // Examined whichever file was loaded, so the report can name a catalogue in MyDevice as the
    // source and still say that the copy in Windows is an earlier one.
    const kvECatalogueCopy copy = ExamineCatalogueCopy(PrefixRoot() + "/Windows", BundledCatalogue(),
                                                       EarlierBundledCatalogueHashes());
    const nlohmann::ordered_json report = Report(BundledAbout(), catalogue, copy);
    if (json) {
        // An indent of -1 puts the object on a single line, and non-ASCII text stays as UTF-8. The
        // replace handler puts a replacement character for invalid UTF-8, where the default
        // handler would throw.
        std::printf("%s\n", report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else {
        std::fputs(Text(report).c_str(), stdout);
    }
    // Output may still sit in the stdio buffer; flushing here lets a write that fails now, on a
    // full disk for example, reach the exit status instead of passing unseen at exit.
    return std::fflush(stdout) == 0 ? kDone : Failure("cannot write the report");
}

}  // namespace ctl
