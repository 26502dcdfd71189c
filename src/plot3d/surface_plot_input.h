// What the plot view hands the surface plot of a probe image before each paint: the view's
// printing state and window, the image's display options, its scan step and extents and the
// image itself. The view fills it from the document (CLbView::SetPlot3DAxisTitles); the plot
// loads it (CSurfacePlot::Load).
#pragma once

#include <span>

#include "platform/gfx/gdi_types.h"

namespace qrx {

// What the plot view hands over before each paint (the document's image and display options).
struct SurfacePlotInput {
    bool printing = false;
    platform::Rect window; // the view's window rectangle, device units
    // Titles of the value axis: data kind 0 (by current kind), 1 potential, 2 height,
    // 3 impedance (by impedance quantity).
    int dataKind = 0;
    int currentKind = 0; // kind 0: 0 current, 1 distance, 2 impedance
    int impQuantity = 0; // kind 3: 0 log Z, 1 phase, 2 Z, 3 Z', 4 Z''
    int invert[3] = {0, 0, 0};
    int color = 1;
    int palette = 0;
    int orientation = 0;
    int gridDivisions = 2;
    int wireFrame = 0;
    float step = 1.0f;    // um between image points
    float xExtent = 0.0f; // signed scan extents, um (negative: scanned the other way)
    float yExtent = 0.0f;
    // The image: rows of kSurfaceImageRow floats, row = Y index, column = X index. Cells
    // beyond the span read as 0.
    std::span<const float> image;
};

inline constexpr int kSurfaceImageRow = 512;

} // namespace qrx
