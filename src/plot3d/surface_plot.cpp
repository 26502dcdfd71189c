// CSurfacePlot: construction, palettes, loading, ranges, colour indices and tick texts.
#include "plot3d/surface_plot.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/text/number_trim.h"

namespace qrx {

using platform::RGB;

CSurfacePlot g_surfacePlot;

namespace {

// Key colours at entries 1, 16, 31, 46 and 63 of the six palettes. Components above 255 are
// allowed while a palette is built; the finished entries are clamped.
constexpr int kKeyEntries[5] = {1, 16, 31, 46, 63};
constexpr int kPaletteKeys[CSurfacePlot::kPaletteCount][5][3] = {
    {{0, 0, 280}, {0, 280, 280}, {0, 280, 0}, {336, 336, 0}, {210, 0, 0}},                 // blue to red
    {{192, 126, 64}, {255, 255, 125}, {125, 255, 125}, {64, 255, 64}, {0, 96, 0}},         // brown to green
    {{255, 255, 255}, {192, 192, 192}, {128, 128, 128}, {114, 114, 114}, {100, 100, 100}}, // greys
    {{255, 255, 255}, {255, 128, 128}, {255, 0, 0}, {192, 0, 0}, {128, 0, 0}},             // reds
    {{255, 255, 255}, {128, 255, 128}, {0, 255, 0}, {0, 192, 0}, {0, 128, 0}},             // greens
    {{255, 255, 255}, {127, 127, 255}, {0, 0, 255}, {0, 0, 207}, {0, 0, 160}},             // blues
};

// The number of grid points along one scan extent: |extent / step| counted as the image in
// the document counts its cells (a step that divides the extent up to rounding, 0.7 / 0.1,
// keeps its last column), held to the grid; 0 when the quotient is not a finite number.
int PointsAlong(float extent, float step)
{
    const float q = std::fabs(extent / step) + 0.001f;
    if (!std::isfinite(q)) return 0;
    if (q >= static_cast<float>(CSurfacePlot::kMaxPoints)) return CSurfacePlot::kMaxPoints;
    return platform::TruncHeld<int>(q);
}

bool SameBits(float a, float b)
{
    uint32_t ua = 0, ub = 0;
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    return ua == ub;
}

const char* ValueTitle(const SurfacePlotInput& in)
{
    static const char* const kCurrentTitles[] = {"Current/A", "Distance/um", "Impedance/Ohm"};
    static const char* const kImpedanceTitles[] = {"Log Z/Ohm", "Phase/deg", "Z/Ohm", "Z'/Ohm", "Z\"/Ohm"};
    switch (in.dataKind) {
    case 0: return in.currentKind >= 0 && in.currentKind < 3 ? kCurrentTitles[in.currentKind] : nullptr;
    case 1: return "Potential/V";
    case 2: return "Height/um";
    case 3: return in.impQuantity >= 0 && in.impQuantity < 5 ? kImpedanceTitles[in.impQuantity] : nullptr;
    default: return nullptr;
    }
}

} // namespace

CSurfacePlot::CSurfacePlot()
{
    for (int a = 0; a < 3; ++a)
        for (int e = 0; e < 11; ++e) m_szTickText[a][e] = platform::Format("%d.%d", a, e);
    CreateColorObjects();
}

void CSurfacePlot::CreateColorObjects()
{
    m_crBox = RGB(63, 63, 127);
    for (int p = 0; p < kPaletteCount; ++p) {
        BuildPalette(p);
        for (int c = 0; c < 3; ++c) m_nRGB[64][c] = 0;
        for (int e = 0; e < kPaletteEntries; ++e) {
            const int r = m_nRGB[e][0] & 0xFF, g = m_nRGB[e][1] & 0xFF, b = m_nRGB[e][2] & 0xFF;
            m_pBrush[p][e].CreateSolidBrush(RGB(r, g, b));
            m_pPen[p][e].CreatePen(platform::PS_SOLID, 1, RGB(r, g, b));
            m_pDarkPen[p][e].CreatePen(platform::PS_SOLID, 1,
                                       RGB(platform::TruncHeld<int>(r * 0.9f), platform::TruncHeld<int>(g * 0.9f),
                                           platform::TruncHeld<int>(b * 0.9f)));
        }
    }
}

void CSurfacePlot::BuildPalette(int p)
{
    if (p < 0 || p >= kPaletteCount) p = 0;
    for (int c = 0; c < 3; ++c) {
        m_nRGB[0][c] = 255;
        for (int e = 1; e < kPaletteEntries; ++e) m_nRGB[e][c] = 0;
    }
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 3; ++c) m_nRGB[kKeyEntries[k]][c] = kPaletteKeys[p][k][c];
    for (int c = 0; c < 3; ++c) m_nRGB[0][c] = m_nRGB[1][c];
    // Each step adds a fourteenth of the segment's span to the entry before it; the
    // segment's first entry is read as it stands, so the first step rewrites it from entry
    // first - 1 and the later steps see the rewritten value.
    for (int s = 0; s < 4; ++s) {
        const int first = kKeyEntries[s], last = kKeyEntries[s + 1];
        for (int e = first; e < last; ++e)
            for (int c = 0; c < 3; ++c) m_nRGB[e][c] = (m_nRGB[last][c] - m_nRGB[first][c]) / 14 + m_nRGB[e - 1][c];
    }
    for (int c = 0; c < 3; ++c) {
        m_nRGB[0][c] = 255;
        m_nRGB[64][c] = 0;
        for (int e = 1; e < 64; ++e) m_nRGB[e][c] = m_nRGB[e][c] < 0 ? 0 : (m_nRGB[e][c] > 255 ? 255 : m_nRGB[e][c]);
    }
}

