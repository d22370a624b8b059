#pragma once
// The fields of one site-file record, split off the file's buffer. A site
// line is seven comma-separated fields with no quoting, ended by CR or LF (so
// CR LF ends a record and then an empty one):
//   Europe,Germany,Helgoland,100,313000,491,492
// - a field is stored when a comma, CR or LF ends it, also when empty; at the
//   end of the file only when it holds bytes;
// - after the seventh comma the record is complete and the next byte begins
//   the next record (the rest of an over-long line is read as new records);
// - a field that reaches 256 bytes is not stored and stops the reading of the
//   file: what the record stored before it stays.
// The stored fields are always the first `stored` of the seven.
#include <string_view>

#include "platform/kernel/win_types.h"

class kvCFile;

inline constexpr std::size_t kSiteFieldBytes = 256;
inline constexpr int kSiteFieldCount = 7;

struct kvSSiteFields {
    int stored = 0;
    std::size_t length[kSiteFieldCount] = {};
    char bytes[kSiteFieldCount][kSiteFieldBytes];  // each stored field ends in '\0'

    const char* Text(int index) const { return bytes[index]; }
    std::string_view View(int index) const { return {bytes[index], length[index]}; }
};

// A field's text as wide text in out (kSiteFieldBytes characters): UTF-8
// whatever the locale, a byte that is not UTF-8 as its Latin-1 character;
// returns its length.
std::size_t SiteFieldToWide(const char* text, wchar_t* out);

// Reads the next record; FALSE when reading must stop (end of file, or a
// field of 256 bytes or more).
BOOL ReadSiteFields(kvCFile& file, kvSSiteFields& fields);
