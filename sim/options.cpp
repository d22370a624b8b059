/*
 * Turns the command line into a filled SimOptions, or into one message about the first thing that
 * failed. ParseOptions looks each name up in kOptionRows, and the row found decides whether a flag
 * is set or a value goes to that row's parser. The parsers only answer true or false; ParseOptions
 * builds the message from the row's wording. Values land in the caller's options as they are read,
 * so after a false return the options are partly filled and main does not use them. Options that
 * depend on each other are checked once the whole line has been read.
 */
#include "sim/options.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"

namespace sim {

namespace {

// One day, the upper bound of whatever ParseSeconds reads. The messages and rows below repeat the
// number as text, so a change here has to be made there too.
constexpr double kMaxSeconds = 86400.0;

// The number must fill the whole text: "4.5" gives 4.5, but "4s" stops at the s and is refused,
// and so is "1e3", since the fixed format takes no exponent. The bound low is itself allowed, and
// seconds is written only on success.
bool ParseSeconds(std::string_view text, double low, double& seconds) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    // from_chars also accepts "inf" and "nan". The finite test is what stops nan, for which both
    // range comparisons are false.
    if (!std::isfinite(value) || value < low || value > kMaxSeconds) return false;
    seconds = value;
    return true;
}

// An unsigned target takes no minus sign, so "-1" fails, and a number beyond 64 bits fails as out
// of range. "12x" leaves 12 in seed but returns false, so callers must go by the result.
bool ParseSeed(std::string_view text, std::uint64_t& seed) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// A station identifier, 1 to 65535.
bool ParseStationId(std::string_view text, int& id) {
    // The number is stored before its range is tested: 70000 ends up in id and is then refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && id >= 1 && id <= 65535;
}

// PortNameToHost decides which names count, by giving a non-empty result for them; the wording in
// the rows only describes that rule.
bool IsPortName(const std::string& name) { return !PortNameToHost(MultiByteToWide(name).c_str()).empty(); }

// A row is either a flag (flag set, apply null) or takes a value (apply set).
struct OptionRow {
    const char* name;
    bool SimOptions::*flag;
    // Stores the value; FALSE when it is not acceptable.
    bool (*apply)(SimOptions& options, std::string_view value);
    // Completes the sentence after "needs": --seed with the value x reports "--seed needs a whole
    // number, not 'x'". Flag rows leave it empty, since their error has its own wording.
    const char* valueError;
};

// The fault times: when a fault starts, or how long it lasts.
template <double SimOptions::*seconds>
bool StoreSecondsAboveZero(SimOptions& options, std::string_view value) {
    // The member is a template argument because apply is a plain function pointer, with no room
    // for captured state. The lower bound of 0.001 is what keeps zero out.
    return ParseSeconds(value, 0.001, options.*seconds);
}
constexpr char kSecondsAboveZero[] = "seconds above 0, up to 86400";

template <std::string SimOptions::*text>
bool StoreText(SimOptions& options, std::string_view value) {
    // The assignment copies the characters, so the option does not depend on argv. An empty value,
    // as in "--status-log=", is stored and then refused.
    options.*text = value;
    return !value.empty();
}

// A row must set exactly one of flag and apply, because ParseOptions calls apply without a null
// test whenever flag is null. Names must be unique, since the first match wins. Except for --off,
// which collects, repeating a value option replaces the earlier value.
const OptionRow kOptionRows[] = {
    {"--port", nullptr,
     [](SimOptions& o, std::string_view v) {
         o.portName = v;
         return IsPortName(o.portName);
     },
     "a port name COM1: to COM9:"},
    {"--link", nullptr,
     [](SimOptions& o, std::string_view v) {
         o.linkPath = v;
         return !v.empty();
     },
     "a path"},
    {"--sites", nullptr,
     [](SimOptions& o, std::string_view v) {
         o.sitesFile = v;
         return !v.empty();
     },
     "a file"},
    {"--seed", nullptr,
     [](SimOptions& o, std::string_view v) {
         // Noted apart from the number, so that a given seed of 0 can be told from no seed at all.
         o.seedGiven = true;
         return ParseSeed(v, o.seed);
     },
     "a whole number"},
    {"--search-seconds", nullptr,
     [](SimOptions& o, std::string_view v) { return ParseSeconds(v, 0.0, o.searchSeconds); },
     "seconds from 0 to 86400"},
    {"--disconnect-after", nullptr,
     [](SimOptions& o, std::string_view v) { return ParseSeconds(v, 0.001, o.disconnectAfter); },
     "seconds above 0, up to 86400"},
    {"--silent-after", nullptr, StoreSecondsAboveZero<&SimOptions::silentAfter>, kSecondsAboveZero},
    {"--noise-after", nullptr, StoreSecondsAboveZero<&SimOptions::noiseAfter>, kSecondsAboveZero},
    {"--noise-seconds", nullptr, StoreSecondsAboveZero<&SimOptions::noiseSeconds>, kSecondsAboveZero},
    {"--burst-after", nullptr, StoreSecondsAboveZero<&SimOptions::burstAfter>, kSecondsAboveZero},
    {"--status-log", nullptr, StoreText<&SimOptions::statusLog>, "a file"},
    {"--wrong-checksums", &SimOptions::wrongChecksums, nullptr, ""},
    {"--fill-line", &SimOptions::fillLine, nullptr, ""},
    {"--count-strength", &SimOptions::countStrength, nullptr, ""},
    {"--station", nullptr, [](SimOptions& o, std::string_view v) { return ParseStationId(v, o.stationId); },
     "a station identifier from 1 to 65535"},
    {"--switch-to", nullptr, [](SimOptions& o, std::string_view v) { return ParseStationId(v, o.switchToId); },
     "a station identifier from 1 to 65535"},
    {"--switch-after", nullptr,
     [](SimOptions& o, std::string_view v) { return ParseSeconds(v, 0.0, o.switchAfter); },
     "seconds from 0 to 86400"},
    {"--command-port", nullptr,
     [](SimOptions& o, std::string_view v) {
         o.commandPortName = v;
         return IsPortName(o.commandPortName);
     },
     "a port name COM1: to COM9:"},
    {"--position", nullptr,
     [](SimOptions& o, std::string_view v) {
         // Parsed into a local, so that position stays as it was when the text is refused.
         sites::Position here{};
         if (!sites::ParsePosition(v, here)) return false;
         o.position = here;
         return true;
     },
     "LAT,LON in degrees (latitude -90 to 90, longitude -180 to 180), such as 53.55,9.99"},
    {"--off", nullptr,
     [](SimOptions& o, std::string_view v) {
         OffAir off;
         if (!ParseOffAir(v, off)) return false;
         o.offAir.push_back(off);
         return true;
     },
     "a station identifier from 1 to 65535, or ID@KHZ"},
    {"--command-log", nullptr, StoreText<&SimOptions::commandLog>, "a file"},
    {"--fade-after", nullptr, StoreSecondsAboveZero<&SimOptions::fadeAfter>, kSecondsAboveZero},
    {"--fade-seconds", nullptr, StoreSecondsAboveZero<&SimOptions::fadeSeconds>, kSecondsAboveZero},
    {"--replay", nullptr, StoreText<&SimOptions::replayFile>, "a capture file"},
    {"--speed", nullptr,
     [](SimOptions& o, std::string_view v) { return ParseSeconds(v, 0.01, o.replaySpeed) && o.replaySpeed <= 1000; },
     "a speed from 0.01 to 1000"},
    {"--loop", &SimOptions::replayLoop, nullptr, ""},
    {"--channel-field", &SimOptions::channelField, nullptr, ""},
    {"--silent", &SimOptions::silent, nullptr, ""},
    {"--garbage", &SimOptions::garbage, nullptr, ""},
    {"--drop-acks", &SimOptions::dropAcks, nullptr, ""},
    {"--echo", &SimOptions::echo, nullptr, ""},
    {"--help", &SimOptions::help, nullptr, ""},
    {"--version", &SimOptions::version, nullptr, ""},
};

// Compares whole names with their dashes, so a shortened "--sil" finds nothing. The result points
// into the static table and stays valid.
const OptionRow* FindOption(std::string_view name) {
    for (const OptionRow& row : kOptionRows)
        if (name == row.name) return &row;
    return nullptr;
}

}  // namespace

