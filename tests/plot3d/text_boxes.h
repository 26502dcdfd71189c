// Boxes of recorded texts, for checks that texts of a drawing do not cover one another. A box
// is worked out from what the recording device context kept of each TextOut: the reference
// point, the alignment, the measured width, ascent and descent and the font's angle. Two
// boxes overlap when the area they share, clipped one by the other, is not zero.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/recording_backend.h"

namespace qrx::text_boxes {

struct Corner {
    double x, y;
};
using TextBox = std::array<Corner, 4>; // device units, in order around the box

inline TextBox BoxOf(const platform::GfxRecord& r)
{
    const platform::DeviceText& t = r.text;
    // The box in the text's own frame (u along the baseline, v downwards) from the reference.
    double u0 = 0;
    switch (t.align & platform::TA_HORZ_MASK) {
    case platform::TA_RIGHT: u0 = -t.width; break;
    case platform::TA_CENTER: u0 = -t.width / 2.0; break;
    default: break;
    }
    double v0 = 0; // top of the box
    switch (t.align & platform::TA_VERT_MASK) {
    case platform::TA_BOTTOM: v0 = -(t.ascent + t.descent); break;
    case platform::TA_BASELINE: v0 = -t.ascent; break;
    default: break;
    }
    const double a = t.font.angleDegrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const auto at = [&](double u, double v) {
        return Corner{t.reference.x + u * c + v * s, t.reference.y - u * s + v * c};
    };
    const double u1 = u0 + t.width, v1 = v0 + t.ascent + t.descent;
    return {at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)};
}

namespace detail {

inline double Cross(Corner o, Corner a, Corner b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

inline double Area(const std::vector<Corner>& p)
{
    double twice = 0;
    for (size_t k = 0; k < p.size(); ++k) {
        const Corner a = p[k], b = p[(k + 1) % p.size()];
        twice += a.x * b.y - a.y * b.x;
    }
    return twice / 2;
}

} // namespace detail

// The area the boxes share (device units squared): one box clipped by each side of the other.
inline double SharedArea(const TextBox& a, const TextBox& b)
{
    std::vector<Corner> shape(a.begin(), a.end());
    std::vector<Corner> clip(b.begin(), b.end());
    if (detail::Area(clip) < 0) std::swap(clip[1], clip[3]); // counter-clockwise
    for (size_t k = 0; k < 4 && !shape.empty(); ++k) {
        const Corner e0 = clip[k], e1 = clip[(k + 1) % 4];
        std::vector<Corner> kept;
        for (size_t i = 0; i < shape.size(); ++i) {
            const Corner p = shape[i], q = shape[(i + 1) % shape.size()];
            const double dp = detail::Cross(e0, e1, p), dq = detail::Cross(e0, e1, q);
            if (dp >= 0) kept.push_back(p);
            if ((dp >= 0) != (dq >= 0)) {
                const double t = dp / (dp - dq);
                kept.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
            }
        }
        shape = kept;
    }
    return shape.size() < 3 ? 0.0 : std::fabs(detail::Area(shape));
}

// True when the boxes share area (boxes that only touch do not).
inline bool Overlap(const TextBox& a, const TextBox& b) { return SharedArea(a, b) > 1e-6; }

// The texts drawn, in order.
inline std::vector<const platform::GfxRecord*> TextRecords(const std::vector<platform::GfxRecord>& records)
{
    std::vector<const platform::GfxRecord*> out;
    for (const platform::GfxRecord& r : records)
        if (r.kind == platform::GfxRecord::Kind::Text) out.push_back(&r);
    return out;
}

} // namespace qrx::text_boxes
