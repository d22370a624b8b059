#pragma once
// Sentence assembly: received bytes, in chunks of any size, become the texts
// of whole sentences ('$' to LF). Pure on a byte array; the reader thread
// feeds it one read at a time and queues what it hands out. See the essay in
// sentence_assembly.cpp.
#include <cstddef>
#include <functional>

#include "platform/kernel/win_types.h"

// Characters the assembly holds, terminator included.
constexpr std::size_t kAssemblyCapacity = 1024;

class kvCSentenceAssembler {
public:
    using Sink = std::function<void(const wchar_t* text)>;

    // Assembles one chunk; every finished text goes to queue, in order, and
    // every text a '$' cut short goes to dropped (when given).
    void ProcessReceivedBytes(const BYTE* bytes, DWORD count, const Sink& queue, const Sink& dropped = {});

    // The text received since the last one queued (not yet a whole sentence).
    const wchar_t* Pending() const { return text; }
    std::size_t PendingLength() const { return length; }

private:
    void Append(wchar_t character, const Sink& queue);
    void Finish(const Sink& sink);

    wchar_t text[kAssemblyCapacity] = {};
    std::size_t length = 0;
};
