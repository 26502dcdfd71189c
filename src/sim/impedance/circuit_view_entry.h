// What the plot view and the frames call of the circuit editor. The view hands over its
// paint, its mouse events (client points, key flags) and its keys while the document is in
// the circuit editor; every call that takes an event stores it as the editor's request and
// redraws the views when the editor wants it, and the next paint carries it out.
#pragma once

#include "platform/gfx/device_context.h"
#include "platform/gfx/gdi_types.h"

namespace qrx {

class CLbDoc;

// Key flags of a mouse event (as the window system gives them; the editor ignores them).
enum CircuitKeyFlags : unsigned { kCircuitKeyShift = 1, kCircuitKeyCtrl = 2 };

// True in the impedance technique with the circuit editor on: the view then paints the
// editor instead of a plot and sends its mouse and keys here.
bool CircuitEditorActive(const CLbDoc& doc);

// One editor pass on `dc` (the view's image, or a printer page) over the client
// rectangle: requests, pending command, circuit, wires, status line.
void CircuitEditorPaint(CLbDoc& doc, platform::DeviceContext& dc, const platform::Rect& client, bool printing);

// Mouse events. Each returns true when the editor took the event (editor active).
bool CircuitMouseDown(CLbDoc& doc, platform::Point client, unsigned keyFlags = 0);
bool CircuitMouseUp(CLbDoc& doc, platform::Point client, unsigned keyFlags = 0);
bool CircuitMouseMove(CLbDoc& doc, platform::Point client, unsigned keyFlags = 0);
bool CircuitDoubleClick(CLbDoc& doc, platform::Point client, unsigned keyFlags = 0);
// A key's scan code; true when the editor asked for a redraw.
bool CircuitKey(CLbDoc& doc, int scanCode);
// An element waits to be placed or is being dragged (the view's placing cursor).
bool CircuitPlacingOrMoving(const CLbDoc& doc);
// The idle pass: a message whose time is up goes, and the views are redrawn.
void CircuitIdle(CLbDoc& doc);

} // namespace qrx
