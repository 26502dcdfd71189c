#include "platform/gfx/text_clearance.h"
#include "platform/text/checked_number.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qrx::platform {

namespace {

struct Axis {
    double x, y;
};

// The two side directions of a cell (unit vectors); none for a cell without area.
int SideAxes(const TextCell& c, Axis out[2])
{
    int n = 0;
    for (int k : {1, 3}) {
        const double dx = c.x[k] - c.x[0], dy = c.y[k] - c.y[0];
        const double len = std::hypot(dx, dy);
        if (len > 0) out[n++] = {dx / len, dy / len};
    }
    return n;
}

bool HasArea(const TextCell& c)
{
    Axis axes[2];
    return SideAxes(c, axes) == 2;
}

void Project(const TextCell& c, Axis n, double& lo, double& hi)
{
    lo = hi = c.x[0] * n.x + c.y[0] * n.y;
    for (int k = 1; k < 4; ++k) {
        const double p = c.x[k] * n.x + c.y[k] * n.y;
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
}

// The open interval of distances t along (ux, uy) at which `moving`, moved by t, comes
// closer than `gap` to `still` across every side direction of both cells; false when there is
// none. Each side direction on which the moving cell advances bounds t on both sides; one on
// which it does not advance either always or never keeps the cells apart.
bool CollisionInterval(const TextCell& moving, double ux, double uy, const TextCell& still, double gap, double& lo,
                       double& hi)
{
    if (!HasArea(moving) || !HasArea(still)) return false;
    lo = -std::numeric_limits<double>::infinity();
    hi = std::numeric_limits<double>::infinity();
    Axis axes[4];
    SideAxes(moving, axes);
    SideAxes(still, axes + 2);
    for (const Axis& n : axes) {
        double mLo, mHi, sLo, sHi;
        Project(moving, n, mLo, mHi);
        Project(still, n, sLo, sHi);
        const double k = ux * n.x + uy * n.y;
        if (std::fabs(k) < 1e-12) {
            if (!(mHi > sLo - gap && mLo < sHi + gap)) return false;
            continue;
        }
        double a = (sLo - gap - mHi) / k, b = (sHi + gap - mLo) / k;
        if (k < 0) std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    }
    return lo < hi && std::isfinite(hi);
}

} // namespace

bool CellsOverlap(const TextCell& a, const TextCell& b, double gap)
{
    double lo = 0, hi = 0;
    return CollisionInterval(a, 1, 0, b, gap, lo, hi) && lo < 0 && 0 < hi;
}

double ClearingDistance(const TextCell& cell, double ux, double uy, std::span<const TextCell> others, double gap,
                        bool keepGap)
{
    const double within = keepGap ? gap : 0;
    const bool overlaps =
        std::any_of(others.begin(), others.end(), [&](const TextCell& o) { return CellsOverlap(cell, o, within); });
    if (!overlaps) return 0;
    // Each cell in the way pushes the text past its far end; t only grows, so every cell
    // pushes at most once.
    double t = 0;
    for (bool moved = true; moved;) {
        moved = false;
        for (const TextCell& o : others) {
            double lo = 0, hi = 0;
            if (CollisionInterval(cell, ux, uy, o, gap, lo, hi) && lo < t && t < hi) {
                t = hi;
                moved = true;
            }
        }
    }
    return t;
}

Point PlaceClearOf(DeviceContext& dc, Point at, const std::string& text, Point outward,
                   std::span<const TextCell> others, bool keepGap)
{
    // One step of `outward` on the device.
    const double wx = outward.x * dc.ScaleX(), wy = outward.y * dc.ScaleY();
    const double step = std::hypot(wx, wy);
    if (!(step > 0) || text.empty()) return at;
    const TextCell cell = dc.GetTextCell(at.x, at.y, text);
    const double gap = std::hypot(cell.x[3] - cell.x[0], cell.y[3] - cell.y[0]) / 4;
    const double steps = ClearingDistance(cell, wx / step, wy / step, others, gap, keepGap) / step;
    if (steps == 0) return at;
    // Rounded away from `at`, so that the text lands at least as far out as measured.
    const auto move = [steps](int from, int d) {
        const double by = std::ceil(std::fabs(d) * steps) * (d < 0 ? -1 : 1);
        return platform::TruncHeld<int>(std::clamp(from + by, -2147483648.0, 2147483647.0));
    };
    return {move(at.x, outward.x), move(at.y, outward.y)};
}

void AxisTexts::Label(Point at, const std::string& text, Point outward)
{
    const Point to = PlaceClearOf(dc_, at, text, outward, std::span(cells_).first(axisStart_), true);
    cells_.push_back(dc_.GetTextCell(to.x, to.y, text));
    dc_.TextOut(to.x, to.y, text);
}

void AxisTexts::Title(Point at, const std::string& text, Point outward)
{
    const Point to = PlaceClearOf(dc_, at, text, outward, cells_);
    dc_.TextOut(to.x, to.y, text);
}

} // namespace qrx::platform
