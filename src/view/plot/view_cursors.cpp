#include "view/plot/view_cursors.h"
#include "platform/text/checked_number.h"

#include <cmath>
#include <cstdlib>

namespace qrx {

namespace {

constexpr int kSize = 32;
constexpr uint32_t kInk = 0xFF000000u;
constexpr uint32_t kEdge = 0xFFFFFFFFu;

// A picture built from a mask of inked pixels, outlined in white so it shows on any
// background.
class Picture {
public:
    explicit Picture(int id)
    {
        image_.id = id;
        image_.width = image_.height = kSize;
        image_.hotX = image_.hotY = kSize / 2;
        image_.argb.assign(size_t(kSize * kSize), 0u);
    }
    void HotSpot(int x, int y)
    {
        image_.hotX = x;
        image_.hotY = y;
    }
    void Ink(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < kSize && y < kSize) image_.argb[size_t(y * kSize + x)] = kInk;
    }
    void Line(int x0, int y0, int x1, int y1)
    {
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i) {
            const double t = n ? double(i) / n : 0.0;
            Ink(platform::RoundHeld<int>(x0 + (x1 - x0) * t), platform::RoundHeld<int>(y0 + (y1 - y0) * t));
        }
    }
    platform::CursorImage Finish()
    {
        std::vector<uint32_t> out = image_.argb;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                if (At(x, y) == kInk) continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (At(x + dx, y + dy) == kInk) out[size_t(y * kSize + x)] = kEdge;
            }
        image_.argb = std::move(out);
        return image_;
    }

private:
    uint32_t At(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < kSize && y < kSize ? image_.argb[size_t(y * kSize + x)] : 0u;
    }
    platform::CursorImage image_;
};

// Four arrows from the middle: move in any direction.
platform::CursorImage MakePlaceCursor()
{
    Picture p(kCursorCircuitPlace);
    p.Line(4, 16, 28, 16);
    p.Line(16, 4, 16, 28);
    for (int i = 1; i <= 4; ++i) {
        p.Line(4 + i, 16 - i, 4 + i, 16 + i);
        p.Line(28 - i, 16 - i, 28 - i, 16 + i);
        p.Line(16 - i, 4 + i, 16 + i, 4 + i);
        p.Line(16 - i, 28 - i, 16 + i, 28 - i);
    }
    return p.Finish();
}

// An hourglass: the fit is at work.
platform::CursorImage MakeFitCursor()
{
    Picture p(kCursorCircuitFit);
    p.Line(8, 4, 24, 4);
    p.Line(8, 28, 24, 28);
    p.Line(9, 5, 23, 27);
    p.Line(23, 5, 9, 27);
    for (int y = 6; y <= 12; ++y) p.Line(9 + (y - 5) * 7 / 11 + 1, y, 23 - (y - 5) * 7 / 11 - 1, y);
    for (int y = 22; y <= 26; ++y) p.Line(16 - (y - 16) * 7 / 11 + 1, y, 16 + (y - 16) * 7 / 11 - 1, y);
    return p.Finish();
}

// A ring with an arrow head: turn the plot. The three-dimensional plots pick the point 16
// pixels right of and below the pointer, so the hot spot is the top-left corner and the
// pick lands in the middle of the ring.
platform::CursorImage MakeRotateCursor()
{
    Picture p(kCursorRotate);
    p.HotSpot(0, 0);
    for (int a = 30; a <= 330; a += 2) {
        const double r = a * 3.14159265358979 / 180.0;
        p.Ink(16 + platform::RoundHeld<int>(10 * std::cos(r)), 16 - platform::RoundHeld<int>(10 * std::sin(r)));
        p.Ink(16 + platform::RoundHeld<int>(9 * std::cos(r)), 16 - platform::RoundHeld<int>(9 * std::sin(r)));
    }
    // The head at the ring's end (30 degrees), pointing round the ring.
    p.Line(25, 11, 20, 6);
    p.Line(25, 11, 28, 4);
    p.Line(20, 6, 28, 4);
    p.Line(22, 7, 26, 6);
    return p.Finish();
}

} // namespace

const platform::CursorImage& ViewCursorImage(int id)
{
    static const platform::CursorImage place = MakePlaceCursor();
    static const platform::CursorImage fit = MakeFitCursor();
    static const platform::CursorImage rotate = MakeRotateCursor();
    static const platform::CursorImage none;
    switch (id) {
    case kCursorCircuitPlace: return place;
    case kCursorCircuitFit: return fit;
    case kCursorRotate: return rotate;
    default: return none;
    }
}

} // namespace qrx
