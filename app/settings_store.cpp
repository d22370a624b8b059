// The settings store: nine values under HKEY_LOCAL_MACHINE
// "\Software\Korvex\Ostrel", read once by Start and written when the sheet
// closes with OK. Each of the four registry operations opens (creating when
// missing) the key, moves one value and closes the key again. The reads of
// Start and the writes of a save each run in one registry transaction: the
// file is parsed once for all reads, and a save replaces it once with all
// nine values, so a crash leaves the old nine or the new nine, never a mix.
//
//   "Frequency"=dword:0000749a    298.5 kHz in hundredths of a kHz
//   "Beacon"="Helgoland"
//
// Units: the site's frequency is kHz in memory and hundredths of a kHz in the
// registry, truncated toward zero when saved; only the low 8 bits of "MSK" and
// the low 16 bits of "SID" count.
#include <cwchar>
#include <mutex>
#include <string>

#include "app/beacon_manager.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/text.h"
#include "platform/storage/registry.h"
#include "sites/site_choice.h"

namespace {

// The text size of every string read, terminator included.
constexpr std::size_t kStringValueCharacters = 256;

// The settings key, opened or created for one transfer.
class kvCSettingsKey {
public:
    explicit kvCSettingsKey(const wchar_t* subKey) {
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, 0, nullptr, &key,
                            &disposition) != ERROR_SUCCESS)
            key = nullptr;
    }
    ~kvCSettingsKey() {
        if (key) RegCloseKey(key);
    }
    kvCSettingsKey(const kvCSettingsKey&) = delete;
    kvCSettingsKey& operator=(const kvCSettingsKey&) = delete;

    bool IsOpen() const { return key != nullptr; }
    HKEY Get() const { return key; }

private:
    HKEY key = nullptr;
};

// Copies text into out (capacity characters), cut and always terminated.
void CopyText(wchar_t* out, std::size_t capacity, const wchar_t* text, std::size_t length) {
    std::size_t count = 0;
    while (count + 1 < capacity && count < length && text[count] != L'\0') {
        out[count] = text[count];
        ++count;
    }
    out[count] = L'\0';
}

}  // namespace

DWORD kvCBeaconManager::ReadRegistryDword(const wchar_t* subKey, const wchar_t* valueName, DWORD defaultValue) {
    kvCSettingsKey key(subKey);
    if (!key.IsOpen()) return defaultValue;
    // A value shorter than four bytes fills only the low bytes; the rest stay 0.
    DWORD value = 0;
    DWORD size = sizeof(value);
    LSTATUS status = RegQueryValueExW(key.Get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    return status == ERROR_SUCCESS ? value : defaultValue;
}

wchar_t* kvCBeaconManager::ReadRegistryString(const wchar_t* subKey, const wchar_t* valueName,
                                              const wchar_t* defaultText, wchar_t* result) {
    const wchar_t* fallback = defaultText ? defaultText : L"";
    CopyText(result, kStringValueCharacters, fallback, std::wcslen(fallback));
    kvCSettingsKey key(subKey);
    if (!key.IsOpen()) return result;
    wchar_t stored[kStringValueCharacters] = {};
    DWORD size = sizeof(stored);
    LSTATUS status = RegQueryValueExW(key.Get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(stored), &size);
    // Only the characters the store filled count, and the result is always
    // terminated, even for a stored text without its terminator.
    if (status == ERROR_SUCCESS) CopyText(result, kStringValueCharacters, stored, size / sizeof(wchar_t));
    return result;
}

BOOL kvCBeaconManager::WriteRegistryDword(const wchar_t* subKey, const wchar_t* valueName, DWORD value) {
    kvCSettingsKey key(subKey);
    if (!key.IsOpen()) return FALSE;
    return RegSetValueExW(key.Get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value)) == ERROR_SUCCESS;
}

