/*
 * Keeps a read-only sheet page in step with the controller's site and receiver state.
 * StatusPageProc passes dialog messages to the page object, WM_INITDIALOG looks up the fields, and
 * WM_DESTROY clears them again. Between those two, page activation and the posted site and status
 * notifications redraw the fields. The drawing is split into site, tuning and health, and each
 * part reads the state afresh, so no reading is cached in the page.
 */
#include "pages/status_page.h"

#include <algorithm>
#include <iterator>

#include "app/beacon_manager.h"
#include "app/user_text.h"
#include "pages/page_support.h"
#include "platform/kernel/text.h"
#include "res/resource_ids.h"

namespace {

// The band, both ends included: they are items of the Tune page's Frequency
// list, so a receiver tuned to either shows its frequency.
constexpr double kLowestFrequency = kBandLowest / 100.0;
// The band limits are whole numbers of 10 Hz, so dividing by 100.0 gives kHz: 28350 becomes 283.5.
constexpr double kHighestFrequency = kBandHighest / 100.0;
constexpr DWORD kLowestMskRate = 100;
constexpr DWORD kHighestMskRate = 200;

const wchar_t* NoneText() { return LoadUserText(IDS_NONE, L"None"); }

// Sixteen characters hold the longest 32-bit value, -2147483648, which takes 11 and the
// terminator.
void ShowNumber(HWND field, LONG value) {
    wchar_t text[16];
    FormatWide(text, std::size(text), L"%d", static_cast<int>(value));
    SetWindowTextW(field, text);
}

}  // namespace

// Members are initialised before the body runs, so FillPageRecord gets the stored title and not a
// temporary. The parameter hides the member of the same name, hence this->instance.
kvCStatusPage::kvCStatusPage(HINSTANCE instance) : instance(instance), title(LoadPageTitle(IDS_STATUS_TITLE)) {
    FillPageRecord(page, this->instance, IDD_STATUS, title, StatusPageProc);
}

BOOL StatusPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return ForwardToPage(BeaconManager().statusPage, dialog, message, wParam, lParam);
}

BOOL kvCStatusPage::HandleMessage(HWND window, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitControls(window);
        // FALSE tells the dialog manager not to set the default keyboard focus.
        return FALSE;
    case WM_DESTROY:
        // Later notifications find no fields and change nothing.
        ForgetControls();
        return FALSE;
    case WM_NOTIFY:
        return HandleNotify(lParam);
    default:
        return FALSE;
    }
}

BOOL kvCStatusPage::HandleNotify(LPARAM lParam) {
    // ShowTuning runs here and on a status change but not from InitControls, so the frequency and
    // rate fields keep their initial text until one of these happens.
    return AnswerSheetNotification(lParam, [this] {
        BeaconManager().StatusPageShown();
        ShowSite();
        ShowTuning();
        ShowHealth();
    });
}

void kvCStatusPage::InitControls(HWND window) {
    dialog = window;
    signalStrengthField = GetDlgItem(window, IDC_SIGNAL_STRENGTH);
    signalToNoiseField = GetDlgItem(window, IDC_SIGNAL_TO_NOISE);
    stationIdField = GetDlgItem(window, IDC_STATION_ID);
    mskField = GetDlgItem(window, IDC_MSK_RATE);
    lockedField = GetDlgItem(window, IDC_LOCKED);
    frequencyField = GetDlgItem(window, IDC_FREQUENCY);
    siteField = GetDlgItem(window, IDC_SITE);
    ShowSite();
    ShowHealth();
}

// The dialog handle doubles as the flag that OnSiteChanged and OnStatusChanged test, so it must be
// cleared together with the fields.
void kvCStatusPage::ForgetControls() {
    dialog = signalStrengthField = signalToNoiseField = stationIdField = nullptr;
    mskField = lockedField = frequencyField = siteField = nullptr;
}

void kvCStatusPage::OnSiteChanged(WPARAM, LPARAM) {
    if (dialog) ShowSite();
}

// WM_PORT_CLOSED ends up here too, and ShowHealth then asks again whether the link is open.
void kvCStatusPage::OnStatusChanged(WPARAM, LPARAM) {
    if (!dialog) return;
    ShowTuning();
    ShowHealth();
}

void kvCStatusPage::ShowSite() {
    kvSSiteView site = ReadCurrentSite();
    // "-" is what a tune by frequency leaves as the name.
    if (site.beacon.empty() || site.beacon == L"-")
        SetWindowTextW(siteField, NoneText());
    else
        SetWindowTextW(siteField, site.beacon.c_str());
    // Zero stands for no station. TuneByFrequency stores 0 together with the name "-", so both
    // fields then read "None".
    if (site.stationId != 0)
        ShowNumber(stationIdField, site.stationId);
    else
        SetWindowTextW(stationIdField, NoneText());
}

// A frequency or rate out of range leaves the field's previous text standing.
void kvCStatusPage::ShowTuning() {
    kvSReceiverView receiver = ReadReceiverState();
    wchar_t text[32];
    if (receiver.frequency >= kLowestFrequency && receiver.frequency <= kHighestFrequency) {
        FormatWide(text, std::size(text), L"%05.1f kHz", receiver.frequency);
        SetWindowTextW(frequencyField, text);
    }
    // As an unsigned number a negative rate turns very large and fails the upper limit.
    DWORD rate = static_cast<DWORD>(receiver.mskRate);
    if (rate >= kLowestMskRate && rate <= kHighestMskRate) {
        FormatWide(text, std::size(text), L"%d bps", static_cast<int>(rate));
        SetWindowTextW(mskField, text);
    }
}

// Chooses between link closed, receiver silent and receiver reporting. Each branch sets all three
// fields, so no reading from an earlier state stays on show.
void kvCStatusPage::ShowHealth() {
    // IsLinkOpen takes the command lock; the state lock is taken only after
    // it returns, so the page never holds the two together.
    if (!BeaconManager().IsLinkOpen()) {
        SetWindowTextW(lockedField, LoadUserText(IDS_PORT_CLOSED, L"Port not open"));
        SetWindowTextW(signalStrengthField, LoadUserText(IDS_NOT_AVAILABLE, L"N/A"));
        SetWindowTextW(signalToNoiseField, LoadUserText(IDS_NOT_AVAILABLE, L"N/A"));
        return;
    }
    kvSReceiverView receiver = ReadReceiverState();
    if (receiver.stale) {
        // The receiver fell silent: nothing is known until it reports again.
        SetWindowTextW(lockedField, LoadUserText(IDS_NO, L"No"));
        SetWindowTextW(signalStrengthField, LoadUserText(IDS_NOT_AVAILABLE, L"N/A"));
        SetWindowTextW(signalToNoiseField, LoadUserText(IDS_NOT_AVAILABLE, L"N/A"));
        return;
    }
    // Negative readings count as 0. The lock is judged from the same clamped ratio that is
    // displayed, so the two agree.
    LONG strength = std::max<LONG>(receiver.signalStrength, 0);
    LONG signalToNoise = std::max<LONG>(receiver.signalToNoise, 0);
    ShowNumber(signalStrengthField, strength);
    ShowNumber(signalToNoiseField, signalToNoise);
    SetWindowTextW(lockedField, IsLock(signalToNoise) ? LoadUserText(IDS_YES, L"Yes")
                                                                : LoadUserText(IDS_NO, L"No"));
}
