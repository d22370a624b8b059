#pragma once
// The History page (dialog 134, tab "History", after Status): SNR and signal
// strength over the last 10 minutes, hour or day from the controller's
// history, with the span's figures. It redraws when it becomes the active
// page, when a span button is pressed and on WM_HISTORY_CHANGED, which the
// controller's reports bring only while this page is shown.
#include <optional>
#include <string>

#include "pages/history_plot.h"
#include "platform/window/win_api.h"

class kvCHistoryPage {
public:
    explicit kvCHistoryPage(HINSTANCE instance);
    kvCHistoryPage(const kvCHistoryPage&) = delete;
    kvCHistoryPage& operator=(const kvCHistoryPage&) = delete;

    BOOL HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // Does nothing while the page has no dialog.
    void OnHistoryChanged(WPARAM wParam, LPARAM lParam);

    PROPSHEETPAGEW page{};

private:
    BOOL HandleCommand(WPARAM wParam);
    void Refresh();

    HINSTANCE instance;
    std::optional<std::wstring> title;
    kvEHistorySpan span = kvEHistorySpan::TenMinutes;
    HWND dialog = nullptr;
};

BOOL HistoryPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
