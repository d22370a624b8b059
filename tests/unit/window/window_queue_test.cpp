// The message queue: posts from other threads, the quit request, waking a
// frontend, and calls carried over to the owner thread.
#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/frontend.h"
#include "tests/support/temp_prefix.h"

namespace {

constexpr UINT kNumbered = WM_USER + 1;   // wParam: poster, lParam: its sequence number
constexpr UINT kWhichThread = WM_USER + 2;
// Lets a test ask for the quit from another thread: PostQuitMessage acts on the queue of the
// thread that calls it, so it has to run inside the window procedure.
constexpr UINT kQuit = WM_USER + 3;
constexpr int kPosters = 4;
constexpr int kPostsEach = 400;

std::thread::id ownerThread;
// One list for each poster, filled by the window procedure on the thread that owns the window, so
// it needs no lock.
std::vector<std::vector<LPARAM>> received(kPosters);  // UI thread only

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kNumbered:
        received.at(wParam).push_back(lParam);
        return 0;
    case kWhichThread:
        // Both answers differ from 0, which is what a send that reaches no window returns.
        return std::this_thread::get_id() == ownerThread ? 42 : -1;
    case kQuit:
        PostQuitMessage(static_cast<int>(wParam));
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ownerThread = std::this_thread::get_id();
        // Empties the inner lists and keeps the outer one at kPosters entries, since the procedure
        // indexes it with at().
        for (auto& list : received) list.clear();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = L"QueueTest";
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        window = CreateWindowExW(0, L"QueueTest", L"", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        DestroyWindow(window);
        // Every test registers this class again and expects that to succeed, so the name must be
        // free by then.
        UnregisterClassW(L"QueueTest", nullptr);
    }