void CSurfacePlot::Load(const SurfacePlotInput& in)
{
    m_bPrinting = in.printing ? 1 : 0;
    m_rcWindow = in.window;

    m_strTitle[0] = "X/um";
    m_strTitle[1] = "Y/um";
    if (const char* title = ValueTitle(in)) m_strTitle[2] = title;

    for (int k = 0; k < 3; ++k) m_bInvert[k] = in.invert[k] ? 1 : 0;
    m_bColor = in.color ? 1 : 0;
    m_nPalette = in.palette >= 0 && in.palette < kPaletteCount ? in.palette : 0;
    m_nGridDivisions = in.gridDivisions;
    m_bWireFrame = in.wireFrame ? 1 : 0;
    m_nOrientation = in.orientation != 0 ? 1 : 0;

    // A step that is 0, negative or not finite cannot place a point: no data then (nor for
    // a step so large that the axis values overflow).
    const float s = in.step;
    const bool usable = std::isfinite(s) && s > 0.0f && std::isfinite(s * kMaxPoints);
    m_fStep = usable ? s : 1.0f;
    m_nSize[0] = usable ? PointsAlong(in.xExtent, s) : 0;
    m_nSize[1] = usable ? PointsAlong(in.yExtent, s) : 0;
    const int count = m_nSize[0] * m_nSize[1];
    bool changed = count != m_nValueCount;
    m_nValueCount = count;

    m_bReverse[0] = in.xExtent < 0.0f;
    m_bReverse[1] = in.yExtent < 0.0f;
    m_bReverse[2] = in.xExtent * in.yExtent < 0.0f;

    for (int j = 0; j < m_nSize[0]; ++j) m_fAxisX[j] = m_bReverse[0] ? -((m_nSize[0] - j - 1) * s) : j * s;
    for (int j = 0; j < m_nSize[1]; ++j) m_fAxisY[j] = m_bReverse[1] ? -((m_nSize[1] - j - 1) * s) : j * s;

    for (int i = 0; i < m_nSize[0]; ++i) {
        const int column = m_bReverse[0] ? m_nSize[0] - i - 1 : i;
        for (int j = 0; j < m_nSize[1]; ++j) {
            const int row = m_bReverse[1] ? m_nSize[1] - j - 1 : j;
            const size_t at = static_cast<size_t>(row) * kSurfaceImageRow + static_cast<size_t>(column);
            const float v = at < in.image.size() ? in.image[at] : 0.0f;
            // Bits, not values: a NaN that stays a NaN is no change.
            if (!SameBits(v, m_fGrid[i][j])) changed = true;
            m_fGrid[i][j] = v;
        }
    }

    if (changed) {
        for (int k = 0; k < 2; ++k) {
            m_nWinFirst[k] = 0;
            m_nWinEnd[k] = m_nSize[k];
            m_bFullRange[k] = true;
        }
        ComputeRanges();
        ComputeColorIndices();
    }
    m_bRecompute = 1;
}

void CSurfacePlot::ComputeRanges()
{
    const float* axes[2] = {m_fAxisX, m_fAxisY};
    for (int k = 0; k < 2; ++k) {
        m_fMax[k] = m_fMin[k] = m_nSize[k] > 0 ? axes[k][0] : 0.0f;
        for (int j = 1; j < m_nSize[k]; ++j) {
            if (axes[k][j] > m_fMax[k]) m_fMax[k] = axes[k][j];
            if (axes[k][j] < m_fMin[k]) m_fMin[k] = axes[k][j];
        }
    }
    // Values that are not finite take part in no extreme; with none finite the range is 0.
    bool any = false;
    m_fMax[2] = m_fMin[2] = 0.0f;
    for (int i = 0; i < m_nSize[0]; ++i)
        for (int j = 0; j < m_nSize[1]; ++j) {
            const float v = m_fGrid[i][j];
            if (!std::isfinite(v)) continue;
            if (!any) {
                m_fMax[2] = m_fMin[2] = v;
                any = true;
            } else {
                if (v > m_fMax[2]) m_fMax[2] = v;
                if (v < m_fMin[2]) m_fMin[2] = v;
            }
        }
}

