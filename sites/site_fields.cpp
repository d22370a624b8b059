// Splitting a record off the file's buffer: the bytes are scanned and copied
// into their field straight from the buffer, so a 6 MB file costs one pass
// over memory, not a call per byte.
#include "sites/site_fields.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/kernel/text.h"
#include "platform/storage/file.h"

namespace {

// Comma, CR and LF by byte value: one load per byte instead of three tests.
constexpr auto kDelimiters = [] {
    std::array<bool, 256> table{};
    table[','] = table['\r'] = table['\n'] = true;
    return table;
}();

bool IsDelimiter(char c) { return kDelimiters[static_cast<unsigned char>(c)]; }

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
        // Copied while scanning: fields are a few bytes, too short for memcpy to pay.
        const std::size_t room = kSiteFieldBytes - length;
        const std::size_t limit = std::min(buffered.size(), room);
        std::size_t run = 0;
        while (run < limit && !IsDelimiter(buffered[run])) field[length++] = buffered[run++];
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
