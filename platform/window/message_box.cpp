#include <atomic>

#include "platform/kernel/debug_output.h"
#include "platform/window/win_api.h"

namespace {
std::atomic<kvMessageBoxPresenter> messageBoxPresenter{nullptr};
}

void SetMessageBoxPresenter(kvMessageBoxPresenter presenter) { messageBoxPresenter = presenter; }

int MessageBoxW(HWND, const wchar_t* text, const wchar_t* caption, UINT type) {
    if (kvMessageBoxPresenter presenter = messageBoxPresenter.load()) return presenter(text, caption, type);
    NKDbgPrintfW(L"[MessageBox] %s: %s\n", caption ? caption : L"", text ? text : L"");
    return IDOK;
}
