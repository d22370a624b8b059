// New receivers linked from a by-id folder of the test's own, whose entries
// lead to real pseudo-terminals, as /dev/serial/by-id entries lead to
// ../../ttyUSB0.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/serial_by_id.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

// What a link or entry points to, written as the case table writes it:
//   "pty:A"        the slave of pty A by its own path (/dev/pts/N)
//   "rel:A"        the same device through a relative text, as udev writes it
//   "byid:NAME"    the by-id entry NAME
//   "file"         (by-id only) a regular file in place of a link
//   anything else  taken as it stands ("/dev/null", "nowhere", ...)
struct HotPlugCase {
    const char* legend;
    std::map<int, std::string> links;     // dosdevices/comN before
    std::map<std::string, std::string> byId;  // by-id entries
    std::map<int, std::string> expected;  // every dosdevices/comN after
    // What the first LinkNewSerialPorts call must return: the number of links it made, not the
    // number of entries it saw.
    int made;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HotPlugCase. It makes a failing case print its legend in place of raw bytes.
void PrintTo(const HotPlugCase& c, std::ostream* out) { *out << c.legend; }

// In the third case com1 already leads to pty B, com2 dangles and com4 is /dev/null. A dangling
// link still occupies its number, so usb-A gets com3; usb-B is the device behind com1 and gets
// nothing, which makes one new link. Entries are taken in name order, so usb-A comes before usb-B
// in the first case although the table lists it second, and usb-A-if00 wins over usb-A-port0 for
// their common device.
const HotPlugCase kCases[] = {
    {"a new prefix links the entries in name order",
     {},
     {{"usb-B", "pty:B"}, {"usb-A", "rel:A"}},
     {{1, "byid:usb-A"}, {2, "byid:usb-B"}},
     2},
    {"a device linked by another text is not linked again",
     {{1, "pty:A"}},
     {{"usb-A", "rel:A"}},
     {{1, "pty:A"}},
     0},
    {"the lowest free number, past a taken and a dangling link",
     {{1, "pty:B"}, {2, "nowhere"}, {4, "/dev/null"}},
     {{"usb-A", "rel:A"}, {"usb-B", "pty:B"}},
     {{1, "pty:B"}, {2, "nowhere"}, {3, "byid:usb-A"}, {4, "/dev/null"}},
     1},
    {"two names of one device give one link",
     {},
     {{"usb-A-if00", "rel:A"}, {"usb-A-port0", "pty:A"}},
     {{1, "byid:usb-A-if00"}},
     1},
    {"entries that lead to no device are left alone",
     {},
     {{"gone", "nowhere"}, {"plain-file", "file"}, {"usb-C", "pty:C"}},
     {{1, "byid:usb-C"}},
     1},
    {"devices that are no serial ports are passed over",
     {},
     {{"a-tty", "/dev/tty"}, {"b-ptmx", "/dev/ptmx"}, {"c-zero", "/dev/zero"}, {"d-null", "/dev/null"},
      {"e-urandom", "/dev/urandom"}, {"f-usb", "pty:A"}},
     {{1, "byid:f-usb"}},
     1},
    {"nine links leave no room",
     {{1, "/dev/null"}, {2, "/dev/null"}, {3, "nowhere"}, {4, "/dev/null"}, {5, "/dev/null"},
      {6, "/dev/null"}, {7, "/dev/null"}, {8, "/dev/null"}, {9, "/dev/null"}},
     {{"usb-A", "rel:A"}},
     {{1, "/dev/null"}, {2, "/dev/null"}, {3, "nowhere"}, {4, "/dev/null"}, {5, "/dev/null"},
      {6, "/dev/null"}, {7, "/dev/null"}, {8, "/dev/null"}, {9, "/dev/null"}},
     0},
};

// Serves both the table-driven test and the single TEST_F tests. The latter have no parameter, so
// they must not call GetParam.
class HotPlug : public ::testing::TestWithParam<HotPlugCase> {
protected:
    void SetUp() override {
        for (auto& pty : ptys) {
            pty = std::make_unique<PtyPair>();
            // A failed assertion in SetUp keeps the test body from running, so the tests can use
            // the pseudo-terminals without checking them again.
            ASSERT_TRUE(pty->Valid());
        }
        fs::create_directories(Dosdevices());
        fs::create_directories(prefix.SerialByIdPath());
    }

