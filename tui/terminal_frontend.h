#pragma once
// The terminal frontend: renders the window model with ncurses and feeds it
// keys and clicks. It starts the terminal only when there is something to
// show, so a program that ends at once (a second instance) shows nothing.
#include "platform/window/frontend.h"
#include "tui/curses_terminal.h"
#include "tui/input_handler.h"

class kvCTerminalFrontend final : public kvIWindowFrontend {
public:
    kvCTerminalFrontend();
    ~kvCTerminalFrontend();

    void WaitForInput(int wakeDescriptor) override;
    void ModelChanged() override;
    void CursorChanged(HCURSOR cursor) override;
    void BusyTick() override;

    // Ends the terminal (before the program exits).
    void Stop();
    // Set when the terminal could not be started; the sheet was cancelled.
    bool NoTerminal() const { return noTerminal; }

private:
    bool EnsureStarted();
    void Redraw();
    void HandleSignal();

    kvCCursesTerminal terminal;
    kvCInputHandler input;
    kvSScreen screen{kvCScreenGrid(0, 0), {}, false};
    bool dirty = true;
    bool noTerminal = false;
    int signalPipe[2] = {-1, -1};
};