BOOL kvCBeaconManager::WriteRegistryString(const wchar_t* subKey, const wchar_t* valueName, const wchar_t* text) {
    kvCSettingsKey key(subKey);
    if (!key.IsOpen()) return FALSE;
    // A site field never set has no text; it is stored as the empty text.
    const wchar_t* stored = text ? text : L"";
    DWORD size = static_cast<DWORD>((std::wcslen(stored) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.Get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(stored), size) ==
           ERROR_SUCCESS;
}

void kvCBeaconManager::GetRegistrySettings() {
    NKDbgPrintfW(L"[DGPS] GetRegistrySettings\r\n");
    kvCRegistryTransaction transaction;
    wchar_t text[kStringValueCharacters];
    // Two names are two ports; with one port both references name one object,
    // so the name read last is the one it keeps.
    const std::wstring inputName = ReadRegistryString(kSettingsKey, L"BeaconToDevicePort", L"COM1:", text);
    ReadRegistryString(kSettingsKey, L"DeviceToBeaconPort", L"COM1:", text);
    readerThread.WithCommandLock([&] { receiver.SetSamePort(CompareWideNoCase(inputName.c_str(), text) == 0); });
    if (receiver.inputPort) receiver.inputPort->SetDeviceName(inputName.c_str());
    if (receiver.separateOutput) receiver.separateOutput->SetDeviceName(text);
    if (receiver.outputPort) receiver.outputPort->SetDeviceName(text);
    tuneMode = static_cast<LONG>(ReadRegistryDword(kSettingsKey, L"TuneMode", kTuneAutomatic));

    // Start runs this before the worker threads exist, so holding the lock
    // across the reads below keeps no one waiting.
    std::lock_guard lock(stateLock);
    // The station the catalogue knows at the stored frequency and rate; the
    // stored texts tell apart the sites that share its identifier.
    const WORD stationId = static_cast<WORD>(ReadRegistryDword(kSettingsKey, L"SID", 0) & 0xFFFF);
    kvSStoredSite stored;
    stored.hundredths = ReadRegistryDword(kSettingsKey, L"Frequency", 0);
    stored.mskRate = static_cast<LONG>(ReadRegistryDword(kSettingsKey, L"MSK", 0) & 0xFF);
    stored.region = ReadRegistryString(kSettingsKey, L"Region", L"", text);
    stored.country = ReadRegistryString(kSettingsKey, L"Country", L"", text);
    stored.beacon = ReadRegistryString(kSettingsKey, L"Beacon", L"", text);
    if (!SelectStoredSite(stationId, stored)) {
        currentSite.SetFrequency(static_cast<double>(stored.hundredths) * 0.01);
        currentSite.SetMskRate(stored.mskRate);
        currentSite.SetRegion(stored.region.c_str());
        currentSite.SetCountry(stored.country.c_str());
        currentSite.SetBeacon(stored.beacon.c_str());
        // A station the catalogue no longer has (its service ended): the
        // saved frequency and rate stay, tuned as by frequency.
        if (!stored.beacon.empty() || stationId != 0) {
            NKDbgPrintfW(L"[DGPS] GetRegistrySettings: station %u %s (%s) is no longer in the catalogue; "
                         L"keeping %u.%02u kHz at %ld bps, tuned by frequency\r\n",
                         static_cast<unsigned>(stationId), stored.beacon.c_str(), stored.country.c_str(),
                         static_cast<unsigned>(stored.hundredths / 100), static_cast<unsigned>(stored.hundredths % 100),
                         static_cast<long>(stored.mskRate));
            if (tuneMode == kTuneBySite) tuneMode = kTuneByFrequency;
        }
    }
    frequency = currentSite.GetFrequency();
    mskRate = currentSite.GetMskRate();
    // Saves only the key, when the reads had to create it; a failure leaves
    // the defaults, as a read that fails does, and is only logged.
    if (transaction.Commit() != ERROR_SUCCESS)
        NKDbgPrintfW(L"[DGPS] GetRegistrySettings: the registry could not be used (%s); defaults apply\r\n",
                     Utf8ToWide(transaction.FailureText()).c_str());
}

BOOL kvCBeaconManager::SaveRegistrySettings(std::wstring* failure) {
    // Copied out under the lock and written without it: the writes reach the
    // disk, and the status thread must not wait for that.
    double siteFrequency;
    DWORD siteMskRate;
    DWORD siteStationId;
    std::wstring region, country, beacon;
    {
        std::lock_guard lock(stateLock);
        siteFrequency = currentSite.GetFrequency();
        siteMskRate = currentSite.GetMskRate();
        siteStationId = currentSite.GetStationId();
        region = currentSite.GetRegion() ? currentSite.GetRegion() : L"";
        country = currentSite.GetCountry() ? currentSite.GetCountry() : L"";
        beacon = currentSite.GetBeacon() ? currentSite.GetBeacon() : L"";
    }
    kvCRegistryTransaction transaction;
    WriteRegistryDword(kSettingsKey, L"Frequency", HundredthsOfKilohertz(siteFrequency));
    WriteRegistryDword(kSettingsKey, L"MSK", siteMskRate & 0xFF);
    WriteRegistryDword(kSettingsKey, L"SID", siteStationId);
    WriteRegistryString(kSettingsKey, L"Region", region.c_str());
    WriteRegistryString(kSettingsKey, L"Country", country.c_str());
    WriteRegistryString(kSettingsKey, L"Beacon", beacon.c_str());
    WriteRegistryString(kSettingsKey, L"BeaconToDevicePort",
                        receiver.inputPort ? receiver.inputPort->GetDeviceName() : nullptr);
    WriteRegistryString(kSettingsKey, L"DeviceToBeaconPort",
                        receiver.outputPort ? receiver.outputPort->GetDeviceName() : nullptr);
    WriteRegistryDword(kSettingsKey, L"TuneMode", static_cast<DWORD>(tuneMode.load()));
    if (transaction.Commit() == ERROR_SUCCESS) return TRUE;
    const std::wstring reason = Utf8ToWide(transaction.FailureText());
    NKDbgPrintfW(L"[DGPS] SaveRegistrySettings: settings could not be saved: %s\r\n", reason.c_str());
    if (failure) *failure = reason;
    return FALSE;
}
