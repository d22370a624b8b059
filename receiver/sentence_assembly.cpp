// Sentence assembly.
//
// The problem. The receiver talks in lines such as
//     $CRMSS,27,18,313.0,100*4A<CR><LF>
// but the reader thread sees only what one serial read returned: at most 16
// bytes, cut wherever the read time-out fell. A sentence can arrive in three
// reads, two sentences can share one, a read can end between CR and LF, and
// line noise, a half sentence after a reconnect or bytes above 0x7F can sit
// between two sentences. The assembler keeps the text since the last finished
// one and cuts it into queue entries:
//   - LF ends a text; CR and LF are never part of it, so a blank line (CR LF
//     alone) finishes an empty text;
//   - a '$' inside a chunk finishes the text before it (garbage after the last
//     LF becomes an entry of its own) and starts the next sentence; a '$' that
//     is the first byte of a chunk does not, so bytes left over from the
//     previous read stay in front of the sentence (a wait still finds the
//     sentence name inside that entry);
//   - the blank is a character; other control bytes and bytes that are not a
//     character of their own (0x80 and above) are dropped, and what follows
//     them is kept;
//   - text that runs on without LF is queued when the buffer is full and the
//     assembly starts afresh, so the buffer never overflows and nothing that
//     arrived is silently thrown away.
//
// Each chunk is cut into pieces of at most 15 characters (TakeSentencePiece)
// that are appended to the fixed buffer, so nothing is allocated until a text
// is handed out. The split flag lives for one chunk: TRUE after LF or after a
// '$' was given back, FALSE after any other byte.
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

DWORD TakeSentencePiece(const BYTE* bytes, DWORD count, wchar_t* piece, DWORD capacity, BOOL* split) {
    if (!piece || capacity == 0) return 0;
    piece[0] = L'\0';
    DWORD consumed = 0;
    DWORD stored = 0;
    while (consumed < count && stored + 1 < capacity) {
        BYTE byte = bytes[consumed];
        if (byte == '$' && !*split) {
            *split = TRUE;
            break;
        }
        *split = FALSE;
        ++consumed;
        if (byte == '\n') {
            *split = TRUE;
            break;
        }
        wchar_t character = CharacterOf(byte);
        if (character != L'\0') piece[stored++] = character;
    }
    piece[stored] = L'\0';
    return consumed;
}

void kvCSentenceAssembler::ProcessReceivedBytes(const BYTE* bytes, DWORD count, const Sink& queue) {
    const BYTE* const chunk = bytes;
    BOOL split = FALSE;
    while (count > 0) {
        wchar_t piece[kSentencePieceCapacity];
        DWORD consumed = TakeSentencePiece(bytes, count, piece, kSentencePieceCapacity, &split);
        if (consumed == 0) {
            // A '$' was given back at a piece boundary; split is set, so it is
            // taken next. Inside the chunk it still ends the text before it.
            if (bytes != chunk) Finish(queue);
            continue;
        }
        Append(piece, queue);
        if (split) Finish(queue);
        bytes += consumed;
        count -= consumed;
    }
}

void kvCSentenceAssembler::Append(const wchar_t* piece, const Sink& queue) {
    for (; *piece; ++piece) {
        if (length + 1 == kAssemblyCapacity) Finish(queue);
        text[length++] = *piece;
        text[length] = L'\0';
    }
}

void kvCSentenceAssembler::Finish(const Sink& queue) {
    if (queue) queue(text);
    length = 0;
    text[0] = L'\0';
}
