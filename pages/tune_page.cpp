/*
 * Lets the user choose how to tune and passes the choice to the controller. Opening the dialog
 * fills the lists; the data of a selected region or country is the container from which the next
 * list is filled. The radio buttons just enable and disable controls, while the Tune button stores
 * the mode and, for a frequency or a site, rewrites the controller's current site under its state
 * lock before calling Tune. Page activation and site notifications bring the controller's values
 * back into the controls.
 */
#include "pages/tune_page.h"

#include <iterator>
#include <mutex>
#include <span>

#include "app/beacon_manager.h"
#include "app/user_text.h"
#include "app/wait_cursor.h"
#include "pages/page_support.h"
#include "platform/kernel/text.h"
#include "receiver/beacon_band.h"
#include "res/resource_ids.h"

namespace {

// The Frequency list: the band every 0.5 kHz, in units of 10 Hz.
constexpr LONG kFrequencyStep = 50;
// The rates offered: the receiver's own from 100 bps on.
constexpr std::span kMskRates = std::span(kReceiverBitRates).subspan<kOfferedBitRatesFrom>();

// Every list starts with the blank item, data 0.
void ResetWithBlank(HWND list) {
    // Data 0 reads back as a null pointer in the cascading lists and as "nothing chosen" in the
    // numeric ones, so a real item must carry non-zero data.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    ComboAdd(list, L"", 0);
}

// The Beacon list's text for a site of the country's sites: its name, or,
// where the country lists two or more sites of that name, the name with the
// frequency ("Shepelevskiy (298.5 kHz)"), so the user can tell them apart.
std::wstring BeaconItemText(const kvCSiteList& sites, const std::wstring& beacon, double frequency) {
    // A site taken from the list counts itself, so 1 means the name is unique. With two sites
    // called Shepelevskiy the count is 2 for both, and both texts get their frequency. A missing
    // name counts as empty text.
    int named = 0;
    for (const kvCBeaconSite* site : sites)
        if (site && beacon == (site->GetBeacon() ? site->GetBeacon() : L"")) ++named;
    if (named < 2) return beacon;
    wchar_t text[300];
    FormatWide(text, std::size(text), L"%s (%.1f kHz)", beacon.c_str(), frequency);
    return text;
}

}  // namespace

kvCTunePage::kvCTunePage(HINSTANCE instance) : title(LoadPageTitle(IDS_TUNE_TITLE)), instance(instance) {
    FillPageRecord(page, this->instance, IDD_TUNE, title, TunePageProc);
}

BOOL TunePageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return ForwardToPage(BeaconManager().tunePage, dialog, message, wParam, lParam);
}

BOOL kvCTunePage::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitControls(window);
        return FALSE;
    case WM_DESTROY:
        // Later notifications find no controls and change nothing.
        ForgetControls();
        return FALSE;
    case WM_COMMAND:
        return HandleCommand(wParam, lParam);
    case WM_NOTIFY:
        return HandleNotify(lParam);
    default:
        return FALSE;
    }
}

