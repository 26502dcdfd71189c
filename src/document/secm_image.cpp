#include "document/secm_image.h"
#include "platform/text/checked_number.h"

#include <algorithm>
#include <cmath>

namespace qrx {

namespace {

int CellsAlong(float distance, float increment)
{
    if (!(increment > 0.0f) || !std::isfinite(distance)) return 0;
    const float n = std::fabs(distance) / increment + 0.001f;
    return platform::TruncHeld<int>(std::clamp(n, 0.0f, static_cast<float>(kSecmImageSide)));
}

} // namespace

SecmImageLayout SecmImageLayoutOf(const ParamSet& set)
{
    SecmImageLayout l;
    l.nx = CellsAlong(set.m_fXDistance, set.m_fIncrDist);
    l.ny = CellsAlong(set.m_fYDistance, set.m_fIncrDist);
    l.kind = set.m_nSecmMode;
    l.longMove = set.m_nLongMove != 0 ? 1 : 0;
    l.twoChannels = set.m_bSecondChannel != 0;
    return l;
}

void SecmImageGrids(const ParamSet& set, std::span<const float> y, int n, std::vector<float>& image1,
                    std::vector<float>& image2)
{
    const SecmImageLayout l = SecmImageLayoutOf(set);
    const size_t side = kSecmImageSide;
    image1.assign(side * side, 0.0f);
    image2.assign(side * side, 0.0f);
    const int cells = l.Cells();
    const auto have = static_cast<int>(std::min<size_t>(y.size(), static_cast<size_t>(std::max(n, 0))));
    for (int k = 0; k < cells; ++k) {
        const size_t at = static_cast<size_t>(k / l.nx) * side + static_cast<size_t>(k % l.nx);
        if (k < have) image1[at] = y[static_cast<size_t>(k)];
        const int k2 = cells + k;
        if (l.twoChannels && k2 < static_cast<int>(y.size())) image2[at] = y[static_cast<size_t>(k2)];
    }
}

void SecmImageDistances(const ParamSet& set, std::span<float> x, int n)
{
    const SecmImageLayout l = SecmImageLayoutOf(set);
    const int cells = l.Cells();
    if (cells <= 0 || n != cells) return;
    const int channels = l.twoChannels ? 2 : 1;
    for (int k = 0; k < channels * cells && static_cast<size_t>(k) < x.size(); ++k) {
        const int cell = k % cells;
        const int along = l.longMove == 0 ? cell % l.nx : cell / l.nx;
        x[static_cast<size_t>(k)] = static_cast<float>(along) * set.m_fIncrDist;
    }
}

} // namespace qrx
