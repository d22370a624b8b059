/*
 * Keeps wide texts in a singly linked queue: Append adds at the tail and the Pop functions read
 * the head's text and then drop the node, so texts come out in the order they went in. Each node
 * owns its text but not its successor; its destructor leaves next alone, which lets RemoveHead
 * free one node at a time. The functions take the address of the owner's head pointer because both
 * adding and removing may change it.
 */
#include "serial/string_list.h"

#include <cwchar>
#include <new>

#include "platform/kernel/machine_numbers.h"
#include "platform/kernel/text.h"

namespace {

// A fresh heap copy of text with its terminator; null when text is null or
// memory runs out.
wchar_t* CopyText(const wchar_t* text) {
    if (!text) return nullptr;
    std::size_t length = std::wcslen(text);
    wchar_t* copy = new (std::nothrow) wchar_t[length + 1];
    if (copy) std::wmemcpy(copy, text, length + 1);
    return copy;
}

// Unlinks and frees the head node; the caller has checked that there is one.
void RemoveHead(kvCStringList** head) {
    kvCStringList* old = *head;
    *head = old->next;
    delete old;
}

bool HasHead(kvCStringList** head) { return head && *head; }

}  // namespace

kvCStringList::kvCStringList(const wchar_t* text) : text(CopyText(text)) {}

kvCStringList::~kvCStringList() { delete[] text; }

void kvCStringList::Append(kvCStringList** head, const wchar_t* text) {
    if (!head) return;
    kvCStringList* node = new (std::nothrow) kvCStringList(text);
    if (!node) return;
    // The constructor cannot report a failed copy, so it shows here as a null text for a non-null
    // argument. A null argument is legitimate and gives a node without text.
    if (text && !node->text) {  // the copy of the text failed
        delete node;
        return;
    }
    // Walking the links rather than the nodes lets an empty list take the same path: slot is then
    // head itself.
    kvCStringList** slot = head;
    while (*slot) slot = &(*slot)->next;
    *slot = node;
}

unsigned kvCStringList::GetCount(const kvCStringList* node) {
    unsigned count = 0;
    for (; node; node = node->next) ++count;
    return count;
}

wchar_t* kvCStringList::PopText(kvCStringList** head, wchar_t* buffer, unsigned capacity) {
    const bool canStore = buffer && capacity > 0;
    // Terminated first, so an empty list or a node without text yields an empty string. The head
    // is dropped even when nothing can be stored.
    if (canStore) buffer[0] = L'\0';
    if (!HasHead(head)) return buffer;
    if (canStore && (*head)->text) {
        std::size_t length = std::wcslen((*head)->text);
        // One place is kept for the terminator: capacity 4 turns "12345" into "123".
        if (length > capacity - 1) length = capacity - 1;
        std::wmemcpy(buffer, (*head)->text, length);
        buffer[length] = L'\0';
    }
    RemoveHead(head);
    return buffer;
}

LONG kvCStringList::PopInteger(kvCStringList** head) {
    if (!HasHead(head)) return 0;
    LONG value = WideToLong((*head)->text);
    RemoveHead(head);
    return value;
}

double kvCStringList::PopReal(kvCStringList** head) {
    if (!HasHead(head)) return 0.0;
    double value = ReadRealC((*head)->text);
    RemoveHead(head);
    return value;
}

bool kvCStringList::PopCheckedInteger(kvCStringList** head, LONG& value) {
    // An empty list reports true with 0, so a missing field does not count as an overflow.
    value = 0;
    if (!HasHead(head)) return true;
    const bool fits = ReadLongField((*head)->text, value);
    RemoveHead(head);
    return fits;
}

bool kvCStringList::PopCheckedReal(kvCStringList** head, double& value) {
    value = 0.0;
    if (!HasHead(head)) return true;
    const bool finite = ReadRealField((*head)->text, value);
    RemoveHead(head);
    return finite;
}

void kvCStringList::RemoveAll(kvCStringList** head) {
    while (HasHead(head)) RemoveHead(head);
}

wchar_t* AssignText(wchar_t** slot, const wchar_t* text) {
    if (!slot || !text) return nullptr;
    // Copied before the old text goes, so a slot may be given its own text.
    wchar_t* copy = CopyText(text);
    delete[] *slot;
    *slot = copy;
    return copy;
}
