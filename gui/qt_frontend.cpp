#include "gui/qt_frontend.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>

namespace gui {
namespace {

bool Readable(int descriptor) {
    pollfd wake{descriptor, POLLIN, 0};
    return ::poll(&wake, 1, 0) > 0 && (wake.revents & POLLIN);
}

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

// The sheet's meaning of a key; Key::None for keys it leaves alone.
Input KeyInput(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool control = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    Input input{Input::Kind::Key, Key::None, 0, 0, -1};
    switch (event.key()) {
        case Qt::Key_Tab: input.key = control ? (shift ? Key::PreviousPage : Key::NextPage) : (shift ? Key::BackTab : Key::Tab); break;
        case Qt::Key_Backtab: input.key = control ? Key::PreviousPage : Key::BackTab; break;
        case Qt::Key_PageUp: input.key = control ? Key::PreviousPage : Key::PageUp; break;
        case Qt::Key_PageDown: input.key = control ? Key::NextPage : Key::PageDown; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: input.key = Key::Enter; break;
        case Qt::Key_Space: input.key = Key::Space; break;
        case Qt::Key_Escape: input.key = Key::Escape; break;
        case Qt::Key_Up: input.key = alt ? Key::OpenList : Key::Up; break;
        case Qt::Key_Down: input.key = alt ? Key::OpenList : Key::Down; break;
        case Qt::Key_Left: input.key = Key::Left; break;
        case Qt::Key_Right: input.key = Key::Right; break;
        case Qt::Key_Home: input.key = Key::Home; break;
        case Qt::Key_End: input.key = Key::End; break;
        case Qt::Key_F4: input.key = Key::OpenList; break;
        default: {
            const QString text = event.text();
            if (!control && !alt && text.size() == 1 && text.at(0).isPrint()) {
                input.key = Key::Character;
                input.character = static_cast<wchar_t>(text.at(0).unicode());
            }
            break;
        }
    }
    return input;
}

}  // namespace

QtFrontend::QtFrontend(FrontendOptions given) : options(std::move(given)) {
    window = std::make_unique<SheetWindow>(options.look, [this](const Input& input) { Accept(input); });
    qApp->installEventFilter(this);
    if (options.stopSignals >= 0) {
        stopNotifier = std::make_unique<QSocketNotifier>(options.stopSignals, QSocketNotifier::Read);
        connect(stopNotifier.get(), &QSocketNotifier::activated, this, [this] {
            signalfd_siginfo info;
            while (::read(options.stopSignals, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                stopping = stopArrived = true;
        });
    }
}

QtFrontend::~QtFrontend() {
    qApp->removeEventFilter(this);
    if (busy) QApplication::restoreOverrideCursor();
}

void QtFrontend::Accept(const Input& input) {
    if (blocked) return;  // what the user does while the thread is blocked is dropped
    pending.push_back(input);
}

bool QtFrontend::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType() || !IsUserInput(event->type())) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (blocked) return true;
    // Keys for the sheet are the sheet's; its message boxes and an open
    // list's pop-up (windows of their own) keep their native keys.
    if (widget->window() != window.get() || QApplication::activePopupWidget()) return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease &&
        event->type() != QEvent::ShortcutOverride)
        return false;
    const Input input = KeyInput(*static_cast<QKeyEvent*>(event));
    if (input.key == Key::None) return false;
    if (event->type() == QEvent::KeyPress) Accept(input);
    return true;
}

void QtFrontend::ModelChanged() { dirty = true; }

void QtFrontend::Redraw() {
    if (!dirty) return;
    dirty = false;
    UiState state = ReadUiState();
    state.sheetStop = sheetStop;
    window->Show(state, options.iconText ? options.iconText() : std::wstring());
}

void QtFrontend::Repaint() {
    Redraw();
    // The thread is blocked, not waiting for the user: what the user does
    // now is dropped, the rest (paint, resize) goes on.
    blocked = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    blocked = false;
}

void QtFrontend::CursorChanged(HCURSOR cursor) {
    const bool wait = IsWaitCursor(cursor);
    if (wait == busy) return;
    busy = wait;
    if (busy) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // On screen before the caller blocks the thread (or, when the sheet
        // is ending, off it: the display is told before the thread blocks).
        dirty = true;
        Repaint();
        if (!window->isVisible()) QGuiApplication::sync();
    } else {
        QApplication::restoreOverrideCursor();
        dirty = true;
    }
}

void QtFrontend::BusyTick() {
    if (busy) Repaint();
}

void QtFrontend::WatchWake(int descriptor) {
    if (wake && wakeDescriptor == descriptor) return;
    wakeDescriptor = descriptor;
    wake = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    wake->setEnabled(false);
    connect(wake.get(), &QSocketNotifier::activated, this, [this] { woken = true; });
}

void QtFrontend::PerformNext() {
    const Input input = pending.front();
    pending.pop_front();
    UiState state = ReadUiState();
    state.sheetStop = sheetStop;
    const Action action = MapInput(input, state);
    if (action.kind == Action::Kind::OpenList) {
        window->OpenList(action.control);
        return;
    }
    if (action.kind == Action::Kind::FocusSheet) {
        sheetStop = static_cast<SheetStop>(action.index);
        dirty = true;
        return;
    }
    // A click or a focus moved onto the page takes the focus off the
    // sheet's buttons; a tab clicked puts it on the strip.
    if (action.kind == Action::Kind::Click || action.kind == Action::Kind::Select || action.kind == Action::Kind::Focus)
        sheetStop = SheetStop::Page;
    if (input.kind == Input::Kind::ClickTab) sheetStop = SheetStop::Tabs;
    // May run a dialog procedure that opens a message box and calls
    // WaitForInput again before it returns.
    Perform(action);
    dirty = true;
}

bool QtFrontend::StopStep() {
    // One step a call: a closed box's loop has to return before the next
    // box, or the sheet, takes its answer. Before the sheet is up (or once
    // it is closing) there is nothing to do yet: wait as usual.
    pending.clear();
    dirty = true;
    return Perform({Action::Kind::CloseMessageBox, 0, -1}) || Perform({Action::Kind::Cancel, 0, -1});
}

void QtFrontend::WaitForInput(int wakeDescriptor) {
    Redraw();
    if (stopping && StopStep()) return;
    if (pending.empty()) {
        WatchWake(wakeDescriptor);
        woken = false;
        stopArrived = false;
        wake->setEnabled(true);
        awaiting = true;
        while (pending.empty() && !woken && !stopArrived && !Readable(wakeDescriptor))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        awaiting = false;
        wake->setEnabled(false);
    }
    if (stopping && StopStep()) return;
    if (!pending.empty()) PerformNext();
}

}  // namespace gui
