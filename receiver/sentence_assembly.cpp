// Sentence assembly.
//
// The problem. The receiver talks in lines such as
//     $CRMSS,27,18,313.0,100*4A<CR><LF>
// but the reader thread sees only what one serial read returned, cut
// wherever the read ended. A sentence can arrive in three reads, two
// sentences can share one, a read can end between CR and LF, and line noise,
// a half sentence after a reconnect or bytes above 0x7F can sit between two
// sentences. The assembler keeps the text since the last finished one and
// cuts it into queue entries:
//   - LF ends a text; CR and LF are never part of it, so a blank line (CR LF
//     alone) finishes an empty text;
//   - a '$' always begins a new sentence: text that had not ended by then
//     (a sentence cut short, noise after the last LF) is dropped, never
//     joined to what follows, so "$CRMSS,27,1" then "$CRMSS,30,20,..." give
//     the second sentence alone;
//   - the blank is a character; other control bytes and bytes that are not a
//     character of their own (0x80 and above) are dropped, and what follows
//     them is kept;
//   - text that runs on without LF is queued when the buffer is full and the
//     assembly starts afresh, so the buffer never overflows.
//
// Nothing is allocated until a text is handed out.
//
// Invariants: length < kAssemblyCapacity and text[length] is the terminator;
// no handed-out text holds CR, LF or any other control character.
#include "receiver/sentence_assembly.h"

#include "platform/kernel/text.h"

namespace {

// The character a received byte stands for, or L'\0' when it is dropped.
wchar_t CharacterOf(BYTE byte) {
    if (byte < 0x20 || byte >= 0x7F) return L'\0';
    return SingleByteToWide(byte);
}

}  // namespace

void kvCSentenceAssembler::ProcessReceivedBytes(const BYTE* bytes, DWORD count, const Sink& queue,
                                                const Sink& dropped) {
    for (DWORD at = 0; at < count; ++at) {
        const BYTE byte = bytes[at];
        if (byte == '\n') {
            Finish(queue);
            continue;
        }
        if (byte == '$' && length > 0) Finish(dropped);
        if (wchar_t character = CharacterOf(byte); character != L'\0') Append(character, queue);
    }
}

void kvCSentenceAssembler::Append(wchar_t character, const Sink& queue) {
    if (length + 1 == kAssemblyCapacity) Finish(queue);
    text[length++] = character;
    text[length] = L'\0';
}

void kvCSentenceAssembler::Finish(const Sink& sink) {
    if (sink) sink(text);
    length = 0;
    text[0] = L'\0';
}
