/*
 * Takes a program from its command line to its exit code. HandleArguments comes first and either
 * answers with an exit code or lets the caller go on. RunProgram then prepares the prefix, sets up
 * the catalogue and the status observer, and runs WinMain while the frontend is installed. The
 * main window's title is read through the handle that the controller holds.
 */
#include "program/program_body.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "app/beacon_manager.h"
#include "app/start_refusal.h"
#include "pages/config_page.h"
#include "pages/shell.h"
#include "data/bundled_catalogue.h"
#include "sites/catalogue_about.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"
#include "platform/window/frontend.h"
#include "res/resource_ids.h"
#include "status/status_file_publisher.h"

namespace program {

namespace {
// Differs from the 1 that RunProgram returns when the prefix cannot be made.
constexpr int kUsageError = 2;
}  // namespace

const char* const kPrefixHelp =
    "Settings, port links and the site catalogue live in the prefix:\n"
    "  $OSTREL_PREFIX, or ${XDG_DATA_HOME:-$HOME/.local/share}/ostrel\n"
    "  dosdevices/com1 ... com9   links to serial devices (\"COM1:\" ...)\n"
    "  Windows/DGPSSites.csv      the beacon site catalogue\n"
    "  registry.reg               the saved settings\n"
    "Set OSTREL_DEBUG_LOG=FILE to append debug output to FILE.\n";

namespace {
const char* const kOpenHelp =
    "Options:\n"
    "  --open     open the saved port at start as Open Port does, without a message\n"
    "             box (for a machine that boots into the program); a receiver that\n"
    "             is unplugged and plugged back in is taken back either way\n"
    "  --help     print this help\n"
    "  --version  print the version\n"
    "\n";
}  // namespace

std::optional<int> HandleArguments(int argc, char** argv, const char* name, const char* usage) {
    // The choice is stored in the page class now, before RunProgram makes any page, and the empty
    // result lets the start go on.
    if (argc == 2 && std::strcmp(argv[1], "--open") == 0) {
        kvCConfigPage::SetOpenAtStart(true);
        return std::nullopt;
    }
    if (argc <= 1) return std::nullopt;
    // Serves only to find the word that the error names; the options themselves are matched one by
    // one, and each only when it stands alone.
    const auto known = [](const char* argument) {
        return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "--version") == 0 ||
               std::strcmp(argument, "--open") == 0;
    };
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        std::fputs(kOpenHelp, stdout);
        std::fputs(kPrefixHelp, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", name, OSTREL_VERSION);
        return 0;
    }
    // The first word that is neither option, or the one too many.
    int wrong = 1;
    while (wrong < argc && known(argv[wrong])) ++wrong;
    // Every word is a known option, so the second is the one too many: with "--help --version" the
    // loop stops at 3, which is argc, and argv[2] is named. That index exists, because a single
    // known option has already returned.
    if (wrong == argc) wrong = 2;
    std::fprintf(stderr, "%s: unexpected argument '%s' (%s takes only --help, --version or --open)\n", name,
                 argv[wrong], name);
    return kUsageError;
}

int RunProgram(kvIWindowFrontend& frontend, const char* name, const std::function<void()>& endFrontend) {
    InitTextLocale();
    std::string problem;
    // A failure returns before the frontend is installed, so endFrontend is not called on this
    // path.
    if (!EnsurePrefix(BundledCatalogue(), EarlierBundledCatalogueHashes(), &problem)) {
        std::fprintf(stderr, "%s: %s\n", name, problem.c_str());
        return 1;
    }
    kvCSiteCatalogue::SetBundledSiteFile(BundledCatalogue());
    SetCarriedCatalogueAbout(BundledCatalogueAbout());
    // Scripts read each signal status the program takes in status.json.
    BeaconManager().statusObserver = std::make_unique<kvCStatusFilePublisher>();
    // The frontend is borrowed, not owned: it must live until WinMain has returned and the pointer
    // is cleared again.
    kvSetWindowFrontend(&frontend);
    int exitCode = WinMain(OstrelModule(), nullptr, nullptr, 0);
    kvSetWindowFrontend(nullptr);
    // Comes before the refusal is printed, because a terminal frontend gives the screen back here
    // and the line should land on the ordinary screen.
    if (endFrontend) endFrontend();
    // Another instance runs for the prefix, or the mutex could not be had.
    std::string refusal;
    if (DescribeStartRefusal(name, refusal, exitCode)) std::fprintf(stderr, "%s\n", refusal.c_str());
    return exitCode;
}

std::wstring MainWindowTitle() {
    wchar_t title[256] = L"";
    // Before the main window exists the handle is null and the buffer stays empty. The buffer
    // holds 255 characters and the terminator, so a longer title is cut.
    if (HWND window = BeaconManager().mainWindow) GetWindowTextW(window, title, static_cast<int>(std::size(title)));
    return title;
}
}  // namespace program