// Accepts "--name value" and "--name=value".
bool ParseOptions(int argc, const char* const* argv, SimOptions& options, std::string& error) {
    // Starts at 1 because argv[0] is the program's name. A value given as its own argument is
    // consumed in the body, so the loop's step then lands on the next option.
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        std::string_view name = argument;
        std::string_view inlineValue;
        bool hasInlineValue = false;
        // Only the first '=' splits, so "--link=/tmp/a=b" has the name --link and the value
        // /tmp/a=b.
        if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            inlineValue = argument.substr(equals + 1);
            // An empty value cannot stand for a missing one: "--seed=" must reach the row's parser
            // and be refused there, not swallow the next argument.
            hasInlineValue = true;
        }
        const OptionRow* row = FindOption(name);
        if (!row) {
            error = "unknown option '" + std::string(argument) + "'";
            return false;
        }
        if (row->flag) {
            if (hasInlineValue) {
                error = std::string(name) + " takes no value";
                return false;
            }
            options.*(row->flag) = true;
            continue;
        }
        std::string_view value = inlineValue;
        if (!hasInlineValue) {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs " + row->valueError;
                return false;
            }
            // The next argument is taken whatever it looks like: "--link --echo" makes --echo the
            // path and leaves the echo flag unset.
            value = argv[++i];
        }
        if (!row->apply(options, value)) {
            error = std::string(name) + " needs " + row->valueError + ", not '" + std::string(value) + "'";
            return false;
        }
    }
    // Checked after the loop so that the order of options does not matter: --loop may come before
    // --replay. The speed is judged by its value, as nothing records that it was given, so
    // "--speed 1" passes without --replay.
    if (options.replayFile.empty() && (options.replayLoop || options.replaySpeed != 1.0)) {
        error = "--speed and --loop go with --replay";
        return false;
    }
    return true;
}

