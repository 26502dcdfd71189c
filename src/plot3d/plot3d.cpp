#include "plot3d/plot3d.h"
#include "platform/text/checked_number.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qrx {

using platform::Point;

int CPlot3D::s_nLastAngle = 0;
bool CPlot3D::s_bZoomFromFull = true;

namespace {

// Truncation toward zero of a float product. Usable data keep products well inside the int
// range; the clamp only makes sure that no value whatever is turned into an integer out of
// range (a NaN gives 0).
int Trunc(double v)
{
    if (!(v == v)) return 0;
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    return platform::TruncHeld<int>(std::clamp(v, lo, hi));
}

// The key rows of the view frames: A0..A3, B0..B3 as x, y pairs. The box spans x 2000..7000
// and y 1200..10500; its thirds are 1666 (x) and 3100 (y) and the depth offset is 635.
struct KeyRow {
    int frame;
    int v[16];
};
constexpr KeyRow kKeyRows[] = {
    {0, {2000, 1200, 3468, 4935, 3468, 9230, 2000, 7400, 5967, 1200, 6998, 4935, 6998, 9230, 5967, 7400}},
    {16, {2000, 4300, 5967, 4300, 5967, 9230, 2000, 9230, 3031, 1200, 7000, 1200, 7000, 7400, 3031, 7400}},
    {24, {2000, 4617, 7000, 4617, 7000, 9230, 2000, 9230, 2000, 1200, 7000, 1200, 7000, 7400, 2000, 7400}},
    {32, {3468, 4935, 6998, 4935, 6998, 9230, 3468, 9230, 2000, 1200, 5967, 1200, 5967, 7400, 2000, 7400}},
    {40, {4717, 4618, 6999, 3068, 6999, 8315, 4717, 9230, 2000, 2750, 4499, 1200, 4499, 7400, 2000, 8315}},
    {48, {5967, 4300, 7000, 1200, 7000, 7400, 5967, 9230, 2000, 4300, 3031, 1200, 3031, 7400, 2000, 9230}},
    {56, {7000, 4617, 7000, 1200, 7000, 7400, 7000, 9230, 2000, 4617, 2000, 1200, 2000, 7400, 2000, 9230}},
    {64, {5967, 1200, 2000, 1200, 2000, 7400, 5967, 7400, 6998, 4935, 3468, 4935, 3468, 9230, 6998, 9230}},
    {72, {4499, 1200, 2000, 2750, 2000, 8315, 4499, 7400, 6999, 3068, 4717, 4618, 4717, 9230, 6999, 8315}},
};
// Frame 56 seen from the other side: the start of the interpolation to frame 64.
constexpr KeyRow kKey56Second = {
    56, {7000, 1200, 2000, 1200, 2000, 7400, 7000, 7400, 7000, 4617, 2000, 4617, 2000, 9230, 7000, 9230}};

// Which plot axis shows Z', the frequency and Z'' in each assignment.
constexpr int kAssignment[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}};

} // namespace

CPlot3D::CPlot3D()
{
    BuildViewFrames();
    ApplyAxisAssignment();
}

bool CPlot3D::IsUsable(int c, int i) const
{
    const float zr = m_data[c][1][i], zi = m_data[c][2][i];
    return std::isfinite(zr) && std::isfinite(zi) && std::fabs(zr) < kLargestValue && std::fabs(zi) < kLargestValue;
}

// --- View frames -------------------------------------------------------------------------

void CPlot3D::BuildViewFrames()
{
    const auto store = [this](int f, const int(&v)[16]) {
        for (int k = 0; k < 4; ++k) {
            m_leftFace[f * 5 + k] = {v[2 * k], v[2 * k + 1]};
            m_rightFace[f * 5 + k] = {v[8 + 2 * k], v[8 + 2 * k + 1]};
        }
        m_leftFace[f * 5 + 4] = m_leftFace[f * 5];
        m_rightFace[f * 5 + 4] = m_rightFace[f * 5];
    };
    // Frames 57..63 turn from frame 56 seen from its other side: the spare frame 80 holds
    // that labelling while they are interpolated.
    store(kFrames, kKey56Second.v);
    for (const KeyRow& k : kKeyRows) store(k.frame, k.v);
    for (size_t k = 0; k + 1 < std::size(kKeyRows); ++k) {
        const int s = kKeyRows[k].frame, e = kKeyRows[k + 1].frame;
        if (s == 56) continue;
        InterpolateFrames(s, e);
    }
    // 57..63 between the second labelling of 56 (kept in the spare frame) and 64.
    for (int f = 57; f < 64; ++f) {
        for (int k = 0; k < 4; ++k) {
            const auto lerp = [f](Point a, Point b) {
                return Point{a.x + (b.x - a.x) * (f - 56) / 8, a.y + (b.y - a.y) * (f - 56) / 8};
            };
            m_leftFace[f * 5 + k] = lerp(m_leftFace[kFrames * 5 + k], m_leftFace[64 * 5 + k]);
            m_rightFace[f * 5 + k] = lerp(m_rightFace[kFrames * 5 + k], m_rightFace[64 * 5 + k]);
        }
        m_leftFace[f * 5 + 4] = m_leftFace[f * 5];
        m_rightFace[f * 5 + 4] = m_rightFace[f * 5];
    }
    // 73..79 look like frame 0.
    for (int f = 73; f < kFrames; ++f)
        for (int k = 0; k < 5; ++k) {
            m_leftFace[f * 5 + k] = m_leftFace[k];
            m_rightFace[f * 5 + k] = m_rightFace[k];
        }
}