void CSurfacePlot::ComputeColorIndices()
{
    if (m_nSize[0] < 1 || m_nSize[1] < 1) return;
    const float span = m_fMax[2] - m_fMin[2];
    for (int k = 0; k < 6; ++k) {
        m_szBarLabels[k] = platform::Format("%.3e", static_cast<double>(m_fMin[2] + k * (span / 5)));
        platform::TrimExponent(m_szBarLabels[k]);
    }
    const float c = span / 63;
    for (int i = 0; i < m_nSize[0]; ++i)
        for (int j = 0; j < m_nSize[1]; ++j) {
            const float v = m_fGrid[i][j];
            if (!std::isfinite(v)) {
                m_nColorIndex[i][j] = 0; // drawn white: no value
                continue;
            }
            if (c <= 1e-20f) {
                m_nColorIndex[i][j] = 21;
                continue;
            }
            // (v - min) / c lies in 0..63 for finite data; an overflowing span is held there
            // before the conversion.
            float q = (v - m_fMin[2]) / c;
            if (!(q < 64.0f)) q = 64.0f;
            if (q < 0.0f) q = 0.0f;
            const int t = platform::TruncHeld<int>(q);
            int index = m_bReverse[2] ? t + 1 : 64 - t;
            if (index <= 0) index = 1;
            if (index > 62) index = 62;
            m_nColorIndex[i][j] = index;
        }
}

void CSurfacePlot::ComputeWindowRanges()
{
    const float* axes[2] = {m_fAxisX, m_fAxisY};
    for (int k = 0; k < 2; ++k) {
        const int first = m_nWinFirst[k] < 0 ? 0 : m_nWinFirst[k];
        const int end = m_nWinEnd[k] > m_nSize[k] ? m_nSize[k] : m_nWinEnd[k];
        float hi = first < end ? axes[k][first] : 0.0f;
        float lo = hi;
        for (int j = first + 1; j < end; ++j) {
            if (axes[k][j] > hi) hi = axes[k][j];
            if (axes[k][j] < lo) lo = axes[k][j];
        }
        // Rounded outward to whole units, as the axis labels want them.
        if (hi > std::trunc(hi)) hi = std::trunc(hi) + 1;
        if (lo < std::trunc(lo)) lo = std::trunc(lo) - 1;
        m_fWinMax[k] = hi;
        m_fWinMin[k] = lo;
        m_fWinRange[k] = hi - lo;
    }
    bool any = false;
    float hi = 0.0f, lo = 0.0f;
    const int i0 = m_nWinFirst[0] < 0 ? 0 : m_nWinFirst[0], i1 = m_nWinEnd[0] > m_nSize[0] ? m_nSize[0] : m_nWinEnd[0];
    const int j0 = m_nWinFirst[1] < 0 ? 0 : m_nWinFirst[1], j1 = m_nWinEnd[1] > m_nSize[1] ? m_nSize[1] : m_nWinEnd[1];
    for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j) {
            const float v = m_fGrid[i][j];
            if (!std::isfinite(v)) continue;
            if (!any) {
                hi = lo = v;
                any = true;
            } else {
                if (v > hi) hi = v;
                if (v < lo) lo = v;
            }
        }
    m_fWinMax[2] = hi;
    m_fWinMin[2] = lo;
    m_fWinRange[2] = hi - lo;
}

void CSurfacePlot::ComputeTickTexts()
{
    ComputeWindowRanges();
    for (int r = 0; r < 3; ++r) {
        const int a = m_nAxisOf[r];
        if (!(m_fTicks[a] >= 2.0f)) m_fTicks[a] = 2.0f;
        if (m_fTicks[a] > 10.0f) m_fTicks[a] = 10.0f; // eleven texts at most
        if (a < 2 && m_bFullRange[a]) {
            const float range = m_fWinRange[a], ticks = m_fTicks[a];
            if (range != ticks * std::trunc(range / ticks)) m_fWinRange[a] += m_fStep;
        }
        const float n = m_fTicks[a];
        const float d = m_fWinRange[a] / n;
        for (int e = 0; e <= platform::TruncHeld<int>(n); ++e) {
            const float v = m_bReverse[a] ? m_fWinMax[a] - (n - e) * d : m_fWinMin[a] + e * d;
            m_szTickText[a][e] = platform::Format("%.3g", static_cast<double>(v));
            platform::TrimExponent(m_szTickText[a][e]);
        }
    }
}

} // namespace qrx
