#pragma once
// One beacon station: region, country, name, MSK bit rate, frequency and two
// station identifiers, as a line of the site file DGPSSites.csv gives them:
//   Europe,Germany,Helgoland,100,313000,491,492
// (frequency in Hz in the file, kHz in the record).
#include <memory>

#include "platform/kernel/win_types.h"

class kvCFile;

class kvCBeaconSite {
public:
    kvCBeaconSite() = default;
    virtual ~kvCBeaconSite();
    kvCBeaconSite(const kvCBeaconSite&) = delete;
    kvCBeaconSite& operator=(const kvCBeaconSite&) = delete;

    // Absent (nullptr) until set.
    const wchar_t* GetRegion() const { return region.get(); }
    const wchar_t* GetCountry() const { return country.get(); }
    const wchar_t* GetBeacon() const { return beacon.get(); }
    // Store a copy of text; nullptr makes the text absent again.
    void SetRegion(const wchar_t* text);
    void SetCountry(const wchar_t* text);
    void SetBeacon(const wchar_t* text);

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
    std::unique_ptr<wchar_t[]> region;
    std::unique_ptr<wchar_t[]> country;
    std::unique_ptr<wchar_t[]> beacon;
    BYTE mskRate = 0;
    double frequency = 0.0;
    WORD stationId = 0;
    WORD secondStationId = 0;
};
