// Cyclic voltammograms from the simulator for the CV fitting engine's tests and benchmarks,
// and the engine loaded as the fit command and the preparation leave it, written down
// independently of the engine's own preparation.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sim/cv/cv_fit_engine.h"
#include "sim/cv/cv_simulator.h"
#include "sim/cv/mechanism_editor.h"

namespace qrx::test {

constexpr double kCvFitF = 96485.3, kCvFitR = 8.31451, kCvFitT = 298.15;
constexpr double kCvFitD = 1e-5; // cm2/s

struct Scan {
    float initE = 0.35f, highE = 0.35f, lowE = -0.15f;
    float interval = 0.002f;
    float rate = 0.1f;
};

struct Truth {
    float ks = 0.01f;   // cm/s
    float e0 = 0.1f;    // V
    float alpha = 0.5f;
    float cdl = 10.0f;  // uF
    int surface = 0;    // 1: A and B confined to the electrode
    float conc = 1e-3f; // mol/L, or mol/cm2 on the surface
};

// A+e=B with the given constants, as the mechanism dialog holds it.
inline CSimMechanismEditor Mechanism(const Truth& t, float initE)
{
    CSimMechanismEditor ed;
    ed.m_bQuiet = true;
    ed.m_mech.m_strText = "A+e=B";
    ed.ParseMechanism();
    ed.m_mech.m_fRate[1] = t.ks;
    ed.m_mech.m_fSecond[1] = t.e0;
    ed.m_mech.m_fAlpha[1] = t.alpha;
    ed.m_mech.m_fConc[1] = t.conc;
    ed.m_mech.m_fDiff[1] = ed.m_mech.m_fDiff[2] = static_cast<float>(kCvFitD);
    ed.m_fInitE = initE;
    return ed;
}

inline CvSimInput SimInput(const Truth& t, const Scan& sc, int dimensionless)
{
    CSimMechanismEditor ed = Mechanism(t, sc.initE);
    ed.ComputeEquilibriumConcentrations();
    CvSimInput in;
    in.SetMechanism(ed.m_mech, true); // at equilibrium at Init E, as the fit's trials start
    in.dimensionless = dimensionless;
    in.surface = t.surface;
    in.cdl = dimensionless ? 0.0f : t.cdl;
    in.initE = sc.initE;
    in.highE = sc.highE;
    in.lowE = sc.lowE;
    in.initPolarity = 0.0f;
    in.segments = in.segmentsReq = 2.0f;
    in.scanRate = sc.rate;
    in.sampleInterval = sc.interval;
    in.cathodicPositive = 1;
    return in;
}

// The measured curve: amperes with the charging current, reduction current positive.
inline std::vector<float> Measured(const Truth& t, const Scan& sc = Scan())
{
    CCvSimulator sim;
    sim.SetInput(SimInput(t, sc, 0));
    sim.Run(nullptr);
    return std::vector<float>(sim.m_pI.begin(), sim.m_pI.begin() + sim.m_nPoints);
}

// The sweep of a measured curve, written down from the scan: steps of the interval from
// Init E towards Low E, reflected at the vertices; +1 on the way down, -1 on the way up.
inline void Waveform(const Scan& sc, int points, std::vector<double>& e, std::vector<float>& sign)
{
    const double hi = sc.highE, lo = sc.lowE;
    const long span = std::lround((hi - lo) / sc.interval);
    long pos = std::lround((sc.initE - lo) / sc.interval);
    int dir = -1;
    e.assign(points, 0.0);
    sign.assign(points, 1.0f);
    for (int i = 0; i < points; ++i) {
        pos += dir;
        if (pos < 0) {
            pos = -pos;
            dir = 1;
        } else if (pos > span) {
            pos = 2 * span - pos;
            dir = -1;
        }
        e[i] = lo + (hi - lo) * static_cast<double>(pos) / static_cast<double>(span);
        sign[i] = dir < 0 ? 1.0f : -1.0f;
    }
}

// The engine loaded as the fit command and the preparation leave it: the curve, the scan,
// the mechanism A+e=B, the waveform and start guesses from the two current extremes (E0 the
// mid-point in whole mV, k by the peak separation: below 0.1 V gives 1).
inline void Load(CCvFitEngine& e, const std::vector<float>& current, const Scan& sc = Scan(), int surface = 0)
{
    const int n = static_cast<int>(current.size());
    e.LoadMeasured(current.data(), n);
    e.m_fInitE = sc.initE;
    e.m_fHighE = sc.highE;
    e.m_fLowE = sc.lowE;
    e.m_fFitHigh = sc.highE; // the command starts the window at the scan range
    e.m_fFitLow = sc.lowE;
    e.m_fScanRate = sc.rate;
    e.m_fSampleInterval = sc.interval;
    e.m_fInitPolarity = 0.0f;
    e.m_fSegments = 2.0f;
    e.m_bSurface = surface;
    e.m_bDimensionless = 0;
    e.m_nSpecies = 2;
    e.m_szSpecies[1] = 'A';
    e.m_szSpecies[2] = 'B';
    e.m_nReactions = 1;
    std::memcpy(e.m_szReactions[0], "A+e=B\0\0", kReactionTextLen);
    e.m_dDiff[1] = e.m_dDiff[2] = kCvFitD;
    e.m_fInitConc[1] = 1e-3f;
    e.m_dTempC = 25.0;
    e.m_dTempK = kCvFitT;
    e.m_nParams = 4;
    Waveform(sc, n, e.m_pPotential, e.m_pSweepSign);
    e.BuildReactionTable();
    e.m_nEtCount = 1;
    e.m_nEtLeft[1] = 1;
    e.m_nEtRight[1] = 2;
    e.m_nReactionType[1] = 1;

    const auto mx = std::max_element(current.begin(), current.end()) - current.begin();
    const auto mn = std::min_element(current.begin(), current.end()) - current.begin();
    e.m_nMaxIndex = static_cast<int>(mx);
    e.m_nMinIndex = static_cast<int>(mn);
    e.m_bInvert = e.m_pPotential[mn] < e.m_pPotential[mx] ? 1 : 0;
    const double sep = e.m_pPotential[mn] - e.m_pPotential[mx];
    const double mid = std::trunc(((e.m_pPotential[mn] + e.m_pPotential[mx]) / 2 + 0.0005) * 1000) / 1000;
    e.m_fGuessRateConst[1] = sep < 0.1 ? 1.0f : 0.1f;
    e.m_fGuessE0OrKb[1] = static_cast<float>(mid);
    const double x[5] = {0.0, e.m_fGuessRateConst[1], e.m_fGuessE0OrKb[1], 0.5, 1.0};
    for (int j = 0; j < 5; ++j) e.m_dBestX[j] = e.m_dFitX[j] = x[j];
    e.m_nDependentCount = 0;
    // The capacitance from the current jumps where the sweep turns: 2 v Cdl.
    double jumps = 0.0;
    int turns = 0;
    for (int i = 4; i < n - 3; ++i)
        if (e.m_pSweepSign[i] != e.m_pSweepSign[i - 1]) {
            jumps += std::max(std::fabs(current[i] - current[i - 1]), std::fabs(current[i] - current[i + 1]));
            ++turns;
        }
    e.m_fCdlEstimate = turns ? static_cast<float>(jumps / turns / sc.rate / 2 * 1e6) : 1.0f;
    e.m_fShownFitLow = sc.lowE + 0.01f;
    e.m_fShownFitHigh = sc.highE - 0.01f;
    // The document mechanism's own values are far from the data.
    e.m_fMechRateConst[1] = 1.0f;
    e.m_fMechE0OrKb[1] = -0.3f;
    e.m_fMechAlpha[1] = 0.5f;
    e.m_fMechCdl = 1.0f;
}

} // namespace qrx::test
