#pragma once
// A singly linked list of owned wide texts, held by its owner as a head slot
// (a pointer to the first node, null when empty). Receiver reply fields, the
// sentence queue and port name lists all use it. No operation locks.
#include "platform/kernel/win_types.h"

class kvCStringList {
public:
    explicit kvCStringList(const wchar_t* text);
    // Virtual: a queue may hold nodes that carry more than the text.
    virtual ~kvCStringList();
    kvCStringList(const kvCStringList&) = delete;
    kvCStringList& operator=(const kvCStringList&) = delete;

    kvCStringList* next = nullptr;
    wchar_t* text = nullptr;

    static void Append(kvCStringList** head, const wchar_t* text);
    static unsigned GetCount(const kvCStringList* node);
    static wchar_t* PopText(kvCStringList** head, wchar_t* buffer, unsigned capacity);
    static LONG PopInteger(kvCStringList** head);
    static double PopReal(kvCStringList** head);  // in the "C" form
    // As PopInteger and PopReal (0 from an empty list), but false when the
    // digits overflow LONG or the real is not finite; the head goes anyway.
    static bool PopCheckedInteger(kvCStringList** head, LONG& value);
    static bool PopCheckedReal(kvCStringList** head, double& value);
    static void RemoveAll(kvCStringList** head);
};

// Replaces the owned text in *slot with a fresh copy of text (copied before
// the old one is released); a null text changes nothing and returns null.
wchar_t* AssignText(wchar_t** slot, const wchar_t* text);
