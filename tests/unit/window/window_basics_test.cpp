// Windows: classes, closing, destruction and text.
#include <gtest/gtest.h>

#include "platform/window/win_api.h"

namespace {

int destroyed = 0;

// Returning 0 for WM_CLOSE keeps it from DefWindowProcW, whose answer to it is to destroy the
// window.
LRESULT CALLBACK IgnoresClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) return 0;
    if (message == WM_DESTROY) ++destroyed;
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK DefaultClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) ++destroyed;
    return DefWindowProcW(window, message, wParam, lParam);
}

// An answer of -1 to WM_CREATE makes CreateWindowExW give up the window and return null.
LRESULT CALLBACK RefusesCreation(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) return -1;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Returns null if either the registration or the creation fails. The class stays registered
// afterwards, so each call needs a class name of its own.
HWND Make(const wchar_t* className, WNDPROC procedure) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = className;
    if (!RegisterClassW(&windowClass)) return nullptr;
    return CreateWindowExW(0, className, L"title", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
}

TEST(WindowBasics, CloseLeavesAWindowWhoseProcedureIgnoresIt) {
    HWND window = Make(L"Ignoring", IgnoresClose);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(destroyed, 0);
}

TEST(WindowBasics, CloseHandedToTheDefaultDestroysTheWindowForGood) {
    HWND window = Make(L"Closing", DefaultClose);
    ASSERT_NE(window, nullptr);
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(IsWindow(window));
    // The dead handle finds no window, and no new window ever gets it.
    EXPECT_FALSE(SetWindowTextW(window, L"late"));
    // Creates directly from the class that Make registered above; a second Make with that name
    // would fail at the registration.
    HWND next = CreateWindowExW(0, L"Closing", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(next, window);
    EXPECT_FALSE(DestroyWindow(window));
}

TEST(WindowBasics, ClassNamesAreTakenOnceWithoutRegardToCase) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefaultClose;
    windowClass.lpszClassName = L"Korvex Navigation Beacon Class";
    EXPECT_NE(RegisterClassW(&windowClass), 0);
    // Differs from the name registered above in case only, and must count as taken.
    windowClass.lpszClassName = L"KORVEX navigation beacon class";
    EXPECT_EQ(RegisterClassW(&windowClass), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    // A third spelling removes the class, after which the name can be registered again.
    EXPECT_TRUE(UnregisterClassW(L"korvex navigation beacon class", nullptr));
    EXPECT_NE(RegisterClassW(&windowClass), 0);
    // A class name that was not registered gives no window.
    EXPECT_EQ(CreateWindowExW(0, L"No Such Class", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
              nullptr);
}

TEST(WindowBasics, AProcedureRefusingCreationLeavesNoWindow) {
    EXPECT_EQ(Make(L"Refusing", RefusesCreation), nullptr);
}

TEST(WindowBasics, TextIsCutToTheBufferAndAlwaysTerminated) {
    HWND window = Make(L"Texts", DefaultClose);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SetWindowTextW(window, L"Terrabel"));
    EXPECT_EQ(GetWindowTextLengthW(window), 8);
    // Room for four characters and the terminator: of the eight in "Terrabel", "Terr" is kept, and
    // the returned count of 4 leaves the terminator out.
    wchar_t buffer[5];
    EXPECT_EQ(GetWindowTextW(window, buffer, 5), 4);
    EXPECT_STREQ(buffer, L"Terr");
}

}  // namespace
