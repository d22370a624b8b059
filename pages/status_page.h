#pragma once
// The Status page (dialog 131, tab "Status"): shows, read-only, the current
// site (beacon name, station identifier), the tuning (frequency, MSK bit
// rate) and the receiver's health (lock, signal strength, signal-to-noise
// ratio). It redraws when its dialog is created, when it becomes the active
// page and on the controller's WM_SITE_CHANGED and WM_STATUS_CHANGED.
#include <optional>
#include <string>

#include "platform/window/win_api.h"

class kvCStatusPage {
public:
    explicit kvCStatusPage(HINSTANCE instance);
    kvCStatusPage(const kvCStatusPage&) = delete;
    kvCStatusPage& operator=(const kvCStatusPage&) = delete;

    BOOL HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // Both do nothing while the page has no dialog.
    void OnSiteChanged(WPARAM wParam, LPARAM lParam);
    void OnStatusChanged(WPARAM wParam, LPARAM lParam);

    PROPSHEETPAGEW page{};

private:
    void InitControls(HWND dialog);
    void ForgetControls();
    BOOL HandleNotify(LPARAM lParam);
    void ShowSite();
    void ShowTuning();
    void ShowHealth();

    HINSTANCE instance;
    std::optional<std::wstring> title;
    HWND dialog = nullptr;
    HWND signalStrengthField = nullptr;
    HWND signalToNoiseField = nullptr;
    HWND stationIdField = nullptr;
    HWND mskField = nullptr;
    HWND lockedField = nullptr;
    HWND frequencyField = nullptr;
    HWND siteField = nullptr;
};

BOOL StatusPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
