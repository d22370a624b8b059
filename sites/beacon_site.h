#pragma once
// One beacon station: region, country, name, MSK bit rate, frequency and two
// station identifiers, as a line of the site file DGPSSites.csv gives them:
//   Europe,Germany,Helgoland,100,313000,491,492
// (frequency in Hz in the file, kHz in the record).
#include <cstdint>
#include <memory>

#include "platform/kernel/win_types.h"

class kvCFile;

// A site's text: a copy of its own, or one that the catalogue's text store
// keeps for as long as the site is in the catalogue (Borrow). One word: the
// text's address, its lowest bit set when the copy is the site's own (wide
// text is aligned, so that bit is free). A catalogue of 100,000 sites is 2 MB
// smaller for it.
class kvCSiteText {
public:
    kvCSiteText() = default;
    ~kvCSiteText() { Release(); }
    kvCSiteText(const kvCSiteText&) = delete;
    kvCSiteText& operator=(const kvCSiteText&) = delete;

    const wchar_t* Get() const { return reinterpret_cast<const wchar_t*>(bits & ~kOwned); }
    void Copy(const wchar_t* text);  // nullptr: absent
    void Borrow(const wchar_t* text) {
        Release();
        bits = reinterpret_cast<std::uintptr_t>(text);
    }

private:
    static constexpr std::uintptr_t kOwned = 1;
    void Release() {
        if (bits & kOwned) delete[] const_cast<wchar_t*>(Get());
        bits = 0;
    }

    std::uintptr_t bits = 0;
};

class kvCBeaconSite {
public:
    kvCBeaconSite() = default;
    virtual ~kvCBeaconSite();
    kvCBeaconSite(const kvCBeaconSite&) = delete;
    kvCBeaconSite& operator=(const kvCBeaconSite&) = delete;

    // Absent (nullptr) until set.
    const wchar_t* GetRegion() const { return region.Get(); }
    const wchar_t* GetCountry() const { return country.Get(); }
    const wchar_t* GetBeacon() const { return beacon.Get(); }
    // Store a copy of text; nullptr makes the text absent again.
    void SetRegion(const wchar_t* text) { region.Copy(text); }
    void SetCountry(const wchar_t* text) { country.Copy(text); }
    void SetBeacon(const wchar_t* text) { beacon.Copy(text); }
    // Points the three texts at texts kept elsewhere, which must outlive the
    // site or its next Set (the catalogue's loading, whose store does).
    void BorrowTexts(const wchar_t* regionText, const wchar_t* countryText, const wchar_t* beaconText) {
        region.Borrow(regionText);
        country.Borrow(countryText);
        beacon.Borrow(beaconText);
    }

    BYTE GetMskRate() const { return mskRate; }
    void SetMskRate(DWORD value) { mskRate = static_cast<BYTE>(value & 0xFF); }
    double GetFrequency() const { return frequency; }
    void SetFrequency(double kHz) { frequency = kHz; }
    WORD GetStationId() const { return stationId; }
    void SetStationId(DWORD value) { stationId = static_cast<WORD>(value & 0xFFFF); }
    WORD GetSecondStationId() const { return secondStationId; }
    void SetSecondStationId(DWORD value) { secondStationId = static_cast<WORD>(value & 0xFFFF); }

    // All seven fields of other, texts as new copies (absent stays absent).
    void CopyFrom(const kvCBeaconSite& other);
    // Field index 0..6 of a site line, 8-bit text; other indices are ignored.
    void SetField(int index, const char* text);
    // Reads the next record of the site file; FALSE when reading must stop
    // (end of file, or a field of 256 bytes or more).
    BOOL ReadRecord(kvCFile& file);

private:
    kvCSiteText region;
    kvCSiteText country;
    kvCSiteText beacon;
    double frequency = 0.0;
    WORD stationId = 0;
    WORD secondStationId = 0;
    BYTE mskRate = 0;
};
