#pragma once
// Table columns for a terminal: each cell padded to its column's widest,
// widths counted as the cells are drawn (a wide character takes two).
#include <string>
#include <vector>

namespace ctl {

using TableCells = std::vector<std::string>;

// Widens widths (one per column, grown as needed) to fit cells.
void WidenColumns(std::vector<std::size_t>& widths, const TableCells& cells);
// The cells padded to widths, two spaces between columns, and a newline.
std::string AlignedLine(const std::vector<std::size_t>& widths, const TableCells& cells);

}  // namespace ctl
