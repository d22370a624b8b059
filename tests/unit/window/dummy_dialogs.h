/*
 * Control rows make up dialog templates, and the templates, a string table and a bitmap table make
 * up one constant module, whose address serves as the instance handle that tests pass when they
 * create dialogs by number. Dialog procedures turn the messages they get into Event values and add
 * them to an EventLog. Tests take them out and compare them with an expected list, so both the
 * order and the fields of the events count.
 */
#pragma once
// A small resource module of dummy dialogs for the window model's tests, and
// a log of what dialog procedures received, safe to read from any thread.
#include <iterator>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "platform/window/win_api.h"

namespace dummy {

// Numbered on from 11, so kButton is 16. The sheet tests use 0 and negative numbers for a focus
// that is on no control, so ids must stay above 0.
enum : int {
    kRadioA1 = 11, kRadioA2, kRadioB1, kRadioB2, kCheck, kButton, kSortedList, kPlainList, kStatus,
    kLabel, kDisabledButton,
};
enum : UINT { kControlsDialog = 1, kFirstPage = 2, kSecondPage = 3, kThirdPage = 4, kLogo = 9 };
enum : UINT { kSecondTitle = 100 };

using enum kvEControlKind;

// The order of the rows makes the groups: WS_GROUP opens one that runs to the next row with that
// flag. A1, A2 and the sorted list are the first, B1 and B2 the second, and the check box ends
// that one.
inline const kvSDialogControl kControlRows[] = {
    {kRadioA1, RadioButton, L"A1", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 4, 4, 40, 10, 0},
    {kRadioA2, RadioButton, L"A2", BS_AUTORADIOBUTTON, 4, 16, 40, 10, 0},
    {kSortedList, DropDownList, nullptr, CBS_DROPDOWNLIST | CBS_SORT, 50, 4, 40, 60, 0},  // inside group A
    {kRadioB1, RadioButton, L"B1", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 4, 28, 40, 10, 0},
    {kRadioB2, RadioButton, L"B2", BS_AUTORADIOBUTTON, 4, 40, 40, 10, 0},
    {kCheck, CheckBox, L"Check", BS_AUTOCHECKBOX | BS_MULTILINE | WS_GROUP, 4, 52, 40, 10, 0},
    {kPlainList, DropDownList, nullptr, CBS_DROPDOWNLIST, 50, 28, 40, 60, 0},
    {kButton, PushButton, L"Go", BS_PUSHBUTTON, 50, 52, 30, 12, 0},
    {kDisabledButton, PushButton, L"Never", BS_PUSHBUTTON | WS_DISABLED, 50, 66, 30, 12, 0},
    {kStatus, Static, L"idle", SS_LEFT, 4, 66, 40, 8, 0},
    {IDC_STATIC, Bitmap, nullptr, SS_BITMAP, 4, 80, 40, 8, kLogo},
};

// Shared by the three pages, so an id names a control only together with its dialog. The button
// comes first and so gets the first focus; the static text takes none.
inline const kvSDialogControl kPageRows[] = {
    {kButton, PushButton, L"Go", BS_PUSHBUTTON, 4, 4, 30, 12, 0},
    {kPlainList, DropDownList, nullptr, CBS_DROPDOWNLIST, 4, 20, 40, 60, 0},
    {kStatus, Static, L"idle", SS_LEFT, 4, 36, 60, 8, 0},
};

inline const kvSDialogTemplate kControls{kControlsDialog, L"Controls", 100, 90, L"Arial", 8, kControlRows,
                                         std::size(kControlRows)};
inline const kvSDialogTemplate kFirst{kFirstPage, L"First", 80, 50, L"Arial", 8, kPageRows, std::size(kPageRows)};
inline const kvSDialogTemplate kSecond{kSecondPage, L"Second caption", 80, 50, L"Arial", 8, kPageRows,
                                       std::size(kPageRows)};
inline const kvSDialogTemplate kThird{kThirdPage, L"Third", 80, 50, L"Arial", 8, kPageRows, std::size(kPageRows)};

inline const kvSDialogTemplate* const kDialogs[] = {&kControls, &kFirst, &kSecond, &kThird};
inline const kvSStringResource kStrings[] = {{kSecondTitle, L"Second"}};
inline const kvSBitmapResource kBitmaps[] = {{kLogo, L"LOGO"}};
inline const kvSResourceModule kModule{kStrings, std::size(kStrings), kDialogs, std::size(kDialogs),
                                       kBitmaps, std::size(kBitmaps)};

// The cast drops const to fit the handle type; the module is a constant object, so nothing may
// write through the handle.
inline HINSTANCE Module() { return const_cast<kvSResourceModule*>(&kModule); }

// What a dialog procedure saw: the page (its lParam tag), the message and, for
// WM_COMMAND and WM_NOTIFY, the control id and notification code.
struct Event {
    int page;
    UINT message;
    int id;
    UINT code;
    // Compares every field, so an expected event must have 0 where the procedure logged 0.
    bool operator==(const Event&) const = default;
};

// The code is printed as signed, since sheet notifications such as PSN_SETACTIVE are negative
// numbers kept in an unsigned field.
inline std::ostream& operator<<(std::ostream& out, const Event& event) {
    return out << "{page " << event.page << ", message 0x" << std::hex << event.message << std::dec << ", id "
               << event.id << ", code " << static_cast<int>(event.code) << "}";
}

class EventLog {
public:
    void Add(const Event& event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
    }
    std::vector<Event> Events() {
        std::lock_guard lock(mutex);
        return events;
    }
    // Swaps under the lock, so an event added at the same moment lands in this result or in the
    // next one and is not lost between a copy and a clear.
    std::vector<Event> Take() {
        std::lock_guard lock(mutex);
        std::vector<Event> taken;
        taken.swap(events);
        return taken;
    }

private:
    std::mutex mutex;
    std::vector<Event> events;
};

}  // namespace dummy
