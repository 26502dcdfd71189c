// Pictures on a device context, drawn as a stretched bitmap: a backend that can draw an RGB
// picture scaled into a box implements ImageBackend beside GfxBackend (the Qt painter on
// images, printers and PDF; the recording backend, whose PDF page embeds the picture), and
// StretchImage hands it the picture with its box in device units.
#pragma once

#include "platform/gfx/device_context.h"
#include "platform/gfx/view_surface.h" // RgbImage

namespace qrx::platform {

// True when the size is positive and every byte of the picture is there.
bool IsValidImage(const RgbImage& image);

class ImageBackend {
public:
    virtual ~ImageBackend() = default;
    // The picture scaled to fill `box` (right/bottom exclusive), smoothly; the clip applies,
    // pen, brush and raster operation do not. The picture is valid and the box not empty.
    virtual void Image(const Rect& box, const RgbImage& image, const DrawState& st) = 0;
};

// Draws the picture scaled into the logical rectangle (either corner order), inside the DC's
// clip. False, drawing nothing, for an invalid picture, an empty rectangle or a backend that
// draws no pictures.
bool StretchImage(DeviceContext& dc, const Rect& rc, const RgbImage& image);

} // namespace qrx::platform
