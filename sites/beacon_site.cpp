// A beacon site record: its texts, numbers, and the conversion of a site
// file's fields (site_fields.h) into them.
#include "sites/beacon_site.h"

#include <cwchar>
#include <iterator>

#include "platform/kernel/text.h"
#include "sites/site_fields.h"

namespace {

constexpr std::size_t kFieldBytes = kSiteFieldBytes;

std::unique_ptr<wchar_t[]> CopyText(const wchar_t* text, std::size_t length) {
    auto copy = std::make_unique_for_overwrite<wchar_t[]>(length + 1);
    std::wmemcpy(copy.get(), text, length);
    copy[length] = L'\0';
    return copy;
}

}  // namespace

kvCBeaconSite::~kvCBeaconSite() = default;

// The new copy is made before the old one goes, so text may be our own.
void kvCSiteText::Copy(const wchar_t* text) {
    wchar_t* copy = text ? CopyText(text, std::wcslen(text)).release() : nullptr;
    Release();
    bits = reinterpret_cast<std::uintptr_t>(copy) | (copy ? kOwned : 0);
}

void kvCBeaconSite::CopyFrom(const kvCBeaconSite& other) {
    if (&other == this) return;
    frequency = other.frequency;
    mskRate = other.mskRate;
    stationId = other.stationId;
    secondStationId = other.secondStationId;
    SetCountry(other.GetCountry());
    SetRegion(other.GetRegion());
    SetBeacon(other.GetBeacon());
}

void kvCBeaconSite::SetField(int index, const char* text) {
    if (!text) return;
    switch (index) {
    case 0:
    case 1:
    case 2: {
        wchar_t wide[kFieldBytes];
        SiteFieldToWide(text, wide);
        (index == 0 ? region : index == 1 ? country : beacon).Copy(wide);
        break;
    }
    case 3:
        SetMskRate(static_cast<DWORD>(BytesToLong(text)));
        break;
    case 4:
        SetFrequency(static_cast<double>(BytesToLong(text)) * 0.001);  // Hz in the file
        break;
    case 5:
        SetStationId(static_cast<DWORD>(BytesToLong(text)));
        break;
    case 6:
        SetSecondStationId(static_cast<DWORD>(BytesToLong(text)));
        break;
    default:
        break;
    }
}

BOOL kvCBeaconSite::ReadRecord(kvCFile& file) {
    kvSSiteFields fields;
    const BOOL more = ReadSiteFields(file, fields);
    for (int index = 0; index < fields.stored; ++index) SetField(index, fields.Text(index));
    return more;
}
