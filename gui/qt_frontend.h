#pragma once
// The desktop frontend: shows the window model in a Qt window and feeds it
// the user's keys and clicks.
//
// The loop. WaitForInput runs Qt's event processing until the user did
// something or the model's wake descriptor (watched by a QSocketNotifier)
// became readable. What the user does is only queued while Qt delivers it
// (a key, a click's signal); the action runs after event processing has
// returned, outside any Qt handler, one per call. So an action whose
// dialog procedure opens a message box, whose modal loop calls WaitForInput
// again, never re-enters a Qt handler, and Qt's own loop is never nested.
//
// Busy. While the model shows the wait cursor the user-interface thread
// blocks; the model calls BusyTick, which repaints and follows a resize and
// drops whatever the user does meanwhile. A message box that comes up while
// the wait cursor still shows (one at start-up) waits for the user as any
// other: input is dropped only while the thread is blocked.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QSocketNotifier>

#include "gui/sheet_window.h"
#include "platform/window/frontend.h"

namespace gui {

struct FrontendOptions {
    WindowLook look;
    // The program's main window title, for the window's icon text.
    std::function<std::wstring()> iconText;
    // A signalfd for the signals that end the program (-1: none). When one
    // comes, the program ends as Cancel ends it: message boxes are closed,
    // the sheet is cancelled, nothing is saved.
    int stopSignals = -1;
};

class QtFrontend final : public QObject, public kvIWindowFrontend {
public:
    // Needs the QApplication to exist; makes the window (shown with the sheet).
    explicit QtFrontend(FrontendOptions options);
    ~QtFrontend() override;

    void WaitForInput(int wakeDescriptor) override;
    void ModelChanged() override;
    void CursorChanged(HCURSOR cursor) override;
    void BusyTick() override;

    SheetWindow& Window() { return *window; }
    // True while the frontend waits for the user: input given now is acted on.
    bool AwaitingInput() const { return awaiting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Accept(const Input& input);
    void Redraw();
    void Repaint();
    void PerformNext();
    void WatchWake(int wakeDescriptor);
    // A stop signal came: closes the top box or cancels the sheet; false
    // when neither can be done yet.
    bool StopStep();

    FrontendOptions options;
    std::unique_ptr<SheetWindow> window;
    std::unique_ptr<QSocketNotifier> wake;
    std::unique_ptr<QSocketNotifier> stopNotifier;
    int wakeDescriptor = -1;
    std::deque<Input> pending;
    SheetStop sheetStop = SheetStop::Page;  // Tab went on to OK, Cancel or the tabs
    bool dirty = true;
    bool busy = false;     // the wait cursor shows
    bool blocked = false;  // repainting while the thread is blocked
    bool awaiting = false;
    bool woken = false;
    bool stopping = false;     // a stop signal came; the program is ending
    bool stopArrived = false;  // ...since the current wait began
};

}  // namespace gui