    std::string Dosdevices() const { return prefix.Path() + "/dosdevices"; }
    std::string Link(int number) const { return Dosdevices() + "/com" + std::to_string(number); }

    // Turns the table's notation into link text. It serves both to create the links and to build
    // the expected ones, so the comparison is of exact text. The letter of a pty follows the four
    // characters of "pty:" or "rel:", while "byid:usb-A" becomes the by-id folder plus "/usb-A".
    // The word "file" is not handled here; the test deals with it before calling.
    std::string Target(const std::string& where) const {
        if (where.rfind("pty:", 0) == 0) return Pty(where[4]).SlavePath();
        if (where.rfind("rel:", 0) == 0) return RelativeToByIdFolder(Pty(where[4]).SlavePath());
        if (where.rfind("byid:", 0) == 0) return prefix.SerialByIdPath() + "/" + where.substr(5);
        if (where == "nowhere") return prefix.Path() + "/nowhere";
        return where;
    }

    // "../../../dev/pts/3" from the by-id folder.
    std::string RelativeToByIdFolder(const std::string& path) const {
        // Works on the text alone, without touching the disk. A relative link is resolved from the
        // folder that holds it, so "rel:" suits by-id entries only and would lead elsewhere from
        // dosdevices.
        return fs::path(path).lexically_relative(prefix.SerialByIdPath()).string();
    }

    // 'A' to 'C' give index 0 to 2; for any other letter at() throws instead of reading past the
    // array.
    const PtyPair& Pty(char name) const { return *ptys.at(static_cast<std::size_t>(name - 'A')); }

    std::map<int, std::string> Links() const {
        std::map<int, std::string> links;
        for (int number = 1; number <= 9; ++number) {
            std::error_code error;
            // Reads the text of the link without following it, so dangling links are included too.
            // A number without a link sets the error code instead of throwing, and is left out of
            // the map.
            const fs::path text = fs::read_symlink(Link(number), error);
            if (!error) links[number] = text.string();
        }
        return links;
    }

    TempPrefix prefix;
    std::array<std::unique_ptr<PtyPair>, 3> ptys;
};

}  // namespace