void CPlot3D::InterpolateFrames(int s, int e)
{
    if (s < 0 || e > kFrames || e - s < 2) return;
    for (int f = s + 1; f < e; ++f) {
        for (int k = 0; k < 4; ++k) {
            const auto lerp = [&](Point a, Point b) {
                return Point{a.x + (b.x - a.x) * (f - s) / (e - s), a.y + (b.y - a.y) * (f - s) / (e - s)};
            };
            m_leftFace[f * 5 + k] = lerp(m_leftFace[s * 5 + k], m_leftFace[e * 5 + k]);
            m_rightFace[f * 5 + k] = lerp(m_rightFace[s * 5 + k], m_rightFace[e * 5 + k]);
        }
        m_leftFace[f * 5 + 4] = m_leftFace[f * 5];
        m_rightFace[f * 5 + 4] = m_rightFace[f * 5];
    }
}

// --- Rotation and axis assignment ----------------------------------------------------------

bool CPlot3D::RotateByMouse()
{
    m_bPermuteRequest = 0;
    s_nLastAngle = m_nAngle;
    const int dx = m_ptMouse.x - m_ptLastDrag.x;
    if (dx > 100) m_nAngle = m_nAngle == 0 ? kFrames - 1 : m_nAngle - 1;
    else if (dx < -100) m_nAngle = m_nAngle >= kFrames - 2 ? 0 : m_nAngle + 1;
    if (m_nAngle == s_nLastAngle) return false;
    m_ptLastDrag = m_ptMouse;
    s_nLastAngle = m_nAngle;
    return true;
}

void CPlot3D::ApplyAxisAssignment()
{
    static const char* const kNames[3] = {"Freq", "Z'", "-Z\""};
    static const char* const kUnits[3] = {"Hz", "Ohm", "Ohm"};
    static const float kDivisions[3] = {6, 10, 10};
    const int* row = kAssignment[std::clamp(m_nPermutation, 0, 5)];
    // Columns of a row: Z', frequency, Z''.
    const int axisOf[3] = {row[1], row[0], row[2]};
    for (int q = 0; q < 3; ++q) {
        const int axis = axisOf[q];
        m_axisData[axis] = q;
        m_axisName[axis] = kNames[q];
        m_axisUnit[axis] = kUnits[q];
        m_axisDivisions[axis] = kDivisions[q];
    }
}

void CPlot3D::CycleAxisAssignment()
{
    m_nPermutation = m_nPermutation >= 5 ? 0 : m_nPermutation + 1;
    ApplyAxisAssignment();
    m_bPermuteRequest = 0;
}

// --- Ranges --------------------------------------------------------------------------------

