/*
 * Collects a sentence's fields as wide text in the order they are added, joins them behind the
 * name with commas, and frames the result for the wire. Sentence leaves the writer unchanged, so
 * it can be called again after more fields or a Reword. FramedSentence needs no writer: it strips
 * a leading '$' so that the checksum covers only the text between '$' and '*'.
 */
#include "receiver/sentence_writer.h"

#include <charconv>

#include "receiver/received_sentence.h"

namespace {

// The protocol's text is ASCII; anything wider is cut to its low byte, as
// the port writes it.
std::string Narrow(std::wstring_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text) narrow += static_cast<char>(c);
    return narrow;
}

}  // namespace

std::string OneDecimal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    // to_chars writes no terminator, so result.ptr marks the end of the text.
    return std::string(buffer, result.ptr);
}

void kvCSentenceWriter::Integer(LONG value) { fields.push_back(std::to_wstring(value)); }

void kvCSentenceWriter::Real(double value) {
    const std::string text = OneDecimal(value);
    fields.emplace_back(text.begin(), text.end());
}

void kvCSentenceWriter::Reword(std::size_t index, std::string_view text) {
    // The name is not counted: in $CRMSS,27,18,313.0,100 index 2 is 313.0.
    if (index < fields.size()) fields[index].assign(text.begin(), text.end());
}

std::string kvCSentenceWriter::Sentence() const {
    std::string text = Narrow(name);
    // The comma goes before each field, so an empty field still holds its place as ",,".
    for (const std::wstring& field : fields) text += ',' + Narrow(field);
    return text;
}

std::string FramedSentence(std::string_view sentence) {
    if (!sentence.empty() && sentence.front() == '$') sentence.remove_prefix(1);
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    const unsigned sum = SentenceChecksum(sentence);
    std::string framed;
    // The six extra characters are '$', '*', two hex digits, CR and LF.
    framed.reserve(sentence.size() + 6);
    framed += '$';
    framed += sentence;
    framed += '*';
    // High digit first, always two: 0x6C gives '6', then 'C'.
    framed += kHexDigits[(sum >> 4) & 0x0F];
    framed += kHexDigits[sum & 0x0F];
    framed += "\r\n";
    return framed;
}
