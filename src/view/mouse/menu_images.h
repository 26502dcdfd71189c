// The small pictures of the plot view's context menu: one per picture id 862..877, drawn
// here at the menu's check-mark size, made once and kept for the life of the program.
#pragma once

#include "platform/ui/frame.h"

namespace qrx {

// The size of every picture (the menu check-mark size).
inline constexpr int kMenuImageSize = 16;

// The picture of a command that has one (an empty picture for any other command).
const platform::MenuImage& MenuImageOfCommand(int commandId);
// The picture id of a command (862..877), 0 when it has none.
int MenuImageId(int commandId);
// The picture of a picture id 862..877 (empty for any other id).
const platform::MenuImage& MenuImageById(int imageId);

} // namespace qrx
