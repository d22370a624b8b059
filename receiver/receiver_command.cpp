// Finding a command's row in the protocol and splitting its fields; the
// rows' own readers are in receiver_protocol.cpp beside the formats.
#include "receiver/receiver_command.h"

#include <string>
#include <vector>

#include "receiver/received_sentence.h"
#include "receiver/receiver_protocol.h"

namespace {

// The result has at least one entry, since an empty body yields one empty field, and neighbouring
// commas yield empty fields that keep the later ones in place. The views point into body's
// characters and must not outlive them.
std::vector<std::string_view> SplitFields(std::string_view body) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = body.find(',');
        fields.push_back(body.substr(0, comma));
        if (comma == std::string_view::npos) return fields;
        body.remove_prefix(comma + 1);
    }
}

// "GPMSK" from "$GPMSK,,A,,A,%d".
bool NameIs(const wchar_t* format, std::string_view name) {
    std::wstring_view text(format);
    if (!text.empty() && text.front() == L'$') text.remove_prefix(1);
    // Only the part before the first comma counts: "$PCSI,1" and "$PCSI,1,0" both come down to
    // PCSI, so their readers must tell them apart by the fields.
    text = text.substr(0, text.find(L','));
    if (text.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (text[i] != static_cast<unsigned char>(name[i])) return false;
    return true;
}

}  // namespace

bool ParseReceiverCommand(const kvSReceiverProtocol& protocol, std::string_view line, kvSReceiverCommand& command) {
    const std::size_t dollar = line.rfind('$');
    if (dollar == std::string_view::npos) return false;
    std::string_view sentence = line.substr(dollar);
    while (!sentence.empty() && (sentence.back() == '\r' || sentence.back() == '\n')) sentence.remove_suffix(1);
    // Each byte as the character of its value, as the checksum counts it.
    std::wstring wide;
    for (char c : sentence) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    if (CheckSentenceChecksum(wide.c_str()) == kvEChecksum::kBad) return false;
    // The '$' sits at index 0, so in "$PCSI,1*hh" the '*' at 7 gives a count of 6, "PCSI,1".
    // Without a '*', npos - 1 still exceeds the length and substr stops at the end.
    std::vector<std::string_view> fields = SplitFields(sentence.substr(1, sentence.find('*') - 1));
    const std::string_view name = fields.front();
    fields.erase(fields.begin());
    for (const kvSCommandFormat* format : {&protocol.tuneAutomatic, &protocol.tuneManual, &protocol.requestFullStatus,
                                           &protocol.cancelFullStatus}) {
        // A fresh command for each row, because a reader may fill some members before it refuses
        // the line.
        kvSReceiverCommand parsed;
        if (format->read && NameIs(format->format, name) && format->read(protocol, fields, parsed)) {
            command = parsed;
            return true;
        }
    }
    return false;
}
