#pragma once
// A grid of character cells with attributes: what the terminal shows, built
// without a terminal so layout can be tested on its own.
#include <string>
#include <vector>

enum kvECellAttribute : unsigned {
    kCellNormal = 0,
    kCellReverse = 1u << 0,  // the focused control, the active tab
    kCellDim = 1u << 1,      // a disabled control
    kCellBold = 1u << 2,     // captions, default buttons
};

struct kvSCell {
    wchar_t character = L' ';
    unsigned attributes = kCellNormal;
};

class kvCScreenGrid {
public:
    kvCScreenGrid(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }
    const kvSCell& At(int row, int column) const { return cells[static_cast<std::size_t>(row * width + column)]; }

    // Writes text from (row, column) rightwards; what falls off the screen is
    // the only part ever lost. Returns the column after the text.
    int Put(int row, int column, std::wstring_view text, unsigned attributes = kCellNormal);
    void Fill(int row, int column, int count, wchar_t character, unsigned attributes = kCellNormal);
    void AddAttributes(int row, int column, int count, unsigned attributes);
    // A frame of box-drawing lines; title (if any) in its top edge.
    void Frame(int top, int left, int bottom, int right, std::wstring_view title, unsigned attributes);

    std::wstring RowText(int row) const;

private:
    int width;
    int height;
    std::vector<kvSCell> cells;
};

// What a cell shows on a terminal that cannot show the character (no UTF-8
// locale): frame lines as + - |, any other character as ?.
wchar_t AsciiFallback(wchar_t character);
