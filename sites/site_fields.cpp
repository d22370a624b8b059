// Splitting a record off the file's buffer: the bytes are scanned and copied
// into their field straight from the buffer, so a 6 MB file costs one pass
// over memory, not a call per byte.
#include "sites/site_fields.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/text.h"
#include "platform/storage/file.h"

namespace {

// What ends a field: the end of its line or a comma, searched in that
// order, so that no search runs past the line.
constexpr char kDelimiters[] = {'\n', '\r', ','};

}  // namespace

BOOL ReadSiteFields(kvCFile& file, kvSSiteFields& fields) {
    fields.stored = 0;
    std::size_t length = 0;
    for (;;) {
        const std::string_view buffered = file.Buffered();
        char* field = fields.bytes[fields.stored];
        if (buffered.empty()) {
            // The end of the file: a field is stored only when it holds bytes.
            if (length != 0) {
                field[length] = '\0';
                fields.length[fields.stored++] = length;
            }
            return FALSE;
        }
        // The field ends at the first delimiter within its room.
        const std::size_t room = kSiteFieldBytes - length;
        const std::size_t limit = std::min(buffered.size(), room);
        std::size_t run = limit;
        for (const char delimiter : kDelimiters) {
            if (const void* found = std::memchr(buffered.data(), delimiter, run))
                run = static_cast<std::size_t>(static_cast<const char*>(found) - buffered.data());
        }
        std::memcpy(field + length, buffered.data(), run);
        length += run;
        if (run == room) {
            // The field reaches 256 bytes: not stored, and reading stops.
            file.Skip(room);
            return FALSE;
        }
        if (run == buffered.size()) {
            file.Skip(run);
            continue;  // the field goes on in the next buffer
        }
        const char delimiter = buffered[run];
        file.Skip(run + 1);
        field[length] = '\0';
        fields.length[fields.stored++] = length;
        if (delimiter != ',' || fields.stored == kSiteFieldCount) return TRUE;
        length = 0;
    }
}

// Field text (UTF-8, whatever the locale) to wide text in out
// (kSiteFieldBytes characters). Plain ASCII is widened directly, the rest
// decoded from UTF-8. Returns the length.
std::size_t SiteFieldToWide(const char* text, wchar_t* out) {
    std::size_t length = 0;
    while (length + 1 < kSiteFieldBytes && text[length] && static_cast<unsigned char>(text[length]) < 0x80) {
        out[length] = static_cast<wchar_t>(text[length]);
        ++length;
    }
    if (text[length] == '\0' || length + 1 == kSiteFieldBytes) {
        out[length] = L'\0';
        return length;
    }
    return length + Utf8ToWide(text + length, out + length, kSiteFieldBytes - length);
}
