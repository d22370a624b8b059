#pragma once
// The Tune page (dialog 132, tab "Tune"): the user tunes the receiver
// automatically, to a frequency and MSK bit rate from fixed lists, or to a
// site picked in three cascading lists (region, country, beacon) filled from
// the catalogue. The page writes the choice into the controller's tune mode
// and current site, calls the controller's Tune and reports the outcome.
//
// The Region, Country and Beacon items carry pointers into the catalogue as
// their data. The catalogue is filled before the sheet opens and emptied only
// while it closes, and after that nothing reads the data again.
#include <optional>
#include <string>

#include "platform/window/win_api.h"

struct kvSSiteView;

class kvCTunePage {
public:
    explicit kvCTunePage(HINSTANCE instance);
    kvCTunePage(const kvCTunePage&) = delete;
    kvCTunePage& operator=(const kvCTunePage&) = delete;

    BOOL HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // WM_SITE_CHANGED: re-selects the lists for the current site. Does
    // nothing while the page has no dialog.
    void OnSiteChanged(WPARAM wParam, LPARAM lParam);

    PROPSHEETPAGEW page{};

private:
    void InitControls(HWND dialog);
    void ForgetControls();
    BOOL HandleCommand(WPARAM wParam, LPARAM lParam);
    BOOL HandleNotify(LPARAM lParam);

    void SelectByText(HWND list, const wchar_t* text);
    void FillFrequencyList(double frequency);
    void FillMskList(LONG rate);
    void FillRegionList(const wchar_t* text);
    void FillCountryList(const wchar_t* text);
    // Selects the item of the site given, or the blank item for none.
    void FillBeaconList(const kvSSiteView* selected);
    void SelectBeacon(const kvSSiteView& site);
    void UpdateControlStates();
    void ShowTuneMode();
    void ShowSiteTuning();
    void OnTuneClicked();
    BOOL TuneWithFeedback();
    void TuneAutomatically();
    void TuneByFrequency();
    void TuneBySite();
    double GetSelectedFrequency();
    BYTE GetSelectedMskRate();

    std::optional<std::wstring> title;
    HWND dialog = nullptr;
    HWND automaticButton = nullptr;
    HWND byFrequencyButton = nullptr;
    HWND bySiteButton = nullptr;
    HWND tuneButton = nullptr;
    HWND regionList = nullptr;
    HWND beaconList = nullptr;
    HWND mskList = nullptr;
    HWND frequencyList = nullptr;
    HWND countryList = nullptr;
    HINSTANCE instance;
};

BOOL TunePageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
