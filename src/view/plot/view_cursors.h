// The plot view's own cursor pictures: placing or moving a circuit element, a circuit fit
// at work, and turning a three-dimensional plot. Each is a 32 x 32 picture with its hot
// spot in the middle (the turning cursor's at its top-left corner: the plots pick 16 pixels
// right of and below it, in the middle of the picture), drawn here so that no image file is
// needed.
#pragma once

#include "platform/ui/ui_host.h"

namespace qrx {

inline constexpr int kCursorCircuitPlace = 417; // placing or moving a circuit element
inline constexpr int kCursorCircuitFit = 418;   // a circuit fit at work
inline constexpr int kCursorRotate = 23352;     // turning a three-dimensional plot

// The picture of one of the three ids above (an empty picture for any other id).
const platform::CursorImage& ViewCursorImage(int id);

} // namespace qrx
