// INTERIM: stands in for the site record and file reader until they land on
// main; deleted then.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/kernel/text.h"
#include "platform/storage/file.h"
#include "sites/beacon_site.h"

kvCFile::kvCFile() = default;
kvCFile::~kvCFile() { Close(); }
BOOL kvCFile::Open(const wchar_t*) { return FALSE; }
// Closes the descriptor it already holds first, so one object can read several files in turn.
BOOL kvCFile::OpenHostPath(const std::string& path) {
    Close();
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return descriptor >= 0;
}
// Returns 0 for a closed file, a read error and the end of the file alike; callers cannot tell
// them apart.
UINT kvCFile::Read(void* out, UINT count) {
    if (descriptor < 0) return 0;
    ssize_t n = ::read(descriptor, out, count);
    return n > 0 ? static_cast<UINT>(n) : 0;
}
void kvCFile::Close() {
    if (descriptor >= 0) ::close(descriptor);
    // Reset so that a second Close, or the destructor after Close, does not close the descriptor
    // number again.
    descriptor = -1;
}
BOOL kvCFile::IsOpen() const { return descriptor >= 0; }

namespace {
wchar_t* Copy(const wchar_t* text) {
    std::size_t n = std::wcslen(text) + 1;
    wchar_t* copy = new wchar_t[n];
    std::wmemcpy(copy, text, n);
    return copy;
}
}  // namespace

kvCBeaconSite::~kvCBeaconSite() {
    delete[] region;
    delete[] country;
    delete[] beacon;
}
void kvCBeaconSite::SetRegion(const wchar_t* text) {
    delete[] region;
    region = Copy(text);
}
void kvCBeaconSite::SetCountry(const wchar_t* text) {
    delete[] country;
    country = Copy(text);
}
void kvCBeaconSite::SetBeacon(const wchar_t* text) {
    delete[] beacon;
    beacon = Copy(text);
}
// The index is the column in the record, counted from 0; an index without a case is ignored.
void kvCBeaconSite::SetField(int index, const char* text) {
    switch (index) {
    case 0: SetRegion(MultiByteToWide(text).c_str()); break;
    case 1: SetCountry(MultiByteToWide(text).c_str()); break;
    case 2: SetBeacon(MultiByteToWide(text).c_str()); break;
    case 3: SetMskRate(static_cast<DWORD>(BytesToLong(text))); break;
    // The column holds whole thousandths: 313000 becomes 313.0.
    case 4: SetFrequency(BytesToLong(text) * 0.001); break;
    case 5: SetStationId(static_cast<DWORD>(BytesToLong(text))); break;
    case 6: SetSecondStationId(static_cast<DWORD>(BytesToLong(text))); break;
    default: break;
    }
}
// Reads one byte at a time, so the file stays just behind the last delimiter and the next call
// goes on from there. Fields are stored as they complete, so a FALSE return can still leave some
// of them set.
BOOL kvCBeaconSite::ReadRecord(kvCFile& file) {
    char field[256];
    int length = 0;
    int index = 0;
    for (;;) {
        char c;
        if (file.Read(&c, 1) != 1) {
            // A last line without a line end still gets its final field stored, although the
            // result is FALSE.
            if (length != 0 && index <= 6) {
                field[length] = 0;
                SetField(index, field);
            }
            return FALSE;
        }
        if (c == '\r' || c == '\n') {
            field[length] = 0;
            SetField(index, field);
            return TRUE;
        }
        if (c == ',') {
            field[length] = 0;
            SetField(index, field);
            ++index;
            length = 0;
            if (index == 7) return TRUE;
            continue;
        }
        field[length++] = c;
        // The longest field is 255 bytes, which leaves room for the terminator.
        if (length == 256) return FALSE;
    }
}
