#pragma once
// A reading as a line of CSV, for `status --csv`:
//
//   time,station,station_id,frequency_khz,bit_rate,locked,strength,snr,station_from
//   2026-12-22T09:35:06.120+00:00,"Cape Race, NL",762,298.5,100,true,45,18,receiver
//
// The columns are JSON keys and their values the JSON's (numbers in the "C"
// form whatever the locale, true and false, an empty field for null); a
// field holding a comma, a quote or a line end is quoted as RFC 4180 says.
#include <string>

#include "ctl/status_reading.h"

namespace ctl {

// The header line, with its LF.
std::string CsvHeader();
// One reading, with its LF.
std::string CsvRecord(const StatusReading& reading);

}  // namespace ctl
