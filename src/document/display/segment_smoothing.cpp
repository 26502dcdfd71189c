// Smoothing of the present data segment by segment (sweeps), step by step (steps) or part
// by part, as the technique lays its data out, through the processing engine.
#include <algorithm>
#include <memory>
#include <new>

#include "document/display/display_forms.h"
#include "document/display/display_range.h"
#include "document/lb_doc.h"
#include "processing/proc_engine.h"

namespace qrx {

using namespace display;

void CLbDoc::ComputeStepRange(int firstStep, int lastStep)
{
    ParamSet& p = m_presentParams;
    const int64_t per = p.m_nPointsPerSegment;
    const int64_t n = std::max(p.m_nPointCount, 0);
    const int64_t first = (int64_t(firstStep) - 1) * per;
    const int64_t last = int64_t(lastStep) * per;
    p.m_nFirstIndex = int32_t(std::clamp<int64_t>(first, INT32_MIN, n));
    p.m_nLastIndex = int32_t(std::clamp<int64_t>(last, INT32_MIN, n));
}

void CLbDoc::SmoothSegments()
{
    ParamSet& p = m_presentParams;
    ParamSet& d = m_displayedParams;
    const int length = int(std::min<size_t>({m_pYRaw.size(), m_pYDisp.size(), size_t(INT32_MAX)}));
    std::unique_ptr<CProcEngine> engine;
    try {
        engine = std::make_unique<CProcEngine>(std::max(length, 1));
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!engine->IsReady() || length == 0) return;
    CProcEngine& e = *engine;
    e.m_nTechnique = p.m_nTechnique;
    e.m_nSmoothMode = m_nSmoothMethod;
    e.m_nSmoothPoints = m_nSmoothPoints;
    e.m_fInterval = p.m_fSampleInterval;
    e.m_fCutoffFreq = m_fSmoothCutoff;
    e.m_fScanRate = p.m_fScanRate;
    CopyHeldValues(m_pYRaw.data(), e.m_pY, size_t(length));

    const int64_t n = std::clamp<int64_t>(p.m_nPointCount, 0, length);
    // One smoothing pass over [a, b), held within the arrays.
    auto smooth = [&](int64_t a, int64_t b) {
        a = std::clamp<int64_t>(a, 0, length);
        b = std::clamp<int64_t>(b, a, length);
        if (b > a) e.Smooth(int(a), int(b));
    };
    const float segments = p.m_fSegments;
    switch (p.m_nTechnique) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_SCV:
    case TECH_TAFEL:
        if (p.m_nTechnique != TECH_TAFEL && p.m_bUnsegmented) {
            smooth(0, d.m_nLastIndex);
        } else {
            // The display range may turn the display mode into the power form's; it gets
            // its value back. The loop ends where the segments leave the data.
            const int32_t savedMode = d.m_nDisplayMode;
            for (int s = 1; s <= segments && s < INT32_MAX; ++s) {
                // Stop once the segments leave the data or no longer advance (data without
                // a segment structure).
                const IndexRange r = SegmentIndexRange(p, s, s, int32_t(n));
                if (s > 1 && (r.first >= n || r.first == 0)) break;
                ComputeDisplayRange(s, s);
                smooth(p.m_nFirstIndex, p.m_nLastIndex);
            }
            d.m_nDisplayMode = savedMode;
        }
        break;
    case TECH_CA:
    case TECH_CC: {
        const double steps = double(segments) + double(0.001f);
        for (int s = 1; s <= steps && s < INT32_MAX; ++s) {
            ComputeStepRange(s, s);
            if (p.m_nFirstIndex >= n && s > 1) break;
            smooth(p.m_nFirstIndex, p.m_nLastIndex);
        }
        if (d.m_bSecondChannel) smooth(n, 2 * n);
        break;
    }
    case TECH_SWV:
    case TECH_ACV:
    case TECH_SHACV: smooth(0, n), smooth(n, 2 * n), smooth(2 * n, 3 * n); break;
    case TECH_IMP:
    case TECH_IMPT:
    case TECH_IMPE: smooth(0, n), smooth(n, 2 * n); break;
    case TECH_PAC:
    case TECH_PSC:
        smooth(0, n);
        if (d.m_bSecondChannel) smooth(n, 2 * n);
        break;
    case TECH_SSF:
        for (int k = 0; k < 12; ++k) {
            const int32_t first = k == 0 ? 0 : p.m_nPartEnd[k - 1];
            const int32_t last = p.m_nPartEnd[k];
            p.m_nFirstIndex = first;
            p.m_nLastIndex = last;
            if (int64_t(last) - first > 3) smooth(first, last);
        }
        break;
    case TECH_SSTEP: {
        int g = 0;
        for (int k : {1, 3, 5})
            if (p.m_fSegScanRate[k] > 0.0f) ++g;
        smooth(0, n);
        if (g > 1) smooth(n, 2 * n);
        if (g > 2) smooth(2 * n, 3 * n);
        break;
    }
    case TECH_SISECM: smooth(0, n), smooth(n, n + std::max(p.m_nExtraPoints, 0)); break;
    default: smooth(0, n); break;
    }

    // What the engine's y holds, so that smoothing n points costs n whatever the data length.
    CopyHeldValues(e.m_pY, m_pYDisp.data(), size_t(length));
    if (m_bSmoothOverride) {
        CopyHeldValues(e.m_pY, m_pYRaw.data(), size_t(length));
        p.m_bProcessed[0] = 1;
    }
}

} // namespace qrx
