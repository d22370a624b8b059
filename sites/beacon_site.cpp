// Reading one record of the site file.
//
// A site line is seven comma-separated fields with no quoting, ended by CR or
// LF (so CR LF ends a record and then an empty one):
//   Europe,Germany,Helgoland,100,313000,491,492
// The reader takes one byte at a time from the (buffered) file into a field
// buffer of 256 bytes and stores each field as soon as it ends. Invariants:
// - a field is stored when a comma, CR or LF ends it, also when empty; at the
//   end of the file only when it holds bytes;
// - after the seventh comma the record is complete and the next byte begins
//   the next record (the rest of an over-long line is read as new records);
// - a field that reaches 256 bytes is not stored and stops the reading of the
//   file: what the record stored before it stays.
// Nothing is allocated per byte; the only allocations are the text copies.
#include "sites/beacon_site.h"

#include <cstring>
#include <cwchar>
#include <iterator>

#include "platform/kernel/text.h"
#include "platform/storage/file.h"

namespace {

constexpr std::size_t kFieldBytes = 256;
constexpr int kFieldCount = 7;

std::unique_ptr<wchar_t[]> CopyText(const wchar_t* text, std::size_t length) {
    auto copy = std::make_unique_for_overwrite<wchar_t[]>(length + 1);
    std::wmemcpy(copy.get(), text, length);
    copy[length] = L'\0';
    return copy;
}

std::unique_ptr<wchar_t[]> CopyText(const wchar_t* text) {
    return text ? CopyText(text, std::wcslen(text)) : nullptr;
}

// 8-bit field text to wide text in out (kFieldBytes characters). Plain ASCII
// reads the same in every character set a locale can have, so it is widened
// directly; anything else takes the locale's conversion. Returns the length.
std::size_t FieldToWide(const char* text, wchar_t* out) {
    std::size_t length = 0;
    while (length + 1 < kFieldBytes && text[length] && static_cast<unsigned char>(text[length]) < 0x80) {
        out[length] = static_cast<wchar_t>(text[length]);
        ++length;
    }
    if (text[length] == '\0' || length + 1 == kFieldBytes) {
        out[length] = L'\0';
        return length;
    }
    return MultiByteToWide(text, std::strlen(text), out, kFieldBytes);
}

}  // namespace

kvCBeaconSite::~kvCBeaconSite() = default;

// The new copy is made before the old one goes, so text may be our own.
void kvCBeaconSite::SetRegion(const wchar_t* text) { region = CopyText(text); }
void kvCBeaconSite::SetCountry(const wchar_t* text) { country = CopyText(text); }
void kvCBeaconSite::SetBeacon(const wchar_t* text) { beacon = CopyText(text); }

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
        std::unique_ptr<wchar_t[]> copy = CopyText(wide, FieldToWide(text, wide));
        (index == 0 ? region : index == 1 ? country : beacon) = std::move(copy);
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
    char field[kFieldBytes];
    std::size_t length = 0;
    int index = 0;
    for (;;) {
        unsigned char byte = 0;
        if (file.Read(&byte, 1) == 0) {
            if (length != 0 && index < kFieldCount) {
                field[length] = '\0';
                SetField(index, field);
            }
            return FALSE;
        }
        if (byte == '\r' || byte == '\n') {
            field[length] = '\0';
            SetField(index, field);
            return TRUE;
        }
        if (byte == ',') {
            field[length] = '\0';
            SetField(index, field);
            length = 0;
            if (++index == kFieldCount) return TRUE;
            continue;
        }
        field[length++] = static_cast<char>(byte);
        if (length == kFieldBytes) return FALSE;
    }
}
