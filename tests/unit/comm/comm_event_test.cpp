// Waiting for received characters on a real pseudo-terminal: the wait ends
// when bytes arrive, when the mask is set from another thread (also before
// the wait began), and when the handle is closed under it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/comm/serial_device.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "tests/support/pty_pair.h"
#include "tests/support/pty_port_test.h"
#include "tests/support/temp_prefix.h"

namespace {

using namespace std::chrono_literals;

HANDLE OpenPort() {
    return CreateFileW(L"COM1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

class CommEvent : public PtyPortTest {
protected:
    void SetUp() override {
        PtyPortTest::SetUp();
        port = OpenPort();
        ASSERT_NE(port, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    }
    // Runs WaitCommEvent on another thread; the result is there once `ended`.
    void StartWait() {
        waiter = std::thread([this] {
            DWORD events = 0xFFFF;
            result = WaitCommEvent(port, &events, nullptr);
            error = GetLastError();
            reported = events;
            ended = true;
        });
    }
    void Join() {
        if (waiter.joinable()) waiter.join();
    }

    HANDLE port = INVALID_HANDLE_VALUE;
    std::thread waiter;
    std::atomic<bool> ended{false};
    std::atomic<BOOL> result{FALSE};
    std::atomic<DWORD> error{0};
    std::atomic<DWORD> reported{0};
};

TEST_F(CommEvent, AWaitEndsWhenBytesArriveAndNotBefore) {
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(port, &events, nullptr));  // the mask just set ends the first wait
    EXPECT_EQ(events, 0u);

    StartWait();
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(ended) << "a quiet line keeps the wait";
    ASSERT_TRUE(pty.WriteMaster("$"));
    EXPECT_TRUE(WaitUntil([&] { return ended.load(); }));
    Join();
    EXPECT_TRUE(result);
    EXPECT_EQ(reported, EV_RXCHAR);

    // The byte is still there to read, so the next wait returns at once.
    ASSERT_TRUE(WaitCommEvent(port, &events, nullptr));
    EXPECT_EQ(events, EV_RXCHAR);
    DWORD mask = 0;
    ASSERT_TRUE(GetCommMask(port, &mask));
    EXPECT_EQ(mask, EV_RXCHAR);
}

TEST_F(CommEvent, SettingTheMaskOrClosingEndsAWaitOnAnotherThread) {
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(port, &events, nullptr));

    StartWait();
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    EXPECT_TRUE(WaitUntil([&] { return ended.load(); }));
    Join();
    EXPECT_TRUE(result);
    EXPECT_EQ(reported, 0u) << "no event: the mask changed";

    ended = false;
    StartWait();
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(CloseHandle(port));
    port = INVALID_HANDLE_VALUE;
    EXPECT_TRUE(WaitUntil([&] { return ended.load(); }));
    Join();
    EXPECT_FALSE(result);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
}

TEST_F(CommEvent, BadCallsFailWithTheirReason) {
    DWORD events = 0;
    EXPECT_FALSE(WaitCommEvent(port, &events, nullptr)) << "no mask set";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    EXPECT_FALSE(WaitCommEvent(port, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    int overlapped = 0;
    EXPECT_FALSE(WaitCommEvent(port, &events, &overlapped));
    EXPECT_FALSE(WaitCommEvent(nullptr, &events, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetCommMask(nullptr, EV_RXCHAR));
}

}  // namespace
