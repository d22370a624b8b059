// A frontend redraws when the model changes, so a text set again to what it
// already says must not count as a change: the Status page sets every field
// at each report, and most of them stay as they were.
#include <gtest/gtest.h>

#include "platform/window/frontend.h"
#include "platform/window/win_api.h"

namespace {

class CountingFrontend final : public kvIWindowFrontend {
public:
    int changes = 0;
    void WaitForInput(int) override {}
    void ModelChanged() override { ++changes; }
    void CursorChanged(HCURSOR) override {}
};

LRESULT CALLBACK Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(RedrawOnChange, OnlyAChangedTextChangesTheModel) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Plain;
    windowClass.lpszClassName = L"Text";
    ASSERT_TRUE(RegisterClassW(&windowClass));
    HWND window = CreateWindowExW(0, L"Text", L"27", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    CountingFrontend frontend;
    kvSetWindowFrontend(&frontend);
    struct Step {
        const wchar_t* text;
        int changes;  // counted so far
    } const steps[] = {{L"27", 0}, {L"28", 1}, {L"28", 1}, {L"", 2}, {nullptr, 2}, {L"28", 3}};
    for (const Step& step : steps) {
        EXPECT_TRUE(SetWindowTextW(window, step.text));
        EXPECT_EQ(frontend.changes, step.changes) << (step.text ? "set again" : "null text");
    }
    wchar_t text[8];
    GetWindowTextW(window, text, 8);
    EXPECT_STREQ(text, L"28");
    kvSetWindowFrontend(nullptr);
    DestroyWindow(window);
}

}  // namespace