TEST_P(HotPlug, LinksEachNewDeviceOnceAndKeepsTheOldLinks) {
    const HotPlugCase& c = GetParam();
    // The old links have to exist before the call, as they decide which numbers are taken and
    // which devices are already known.
    for (const auto& [number, where] : c.links) ASSERT_EQ(::symlink(Target(where).c_str(), Link(number).c_str()), 0);
    for (const auto& [name, where] : c.byId) {
        const std::string entry = prefix.SerialByIdPath() + "/" + name;
        if (where == "file") {
            WriteFileText(entry, "not a device\n");
            continue;
        }
        ASSERT_EQ(::symlink(Target(where).c_str(), entry.c_str()), 0);
    }

    EXPECT_EQ(LinkNewSerialPorts(), c.made);
    std::map<int, std::string> expected;
    // Old and new links are compared together, so a changed or removed old link fails the test
    // just as a wrong new one does.
    for (const auto& [number, where] : c.expected) expected[number] = Target(where);
    EXPECT_EQ(Links(), expected);
    // The links made by the first run now count as existing ones, so their devices must be
    // recognised through them.
    EXPECT_EQ(LinkNewSerialPorts(), 0) << "a second run finds nothing new";
    EXPECT_EQ(Links(), expected);

    // One debug line names each new link.
    const std::string log = prefix.DebugLog();
    for (const auto& [number, where] : c.expected) {
        // A number that was there before is no new link, so no log line is required for it.
        if (c.links.count(number)) continue;
        // For the first case this gives "new link dosdevices/com1 -> ", the path of the by-id
        // entry usb-A, and " (COM1:)".
        const std::string line =
            "new link dosdevices/com" + std::to_string(number) + " -> " + Target(where) + " (COM" + std::to_string(number) + ":)";
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HotPlug, ::testing::ValuesIn(kCases));

TEST_F(HotPlug, AFullPrefixSaysSoInTheDebugOutput) {
    // The numbers run from 1 to 9 only, so nine links use them all up, whatever they point to.
    for (int number = 1; number <= 9; ++number) ASSERT_EQ(::symlink("/dev/null", Link(number).c_str()), 0);
    ASSERT_EQ(::symlink(Pty('A').SlavePath().c_str(), (prefix.SerialByIdPath() + "/usb-A").c_str()), 0);
    EXPECT_EQ(LinkNewSerialPorts(), 0);
    EXPECT_NE(prefix.DebugLog().find("no free port for " + prefix.SerialByIdPath() + "/usb-A"), std::string::npos);
}

TEST_F(HotPlug, AnEntryThatIsNoSerialPortIsSaidInTheDebugOutput) {
    ASSERT_EQ(::symlink("/dev/zero", (prefix.SerialByIdPath() + "/usb-zero").c_str()), 0);
    EXPECT_EQ(LinkNewSerialPorts(), 0);
    const std::string log = prefix.DebugLog();
    // 1:5 is the device number of /dev/zero on Linux; the message gives it along with the
    // subsystem that rules the device out.
    EXPECT_NE(log.find(prefix.SerialByIdPath() + "/usb-zero not linked: not a serial device (1:5 is of subsystem mem)"),
              std::string::npos)
        << log;
}

TEST_F(HotPlug, WithoutDosdevicesNothingIsMade) {
    fs::remove_all(Dosdevices());
    ASSERT_EQ(::symlink(Pty('A').SlavePath().c_str(), (prefix.SerialByIdPath() + "/usb-A").c_str()), 0);
    EXPECT_EQ(LinkNewSerialPorts(), 0);
    // symlink_status does not follow links, so even a dangling link left at this path would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Dosdevices())));
}

TEST_F(HotPlug, ARelativeFolderStillGivesLinksThatResolve) {
    ASSERT_EQ(::symlink(Pty('A').SlavePath().c_str(), (prefix.SerialByIdPath() + "/usb-A").c_str()), 0);
    // The relative folder set next is found from the working directory, so this has to move into
    // the prefix first.
    ASSERT_EQ(::chdir(prefix.Path().c_str()), 0);
    ::setenv("OSTREL_SERIAL_BY_ID_DIR", "serial-by-id", 1);
    EXPECT_EQ(LinkNewSerialPorts(), 1);
    // The link must hold an absolute path. The text "serial-by-id/usb-A" would be looked up from
    // dosdevices, where the link lies, and lead nowhere.
    EXPECT_EQ(fs::read_symlink(Link(1)), fs::path(prefix.SerialByIdPath() + "/usb-A"));
    // Follows the whole chain, from com1 over the by-id entry to the pseudo-terminal.
    EXPECT_EQ(fs::canonical(Link(1)), fs::path(Pty('A').SlavePath()));
}

TEST(SerialByIdDirectory, DefaultsToTheSystemFolder) {
    ::unsetenv("OSTREL_SERIAL_BY_ID_DIR");
    EXPECT_EQ(SerialByIdDirectory(), "/dev/serial/by-id");
    ::setenv("OSTREL_SERIAL_BY_ID_DIR", "", 1);
    EXPECT_EQ(SerialByIdDirectory(), "/dev/serial/by-id");
    ::setenv("OSTREL_SERIAL_BY_ID_DIR", "/tmp/by-id", 1);
    // A folder that is set is returned as it stands.
    EXPECT_EQ(SerialByIdDirectory(), "/tmp/by-id");
    ::unsetenv("OSTREL_SERIAL_BY_ID_DIR");
}