BOOL kvCTunePage::HandleCommand(WPARAM wParam, LPARAM lParam) {
    HWND control = reinterpret_cast<HWND>(lParam);
    // Menu and accelerator commands carry no control handle. Their high word can equal a control
    // notification code, so this test comes before the switch.
    if (!control) return FALSE;
    switch (HIWORD(wParam)) {
    case BN_CLICKED:
        if (control == tuneButton) {
            OnTuneClicked();
            return TRUE;
        }
        // A radio button changes just the enabled controls; the controller's tune mode stays as it
        // was until Tune is pressed.
        if (control == automaticButton || control == byFrequencyButton || control == bySiteButton) {
            UpdateControlStates();
            return TRUE;
        }
        return FALSE;
    case CBN_SELCHANGE:
        if (control == regionList) {
            FillCountryList(nullptr);
            return TRUE;
        }
        if (control == countryList) {
            FillBeaconList(nullptr);
            return TRUE;
        }
        // A blank frequency or rate cannot be tuned to.
        if (control == frequencyList || control == mskList) {
            UpdateControlStates();
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL kvCTunePage::HandleNotify(LPARAM lParam) {
    // Puts back the controller's tune mode and the current site's frequency and rate, so a choice
    // not yet tuned is dropped. The region, country and beacon lists are left alone.
    return AnswerSheetNotification(lParam, [this] {
        BeaconManager().activePage = kTuneActive;
        ShowTuneMode();
        ShowSiteTuning();
    });
}

void kvCTunePage::InitControls(HWND window) {
    dialog = window;
    automaticButton = GetDlgItem(window, IDC_TUNE_AUTOMATIC);
    byFrequencyButton = GetDlgItem(window, IDC_TUNE_BY_FREQUENCY);
    bySiteButton = GetDlgItem(window, IDC_TUNE_BY_SITE);
    tuneButton = GetDlgItem(window, IDC_TUNE);
    regionList = GetDlgItem(window, IDC_REGION_LIST);
    beaconList = GetDlgItem(window, IDC_BEACON_LIST);
    mskList = GetDlgItem(window, IDC_MSK_RATE_LIST);
    frequencyList = GetDlgItem(window, IDC_FREQUENCY_LIST);
    countryList = GetDlgItem(window, IDC_COUNTRY_LIST);

    kvSReceiverView receiver = ReadReceiverState();
    // On opening, frequency and rate come from the receiver's state; ShowSiteTuning later selects
    // them from the current site.
    FillFrequencyList(receiver.frequency);
    FillMskList(receiver.mskRate);
    kvSSiteView site = ReadCurrentSite();
    // The order matters: the country list is filled from the selected region and the beacon list
    // from the selected country. ShowTuneMode comes last because the Tune button depends on what
    // is selected in the lists.
    FillRegionList(site.region.c_str());
    FillCountryList(site.country.c_str());
    FillBeaconList(&site);
    ShowTuneMode();
}

void kvCTunePage::ForgetControls() {
    dialog = automaticButton = byFrequencyButton = bySiteButton = tuneButton = nullptr;
    regionList = beaconList = mskList = frequencyList = countryList = nullptr;
}

// Selects the item with exactly this text; null text or no match selects item 0, the blank one.
// CB_SETCURSEL sends no CBN_SELCHANGE, so HandleCommand does not react and a caller must refresh
// dependent controls itself.
void kvCTunePage::SelectByText(HWND list, const wchar_t* text) {
    if (ComboCount(list) <= 0) return;
    // Searching after the blank item and wrapping round to it finds a real
    // item before the blank one.
    LRESULT index = text ? SendMessageW(list, CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(text)) : CB_ERR;
    if (index == CB_ERR) index = 0;
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void kvCTunePage::FillFrequencyList(double frequency) {
    ResetWithBlank(frequencyList);
    // Text and data describe the same value: 28350 is shown as "283.5" and GetSelectedFrequency
    // turns it back into 283.5.
    for (LONG k = kBandLowest; k <= kBandHighest; k += kFrequencyStep) {
        wchar_t text[16];
        FormatWide(text, std::size(text), L"%3.1f", k * 0.01);
        ComboAdd(frequencyList, text, k);
    }
    // The search compares text, so this must use the same format as the items. 298.5 finds its
    // item; 298.7 lies between two steps and selects the blank one.
    wchar_t wanted[32];
    FormatWide(wanted, std::size(wanted), L"%3.1f", frequency);
    SelectByText(frequencyList, wanted);
}

void kvCTunePage::FillMskList(LONG rate) {
    ResetWithBlank(mskList);
    for (LONG r : kMskRates) {
        wchar_t text[16];
        FormatWide(text, std::size(text), L"%d", static_cast<int>(r));
        ComboAdd(mskList, text, r);
    }
    wchar_t wanted[16];
    // Keeps the low byte, as GetSelectedMskRate does when it reads the list.
    FormatWide(wanted, std::size(wanted), L"%d", static_cast<int>(rate & 0xFF));
    SelectByText(mskList, wanted);
}

void kvCTunePage::FillRegionList(const wchar_t* text) {
    ResetWithBlank(regionList);
    // A region without a country map is left out, since its data 0 would pass for the blank item.
    // The items borrow the pointers; the catalogue keeps ownership.
    for (const auto& [region, countries] : BeaconManager().catalogue.sitesByRegion)
        if (countries) ComboAdd(regionList, region.c_str(), reinterpret_cast<LPARAM>(countries.get()));
    SelectByText(regionList, text);
}

void kvCTunePage::FillCountryList(const wchar_t* text) {
    ResetWithBlank(countryList);
    // The blank region yields null, and the country list is then left with its blank item alone.
    auto* countries = reinterpret_cast<const CountryMap*>(ComboSelectionData(regionList));
    if (!countries) return;
    for (const auto& [country, sites] : *countries)
        if (sites) ComboAdd(countryList, country.c_str(), reinterpret_cast<LPARAM>(sites.get()));
    SelectByText(countryList, text);
}

void kvCTunePage::FillBeaconList(const kvSSiteView* selected) {
    ResetWithBlank(beaconList);
    auto* sites = reinterpret_cast<const kvCSiteList*>(ComboSelectionData(countryList));
    if (!sites) return;
    // The item data is the catalogue's own site object, which TuneBySite later copies from.
    for (kvCBeaconSite* site : *sites)
        if (site)
            ComboAdd(beaconList,
                     BeaconItemText(*sites, site->GetBeacon() ? site->GetBeacon() : L"", site->GetFrequency()).c_str(),
                     reinterpret_cast<LPARAM>(site));
    if (selected)
        SelectBeacon(*selected);
    else
        SelectByText(beaconList, nullptr);
}

// Builds the text exactly as FillBeaconList does. Where a name occurs twice, the items read like
// "Shepelevskiy (298.5 kHz)", and a search for the bare name would fall back to the blank item.
void kvCTunePage::SelectBeacon(const kvSSiteView& site) {
    auto* sites = reinterpret_cast<const kvCSiteList*>(ComboSelectionData(countryList));
    SelectByText(beaconList, sites ? BeaconItemText(*sites, site.beacon, site.frequency).c_str() : site.beacon.c_str());
}

// Works from the ports, the radio buttons and the selected frequency and rate, so it has to run
// after a change to any of these.
void kvCTunePage::UpdateControlStates() {
    // Tuning needs both directions: with separate ports, both must be open.
    const kvCBeaconReceiver& receiver = BeaconManager().receiver;
    BOOL open = IsReceiverPortOpen(receiver.outputPort) && IsReceiverPortOpen(receiver.inputPort);
    for (HWND control : {automaticButton, byFrequencyButton, bySiteButton}) EnableWindow(control, open);
    BOOL bySite = open && IsChecked(bySiteButton);
    for (HWND list : {regionList, countryList, beaconList}) EnableWindow(list, bySite);
    BOOL byFrequency = open && IsChecked(byFrequencyButton);
    for (HWND list : {frequencyList, mskList}) EnableWindow(list, byFrequency);
    // Blank items count in frequency mode alone. With the ports open, 298.5 chosen and no rate,
    // Tune is disabled there but stays enabled in automatic mode.
    BOOL blank = ComboSelectionData(frequencyList) == 0 || ComboSelectionData(mskList) == 0;
    EnableWindow(tuneButton, open && !(byFrequency && blank));
}

void kvCTunePage::ShowTuneMode() {
    // The tune mode is the index into this array, so its order must follow the mode numbers. A
    // mode outside 0 to 2 leaves all three buttons unchecked.
    const HWND buttons[] = {automaticButton, byFrequencyButton, bySiteButton};  // by tune mode
    for (HWND button : buttons) SetChecked(button, FALSE);
    LONG mode = BeaconManager().tuneMode;
    if (mode >= 0 && static_cast<std::size_t>(mode) < std::size(buttons)) SetChecked(buttons[mode], TRUE);
    UpdateControlStates();
}

void kvCTunePage::ShowSiteTuning() {
    kvSSiteView site = ReadCurrentSite();
    // Single precision first, so a frequency just off the grid (283.45)
    // still selects its item (283.5).
    wchar_t text[32];
    FormatWide(text, std::size(text), L"%3.1f", static_cast<double>(static_cast<float>(site.frequency)));
    SelectByText(frequencyList, text);
    FormatWide(text, std::size(text), L"%d", static_cast<int>(site.mskRate));
    SelectByText(mskList, text);
    UpdateControlStates();  // the Tune button follows blank items
}

void kvCTunePage::OnSiteChanged(WPARAM, LPARAM) {
    if (!dialog) return;
    kvSSiteView site = ReadCurrentSite();
    SelectByText(regionList, site.region.c_str());
    SelectByText(countryList, site.country.c_str());
    SelectBeacon(site);
    ShowSiteTuning();
}

// Tune is given neither mode nor site as an argument, so both must be stored in the controller
// before TuneWithFeedback calls it.
void kvCTunePage::OnTuneClicked() {
    kvCBeaconManager& manager = BeaconManager();
    if (IsChecked(automaticButton)) {
        manager.tuneMode = kTuneAutomatic;
        TuneAutomatically();
    } else if (IsChecked(byFrequencyButton)) {
        manager.tuneMode = kTuneByFrequency;
        TuneByFrequency();
    } else {
        manager.tuneMode = kTuneBySite;
        TuneBySite();
    }
}

BOOL kvCTunePage::TuneWithFeedback() {
    BOOL tuned;
    {
        kvCWaitCursor busy(BeaconManager());
        tuned = BeaconManager().Tune(1);
    }
    ShowUserMessage(tuned ? LoadUserText(IDS_TUNE_SUCCEEDED, L"Beacon Tuned Successfully!")
                          : LoadUserText(IDS_TUNE_FAILED, L"Beacon tuning failed. Check beacon port settings."));
    return tuned;
}

// The status poll follows whether or not the tuning succeeded.
void kvCTunePage::TuneAutomatically() {
    TuneWithFeedback();
    BeaconManager().PollStatus();
}

// Undoes the scaling of the list data: 29850 gives 298.5. The blank item gives 0, which the
// disabled Tune button keeps out in frequency mode.
double kvCTunePage::GetSelectedFrequency() { return static_cast<double>(ComboSelectionData(frequencyList)) * 0.01; }

// The rate must fit a byte, so an offered rate may not exceed 255.
BYTE kvCTunePage::GetSelectedMskRate() { return static_cast<BYTE>(ComboSelectionData(mskList) & 0xFF); }

void kvCTunePage::TuneByFrequency() {
    // Both selections are read before the lock is taken, which keeps the locked part down to the
    // writes.
    double frequency = GetSelectedFrequency();
    BYTE rate = GetSelectedMskRate();
    {
        kvCBeaconManager& manager = BeaconManager();
        // One lock covers all six fields, so a reader holding it cannot meet the new frequency
        // beside the old name. The block releases it before the tuning and its message.
        std::lock_guard<std::recursive_mutex> lock(manager.stateLock);
        kvCBeaconSite& site = manager.currentSite;
        site.SetFrequency(frequency);
        site.SetMskRate(rate);
        // A station of 0 and "-" names mark a tune without a catalogue site; the Status page shows
        // both as "None".
        site.SetStationId(0);
        site.SetRegion(L"-");
        site.SetCountry(L"-");
        site.SetBeacon(L"-");
    }
    TuneWithFeedback();
}

void kvCTunePage::TuneBySite() {
    auto* chosen = reinterpret_cast<const kvCBeaconSite*>(ComboSelectionData(beaconList));
    // The blank item carries no site, so the current site stays as it is and no message appears.
    if (!chosen) return;
    {
        kvCBeaconManager& manager = BeaconManager();
        std::lock_guard<std::recursive_mutex> lock(manager.stateLock);
        // The controller gets its own copy, so the setters in TuneByFrequency later write to that
        // copy and not to the catalogue's entry.
        manager.currentSite.CopyFrom(*chosen);
    }
    TuneWithFeedback();
}