    // Runs the classic loop; the exit code of WM_QUIT.
    static WPARAM RunLoop() {
        MSG message;
        // GetMessageW answers 0 for WM_QUIT, whose wParam holds the exit code.
        while (GetMessageW(&message, nullptr, 0, 0)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return message.wParam;
    }

    static bool Readable(int descriptor) {
        // A timeout of 0 makes poll look once and return without waiting.
        pollfd entry{descriptor, POLLIN, 0};
        return ::poll(&entry, 1, 0) == 1;
    }

    TempPrefix prefix;
    HWND window = nullptr;
};

// The order between posters is left open; within one poster the numbers must come as 0 to 399
// without a gap.
TEST_F(QueueTest, PostsFromOtherThreadsReachTheProcedureInTheOrderEachThreadPosted) {
    std::vector<std::thread> posters;
    for (int poster = 0; poster < kPosters; ++poster)
        posters.emplace_back([this, poster] {
            for (int number = 0; number < kPostsEach; ++number)
                ASSERT_TRUE(PostMessageW(window, kNumbered, static_cast<WPARAM>(poster), number));
        });
    for (auto& poster : posters) poster.join();
    // Posted after the joins and so behind all 4 * 400 numbered messages, which the loop therefore
    // dispatches first.
    PostMessageW(window, kQuit, 5, 0);

    EXPECT_EQ(RunLoop(), 5u);
    for (int poster = 0; poster < kPosters; ++poster) {
        ASSERT_EQ(received[poster].size(), static_cast<std::size_t>(kPostsEach)) << "poster " << poster;
        for (int number = 0; number < kPostsEach; ++number)
            ASSERT_EQ(received[poster][number], number) << "poster " << poster;
    }
}

TEST_F(QueueTest, MessagesPostedBeforeTheQuitAreDispatchedBeforeTheLoopEnds) {
    for (int number = 0; number < 3; ++number) PostMessageW(window, kNumbered, 0, number);
    // The request is held back until no posted message is waiting, so number 3, posted after it,
    // still arrives before the loop ends with 9.
    PostQuitMessage(9);
    PostMessageW(window, kNumbered, 0, 3);  // even one posted after the request

    EXPECT_EQ(RunLoop(), 9u);
    EXPECT_EQ(received[0], (std::vector<LPARAM>{0, 1, 2, 3}));
}

TEST_F(QueueTest, WakeDescriptorIsReadableExactlyWhileSomethingWaits) {
    int wake = kvUiWakeDescriptor();
    ASSERT_GE(wake, 0);
    EXPECT_FALSE(Readable(wake));

    // The join makes sure that the post is done before the descriptor is looked at.
    std::thread([this] { PostMessageW(window, kNumbered, 0, 1); }).join();
    EXPECT_TRUE(Readable(wake));
    MSG message;
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    // Taking the last message must clear the descriptor; otherwise a frontend polling it would
    // return at once each time and spin.
    EXPECT_FALSE(Readable(wake));

    PostQuitMessage(0);
    // A quit request counts as something waiting as well, until GetMessageW has handed it out.
    EXPECT_TRUE(Readable(wake));
    EXPECT_FALSE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_FALSE(Readable(wake));
}

// Waits on the descriptor as a terminal frontend would, counting its waits.
class PollingFrontend final : public kvIWindowFrontend {
public:
    std::atomic<int> waits{0};
    void WaitForInput(int wakeDescriptor) override {
        // Counted before the poll, so that the posting thread can tell that the loop has reached
        // its wait.
        ++waits;
        pollfd entry{wakeDescriptor, POLLIN, 0};
        ::poll(&entry, 1, -1);
    }
    void ModelChanged() override {}
    void CursorChanged(HCURSOR) override {}
};

TEST_F(QueueTest, APostFromAnotherThreadWakesTheFrontendWaitingForInput) {
    PollingFrontend frontend;
    kvSetWindowFrontend(&frontend);
    std::thread poster([&] {
        // Posts once the frontend has entered its wait. A post that falls between the count and
        // the poll is not missed, as the descriptor stays readable until the message is taken.
        ASSERT_TRUE(WaitUntil([&] { return frontend.waits.load() > 0; }));
        PostMessageW(window, kQuit, 4, 0);
    });
    EXPECT_EQ(RunLoop(), 4u);
    poster.join();
    // The frontend is a local variable, so it is unregistered before it goes out of scope.
    kvSetWindowFrontend(nullptr);
    EXPECT_GE(frontend.waits.load(), 1);
}

// The sender blocks until this thread's loop has run the call, so the loop must come before the
// join. The quit is posted after the answer is stored, and the join makes that answer visible
// here.
TEST_F(QueueTest, SendMessageFromAnotherThreadRunsOnTheOwnerWhileItPumps) {
    LRESULT answer = 0;
    std::thread sender([&] {
        answer = SendMessageW(window, kWhichThread, 0, 0);
        PostMessageW(window, kQuit, 0, 0);
    });
    RunLoop();
    sender.join();
    EXPECT_EQ(answer, 42);
}

// The first message is already queued when the window goes, so the loop must drop it; the second
// is refused when it is posted.
TEST_F(QueueTest, AMessageForAWindowDestroyedMeanwhileIsDroppedAndLaterPostsFail) {
    PostMessageW(window, kNumbered, 0, 1);
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(PostMessageW(window, kNumbered, 0, 2));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    PostQuitMessage(0);
    RunLoop();
    EXPECT_TRUE(received[0].empty());
}

TEST_F(QueueTest, CallsOnAWindowWhoseThreadHasEndedFailWithoutWaiting) {
    HWND orphan = nullptr;
    std::thread([&] {
        // A window belongs to the thread that creates it, and this thread ends right after.
        orphan = CreateWindowExW(0, L"QueueTest", L"orphan", WS_VISIBLE, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                 nullptr);
    }).join();
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(PostMessageW(orphan, kNumbered, 0, 0));
    // 0 shows that the procedure did not run, as it would have answered 42 or -1. The text length
    // is likewise 0, though the title has six letters.
    EXPECT_EQ(SendMessageW(orphan, kWhichThread, 0, 0), 0);
    EXPECT_EQ(GetWindowTextLengthW(orphan), 0);
}

}  // namespace
