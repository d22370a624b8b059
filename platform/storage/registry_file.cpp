/*
 * Turns the text of a registry export into a kvRegistryDocument and back. ParseRegistryFile walks
 * the lines and passes a value line to ParseValue, whose helper ParseValueData may take further
 * lines through the shared kvLines cursor. Entries keep their raw text beside the decoded fields;
 * WriteRegistryFile repeats that text where there is some and uses FormatValue only where it is
 * empty. Text kinds are UTF-16LE in the file's hex form but wchar_t units in entry.data, and
 * DecodeUtf16 and EncodeUtf16 convert between the two.
 */
#include "platform/storage/registry_file.h"

#include <cstdio>
#include <cstring>

#include "platform/kernel/text.h"
#include "platform/storage/registry.h"

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
// Skipped when reading; WriteRegistryFile does not put it back.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A full continuation line is 78 characters: two of indent, 25 times "xx," and the backslash.
constexpr std::size_t kHexBytesPerLine = 25;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Only text is folded, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1 to 8 hex digits, the whole of text.
bool ParseHexNumber(std::string_view text, DWORD& value) {
    if (text.empty() || text.size() > 8) return false;
    value = 0;
    for (char c : text) {
        int digit = HexDigit(c);
        if (digit < 0) return false;
        // Eight digits of four bits just fill a DWORD, hence the limit above. "1f" goes from 1 to
        // 0x1f. After a failure value may hold the digits read so far.
        value = (value << 4) | static_cast<DWORD>(digit);
    }
    return true;
}

// Surrogates and numbers above 0x10FFFF have no UTF-8 form.
bool IsValidScalar(wchar_t c) {
    auto code = static_cast<std::uint32_t>(c);
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// UTF-8 bytes to text; what is not a character becomes U+FFFD, so every
// text read can be written again as it was read. A line break can only come
// from an overlong form ("\xC0\x8A") and would split the line when written.
std::wstring DecodeText(std::string_view bytes) {
    std::wstring text = Utf8ToWide(bytes);
    for (wchar_t& c : text)
        if (!IsValidScalar(c) || c == L'\n') c = L'\uFFFD';
    return text;
}

// A quoted text at the start of line: "COM4:" with \\ and \" escapes.
// Leaves line after the closing quote.
bool ParseQuoted(std::string_view& line, std::wstring& text, std::string& error) {
    std::string bytes;
    // Starts behind the opening quote, which the caller has already seen.
    std::size_t at = 1;
    for (; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] != '\\') {
            bytes += line[at];
            continue;
        }
        // Steps onto the escaped character, so an escaped quote does not end the loop. A backslash
        // as the last character of the line is an error too.
        if (++at == line.size() || (line[at] != '\\' && line[at] != '"')) {
            error = "a backslash in quotes must be followed by \\ or \"";
            return false;
        }
        bytes += line[at];
    }
    if (at == line.size()) {
        error = "a quote is not closed";
        return false;
    }
    line.remove_prefix(at + 1);
    // Escapes are resolved on bytes before decoding; this works because bytes of a multi-byte
    // UTF-8 character are never '\' or '"'.
    text = DecodeText(bytes);
    return true;
}

// The units are copied in memory layout, so sizes in entry.data count sizeof(wchar_t) bytes per
// character. DataUnits is the reverse.
std::vector<BYTE> TextData(std::wstring_view units) {
    std::vector<BYTE> data(units.size() * sizeof(wchar_t));
    if (!units.empty()) std::memcpy(data.data(), units.data(), data.size());
    return data;
}

std::wstring DataUnits(const std::vector<BYTE>& data) {
    std::wstring units(data.size() / sizeof(wchar_t), L'\0');
    if (!units.empty()) std::memcpy(units.data(), data.data(), units.size() * sizeof(wchar_t));
    return units;
}

bool IsTextKind(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Text kinds are UTF-16LE in hex form; pairs of surrogates become one
// character, a lone one stays as it is.
std::wstring DecodeUtf16(const std::vector<BYTE>& bytes) {
    std::wstring units;
    // An odd byte at the end is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto unit = static_cast<std::uint32_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            auto low = static_cast<std::uint32_t>(bytes[i + 2] | (bytes[i + 3] << 8));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                units += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                // Skips the low half; the loop's own step skips the high one.
                i += 2;
                continue;
            }
        }
        units += static_cast<wchar_t>(unit);
    }
    return units;
}

