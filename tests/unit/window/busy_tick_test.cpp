// While the wait cursor shows, every kind of wait that blocks the
// user-interface thread keeps calling the frontend's busy hook.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/comm/serial_device.h"
#include "platform/kernel/events.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/threads.h"
#include "platform/window/frontend.h"
#include "tests/support/pty_port_test.h"

namespace {

using Clock = std::chrono::steady_clock;

class TickFrontend final : public kvIWindowFrontend {
public:
    // Has no lock: the waits that tick run on the test's own thread, and the other test joins its
    // thread before it reads this.
    std::vector<Clock::time_point> ticks;
    void WaitForInput(int) override {}
    void ModelChanged() override {}
    void CursorChanged(HCURSOR) override {}
    void BusyTick() override { ticks.push_back(Clock::now()); }
};

class BusyTickTest : public PtyPortTest {
protected:
    void SetUp() override {
        PtyPortTest::SetUp();
        kvSetWindowFrontend(&frontend);
    }
    // Unregisters the frontend while it still exists, as it is a member and goes away with the
    // fixture.
    void TearDown() override { kvSetWindowFrontend(nullptr); }

    // Ticks seen during wait, with the cursor given shown around it.
    std::size_t TicksDuring(const wchar_t* cursor, const std::function<void()>& wait) {
        // Cleared for each run, so that the count holds no ticks of an earlier wait.
        frontend.ticks.clear();
        HCURSOR previous = SetCursor(LoadCursorW(nullptr, cursor));
        wait();
        SetCursor(previous);
        return frontend.ticks.size();
    }

    TickFrontend frontend;
};

constexpr DWORD kWaitMs = 600;
// 100 ms apart at the most would be 5; a loaded machine may stretch slices,
// so the bound leaves room, while no tick at all is the fault.
constexpr std::size_t kFewestTicks = 3;

TEST_F(BusyTickTest, EveryBlockingWaitTicksWhileTheWaitCursorShows) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    HANDLE port = CreateFileW(L"COM1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // Sets just the constant part of the read's total timeout: a one-byte read without data waits
    // 0 * 1 + 600 ms, then succeeds with 0 bytes.
    COMMTIMEOUTS timeouts{0, 0, kWaitMs, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
    // Keeps the helper thread alive through the loop, so that the waits for its end run into their
    // timeout.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
            return 0;
        },
        release, 0, nullptr);
    ASSERT_NE(thread, nullptr);

    const struct {
        const char* legend;
        std::function<void()> wait;
    } cases[] = {
        {"Sleep", [] { Sleep(kWaitMs); }},
        {"an event wait", [&] { EXPECT_EQ(WaitForSingleObject(event, kWaitMs), WAIT_TIMEOUT); }},
        {"a serial read", [&] {
             char byte;
             // Starts at 1, so that the 0 expected below must have been written by ReadFile.
             DWORD read = 1;
             EXPECT_TRUE(ReadFile(port, &byte, 1, &read, nullptr));
             EXPECT_EQ(read, 0u);
         }},
        {"a thread wait", [&] { EXPECT_FALSE(WaitForThreadEnd(thread, kWaitMs)); }},
    };
    // Each wait runs twice, first with the wait cursor and then with the arrow, so it must leave
    // its event unset, its port empty and its thread running.
    for (const auto& c : cases) {
        EXPECT_GE(TicksDuring(IDC_WAIT, c.wait), kFewestTicks) << c.legend;
        EXPECT_EQ(TicksDuring(IDC_ARROW, c.wait), 0u) << c.legend << " with the arrow";
    }
    // Comes after the loop; from here on the thread can end, and its handle is closed once that
    // was seen.
    SetEvent(release);
    EXPECT_TRUE(WaitForThreadEnd(thread, 10000));
    CloseHandle(thread);
    CloseHandle(release);
    CloseHandle(port);
    CloseHandle(event);
}

TEST_F(BusyTickTest, OnlyTheThreadThatShowsTheWaitCursorTicks) {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // This thread shows the wait cursor but blocks in join, a standard library wait, so a tick
    // could come only from the sleeper, which has shown no cursor.
    std::thread other([] { Sleep(kWaitMs); });
    other.join();
    EXPECT_TRUE(frontend.ticks.empty());
    SetCursor(previous);
}

}  // namespace
