/*
 * Stores the screen as one row-major array of cells and turns drawing calls into writes to it.
 * Fill and Frame go through Put, which clips character by character, so callers may draw partly or
 * wholly outside the grid. A later write replaces the cell, so whatever should lie on top has to
 * be drawn last.
 */
#include "tui/screen_grid.h"

#include <algorithm>

// The parameters hide the members, so this-> picks the clamped sizes; a raw -1 would convert to a
// huge cell count.
kvCScreenGrid::kvCScreenGrid(int width, int height)
    : width(std::max(width, 0)), height(std::max(height, 0)),
      cells(static_cast<std::size_t>(this->width) * static_cast<std::size_t>(this->height)) {}

int kvCScreenGrid::Put(int row, int column, std::wstring_view text, unsigned attributes) {
    for (wchar_t character : text) {
        if (row >= 0 && row < height && column >= 0 && column < width) {
            kvSCell& cell = cells[static_cast<std::size_t>(row * width + column)];
            cell.character = character < L' ' ? L' ' : character;
            cell.attributes = attributes;
        }
        // Clipped characters advance the column too: text put at column -2 shows from its third
        // character, and the returned end may lie off the grid.
        ++column;
    }
    return column;
}

void kvCScreenGrid::Fill(int row, int column, int count, wchar_t character, unsigned attributes) {
    for (int i = 0; i < count; ++i) Put(row, column + i, std::wstring_view(&character, 1), attributes);
}

void kvCScreenGrid::AddAttributes(int row, int column, int count, unsigned attributes) {
    if (row < 0 || row >= height) return;
    // Both ends are clipped: column -2 with count 5 touches columns 0 to 2.
    for (int i = std::max(column, 0); i < std::min(column + count, width); ++i)
        cells[static_cast<std::size_t>(row * width + i)].attributes |= attributes;
}

void kvCScreenGrid::Frame(int top, int left, int bottom, int right, std::wstring_view title, unsigned attributes) {
    if (bottom <= top || right <= left) return;
    Fill(top, left + 1, right - left - 1, L'─', attributes);
    Fill(bottom, left + 1, right - left - 1, L'─', attributes);
    for (int row = top + 1; row < bottom; ++row) {
        Put(row, left, L"│", attributes);
        Put(row, right, L"│", attributes);
    }
    Put(top, left, L"┌", attributes);
    Put(top, right, L"┐", attributes);
    Put(bottom, left, L"└", attributes);
    Put(bottom, right, L"┘", attributes);
    if (!title.empty()) {
        int end = Put(top, left + 2, L" ", attributes);
        end = Put(top, end, title, attributes);
        Put(top, end, L" ", attributes);
    }
}

std::wstring kvCScreenGrid::RowText(int row) const {
    std::wstring text;
    for (int column = 0; column < width; ++column) text += At(row, column).character;
    return text;
}

wchar_t AsciiFallback(wchar_t character) {
    switch (character) {
        case L'─': return L'-';
        case L'│': return L'|';
        case L'┌':
        case L'┐':
        case L'└':
        case L'┘': return L'+';
        default: return character < 0x80 ? character : L'?';
    }
}
