/*
 * Checks the linked list of texts that carries sentences and reply fields, and the helper that
 * replaces an owned text. The list has no object of its own: callers hold a head pointer, null
 * when empty, and pass its address to whatever may change it. Texts are appended at the end and
 * popped from the front, converted on the way out, and a pop removes its entry even when the text
 * does not convert or does not fit.
 */
#include "serial/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Owns a list for the length of a test.
struct List {
    kvCStringList* head = nullptr;
    // Relies on head being null already, since Append is handed its address and the first text
    // becomes the head.
    explicit List(const std::vector<const wchar_t*>& texts) {
        for (const wchar_t* text : texts) kvCStringList::Append(&head, text);
    }
    // Frees what the pops left behind, also when a test ends early.
    ~List() { kvCStringList::RemoveAll(&head); }
    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> texts;
        // Walks the nodes without removing them, so the rest can be compared after a pop.
        for (const kvCStringList* node = head; node; node = node->next) texts.emplace_back(node->text);
        return texts;
    }
};

TEST(StringList, PopsConvertTheHeadAndAlwaysRemoveIt) {
    enum class Pop { Text, Integer, Real };
    struct Case {
        // Columns that do not concern the chosen pop hold 0 or an empty text and are not looked
        // at.
        const char* legend;
        std::vector<const wchar_t*> texts;
        Pop pop;
        // Counts the terminator: with 4, "ABCDEFGH" is cut to "ABC" while "ABC" just fits.
        unsigned capacity;  // for Text
        std::wstring text;
        LONG integer;
        double real;
        std::vector<std::wstring> left;
    } cases[] = {
        {"empty list pops an empty text", {}, Pop::Text, 16, L"", 0, 0.0, {}},
        {"empty list pops 0", {}, Pop::Integer, 0, L"", 0, 0.0, {}},
        {"empty list pops 0.0", {}, Pop::Real, 0, L"", 0, 0.0, {}},
        {"12abc pops as 12", {L"12abc", L"x"}, Pop::Integer, 0, L"", 12, 0.0, {L"x"}},
        {"abc pops as 0", {L"abc"}, Pop::Integer, 0, L"", 0, 0.0, {}},
        {"leading blank before 27", {L" 27"}, Pop::Integer, 0, L"", 27, 0.0, {}},
        {"313.0 pops as a real", {L"313.0"}, Pop::Real, 0, L"", 0, 313.0, {}},
        {"empty text pops as 0", {L""}, Pop::Integer, 0, L"", 0, 0.0, {}},
        {"empty text pops as 0.0", {L""}, Pop::Real, 0, L"", 0, 0.0, {}},
        {"a text longer than the buffer is cut", {L"ABCDEFGH", L"next"}, Pop::Text, 4, L"ABC", 0, 0.0, {L"next"}},
        {"a text that fits exactly", {L"ABC"}, Pop::Text, 4, L"ABC", 0, 0.0, {}},
    };
    for (const auto& c : cases) {
        List list(c.texts);
        switch (c.pop) {
            case Pop::Text: {
                wchar_t buffer[16];
                // Makes the empty-list case prove that a terminator is written even when there is
                // nothing to copy.
                buffer[0] = L'?';
                EXPECT_EQ(kvCStringList::PopText(&list.head, buffer, c.capacity), buffer) << c.legend;
                EXPECT_EQ(std::wstring(buffer), c.text) << c.legend;
                break;
            }
            case Pop::Integer:
                EXPECT_EQ(kvCStringList::PopInteger(&list.head), c.integer) << c.legend;
                break;
            case Pop::Real:
                EXPECT_DOUBLE_EQ(kvCStringList::PopReal(&list.head), c.real) << c.legend;
                break;
        }
        // The rest of a cut text is gone with its entry: after "ABC" the list goes on with "next",
        // not with "DEFGH".
        EXPECT_EQ(list.Texts(), c.left) << c.legend;
    }
}

TEST(StringList, KeepsOwnCopiesInTheOrderAppended) {
    wchar_t text[] = L"first";
    List list({});
    kvCStringList::Append(&list.head, text);
    text[0] = L'F';  // the list holds its own copy
    kvCStringList::Append(&list.head, L"second");
    kvCStringList::Append(&list.head, L"third");
    EXPECT_EQ(kvCStringList::GetCount(list.head), 3u);
    wchar_t buffer[16];
    for (const wchar_t* expected : {L"first", L"second", L"third"})
        EXPECT_STREQ(kvCStringList::PopText(&list.head, buffer, std::size(buffer)), expected);
    // The last pop must reset the caller's head to null, since that is what marks a list as empty.
    EXPECT_EQ(list.head, nullptr);
}

TEST(StringList, CountAndRemoveAllHandleEmptyLists) {
    List list({});
    EXPECT_EQ(kvCStringList::GetCount(list.head), 0u);
    // Removing from a list that is already empty is allowed and leaves the head null.
    kvCStringList::RemoveAll(&list.head);
    EXPECT_EQ(list.head, nullptr);
    kvCStringList::Append(&list.head, L"a");
    kvCStringList::Append(&list.head, L"b");
    kvCStringList::RemoveAll(&list.head);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(kvCStringList::GetCount(nullptr), 0u);
}

TEST(AssignText, ReplacesWithACopyAndIgnoresNull) {
    wchar_t* slot = nullptr;
    const wchar_t* first = AssignText(&slot, L"COM1:");
    ASSERT_NE(first, nullptr);
    // The result is the new text in the slot itself, not a second copy, so there is one thing to
    // free.
    EXPECT_EQ(first, slot);
    EXPECT_STREQ(slot, L"COM1:");

    // Null comes back although the slot still holds a text, so the result tells whether a text was
    // assigned.
    EXPECT_EQ(AssignText(&slot, nullptr), nullptr);
    EXPECT_STREQ(slot, L"COM1:") << "a null text keeps the old one";

    // Source and old text are the same memory here, so the old one must not be freed before it has
    // been copied.
    AssignText(&slot, slot);  // its own text
    EXPECT_STREQ(slot, L"COM1:");

    AssignText(&slot, L"COM4:");
    EXPECT_STREQ(slot, L"COM4:");
    // The slot owns its text as an array, and the caller has to free the last one.
    delete[] slot;
}

}  // namespace
