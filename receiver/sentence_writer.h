#pragma once
// Writing a sentence as a receiver sends it: the name, the fields in the
// "C" form, then the checksum and CR LF on the wire.
//
//   $CRMSS,27,18,313.0,100  ->  $CRMSS,27,18,313.0,100*4E<CR><LF>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/win_types.h"

class kvCSentenceWriter {
public:
    explicit kvCSentenceWriter(std::wstring_view name) : name(name) {}

    void Text(std::wstring_view text) { fields.emplace_back(text); }
    void Integer(LONG value);
    // Reals carry one decimal: 313.0, 99.5.
    void Real(double value);

    // Words the field at index (from 0) otherwise, for a receiver that
    // sends it in another form; nothing when it was not written.
    void Reword(std::size_t index, std::string_view text);
    // "$CRMSS,27,18,313.0,100": without checksum and line end.
    std::string Sentence() const;

private:
    std::wstring name;
    std::vector<std::wstring> fields;
};

// "$PCSI,ACK" -> "$PCSI,ACK*6C\r\n". A leading '$' is optional in the input;
// the output always has one.
std::string FramedSentence(std::string_view sentence);

// A real with one decimal whatever the locale: 313.0
std::string OneDecimal(double value);
