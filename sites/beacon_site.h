#pragma once
// One beacon station: region, country, name, MSK bit rate, frequency and two
// station identifiers, as a line of the site file DGPSSites.csv gives them:
//   Europe,Germany,Helgoland,100,313000,491,492
#include "platform/kernel/win_types.h"

class kvCFile;

class kvCBeaconSite {
public:
    kvCBeaconSite() = default;
    virtual ~kvCBeaconSite();
    kvCBeaconSite(const kvCBeaconSite&) = delete;
    kvCBeaconSite& operator=(const kvCBeaconSite&) = delete;

    const wchar_t* GetRegion() const { return region; }
    const wchar_t* GetCountry() const { return country; }
    const wchar_t* GetBeacon() const { return beacon; }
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

    void CopyFrom(const kvCBeaconSite& other);
    void SetField(int index, const char* text);
    // Reads the next record of the site file; FALSE when reading must stop.
    BOOL ReadRecord(kvCFile& file);

private:
    wchar_t* region = nullptr;
    wchar_t* country = nullptr;
    wchar_t* beacon = nullptr;
    BYTE mskRate = 0;
    double frequency = 0.0;
    WORD stationId = 0;
    WORD secondStationId = 0;
};
