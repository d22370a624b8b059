// Drop-down lists: items with a data word each, one selected or none, kept
// in order ignoring letter case when the list is sorted (CBS_SORT).
//
//   CB_FINDSTRINGEXACT, start 2 in {"", "COM1:", "com1:", "COM2:"} with "Com1:"
//   looks at 3, then wraps to 0, 1: the answer is 1.
#include <algorithm>
#include <cwchar>

#include "platform/kernel/text.h"
#include "platform/window/controls.h"

namespace {

bool ValidIndex(const kvCWindow& list, WPARAM index) { return index < list.items.size(); }

LRESULT AddString(kvCWindow& list, const wchar_t* text) {
    kvSListItem item{text ? text : L"", 0};
    auto at = list.items.end();
    // After every item that is not greater, so equal texts keep the order they came in.
    if (list.style & CBS_SORT)
        at = std::upper_bound(list.items.begin(), list.items.end(), item, [](const kvSListItem& a, const kvSListItem& b) {
            return CompareWideNoCase(a.text.c_str(), b.text.c_str()) < 0;
        });
    auto index = static_cast<int>(at - list.items.begin());
    list.items.insert(at, std::move(item));
    if (list.selection >= index) ++list.selection;
    kvNotifyModelChanged();
    return index;
}

LRESULT FindStringExact(const kvCWindow& list, WPARAM start, const wchar_t* text) {
    std::size_t count = list.items.size();
    if (count == 0 || !text) return CB_ERR;
    // -1 (and any index past the end) searches the whole list from the top.
    std::size_t first = ValidIndex(list, start) ? start + 1 : 0;
    for (std::size_t step = 0; step < count; ++step) {
        std::size_t index = (first + step) % count;
        if (CompareWideNoCase(list.items[index].text.c_str(), text) == 0) return static_cast<LRESULT>(index);
    }
    return CB_ERR;
}

LRESULT SetCurrentSelection(kvCWindow& list, WPARAM index) {
    int selection = ValidIndex(list, index) ? static_cast<int>(index) : -1;
    if (list.selection != selection) {
        list.selection = selection;
        kvNotifyModelChanged();
    }
    return selection < 0 ? CB_ERR : selection;
}

LRESULT CopyText(const std::wstring& text, wchar_t* buffer, std::size_t capacity) {
    if (!buffer || capacity == 0) return 0;
    std::size_t count = std::min(text.size(), capacity - 1);
    std::wmemcpy(buffer, text.data(), count);
    buffer[count] = L'\0';
    return static_cast<LRESULT>(count);
}

LRESULT ListMessage(kvCWindow& list, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case CB_ADDSTRING:
        return AddString(list, reinterpret_cast<const wchar_t*>(lParam));
    case CB_RESETCONTENT:
        if (!list.items.empty() || list.selection != -1) {
            list.items.clear();
            list.selection = -1;
            kvNotifyModelChanged();
        }
        return CB_OKAY;
    case CB_GETCOUNT:
        return static_cast<LRESULT>(list.items.size());
    case CB_SETCURSEL:
        return SetCurrentSelection(list, wParam);
    case CB_GETCURSEL:
        return list.selection < 0 ? CB_ERR : list.selection;
    case CB_SETITEMDATA:
        if (!ValidIndex(list, wParam)) return CB_ERR;
        list.items[wParam].data = lParam;
        return CB_OKAY;
    case CB_GETITEMDATA:
        return ValidIndex(list, wParam) ? list.items[wParam].data : CB_ERR;
    case CB_GETLBTEXTLEN:
        return ValidIndex(list, wParam) ? static_cast<LRESULT>(list.items[wParam].text.size()) : CB_ERR;
    case CB_GETLBTEXT: {
        // The caller sized the buffer from CB_GETLBTEXTLEN, as with the original.
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        if (!ValidIndex(list, wParam) || !buffer) return CB_ERR;
        const std::wstring& text = list.items[wParam].text;
        return CopyText(text, buffer, text.size() + 1);
    }
    case CB_FINDSTRINGEXACT:
        return FindStringExact(list, wParam, reinterpret_cast<const wchar_t*>(lParam));
    case WM_GETTEXT:
        return CopyText(list.selection < 0 ? std::wstring() : list.items[list.selection].text,
                        reinterpret_cast<wchar_t*>(lParam), wParam);
    case WM_GETTEXTLENGTH:
        return list.selection < 0 ? 0 : static_cast<LRESULT>(list.items[list.selection].text.size());
    case WM_SETTEXT:
        return CB_ERR;  // a drop-down list shows its selection, nothing else
    default:
        return DefWindowProcW(list.handle, message, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK kvComboBoxProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return kvWithWindow(handle, LRESULT{CB_ERR},
                        [&](kvCWindow& list) { return ListMessage(list, message, wParam, lParam); });
}
