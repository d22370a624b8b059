// The return of a lost receiver as its port's link and the by-id folder show
// it, over real pseudo-terminals and real inotify: what counts as the same
// receiver back, and what does not.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/storage/device_return_watch.h"
#include "platform/storage/prefix.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

constexpr char kName[] = "usb-Korvex_DGPS-if00-port0";

struct World {
    std::string byId;
    std::string link;  // dosdevices/com1
    std::string entry;  // the by-id entry
    std::unique_ptr<PtyPair> terminal;
    std::unique_ptr<PtyPair> other;

    void Link(const std::string& from, const std::string& to) {
        fs::remove(from);
        fs::create_symlink(to, from);
    }
};

struct ReturnCase {
    const char* legend;
    std::function<void(World&)> goAway;
    std::function<void(World&)> comeBack;
    bool back;
};

void PrintTo(const ReturnCase& c, std::ostream* out) { *out << c.legend; }

void RemoveEntry(World& world) {
    fs::remove(world.entry);
    world.terminal.reset();
}
void NewTerminalUnderTheName(World& world) {
    world.terminal = std::make_unique<PtyPair>();
    world.Link(world.entry, world.terminal->SlavePath());
}

const ReturnCase kCases[] = {
    {"the same by-id name on another terminal", RemoveEntry, NewTerminalUnderTheName, true},
    {"the by-id folder gone with its last device, then made again",
     [](World& world) {
         RemoveEntry(world);
         fs::remove_all(world.byId);
     },
     [](World& world) {
         fs::create_directories(world.byId);
         NewTerminalUnderTheName(world);
     },
     true},
    {"the port's link made again to the same name (a tool relinks it)",
     [](World& world) {
         RemoveEntry(world);
         fs::remove(world.link);
     },
     [](World& world) {
         NewTerminalUnderTheName(world);
         world.Link(world.link, world.entry);
     },
     true},
    {"the port's link now leads to another device: not the receiver",
     RemoveEntry,
     [](World& world) { world.Link(world.link, world.other->SlavePath()); },
     false},
    {"the name back, leading nowhere yet",
     RemoveEntry,
     [](World& world) { world.Link(world.entry, "/nowhere/ttyUSB9"); },
     false},
};

class DeviceReturn : public ::testing::TestWithParam<ReturnCase> {
protected:
    TempPrefix prefix;
};

// Until the watch has a change to take (or 10 s pass).
bool AwaitChange(int descriptor) {
    pollfd ready{descriptor, POLLIN, 0};
    return ::poll(&ready, 1, 10000) == 1;
}

}  // namespace

TEST_P(DeviceReturn, IsSeenAsTheReceiverBackOrNot) {
    const ReturnCase& c = GetParam();
    World world;
    world.byId = prefix.SerialByIdPath();
    world.link = prefix.Path() + "/dosdevices/com1";
    world.entry = world.byId + "/" + kName;
    world.other = std::make_unique<PtyPair>();
    fs::create_directories(world.byId);
    fs::create_directories(prefix.Path() + "/dosdevices");
    NewTerminalUnderTheName(world);
    world.Link(world.link, world.entry);

    const std::string target = PortLinkTarget(L"COM1:");
    ASSERT_EQ(target, fs::path(world.entry).lexically_normal().string());
    ASSERT_TRUE(PortReachesDevice(L"COM1:", target));
    c.goAway(world);
    kvCDeviceReturnWatch watch(L"COM1:", target);
    std::string error;
    ASSERT_TRUE(watch.Start(error)) << error;
    EXPECT_FALSE(watch.Back());

    c.comeBack(world);
    bool back = false;
    // The changes may come in more than one batch.
    while (!back && AwaitChange(watch.Descriptor())) {
        back = watch.TakeChanges();
        if (!c.back) break;
    }
    EXPECT_EQ(back, c.back);
    EXPECT_EQ(watch.Back(), c.back);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceReturn, ::testing::ValuesIn(kCases));

// ostrel-ctl --port /dev/serial/by-id/...: the path is the receiver's name,
// whatever terminal it leads to.
TEST(DeviceReturnWatch, ADevicePathIsTheReceiverWhereverItLeads) {
    TempPrefix prefix;
    auto terminal = std::make_unique<PtyPair>();
    const std::string path = prefix.Path() + "/beacon";
    fs::create_symlink(terminal->SlavePath(), path);
    AddDevicePathPort(path);
    const std::wstring name(path.begin(), path.end());
    EXPECT_EQ(PortLinkTarget(name.c_str()), "");
    EXPECT_TRUE(PortReachesDevice(name, ""));
    fs::remove(path);
    EXPECT_FALSE(PortReachesDevice(name, ""));
    auto other = std::make_unique<PtyPair>();
    fs::create_symlink(other->SlavePath(), path);
    EXPECT_TRUE(PortReachesDevice(name, ""));
    EXPECT_FALSE(PortReachesDevice(L"COM10:", ""));  // no port at all
}

// Unplugged and plugged back between two looks (or a name that led to no
// serial device now leading to one): the link is there both times, but its
// removal says the receiver left, so the return is not lost.
TEST(DeviceReturnWatch, ARemovalBetweenTwoLooksIsSeenEvenWhenTheLinkIsBack) {
    TempPrefix prefix;
    World world;
    world.byId = prefix.SerialByIdPath();
    world.link = prefix.Path() + "/dosdevices/com1";
    world.entry = world.byId + "/" + kName;
    fs::create_directories(world.byId);
    fs::create_directories(prefix.Path() + "/dosdevices");
    world.Link(world.entry, "/dev/null");
    world.Link(world.link, world.entry);
    const std::string target = PortLinkTarget(L"COM1:");
    kvCDeviceReturnWatch watch(L"COM1:", target);
    std::string error;
    ASSERT_TRUE(watch.Start(error)) << error;
    ASSERT_TRUE(watch.Back());

    // Something else in the folder: nothing left.
    world.Link(world.byId + "/another-adapter", "/dev/null");
    ASSERT_TRUE(AwaitChange(watch.Descriptor()));
    EXPECT_TRUE(watch.TakeChanges());
    EXPECT_FALSE(watch.TakeLeft());

    fs::remove(world.entry);
    NewTerminalUnderTheName(world);
    bool back = false;
    bool left = false;
    // The changes may come in more than one batch.
    while (!back && AwaitChange(watch.Descriptor())) {
        back = watch.TakeChanges();
        left = watch.TakeLeft() || left;
    }
    EXPECT_TRUE(back);
    EXPECT_TRUE(left);
    EXPECT_FALSE(watch.TakeLeft());
}
