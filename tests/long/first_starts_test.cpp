// Many first starts at once on one new prefix: none fails on the prefix,
// exactly one runs the sheet, every other says so and exits 0, and the
// catalogue they all see is whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/bundled_catalogue.h"
#include "tests/support/program_in_pty.h"
#include "tests/support/temp_prefix.h"

namespace {

constexpr int kStarts = 50;
constexpr int kRounds = 3;

}  // namespace

TEST(FirstStarts, FiftyAtOnceOneRunsTheOthersSaySoAndTheCatalogueIsWhole) {
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempPrefix outer;
        const std::string prefix = outer.Path() + "/new/prefix";
        ::setenv("OSTREL_PREFIX", prefix.c_str(), 1);
        // Every start waits at this gate for a line; the test holds it open
        // (so no start blocks in the open) and writes one line for each.
        const std::string gate = outer.Path() + "/gate";
        ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
        const int gateEnd = ::open(gate.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(gateEnd, 0);
        std::vector<std::unique_ptr<ProgramInPty>> starts;
        for (int i = 0; i < kStarts; ++i) {
            starts.push_back(std::make_unique<ProgramInPty>(std::vector<std::string>{
                "/bin/sh", "-c", "read gate < \"$1\"; exec \"$0\"", OSTREL_PROGRAM_PATH, gate}));
            ASSERT_TRUE(starts.back()->Started());
        }
        // Not a wait for anything: time for the shells to reach the gate,
        // so that most leave it at the same moment.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::string lines(kStarts, '\n');
        ASSERT_EQ(::write(gateEnd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));

        std::vector<int> running, refused;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::vector<bool> known(kStarts, false);
        while ((running.size() + refused.size()) < static_cast<std::size_t>(kStarts) &&
               std::chrono::steady_clock::now() < deadline) {
            for (int i = 0; i < kStarts; ++i) {
                if (known[i]) continue;
                if (starts[i]->WaitForOutput("already running", std::chrono::milliseconds(20))) {
                    refused.push_back(i);
                    known[i] = true;
                } else if (starts[i]->Output().find("[ Cancel ]") != std::string::npos) {
                    running.push_back(i);
                    known[i] = true;
                }
            }
        }
        ASSERT_EQ(running.size(), 1u) << running.size() << " ran the sheet, " << refused.size() << " said so";
        ASSERT_EQ(refused.size(), static_cast<std::size_t>(kStarts - 1));
        const std::string runner = "(process " + std::to_string(starts[running[0]]->Pid()) + ")";
        for (int i : refused) {
            EXPECT_EQ(starts[i]->Wait(), 0) << starts[i]->Output();
            EXPECT_NE(starts[i]->Output().find("ostrel: Ostrel is already running for the prefix " + prefix + " " +
                                               runner),
                      std::string::npos)
                << starts[i]->Output();
            EXPECT_EQ(starts[i]->Output().find("cannot"), std::string::npos) << starts[i]->Output();
        }
        EXPECT_EQ(ReadFileText(prefix + "/Windows/DGPSSites.csv"), std::string(BundledCatalogue()));
        starts[running[0]]->Type("\x1b");  // Esc: Cancel
        EXPECT_EQ(starts[running[0]]->Wait(), 0);
        ::close(gateEnd);
    }
}