// The pieces are joined into one string literal at compile time, so the caller has nothing to
// free. Names, limits and defaults are written out by hand here and have to be kept in step with
// kOptionRows and the defaults in SimOptions.
const char* UsageText() {
    return "Usage: ostrel-sim [OPTION]...\n"
           "A simulated DGPS beacon receiver on a pseudo-terminal. Prints the terminal's\n"
           "path on one line once it is ready; stops on SIGTERM, SIGINT or SIGHUP.\n"
           "\n"
           "  --port COMn:          link the terminal into the prefix as that port\n"
           "                        ($OSTREL_PREFIX/dosdevices/comn), replacing an old link\n"
           "  --link PATH           make PATH a symbolic link to the terminal\n"
           "  --sites FILE          take the stations from this site file\n"
           "                        (default: the bundled catalogue)\n"
           "  --seed N              repeatable station levels and readings\n"
           "  --search-seconds S    an automatic search locks after S seconds (default 4);\n"
           "                        a fixed frequency settles in S or 2 s, whichever is less\n"
           "  --channel-field       $CRMSS with decimals and a fifth (channel) field\n"
           "  --silent              read commands but send nothing\n"
           "  --garbage             send random bytes (never '$') between sentences\n"
           "  --drop-acks           never send $PCSI,ACK\n"
           "  --echo                send every command line back instead of obeying it\n"
           "  --disconnect-after S  hang up the terminal after S seconds and exit\n"
           "  --silent-after S      go silent after S seconds (commands are still read)\n"
           "  --wrong-checksums     follow each $CRMSS with a copy whose readings are 88\n"
           "                        and whose checksum is wrong\n"
           "  --noise-after S       after S seconds, random bytes at the full line rate\n"
           "                        (480 a second) instead of sentences, for\n"
           "  --noise-seconds S     that many seconds (default 10)\n"
           "  --burst-after S       after S seconds, 100000 bytes of text without a line\n"
           "                        end, as fast as the terminal takes them\n"
           "  --fill-line           keep the line full (480 bytes a second) with $GPTXT\n"
           "                        sentences between the receiver's own\n"
           "  --count-strength      each $CRMSS's strength one more than the last (10-99)\n"
           "  --status-log FILE     append \"SECONDS SENTENCE\" for each $CRMSS as its first\n"
           "                        byte is written (SECONDS on the monotonic clock)\n"
           "  --station ID          lock on the station with this identifier where it\n"
           "                        fits the tune (the first in the site file)\n"
           "  --switch-to ID        S seconds after a search locked, move on to this\n"
           "                        station without losing the lock (once)\n"
           "  --switch-after S      for --switch-to (default 5)\n"
           "  --command-port COMn:  read commands from a second terminal linked as that\n"
           "                        port; the first then carries only what the receiver\n"
           "                        sends (separate input and output ports)\n"
           "  --position LAT,LON    stand there: each station with a known position is\n"
           "                        heard as far away as it is (strong within 100 km,\n"
           "                        no lock beyond about 500 km)\n"
           "  --off ID[@KHZ]        take the stations with this identifier (only the one\n"
           "                        at KHZ, when given) off the air; may be repeated\n"
           "  --command-log FILE    append \"SECONDS LINE\" for each command line received\n"
           "                        (SECONDS on the monotonic clock)\n"
           "  --fade-after S        after S seconds, lose the lock while the reports go on\n"
           "                        (SNR under 7) for\n"
           "  --fade-seconds S      that many seconds (default 10)\n"
           "  --replay FILE         play back a capture (ostrel-ctl capture) at its own\n"
           "                        times from the first command on, and acknowledge\n"
           "                        tunes; everything else comes from the capture\n"
           "  --speed X             play it X times as fast (0.01 to 1000; default 1)\n"
           "  --loop                play it again from its start at its end\n"
           "  --help                show this text\n"
           "  --version             show the version\n"
           "\n"
           "It also stops when the reader of its standard output (a pipe) goes away.\n"
           "Links are removed when the simulator ends.\n";
}

}  // namespace sim
