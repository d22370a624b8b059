/*
 * Lays out a table in two passes: WidenColumns goes over the rows first, then AlignedLine pads
 * them to the final widths.
 */
#include "ctl/aligned_columns.h"

#include <algorithm>
#include <cwchar>

#include "platform/kernel/text.h"

namespace ctl {

namespace {

constexpr std::size_t kColumnGap = 2;

std::size_t ShownWidth(const std::string& text) {
    const std::wstring wide = Utf8ToWide(text);
    const int width = wcswidth(wide.c_str(), wide.size());
    // wcswidth gives -1 for a string with an unprintable character; the count of wide characters
    // then stands in.
    return width < 0 ? wide.size() : static_cast<std::size_t>(width);
}

}  // namespace

void WidenColumns(std::vector<std::size_t>& widths, const TableCells& cells) {
    if (widths.size() < cells.size()) widths.resize(cells.size(), 0);
    for (std::size_t i = 0; i < cells.size(); ++i) widths[i] = std::max(widths[i], ShownWidth(cells[i]));
}

std::string AlignedLine(const std::vector<std::size_t>& widths, const TableCells& cells) {
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        text += cells[i];
        // The min stops the unsigned subtraction wrapping for a cell wider than its column. Width
        // 5 and a cell of 3 give 2, so 4 spaces with the gap.
        const std::size_t padding = widths[i] - std::min(widths[i], ShownWidth(cells[i]));
        if (i + 1 < cells.size()) text += std::string(padding + kColumnGap, ' ');
    }
    return text + "\n";
}

}  // namespace ctl
