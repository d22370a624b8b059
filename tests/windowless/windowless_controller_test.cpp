// The controller without a shell, as a command-line program runs it: it
// starts, keeps one instance per prefix, loads what it can and shows nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/beacon_manager.h"
#include "platform/kernel/threads.h"
#include "tests/support/temp_prefix.h"

namespace {

// Writes the lines unchanged, line ends included, to a file inside the prefix. The parent folders
// come first, as a file cannot be created in a missing one; folders that already exist are no
// error.
void PutSiteFile(const TempPrefix& prefix, const std::string& relative, const std::string& lines) {
    const std::filesystem::path path = prefix.Path() + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    WriteFileText(path.string(), lines);
}

}  // namespace

TEST(WindowlessController, InitializeStartsOneInstancePerPrefixAndStopEndsIt) {
    // Declared before the controllers, so it is destroyed after them.
    TempPrefix prefix;
    PutSiteFile(prefix, "MyDevice/DGPSSites.csv", "Europe,Germany,Helgoland,100,313000,491,492\r\n");
    auto first = std::make_unique<kvCBeaconManager>();
    ASSERT_TRUE(first->Initialize(nullptr, nullptr));
    EXPECT_TRUE(first->running);
    EXPECT_EQ(first->catalogue.allSites.size(), 1u);
    EXPECT_EQ(first->configPage, nullptr) << "no shell, no pages";

    // The first controller is still running here, and that is what makes the second Initialize
    // fail.
    auto second = std::make_unique<kvCBeaconManager>();
    EXPECT_FALSE(second->Initialize(nullptr, nullptr)) << "a second instance in the same prefix";
    EXPECT_FALSE(second->running);

    EXPECT_EQ(first->Stop(), 0);
    // A wait of 0 gives no extra time: both threads must have ended by the time Stop returned.
    EXPECT_TRUE(WaitForThreadEnd(first->statusThread.threadHandle, 0));
    EXPECT_TRUE(WaitForThreadEnd(first->readerThread.threadHandle, 0));
    EXPECT_TRUE(first->catalogue.allSites.empty());
}

TEST(WindowlessController, ASiteFileThatCannotBeOpenedIsOnlyADebugLine) {
    TempPrefix prefix;
    // A directory named like the site file is found first and cannot be read.
    std::filesystem::create_directories(prefix.Path() + "/MyDevice/DGPSSites.csv");
    PutSiteFile(prefix, "Windows/DGPSSites.csv", "Europe,Norway,Utsira,100,313500,701,702\r\n");
    kvCBeaconManager manager;
    ASSERT_TRUE(manager.Start());
    // The one loaded site is Utsira, which shows that the search went on to the Windows folder
    // after the first candidate failed.
    EXPECT_EQ(manager.catalogue.allSites.size(), 1u);
    EXPECT_EQ(manager.Tune(1), FALSE) << "the port is closed";
    EXPECT_EQ(manager.Stop(), 0);
    const std::string log = prefix.DebugLog();
    // The log names the file by its path inside the prefix, with backslashes, and not by the host
    // path created above.
    EXPECT_NE(log.find("[DGPS] LoadBeaconListFile: failed to load \\MyDevice\\DGPSSites.csv"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("[MessageBox]"), std::string::npos) << log;
}
