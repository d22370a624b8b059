// ostrel: the terminal program. Arguments are ignored, apart from these two.
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kHelp =
    "Usage: ostrel [--help] [--version]\n"
    "Configure a DGPS beacon receiver on a serial port and watch its signal.\n"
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
    std::fputs("ostrel: the configuration sheet is not yet available\n", stderr);
    return 0;
}
