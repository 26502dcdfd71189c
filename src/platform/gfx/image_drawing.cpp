#include "platform/gfx/image_drawing.h"

namespace qrx::platform {

bool IsValidImage(const RgbImage& image)
{
    return image.width > 0 && image.height > 0 && image.rgb.size() == size_t(image.width) * size_t(image.height) * 3;
}

bool StretchImage(DeviceContext& dc, const Rect& rc, const RgbImage& image)
{
    auto* backend = dynamic_cast<ImageBackend*>(&dc.Backend());
    if (!backend || !IsValidImage(image)) return false;
    Rect box = rc;
    dc.LPtoDP(&box);
    box = box.Normalized();
    if (box.IsEmpty()) return false;
    // The clip in device units; one that covers the whole device is no clip.
    const DeviceCaps caps = dc.Backend().Caps();
    Rect clip = dc.GetClipBox();
    dc.LPtoDP(&clip);
    clip = clip.Normalized();
    DrawState st;
    st.clipped = clip.left > 0 || clip.top > 0 || clip.right < caps.width || clip.bottom < caps.height;
    if (st.clipped) st.clip = clip;
    const Point logical[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
    dc.Backend().LogicalPoints(logical, 2);
    backend->Image(box, image, st);
    return true;
}

} // namespace qrx::platform