void CPlot3D::ComputeRanges()
{
    const int curves = std::clamp(m_nCurves, 0, kMaxCurves);
    const int first = std::clamp(m_nFirst, 0, kMaxPoints);
    const int last = std::clamp(m_nLast, first, kMaxPoints);

    // One sign per quantity over all shown curves: a quantity whose smallest shown value is
    // zero or negative is shown negated. (A sign taken from one curve alone would put the
    // other curve outside the box when their signs differ.)
    for (int q = 1; q <= 2; ++q) {
        m_sign[q] = 1;
        for (int c = 0; c < curves; ++c)
            for (int i = first; i < last; ++i)
                if (IsUsable(c, i) && m_data[c][q][i] <= 0) m_sign[q] = -1;
    }

    float curveMax[kMaxCurves][3] = {}, curveMin[kMaxCurves][3] = {};
    for (int c = 0; c < curves; ++c) {
        for (int q = 1; q <= 2; ++q) {
            float hi = -std::numeric_limits<float>::max(), lo = std::numeric_limits<float>::max();
            bool any = false;
            for (int i = first; i < last; ++i) {
                if (!IsUsable(c, i)) continue;
                const float v = m_sign[q] * m_data[c][q][i];
                hi = std::max(hi, v);
                lo = std::min(lo, v);
                any = true;
            }
            curveMax[c][q] = any ? hi : 0;
            curveMin[c][q] = any ? lo : 0;
        }
        // With the whole spectrum shown the two impedance parts share one scale.
        if (first == 0 && last == m_nPoints) {
            const float lo = std::min(curveMin[c][1], curveMin[c][2]);
            const float hi = std::max(curveMax[c][1], curveMax[c][2]);
            curveMin[c][1] = curveMin[c][2] = lo;
            curveMax[c][1] = curveMax[c][2] = hi;
        }
    }
    for (int q = 1; q <= 2; ++q) {
        m_max[q] = curves > 0 ? curveMax[0][q] : 0;
        m_min[q] = curves > 0 ? curveMin[0][q] : 0;
    }
    for (int axis = 0; axis < 3; ++axis)
        if (m_axisData[axis] == 2) m_axisName[axis] = m_sign[2] > 0 && m_min[2] >= 0 ? "Z\"" : "-Z\"";
    if (curves == 2)
        for (int q = 1; q <= 2; ++q) {
            m_max[q] = std::max(m_max[q], curveMax[1][q]);
            m_min[q] = std::min(m_min[q], curveMin[1][q]);
        }
    for (int q = 1; q <= 2; ++q) {
        m_range[q] = m_max[q] - m_min[q];
        if (!(m_range[q] > 0)) m_range[q] = -111;
    }
}

// --- Projection ----------------------------------------------------------------------------

void CPlot3D::ProjectCurve(int c, int f)
{
    if (c < 0 || c >= kMaxCurves || f < 0 || f >= kFrames) return;
    const int first = std::max(m_nFirst, 0);
    const int last = std::min(m_nLast, kMaxPoints);
    if (last - first - 1 <= 0) return;

    const Point a0 = A(f, 0), a1 = A(f, 1), a2 = A(f, 2), a3 = A(f, 3);
    const Point b0 = B(f, 0), b1 = B(f, 1), b2 = B(f, 2), b3 = B(f, 3);
    const auto add = [](Point p, float w, float sx, float sy) {
        return Point{p.x + Trunc(w * sx), p.y + Trunc(w * sy)};
    };
    for (int i = first; i < last; ++i) {
        if (!IsUsable(c, i)) continue;
        float span[3], w[3];
        for (int k = 0; k < 3; ++k) {
            const int q = std::clamp(m_axisData[k], 0, 2);
            if (q == 0) {
                span[k] = float(last - first - 1);
                w[k] = float(i - first);
            } else {
                span[k] = m_range[q];
                w[k] = m_sign[q] * m_data[c][q][i] - m_min[q];
            }
        }
        if (span[1] < 1e-8f) span[1] = 1e-8f;
        const float d = span[1];
        const Point l = add(a0, w[1], float(a1.x - a0.x) / d, float(a1.y - a0.y) / d);
        const Point r = add(b0, w[1], float(b1.x - b0.x) / d, float(b1.y - b0.y) / d);
        const Point u = add(a3, w[1], float(a2.x - a3.x) / d, float(a2.y - a3.y) / d);
        const Point t = add(b3, w[1], float(b2.x - b3.x) / d, float(b2.y - b3.y) / d);
        Point fl = l, top = u;
        if (!(m_axisData[0] != 0 && std::fabs(span[0]) < 1e-10f)) {
            fl = add(l, w[0], float(r.x - l.x) / span[0], float(r.y - l.y) / span[0]);
            top = add(u, w[0], float(t.x - u.x) / span[0], float(t.y - u.y) / span[0]);
        }
        Point dp = fl;
        if (!(m_axisData[2] != 0 && std::fabs(span[2]) < 1e-10f))
            dp = add(fl, w[2], float(top.x - fl.x) / span[2], float(top.y - fl.y) / span[2]);
        m_curvePts[c][i] = dp;
        m_floorPts[c][i] = fl;
    }

    // Points left out take the place of the usable point before them (of the first usable
    // one at the start), so that nothing refers to a stale position.
    int firstUsable = -1;
    for (int i = first; i < last; ++i)
        if (IsUsable(c, i)) {
            firstUsable = i;
            break;
        }
    for (int i = first; i < last; ++i) {
        if (IsUsable(c, i)) continue;
        const int from = i > first && firstUsable >= 0 && i > firstUsable ? i - 1 : firstUsable;
        m_curvePts[c][i] = from >= 0 ? m_curvePts[c][from] : Point{};
        m_floorPts[c][i] = from >= 0 ? m_floorPts[c][from] : Point{};
    }

    // The second spectrum: repeated values collapse onto one point, and a leading run of
    // equal values onto the first point that differs.
    if (c == 1) {
        int r = first;
        for (int i = first + 1; i < last; ++i) {
            if (m_data[1][1][i] == m_data[1][1][i - 1] && m_data[1][2][i] == m_data[1][2][i - 1]) {
                m_curvePts[1][i] = m_curvePts[1][i - 1];
                m_floorPts[1][i] = m_floorPts[1][i - 1];
            } else if (r == first) {
                r = i;
            }
        }
        if (r != first)
            for (int i = first; i < r; ++i) {
                m_curvePts[1][i] = m_curvePts[1][r];
                m_floorPts[1][i] = m_floorPts[1][r];
            }
    }
}

