/*
 * Makes a string fit for a terminal in one pass, copying ordinary bytes, other UTF-8 included, and
 * spelling out control bytes in hexadecimal.
 */
#include "ctl/shown_text.h"

namespace ctl {

namespace {

// Byte 0x1B gives \x1B: the high four bits pick the digit 1, the low four pick B.
void AppendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

}  // namespace

std::string ShownText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        // U+0080 to U+009F are C2 80 to C2 9F; a terminal may act on them too.
        const bool c1 = byte == 0xC2 && at + 1 < utf8.size() && static_cast<unsigned char>(utf8[at + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[at + 1]) <= 0x9F;
        if (c1) {
            AppendEscaped(out, byte);
            // Steps over the second byte, which the loop must not see again: C2 9B becomes
            // \xC2\x9B.
            AppendEscaped(out, static_cast<unsigned char>(utf8[++at]));
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendEscaped(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

}  // namespace ctl