std::vector<BYTE> EncodeUtf16(std::wstring_view units) {
    std::vector<BYTE> bytes;
    auto put = [&](std::uint32_t unit) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    };
    for (wchar_t c : units) {
        auto code = static_cast<std::uint32_t>(c);
        if (code > 0x10FFFF) {
            put(0xFFFD);
        } else if (code > 0xFFFF) {
            // The reverse of DecodeUtf16: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
            // give D83D and whose lower ten, 0x200, give DE00.
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            // A lone surrogate also comes this way and is written unchanged, so it survives
            // reading and writing.
            put(code);
        }
    }
    return bytes;
}

// "01,02,ff" after hex: or hex(N): (continuations already joined).
bool ParseHexBytes(std::string_view text, std::vector<BYTE>& bytes, std::string& error) {
    bytes.clear();
    text = TrimRight(TrimLeft(text));
    // No bytes at all is a valid, empty value.
    if (text.empty()) return true;
    // One trailing comma is allowed, as in "01,02,". A second one, or a comma alone, leaves an
    // empty token and fails below.
    if (text.back() == ',') text.remove_suffix(1);
    for (;;) {
        std::size_t comma = text.find(',');
        std::string_view token = TrimRight(TrimLeft(text.substr(0, comma)));
        DWORD value = 0;
        // The size test keeps the number within one byte; a single digit such as "a" is accepted
        // as 0a.
        if (token.size() > 2 || !ParseHexNumber(token, value)) {
            error = "hex data must be bytes of two hex digits separated by commas";
            return false;
        }
        bytes.push_back(static_cast<BYTE>(value));
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// Lines of a file with the place of the next unread one. Parsing a value moves next past its
// continuations, so the main loop goes on behind them. The views point into the text given to
// SplitLines, which must outlive them.
struct kvLines {
    std::vector<std::string_view> lines;
    std::size_t next = 0;
    bool Done() const { return next == lines.size(); }
};

kvLines SplitLines(std::string_view text) {
    kvLines result;
    // A line break at the very end opens no further line: "a\n" is one line, while "a\n\nb" is
    // three with an empty one in the middle.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Every CR at the end, so a line kept as read reads back the same.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        result.lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return result;
}

// The data after '=': "text", dword:00000002, hex:..., hex(N):..., or -.
bool ParseValueData(std::string_view data, kvLines& lines, kvRegistryEntry& entry, std::string& error) {
    if (!data.empty() && data.front() == '"') {
        std::wstring text;
        if (!ParseQuoted(data, text, error)) return false;
        if (!TrimLeft(data).empty()) {
            error = "text after the closing quote";
            return false;
        }
        entry.type = REG_SZ;
        // The file leaves the terminator out, but REG_SZ data includes it; FormatValue takes it
        // off again.
        text += L'\0';
        entry.data = TextData(text);
        return true;
    }
    if (StartsWithNoCase(data, "dword:")) {
        DWORD value = 0;
        // Six is the length of "dword:". Fewer than eight digits will do: "dword:2" is 2.
        if (!ParseHexNumber(TrimRight(data.substr(6)), value)) {
            error = "a dword needs one to eight hex digits";
            return false;
        }
        entry.type = REG_DWORD;
        entry.data.resize(sizeof value);
        std::memcpy(entry.data.data(), &value, sizeof value);
        return true;
    }
    if (StartsWithNoCase(data, "hex")) {
        std::string_view rest = data.substr(3);
        // Plain "hex:" is REG_BINARY; a number in brackets, itself in hex, replaces it, so
        // "hex(7):" is REG_MULTI_SZ.
        DWORD type = REG_BINARY;
        if (!rest.empty() && rest.front() == '(') {
            std::size_t close = rest.find(')');
            if (close == std::string_view::npos || !ParseHexNumber(rest.substr(1, close - 1), type)) {
                error = "hex(N) needs a hex kind number";
                return false;
            }
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest.front() != ':') {
            error = "hex data needs a ':'";
            return false;
        }
        std::string joined(rest.substr(1));
        // Each pass cuts the closing backslash and appends the next line without its indent, so
        // "01,\" followed by "  02" becomes "01,02". The loop ends at a line without a backslash
        // or at the end of the file.
        while (!TrimRight(joined).empty() && TrimRight(joined).back() == '\\') {
            joined.resize(TrimRight(joined).size() - 1);
            if (lines.Done()) break;
            std::string_view continuation = lines.lines[lines.next++];
            // The continuation goes into entry.text as it was read, indent and backslash included,
            // so that the whole value can be written back unchanged.
            entry.text += '\n';
            entry.text += continuation;
            joined += TrimLeft(continuation);
        }
        std::vector<BYTE> bytes;
        if (!ParseHexBytes(joined, bytes, error)) return false;
        entry.type = type;
        entry.data = IsTextKind(type) ? TextData(DecodeUtf16(bytes)) : bytes;
        return true;
    }
    if (TrimRight(data) == "-") {
        // Not being a value, the entry serves only to carry its text.
        entry.isValue = false;  // a deletion mark, kept as it stands
        return true;
    }
    error = "unknown value data (not \"text\", dword:, hex: or hex(N):)";
    return false;
}

bool ParseValue(std::string_view line, kvLines& lines, kvRegistryEntry& entry, std::string& error) {
    entry.isValue = true;
    // Taken before any trimming, so that writing repeats the line with its own spacing.
    entry.text = std::string(line);
    line = TrimLeft(line);
    // "@" stands for the default value, whose name stays empty. The line is known not to be blank,
    // so front() is allowed.
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else if (!ParseQuoted(line, entry.name, error)) {
        return false;
    }
    line = TrimLeft(line);
    if (line.empty() || line.front() != '=') {
        error = "a value name must be followed by '='";
        return false;
    }
    return ParseValueData(TrimLeft(line.substr(1)), lines, entry, error);
}

// Works on the UTF-8 bytes and undoes ParseQuoted: a\b is written as a\\b.
std::string Escape(std::wstring_view text) {
    std::string bytes = WideToUtf8(text);
    std::string out;
    for (char c : bytes) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// A REG_SZ that the quoted form carries exactly: one terminator at the end,
// no line break, only characters that UTF-8 carries.
bool FitsQuotedForm(const kvRegistryEntry& entry) {
    if (entry.type != REG_SZ || entry.data.size() % sizeof(wchar_t) != 0) return false;
    std::wstring units = DataUnits(entry.data);
    // Data without a terminator would gain one when read back from quotes, so it has to go out as
    // hex.
    if (units.empty() || units.back() != L'\0') return false;
    units.pop_back();
    for (wchar_t c : units)
        if (c == L'\0' || c == L'\n' || !IsValidScalar(c)) return false;
    return true;
}

std::string HexForm(const kvRegistryEntry& entry) {
    // Text kinds return to UTF-16LE here; other data is written byte for byte.
    std::vector<BYTE> bytes = IsTextKind(entry.type) ? EncodeUtf16(DataUnits(entry.data)) : entry.data;
    char kind[24];
    if (entry.type == REG_BINARY) {
        std::snprintf(kind, sizeof kind, "hex:");
    } else {
        std::snprintf(kind, sizeof kind, "hex(%x):", static_cast<unsigned>(entry.type));
    }
    std::string out = kind;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", bytes[i]);
        out += byte;
        if (i + 1 < bytes.size()) {
            out += ',';
            // Breaks after each 25th byte, but only when another follows: 25 bytes stay on one
            // line, 26 make a second. A backslash after the last byte would draw the next line of
            // the file into this value.
            if ((i + 1) % kHexBytesPerLine == 0) out += "\\\n  ";
        }
    }
    return out;
}

std::string FormatValue(const kvRegistryEntry& entry) {
    std::string line = entry.name.empty() ? "@" : "\"" + Escape(entry.name) + "\"";
    line += '=';
    if (FitsQuotedForm(entry)) {
        std::wstring units = DataUnits(entry.data);
        units.pop_back();
        // The quotes imply the terminator, which is why it was removed.
        line += "\"" + Escape(units) + "\"";
    } else if (entry.type == REG_DWORD && entry.data.size() == sizeof(DWORD)) {
        DWORD value = 0;
        std::memcpy(&value, entry.data.data(), sizeof value);
        char number[16];
        std::snprintf(number, sizeof number, "dword:%08x", static_cast<unsigned>(value));
        line += number;
    } else {
        line += HexForm(entry);
    }
    return line;
}

// A text value with a NUL before its end: whoever reads it gets the text cut
// there, so it is read as no value at all (REG_MULTI_SZ is NUL-separated).
bool HoldsInnerNul(const kvRegistryEntry& entry) {
    if (!entry.isValue || (entry.type != REG_SZ && entry.type != REG_EXPAND_SZ)) return false;
    std::wstring units = DataUnits(entry.data);
    while (!units.empty() && units.back() == L'\0') units.pop_back();
    return units.find(L'\0') != std::wstring::npos;
}

}  // namespace

bool ParseRegistryFile(std::string_view text, kvRegistryDocument& document, std::string& error) {
    document = kvRegistryDocument{};
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    const std::size_t firstBreak = text.find('\n');
    // The first line break decides for the whole file, so mixed line ends come out uniform after a
    // save.
    document.crlfLineEnds = firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r';
    kvLines lines = SplitLines(text);
    bool headerSeen = false;
    while (!lines.Done()) {
        // Counted from 1 and fixed before the cursor moves, so an error in a continuation names
        // the line where its value begins.
        const std::size_t number = lines.next + 1;
        std::string_view line = lines.lines[lines.next++];
        std::string_view content = TrimRight(TrimLeft(line));
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        // Blank lines are not kept; the writer puts one before each key. A text with nothing but
        // blank lines parses as an empty document, without needing the header.
        if (content.empty()) continue;
        if (!headerSeen) {
            if (content != kHeader) return fail("the file does not begin with \"" + std::string(kHeader) + "\"");
            headerSeen = true;
            continue;
        }
        if (content.front() == ';') {
            // Comments before the first key have no key to belong to and go to the preamble. Later
            // ones become entries that are not values, which holds their place among the values.
            if (document.keys.empty()) {
                document.preamble.emplace_back(line);
            } else {
                document.keys.back().entries.push_back(kvRegistryEntry{false, {}, 0, {}, std::string(line)});
            }
            continue;
        }
        if (content.front() == '[') {
            // Three characters are the least a named key can have, so "[]" is refused. The name
            // runs to the last bracket and is not unescaped.
            if (content.size() < 3 || content.back() != ']') return fail("a key line must be [name]");
            document.keys.push_back(
                kvRegistryKey{DecodeText(content.substr(1, content.size() - 2)), std::string(line), {}});
            continue;
        }
        if (content.front() == '"' || content.front() == '@') {
            if (document.keys.empty()) return fail("a value before the first key");
            kvRegistryEntry entry;
            std::string what;
            if (!ParseValue(line, lines, entry, what)) return fail(what);
            // Such a value is reported in unreadable and does not fail the file. As it never
            // enters the document, writing the document leaves it out.
            if (HoldsInnerNul(entry)) {
                document.unreadable.push_back("line " + std::to_string(number) + ": \"" + WideToUtf8(entry.name) +
                                              "\" holds a NUL; left out");
                continue;
            }
            document.keys.back().entries.push_back(std::move(entry));
            continue;
        }
        return fail("not a key, a value or a comment");
    }
    return true;
}

std::string WriteRegistryFile(const kvRegistryDocument& document) {
    std::string out(kHeader);
    out += '\n';
    for (const auto& line : document.preamble) out += line + '\n';
    for (const auto& key : document.keys) {
        out += '\n';
        // A key with no raw text, such as one built in memory, is written from its path.
        out += key.text.empty() ? "[" + WideToUtf8(key.path) + "]" : key.text;
        out += '\n';
        for (const auto& entry : key.entries) {
            out += entry.text.empty() ? FormatValue(entry) : entry.text;
            out += '\n';
        }
    }
    // Everything above uses '\n' alone, also inside multi-line values, so this one pass sets all
    // line ends. The reserve is an estimate of one break per 16 characters; the string grows if
    // there are more.
    if (!document.crlfLineEnds) return out;
    std::string crlf;
    crlf.reserve(out.size() + out.size() / 16);
    for (char c : out) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// Names must fit on one line of the file and come back the same. An empty name passes: it means
// the default value, or the key itself in RegCreateKeyExW.
bool IsWritableRegistryName(std::wstring_view name) {
    for (wchar_t c : name)
        if (c == L'\n' || c == L'\r' || c == L'\0' || !IsValidScalar(c)) return false;
    return true;
}