// --- Wheel steps ---------------------------------------------------------------------------

void CPlot3D::ApplyZoom()
{
    const int n = std::clamp(m_nPoints, 0, kMaxPoints);
    int first = std::max(m_nFirst, 0);
    int last = std::min(m_nLast, n);
    int c = 0, left = 0, right = 0;
    if (m_nSelected > 0) {
        // The steps are fractions of a fifth of the points; with fewer than five points
        // there is nothing to step by, and the range stays as it is.
        if (n / 5 == 0) {
            m_nFirst = first;
            m_nLast = last;
            return;
        }
        c = m_nSelected;
        if (s_bZoomFromFull) {
            if (c <= n / 2) {
                first = 0;
                last = std::max(2 * c + 1, 6);
            } else {
                first = n - c;
                last = n;
                if (last - first < 5) first = last - 5;
            }
        }
        left = (c - first) / (n / 5);
        right = (last - c) / (n / 5);
        for (int* s : {&left, &right}) {
            if (*s < 100) *s = 100;
            if (*s > n / 25) *s = n / 25;
            if (*s < 1) *s = 1;
        }
        s_bZoomFromFull = false;
    } else {
        c = n / 2;
        m_nSelected = c;
        if (!s_bZoomFromFull) {
            first = 0;
            last = n;
        }
        left = right = (last - first) / 20;
        if (left < 1 && first > 0) left = 1;
        if (right < 1 && last < n) right = 1;
        s_bZoomFromFull = true;
    }
    if (m_nZoomDelta > 0) {
        first += left;
        last -= right;
    } else if (m_nZoomDelta < 0) {
        first -= left;
        last += right;
    }
    if (first > c - 5) first = c - 5;
    if (first < 0) first = 0;
    if (first == 0 && last < 5) last = 5;
    if (last < c + 5) last = c + 5;
    if (last > n) last = n;
    // With fewer than five points the window would start before point 0.
    if (last == n && last - first < 5) first = std::max(n - 5, 0);
    m_nFirst = first;
    m_nLast = last;
}

// --- Picking and conversions ---------------------------------------------------------------

int CPlot3D::HitTestPoint(int x, int y) const
{
    if (!m_bHasData || m_nCurves < 1) return kHitOutside;
    if (x < kBoxLeft || x > kBoxRight || y < kBoxBottom || y > kBoxTop) return kHitOutside;
    const int first = std::max(m_nFirst, 0), last = std::min(m_nLast, kMaxPoints);
    for (int i = first; i < last; ++i) {
        if (!IsUsable(0, i)) continue;
        const Point p = m_curvePts[0][i];
        if (std::abs(x - p.x) < 100 && std::abs(y - p.y) < 100) return i;
    }
    return kHitNothing;
}

Point CPlot3D::DeviceToLogical(int x, int y) const
{
    return {Trunc(double(float(x) * m_fScaleX)), Trunc(double(10000.0f - float(y) * m_fScaleY))};
}

// --- Draw sequence -------------------------------------------------------------------------

bool CPlot3D::Draw(platform::DeviceContext& dc)
{
    SetupDC(dc);
    if (m_bPermuteRequest) {
        ErasePlotArea(dc);
        CycleAxisAssignment();
    }
    if (m_bHasData && (m_nPoints == 0 || m_nLast > m_nPoints)) {
        m_nFirst = 0;
        m_nLast = m_nPoints;
        m_nAngle = 0;
        // The assignment's names and axes stay until the next step.
        m_nPermutation = 0;
    }
    DrawContent(dc);
    return m_bHasData != 0;
}

} // namespace qrx
