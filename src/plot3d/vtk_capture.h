// The picture of a VTK render window as an RGB image: what a printed page of the
// interactive plot shows, and what tests compare the on-screen picture with.
#pragma once

#include "platform/gfx/view_surface.h"

namespace qrx {

// Renders `window` and reads its back buffer into `picture` (rows from the top). False, with
// `picture` emptied, for a null window or one that gave no pixels.
bool CaptureRenderWindow(vtkRenderWindow* window, platform::RgbImage& picture);

} // namespace qrx
