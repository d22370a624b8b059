#pragma once
// Sentence assembly: received bytes, in chunks of any size, become the texts
// of whole sentences ('$' to LF). Pure on a byte array; the reader thread
// feeds it one read at a time and queues what it hands out. See the essay in
// sentence_assembly.cpp.
#include <cstddef>
#include <functional>

#include "platform/kernel/win_types.h"

// Characters in one piece, terminator included.
constexpr DWORD kSentencePieceCapacity = 16;
// Characters the assembly holds, terminator included.
constexpr std::size_t kAssemblyCapacity = 1024;

// Takes the next piece of a chunk: at most capacity - 1 characters, ending
// after LF or before a '$' that starts a new text. Returns the bytes consumed
// (0 only when a '$' was given back and *split is now TRUE).
DWORD TakeSentencePiece(const BYTE* bytes, DWORD count, wchar_t* piece, DWORD capacity, BOOL* split);

class kvCSentenceAssembler {
public:
    using Sink = std::function<void(const wchar_t* text)>;

    // Assembles one chunk; every finished text goes to queue, in order.
    void ProcessReceivedBytes(const BYTE* bytes, DWORD count, const Sink& queue);

    // The text received since the last one queued (not yet a whole sentence).
    const wchar_t* Pending() const { return text; }
    std::size_t PendingLength() const { return length; }

private:
    void Append(const wchar_t* piece, const Sink& queue);
    void Finish(const Sink& queue);

    wchar_t text[kAssemblyCapacity] = {};
    std::size_t length = 0;
};
