// Keeping a text clear of others: whether two text cells overlap, and how far a text must move
// along a direction so that it overlaps none of a set of cells. Cells are measured in device
// units by the device context that draws (DeviceContext::GetTextCell), so the answer holds
// for the fonts and scales of the screen, a picture in memory and a printer page alike.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/gfx/device_context.h"

namespace qrx::platform {

// True when, across every side direction of either cell, the cells come closer than `gap`
// device units; with no gap, when they share any area (cells that only touch do not).
bool CellsOverlap(const TextCell& a, const TextCell& b, double gap = 0);

// The least distance t >= 0 (device units) such that the cell moved by t along the unit
// vector (ux, uy) overlaps none of `others`: 0 when it overlaps none where it is (with
// `keepGap`, when it keeps `gap` from each where it is: a cell that only touches one moves
// too); otherwise the first place beyond which it keeps at least `gap` from each of them.
double ClearingDistance(const TextCell& cell, double ux, double uy, std::span<const TextCell> others, double gap,
                        bool keepGap = false);

// Where a TextOut of `text`, meant for the logical point `at` with the DC's selected font and
// alignment, goes so that it overlaps none of `others`: `at` itself when it overlaps none
// there, else `at` moved along the logical direction `outward` (not zero) just far enough to
// keep a quarter of the font's cell height from each of them. With `keepGap`, a text that
// comes closer than that to one of them where it is moves as well.
Point PlaceClearOf(DeviceContext& dc, Point at, const std::string& text, Point outward,
                   std::span<const TextCell> others, bool keepGap = false);

// The tick labels and titles of a plot's axes, drawn so that none covers another axis's
// label: a label that would cover or touch a label of an earlier axis (at a corner two axes
// share), keeping less than the gap from it, and a title that would cover any label, move
// outward as PlaceClearOf says. Texts that cover nothing stay where asked.
// Labels of one axis are not moved apart from each other. Each text is drawn with the DC's
// font, alignment and colour at the time of the call.
class AxisTexts {
public:
    explicit AxisTexts(DeviceContext& dc) : dc_(dc) {}
    // The labels that follow belong to the next axis.
    void NextAxis() { axisStart_ = cells_.size(); }
    void Label(Point at, const std::string& text, Point outward);
    void Title(Point at, const std::string& text, Point outward);

private:
    DeviceContext& dc_;
    std::vector<TextCell> cells_;
    size_t axisStart_ = 0;
};

} // namespace qrx::platform
