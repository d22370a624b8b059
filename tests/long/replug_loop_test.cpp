// Twenty replugs in a row: each time the receiver comes back live, and the
// program ends up with the descriptors and threads it had before.
#include "tests/unit/pages/replug_fixture.h"

namespace {

constexpr int kReplugs = 20;

}  // namespace

TEST_F(ReplugTest, TwentyReplugsInARowComeBackLiveAndLeakNothing) {
    StartLive();
    const std::size_t descriptors = ProcEntries("/proc/self/fd");
    const std::size_t threads = ProcEntries("/proc/self/task");
    for (int round = 1; round <= kReplugs; ++round) {
        SCOPED_TRACE("replug " + std::to_string(round));
        Unplug();
        ASSERT_TRUE(WaitForText(IDC_LOCKED, kStatusPage, L"Port Closed"));
        PlugIn();
        EXPECT_NE(sim->PtyPath(), lastTerminal);
        ASSERT_TRUE(WaitForOpenLabel(L"Close Port"));
        ASSERT_TRUE(WaitForLiveStatus());
    }
    EXPECT_EQ(Count("the receiver went away; waiting for it to come back"), std::size_t{kReplugs});
    EXPECT_EQ(Count("the receiver is prepared and tuned"), std::size_t{kReplugs});
    EXPECT_TRUE(View().messageBoxes.empty());
    // The watch threads end with their reopen; wait for the last one's end.
    EXPECT_TRUE(WaitUntil([&] { return ProcEntries("/proc/self/task") == threads; }))
        << ProcEntries("/proc/self/task") << " threads, " << threads << " before";
    EXPECT_EQ(ProcEntries("/proc/self/fd"), descriptors);
    CloseSheet(false);
}
