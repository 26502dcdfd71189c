// A document holding an impedance spectrum of a resistor in series with a resistor and a
// capacitor in parallel (R + R||C), for the interactive 3-D plot's tests.
#pragma once

#include <cmath>
#include <memory>

#include "document/lb_doc.h"
#include "techniques/technique_id.h"

namespace qrx::test {

// Rs = 100 ohm, Rp = 1000 ohm, C = 1 uF, from 100 kHz down to 0.1 Hz, ten points a decade.
inline std::unique_ptr<CLbDoc> MakeRrcDocument()
{
    auto doc = std::make_unique<CLbDoc>();
    doc->AllocateDataArrays(4096);
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = TECH_IMP;
    p.m_strTechAbbrev = "IMP";
    p.m_strHeader = "R + R||C test cell";
    const int n = 61;
    p.m_nPointCount = n;
    const double rs = 100, rp = 1000, c = 1e-6;
    for (int i = 0; i < n; ++i) {
        const double f = 1e5 * std::pow(10.0, -i / 10.0);
        const double wrc = 2 * 3.14159265358979 * f * rp * c;
        doc->m_pXRaw[size_t(i)] = float(f);
        doc->m_pYRaw[size_t(i)] = float(rs + rp / (1 + wrc * wrc));
        doc->m_pYRaw[size_t(n + i)] = float(-rp * wrc / (1 + wrc * wrc));
    }
    p.m_fHighFreq = 1e5f;
    p.m_fLowFreq = 0.1f;
    ParamSet& d = doc->m_displayedParams;
    d.m_nRunYear = 2024;
    d.m_nRunMonth = 1;
    d.m_nRunDay = 5;
    d.m_nRunHour = 9;
    d.m_nRunMinute = 7;
    d.m_nRunSecond = 3;
    d.m_fHighFreq = 1e5f;
    d.m_fLowFreq = 0.1f;
    d.m_fAmplitude = 0.005f;
    d.m_fQuietTime = 2;
    return doc;
}

} // namespace qrx::test
