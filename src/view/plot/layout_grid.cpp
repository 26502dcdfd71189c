// The grid of the parallel and channel layouts: rows and columns for a number of plots, and
// the viewport of each cell.
#include <algorithm>
#include <cmath>

#include "platform/text/checked_number.h"
#include "view/plot/lb_view.h"

namespace qrx {

bool CLbView::SetParallelGrid(int n)
{
    // n plots fit the smallest rows x cols grid of this ladder (rows = cols or cols - 1).
    // No plot leaves the grid alone; more than 100 take the largest grid, the rest are cut.
    if (n < 1) return false;
    n = std::min(n, 100);
    int rows = 1, cols = 1;
    while (rows * cols < n) {
        if (cols == rows) ++cols;
        else ++rows;
    }
    m_nGridRows = rows;
    m_nGridCols = cols;
    return true;
}

CLbView::CellViewport CLbView::GridCell(int col, int row, int width, int height, float scaleX, float scaleY,
                                        int surfaceHeight) const
{
    // Cell (col from 0, row from 1 at the top) as an origin (left, lower edge) and extent.
    // The rows share `height`; what the header band takes stays free at the top.
    const int rows = std::max(m_nGridRows, 1), cols = std::max(m_nGridCols, 1);
    const double cw = double(width) / cols, ch = double(height) / rows;
    const int bottom = surfaceHeight < 0 ? height : surfaceHeight;
    const int x = platform::TruncHeld<int>(cw * col) + platform::TruncHeld<int>(cw * (1.0 - scaleX) / 2);
    const int y =
        bottom - platform::TruncHeld<int>(ch * (1.0 - scaleY) / 2) - platform::TruncHeld<int>(ch * (rows - row));
    const int cx = platform::TruncHeld<int>(cw * scaleX), cy = platform::TruncHeld<int>(ch * scaleY * 0.95);
    return {{x, y}, {cx, cy}};
}

bool CLbView::LegendBoxFull(int lineHeight, float textLine)
{
    return 1.5 * lineHeight > double(9500.0f - float(lineHeight) * textLine);
}

} // namespace qrx
