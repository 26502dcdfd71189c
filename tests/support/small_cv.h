// A small cyclic voltammogram as a document's present data, for the tests that need a curve:
// `n` points from `low` up to `high` and back (positive scan first, segments 1 and 2, electrode
// 1 recorded), the current at fraction t of the run and potential e given by `current`.
#pragma once

#include <cstddef>
#include <functional>

#include "document/lb_doc.h"

namespace qrx::test {

inline void FillSmallCv(CLbDoc& doc, int n, float low, float high,
                        const std::function<float(float t, float e)>& current, float scanRate = 0.1f)
{
    ParamSet& p = doc.m_presentParams;
    const float span = 2.0f * (high - low);
    p.m_nTechnique = 0;
    p.m_bElectrodeOn[0] = 1;
    p.m_nPointCount = n;
    p.m_nFirstIndex = 0;
    p.m_nLastIndex = n;
    p.m_fInitE = p.m_fLowE = low;
    p.m_fHighE = high;
    p.m_fScanRate = scanRate;
    p.m_fSampleInterval = span / float(n);
    p.m_fInitPN = 1.0f;
    p.m_nFirstSegment = 1;
    p.m_nLastSegment = 2;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n);
        const float e = t < 0.5f ? low + span * t : high - span * (t - 0.5f);
        doc.m_pXRaw[std::size_t(i)] = e;
        doc.m_pYRaw[std::size_t(i)] = current(t, e);
    }
}

} // namespace qrx::test
