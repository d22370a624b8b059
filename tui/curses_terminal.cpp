#include "tui/curses_terminal.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <langinfo.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// Bytes of one escape sequence may arrive this far apart (a slow link, a
// split write) and still make one key; a lone Esc waits this long.
constexpr int kEscapeDelayMs = 150;

constexpr wint_t kEscape = 27;

// After an Esc that ncurses could not match to a key: the rest of a CSI
// ("ESC [ 1 ~") or SS3 ("ESC O H") sequence is read and dropped, so an
// unknown key does nothing instead of cancelling. TRUE when a sequence was
// dropped; otherwise the Esc stands alone and the byte after it is left.
bool DropUnknownSequence() {
    wint_t next = 0;
    if (get_wch(&next) != OK) return false;
    if (next != L'[' && next != L'O') {
        unget_wch(static_cast<wchar_t>(next));
        return false;
    }
    timeout(kEscapeDelayMs);
    if (next == L'O') {
        get_wch(&next);
    } else {
        // Parameter and intermediate bytes, then one final byte from @ to ~.
        while (get_wch(&next) == OK && !(next >= 0x40 && next <= 0x7E)) {
        }
    }
    nodelay(stdscr, TRUE);
    return true;
}

// Key codes for the modified keys, whatever the terminfo entry knows: the
// xterm sequences that xterm, tmux and most emulators send.
int BindKey(const char* terminfoName, const char* xtermSequence, int fallbackCode) {
    char* sequence = tigetstr(const_cast<char*>(terminfoName));
    if (sequence && sequence != reinterpret_cast<char*>(-1)) {
        int code = key_defined(sequence);
        if (code > 0) return code;
    }
    define_key(xtermSequence, fallbackCode);
    return fallbackCode;
}

// A character the locale can write, or its ASCII stand-in.
wchar_t Shown(wchar_t character, bool utf8) {
    if (utf8 || character < 0x80) return character;
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, character, &state) != static_cast<std::size_t>(-1) ? character
                                                                                   : AsciiFallback(character);
}

// What terminals send for these keys whatever TERM says: both cursor-key
// modes, and the VT220 and xterm forms of Home and End.
void DefineCommonKeys() {
    static const struct {
        const char* sequence;
        int code;
    } kKeys[] = {
        {"\033[A", KEY_UP},   {"\033OA", KEY_UP},     {"\033[B", KEY_DOWN},  {"\033OB", KEY_DOWN},
        {"\033[C", KEY_RIGHT}, {"\033OC", KEY_RIGHT}, {"\033[D", KEY_LEFT},  {"\033OD", KEY_LEFT},
        {"\033[H", KEY_HOME}, {"\033OH", KEY_HOME},   {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME},
        {"\033[F", KEY_END},  {"\033OF", KEY_END},    {"\033[4~", KEY_END},  {"\033[8~", KEY_END},
        {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    };
    for (const auto& key : kKeys)
        if (key_defined(key.sequence) <= 0) define_key(key.sequence, key.code);
}

attr_t CursesAttributes(unsigned attributes) {
    attr_t result = A_NORMAL;
    if (attributes & kCellReverse) result |= A_REVERSE;
    if (attributes & kCellDim) result |= A_DIM;
    if (attributes & kCellBold) result |= A_BOLD;
    return result;
}

}  // namespace

kvCCursesTerminal::~kvCCursesTerminal() { Stop(); }

bool kvCCursesTerminal::Start() {
    if (started) return true;
    // A pipe or /dev/null is no place for a sheet; never draw into one.
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return false;
    if (!std::getenv("TERM")) ::setenv("TERM", "xterm", 0);
    set_escdelay(kEscapeDelayMs);
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (!screen) return false;
    set_term(screen);
    started = true;
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    curs_set(0);
    mouseinterval(0);
    mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED, nullptr);
    DefineCommonKeys();
    ctrlPageUp = BindKey("kPRV5", "\033[5;5~", KEY_MAX + 1);
    ctrlPageDown = BindKey("kNXT5", "\033[6;5~", KEY_MAX + 2);
    altDown = BindKey("kDN3", "\033[1;3B", KEY_MAX + 3);
    return true;
}

void kvCCursesTerminal::Stop() {
    if (!started) return;
    endwin();
    started = false;
}

int kvCCursesTerminal::Width() const { return started ? COLS : 0; }
int kvCCursesTerminal::Height() const { return started ? LINES : 0; }

void kvCCursesTerminal::Show(const kvCScreenGrid& grid) {
    if (!started) return;
    erase();
    for (int row = 0; row < grid.Height() && row < LINES; ++row) {
        for (int column = 0; column < grid.Width() && column < COLS; ++column) {
            const kvSCell& cell = grid.At(row, column);
            wchar_t text[2] = {Shown(cell.character, utf8), L'\0'};
            cchar_t character;
            setcchar(&character, text, CursesAttributes(cell.attributes), 0, nullptr);
            mvadd_wch(row, column, &character);
        }
    }
    refresh();
}

bool kvCCursesTerminal::ReadKey(kvSKeyEvent& event, bool& resized) {
    resized = false;
    wint_t key = 0;
    int kind = get_wch(&key);
    if (kind == ERR) return false;
    event = {};
    if (kind == OK) {
        switch (key) {
            case L'\t': event.key = kvEKey::Tab; break;
            case L'\r':
            case L'\n': event.key = kvEKey::Enter; break;
            case L' ': event.key = kvEKey::Space; break;
            case kEscape:
                if (!DropUnknownSequence()) event.key = kvEKey::Escape;
                break;
            default:
                if (key >= 32 && key != 127) {
                    event.key = kvEKey::Character;
                    event.character = static_cast<wchar_t>(key);
                }
        }
        return true;
    }
    const int code = static_cast<int>(key);
    if (code == ctrlPageUp) event.key = kvEKey::CtrlPageUp;
    else if (code == ctrlPageDown) event.key = kvEKey::CtrlPageDown;
    else if (code == altDown) event.key = kvEKey::AltDown;
    else switch (code) {
        case KEY_BTAB: event.key = kvEKey::BackTab; break;
        case KEY_ENTER: event.key = kvEKey::Enter; break;
        case KEY_UP: event.key = kvEKey::Up; break;
        case KEY_DOWN: event.key = kvEKey::Down; break;
        case KEY_LEFT: event.key = kvEKey::Left; break;
        case KEY_RIGHT: event.key = kvEKey::Right; break;
        case KEY_HOME: event.key = kvEKey::Home; break;
        case KEY_END: event.key = kvEKey::End; break;
        case KEY_PPAGE: event.key = kvEKey::PageUp; break;
        case KEY_NPAGE: event.key = kvEKey::PageDown; break;
        case KEY_F(1): event.key = kvEKey::F1; break;
        case KEY_F(2): event.key = kvEKey::F2; break;
        case KEY_F(3): event.key = kvEKey::F3; break;
        case KEY_F(4): event.key = kvEKey::F4; break;
        case KEY_F(10): event.key = kvEKey::F10; break;
        case KEY_RESIZE: resized = true; break;
        case KEY_MOUSE: {
            MEVENT mouse;
            if (getmouse(&mouse) == OK && (mouse.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED))) {
                event.key = kvEKey::Click;
                event.row = mouse.y;
                event.column = mouse.x;
            }
            break;
        }
        default: break;
    }
    return true;
}
