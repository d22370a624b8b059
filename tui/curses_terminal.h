#pragma once
// The only file that knows ncurses: starts and ends the terminal, shows a
// grid of cells, and reads one key or click at a time.
#include "tui/input_handler.h"
#include "tui/screen_grid.h"

class kvCCursesTerminal {
public:
    kvCCursesTerminal() = default;
    ~kvCCursesTerminal();
    kvCCursesTerminal(const kvCCursesTerminal&) = delete;
    kvCCursesTerminal& operator=(const kvCCursesTerminal&) = delete;

    // FALSE when standard input/output is no terminal ncurses can drive.
    bool Start();
    void Stop();
    bool Started() const { return started; }

    int Width() const;
    int Height() const;
    // Whether the locale writes UTF-8 (so "…" and box lines show as they are).
    bool Unicode() const { return utf8; }
    void Show(const kvCScreenGrid& grid);

    // One pending key or click, without waiting; FALSE when there is none.
    // A resize is reported through resized.
    bool ReadKey(kvSKeyEvent& event, bool& resized);

private:
    bool started = false;
    bool utf8 = true;  // the locale writes UTF-8; otherwise frames fall back to ASCII
    int ctrlPageUp = 0;
    int ctrlPageDown = 0;
    int altDown = 0;
};
