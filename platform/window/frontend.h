#pragma once
// The frontend interface: what a renderer (the terminal UI, the headless test
// driver) implements to show the window model and to feed it the user's
// actions. The model knows nothing of terminals; the frontend never touches a
// window directly, only through what this header offers.
//
// Threads. Everything here runs on the user-interface thread: the thread
// that runs the sheet and the message boxes. The model calls the frontend
// only from that thread, and the frontend calls the reads and actions below
// only from it (typically from inside WaitForInput).
//
// The loop. Whenever the user-interface thread has nothing to do (no posted
// message, no call from another thread) in any of its loops (GetMessageW,
// the sheet, a message box), it calls WaitForInput with the wake descriptor
// of its queue. The frontend blocks until either the user does something or
// the descriptor becomes readable, turns the input into actions, and
// returns. Example, for a terminal:
//
//     void WaitForInput(int wake) override {
//         if (dirty) Redraw();                       // from ModelChanged
//         pollfd fds[] = {{0, POLLIN, 0}, {wake, POLLIN, 0}};
//         if (poll(fds, 2, -1) > 0 && (fds[0].revents & POLLIN)) HandleKey(getch());
//     }
//
// The wake descriptor is readable while anything waits in the queue; never
// read from it or close it. Returning without input is harmless. The loop
// also waits before the sheet is shown and after it closed, when there is
// nothing to draw (hasSheet false).
//
// Re-entry. An action runs the page's dialog procedure before it returns.
// That procedure may show a message box, whose modal loop calls WaitForInput
// again before the action returns (the box is closed from that inner call).
// So handle one input per call and keep no state across an action.
//
// Changes. After every change of anything visible (a text, an enabled or
// checked state, list items or selection, the page shown, a message box
// shown or closed, focus) the model calls ModelChanged. Many changes come in
// bursts (filling a list of 85 items): set a dirty flag there and redraw
// before blocking. kvUiGeneration() counts the changes too.
//
// Reading. kvUiSnapshot() copies everything there is to draw: the sheet (its
// caption, tab titles, the active page, each page's controls with kind, text,
// rectangle in dialog units, style, enabled, checked, list items and
// selection, focus), the message boxes above it (last one on top) and whether
// the wait cursor shows. The copy stays valid after the model moves on. The
// sheet has OK and Cancel and no Apply button; a message box has one OK.
// The focus is the model's: it starts on a page's first focusable control
// and leaves a control that gets disabled; Tab is kvUiMoveFocus, which goes
// round the page's controls, then OK, Cancel and the tab strip (sheet.focus).
//
// Acting. The kvUi* actions below do what a user's click or key does and
// answer false when the user could not have done it (disabled control, a
// message box covers the sheet, no such page). Controls are named by the
// `window` handle of their snapshot entry.
#include <memory>
#include <string>
#include <vector>

#include "platform/window/plot_data.h"
#include "platform/window/sheet_focus.h"
#include "platform/window/win_api.h"

class kvIWindowFrontend {
public:
    // Block until user input or until wakeDescriptor is readable; act on the
    // input through the kvUi* actions; return.
    virtual void WaitForInput(int wakeDescriptor) = 0;
    // Something visible changed; called synchronously, often.
    virtual void ModelChanged() = 0;
    // The cursor changed (IDC_WAIT: busy). Show it before returning: the
    // caller goes on to block the thread for seconds.
    virtual void CursorChanged(HCURSOR cursor) = 0;
    // Called on the user-interface thread at least every 100 ms while the
    // wait cursor shows and that thread blocks; redraw and follow a resize
    // here, and drop any input. Default: nothing.
    virtual void BusyTick() {}

protected:
    ~kvIWindowFrontend() = default;
};

// Installs the frontend for the whole process (nullptr: none). Install it
// before the user-interface thread starts its loops, remove it after they
// ended. Without a frontend, loops wait on their queue alone and message
// boxes answer at once.
void kvSetWindowFrontend(kvIWindowFrontend* frontend);
kvIWindowFrontend* kvGetWindowFrontend();

// ---- reading -------------------------------------------------------------------

struct kvSListItemView {
    std::wstring text;
    LPARAM data = 0;
};

struct kvSControlView {
    HWND window = nullptr;
    int id = IDC_STATIC;
    kvEControlKind kind = kvEControlKind::None;
    std::wstring text;     // a Bitmap's text is its strip; a list's is its selected item
    DWORD style = 0;       // SS_RIGHT: right-aligned text; BS_MULTILINE: may wrap
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units, from the page's top left
    bool enabled = true;
    bool focused = false;
    bool focusable = false;  // a Tab stop now: an enabled button, check, radio or list
    UINT check = BST_UNCHECKED;
    std::vector<kvSListItemView> items;  // DropDownList only, in display order
    int selection = -1;                  // index into items, -1 for none
    std::shared_ptr<const kvSPlotData> plot;  // Plot only; nullptr until set
};

struct kvSPageView {
    std::wstring title;       // the tab's text
    bool created = false;     // false until first shown: no controls yet
    int cx = 0, cy = 0;       // page size in dialog units
    std::vector<kvSControlView> controls;  // template order
};

struct kvSSheetView {
    HWND window = nullptr;
    std::wstring caption;
    int activePage = -1;
    bool closing = false;     // OK or Cancel was pressed; pages are being told
    // On Page, the focused control (if any) is marked focused; elsewhere none is.
    kvESheetFocus focus = kvESheetFocus::Page;
    std::vector<kvSPageView> pages;
};

struct kvSMessageBoxView {
    std::wstring text;
    std::wstring caption;
    UINT type = MB_OK;
};

struct kvSUiView {
    bool hasSheet = false;
    kvSSheetView sheet;
    std::vector<kvSMessageBoxView> messageBoxes;  // bottom first, the top one last
    bool busy = false;                            // the wait cursor shows
    unsigned long generation = 0;
};

kvSUiView kvUiSnapshot();
unsigned long kvUiGeneration();
// The calling thread's wake descriptor, the one WaitForInput is given.
int kvUiWakeDescriptor();

// The control with the id on the active page of the sheet; nullptr for none.
HWND kvUiFindControl(int id);

// ---- acting ------------------------------------------------------------------------

// True when the user could act on the control now: it exists, is enabled and
// interactive, sits on the active page (or on a dialog outside the sheet) and
// no message box covers it.
bool kvUiAcceptsInput(HWND control);
// A push button notifies BN_CLICKED; a check box toggles, a radio button
// checks itself and unchecks its group, then BN_CLICKED. Focuses the control.
bool kvUiClick(HWND control);
// Selects item index of a drop-down list and notifies CBN_SELCHANGE when the
// selection changed (true without a notification when it was already selected).
bool kvUiSelectListItem(HWND list, int index);
// Focus: any focusable control of the active page; or the next/previous stop
// of the sheet's ring: the page's focusable controls in template order, OK,
// Cancel, the tab strip, and round again.
bool kvUiSetFocus(HWND control);
bool kvUiMoveFocus(bool backwards);

// True when the sheet takes OK, Cancel and page switches now (shown, not
// closing, no message box above it).
bool kvUiSheetAcceptsInput();
// Shows page index (building its dialog the first time) and sends
// PSN_SETACTIVE. The focus stays on the tab strip when it was there, and
// otherwise goes to the page.
bool kvUiShowPage(int index);
// End the sheet; the pages are told once the current action has returned.
bool kvUiPressOk();
bool kvUiPressCancel();
// Closes the top message box (its OK button).
bool kvUiCloseMessageBox();
