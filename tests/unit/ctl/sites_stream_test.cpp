// `sites` prints while it reads the catalogue: its output must be what the
// held catalogue gives (QuerySites over every site, then the whole array or
// table), for every filter, ranking and limit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ctl/command.h"
#include "ctl/site_output.h"
#include "ctl/site_source.h"
#include "data/bundled_catalogue.h"
#include "platform/kernel/text.h"
#include "tests/support/temp_prefix.h"

namespace {

// The bundled lines, then what a user's file may hold besides: repeats, an
// earlier country name, a site without a known position, a line that is no
// site, a control character, a byte that is not UTF-8.
std::string UserCatalogue() {
    std::string text(BundledCatalogue());
    text += "Europe,Federal Republic of Germany,Helgoland,100,298500,762,492\r\n"
            "Europe,Germany,Helgoland,100,298500,762,492\n"
            "Asia,Russia,Indigirka,100,324500,29,29\n"
            "Europe,Germany,Nowhere,0,300000,1,2\n"
            "\n"
            "Europe,Germany,Bell\x07Rock,200,301000,0,0\n"
            "Europe,Norway,Troms\xF8,100,303500,7,0\n"
            "Europe,Germany,Short\n";
    return text;
}

// What the command writes on standard output.
std::string SitesOutput(std::vector<std::string> arguments, int& status) {
    // The command name takes the place of argv[0], where option parsing expects the program's
    // name.
    arguments.insert(arguments.begin(), "sites");
    // These pointers lead into the strings of arguments, which must not be changed or resized
    // until RunSites has returned.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Empties the buffer while descriptor 1 still leads to the real output; text printed earlier
    // would otherwise land in the capture.
    std::fflush(stdout);
    std::FILE* capture = std::tmpfile();
    // Keeps a second descriptor for the real output so that it can be put back afterwards.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(capture), STDOUT_FILENO);
    ::optind = 0;
    // The count leaves out the closing null pointer. Setting optind to 0 beforehand makes glibc's
    // getopt start afresh, which is needed because the tests call the command many times in one
    // process.
    status = ctl::RunSites(ctl::GlobalOptions{}, static_cast<int>(argv.size() - 1), argv.data());
    // Must come before the descriptor is put back, or the buffered rest of the output would go to
    // the real one and be missing from the capture.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::string text;
    // The duplicated descriptor shares its file offset with capture, so after the command's writes
    // it stands at the end.
    std::rewind(capture);
    // The character is held as an int so that a byte 0xFF can be told from EOF.
    for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
    std::fclose(capture);
    return text;
}

// The output as it was made from the whole catalogue.
std::string HeldOutput(const ctl::SiteFilter& filter, std::size_t limit, bool json) {
    kvCSiteCatalogue catalogue;
    ctl::LoadCatalogue(catalogue);
    std::vector<ctl::SiteRow> rows = ctl::QuerySites(catalogue, ctl::LoadSitePositions(), filter);
    // A limit of 0 means no limit. The cut comes after QuerySites has filtered and ranked, so with
    // a position given the nearest sites remain, not the first ones in the file.
    if (limit > 0 && rows.size() > limit) rows.resize(limit);
    if (!json) return ctl::SiteTable(rows, filter.near.has_value());
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& row : rows) array.push_back(ctl::SiteJson(ctl::Shown(*row.site, row.distanceKm)));
    // Prints compactly on one line. The replace handler puts U+FFFD where a text is not valid
    // UTF-8; the default handler would throw on such a byte.
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Holds one request twice: options goes to the command, filter and limit go to HeldOutput. Both
// must say the same, or the comparison fails without a fault in the command.
struct StreamCase {
    const char* legend;
    std::vector<std::string> options;
    ctl::SiteFilter filter;
    std::size_t limit;
};

using Text = std::optional<std::wstring>;
// An empty argument leaves that condition unset, so four empty ones let every site through.
ctl::SiteFilter Filter(Text region, Text country, Text namePart, std::optional<ctl::Position> near) {
    ctl::SiteFilter filter;
    filter.region = region;
    filter.country = country;
    filter.namePart = namePart;
    filter.near = near;
    return filter;
}

std::vector<StreamCase> Cases() {
    const ctl::Position hamburg{53.55, 9.99};
    std::vector<StreamCase> cases = {
        {"everything", {}, Filter({}, {}, {}, {}), 0},
        {"a region", {"--region", "europe"}, Filter(L"europe", {}, {}, {}), 0},
        {"a country by its earlier name", {"--country", "Federal Republic of Germany"},
         Filter({}, L"Federal Republic of Germany", {}, {}), 0},
        {"a name part, accents ignored", {"--name", "troms"}, Filter({}, {}, L"troms", {}), 0},
        {"a limit", {"--limit", "7"}, Filter({}, {}, {}, {}), 7},
        {"filters and a limit", {"--region", "Europe", "--name", "o", "--limit", "3"},
         Filter(L"Europe", {}, L"o", {}), 3},
        {"ranked, unknown positions last", {"--near", "53.55,9.99"}, Filter({}, {}, {}, hamburg), 0},
        {"ranked within a filter and a limit", {"--near", "53.55,9.99", "--country", "russia", "--limit", "4"},
         Filter({}, L"russia", {}, hamburg), 4},
    };
    return cases;
}

TEST(CtlSitesStream, PrintsWhatTheHeldCatalogueGives) {
    TempPrefix prefix;
    std::filesystem::create_directories(prefix.Path() + "/MyDevice");
    // Written before the loop, so both outputs are made with the same file in place.
    WriteFileText(prefix.Path() + "/MyDevice/DGPSSites.csv", UserCatalogue());
    for (const StreamCase& c : Cases()) {
        // Runs each request in both forms, since the JSON array and the table are put together
        // differently.
        for (const bool json : {true, false}) {
            std::vector<std::string> options = c.options;
            if (json) options.push_back("--json");
            // Starts at a value that is not success, so the check below depends on what the
            // command returned.
            int status = -1;
            const std::string streamed = SitesOutput(options, status);
            EXPECT_EQ(status, 0) << c.legend;
            EXPECT_EQ(streamed, HeldOutput(c.filter, c.limit, json)) << c.legend << (json ? " (JSON)" : " (table)");
        }
    }
}

// Output must be empty even with --json, where HeldOutput would give "[]" for no rows. Status 3
// tells a script that nothing matched.
TEST(CtlSitesStream, NothingMatchedPrintsNothing) {
    TempPrefix prefix;
    for (const char* option : {"--json", "--limit"}) {
        std::vector<std::string> options = {"--name", "no such beacon", option};
        // --limit takes a value, so it gets one here; --json takes none.
        if (std::string(option) == "--limit") options.push_back("2");
        int status = -1;
        EXPECT_EQ(SitesOutput(options, status), "") << option;
        EXPECT_EQ(status, 3) << option;
    }
}

}  // namespace
