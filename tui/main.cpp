// ostrel: the configuration sheet in the terminal. Arguments are ignored,
// apart from --help and --version.
#include <cstdio>
#include <cstring>

#include "app/beacon_manager.h"
#include "pages/shell.h"
#include "data/bundled_catalogue.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"
#include "platform/window/frontend.h"
#include "res/resource_ids.h"
#include "tui/terminal_frontend.h"

namespace {

constexpr const char* kHelp =
    "Usage: ostrel [--help] [--version]\n"
    "Configure a DGPS beacon receiver on a serial port and watch its signal.\n"
    "\n"
    "Keys: Tab/Shift-Tab move, Space/Enter press or open a list, arrows change a list,\n"
    "F1 F2 F3 (or Ctrl-PgUp/PgDn) switch pages, F10 OK (saves), Esc Cancel.\n"
    "\n"
    "Settings, port links and the site catalogue live in the prefix:\n"
    "  $OSTREL_PREFIX, or ${XDG_DATA_HOME:-$HOME/.local/share}/ostrel\n"
    "  dosdevices/com1 ... com9   links to serial devices (\"COM1:\" ...)\n"
    "  Windows/DGPSSites.csv      the beacon site catalogue\n"
    "  registry.reg               the saved settings\n"
    "Set OSTREL_DEBUG_LOG=FILE to append debug output to FILE.\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("ostrel %s\n", OSTREL_VERSION);
            return 0;
        }
    }
    InitTextLocale();
    if (!EnsurePrefix(BundledCatalogue())) {
        std::fprintf(stderr, "ostrel: cannot create the prefix %s\n", PrefixRoot().c_str());
        return 1;
    }
    BeaconManager();
    kvCTerminalFrontend frontend;
    kvSetWindowFrontend(&frontend);
    int exitCode = WinMain(OstrelModule(), nullptr, nullptr, 0);
    kvSetWindowFrontend(nullptr);
    frontend.Stop();
    if (frontend.NoTerminal()) {
        std::fputs("ostrel: needs a terminal (standard input and output)\n", stderr);
        return 1;
    }
    return exitCode;
}
