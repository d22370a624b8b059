#pragma once
// Texts and message boxes as the logic asks for them, without windows: the
// program's shell fills this in, a program without windows may give none
// (and then nothing is shown).
#include "platform/kernel/win_types.h"

class kvIUserMessages {
public:
    virtual ~kvIUserMessages() = default;
    // Text id of the program's string table into buffer (capacity characters,
    // always terminated): the characters copied, 0 when there is no such text.
    virtual int LoadText(UINT id, wchar_t* buffer, int capacity) = 0;
    // A message box with no owner, this caption and one OK button.
    virtual int ShowMessage(const wchar_t* text, const wchar_t* caption) = 0;
};
