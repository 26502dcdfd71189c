// Before the simplex: the regenerated waveform, the capacitance estimate, the check whether the
// mechanism already fits, the automatic window, the peaks and the start guesses.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "platform/text/checked_number.h"
#include "sim/cv/cv_fit_engine.h"
#include "sim/cv/cv_fit_guesses.h"

namespace qrx {

namespace {

constexpr double kF = 96485.3;
constexpr double kR = 8.31451;
// Each turning-point list keeps this many turns; later turns are not looked at.
constexpr int kMaxTurns = 14;
// A peak list holding more than this many peaks is taken for noise.
constexpr int kMaxPeaksListed = 12;
// Smallest rise or fall between neighbouring points that counts in the peak windows.
constexpr double kPeakStep = 1e-8;

using platform::TruncInt;

// The points every array of the engine really holds: m_nPoints, unless some array is shorter
// (the arrays are sized by LoadMeasured; a count set by hand must not read past them).
int HeldPoints(const CCvFitEngine& e)
{
    if (e.m_nPoints <= 0) return 0;
    std::size_t n = static_cast<std::size_t>(e.m_nPoints);
    n = std::min({n, e.m_pMeasured.size(), e.m_pMeasuredNorm.size(), e.m_pPotential.size(), e.m_pSweepSign.size(),
                  e.m_pSimulated.size(), e.m_pPlotYSim.size()});
    return static_cast<int>(n);
}

int HeldReactions(const CCvFitEngine& e) { return std::clamp(e.m_nReactions, 0, kMaxReactions); }

bool IsElectronTransfer(const int row[5]) { return row[2] == kElectronTaken || row[2] == kElectronGiven; }

} // namespace

void CCvFitEngine::PrepareFit()
{
    // The waveform is built from the scan rate and the interval, so they are made usable first.
    if (!(m_fScanRate > 0.0f)) m_fScanRate = 0.001f;
    if (!(m_fSampleInterval > 0.0f)) m_fSampleInterval = 0.001f;

    const int n = HeldPoints(*this);
    std::fill_n(m_pSimulated.begin(), n, 0.0f);
    BuildWaveform();
    const int R = HeldReactions(*this);
    const int N = 3 * R + 1;
    m_nParams = N;
    BuildReactionTable();

    // Electron transfers in the order of their left species, then of the reaction number.
    const int S = std::clamp(m_nSpecies, 0, kMaxSpecies);
    const int etRoom = static_cast<int>(std::size(m_nEtLeft)) - 1;
    m_nEtCount = 0;
    for (int s = 1; s <= S; ++s) {
        if (!(m_dDiff[s] > 0.0)) m_dDiff[s] = 0.5;
        for (int r = 1; r <= R; ++r) {
            const int* row = m_reactionTable[r];
            if (!IsElectronTransfer(row) || row[1] != s || m_nEtCount >= etRoom) continue;
            const int e = ++m_nEtCount;
            m_nEtLeft[e] = s;
            m_nEtRight[e] = row[3];
            m_bOxidationForm[e] = row[2] == kElectronGiven ? 1 : 0;
        }
    }
    for (int r = 1; r <= R; ++r) m_nReactionType[r] = ReactionType(m_reactionTable[r]);

    m_nDependentCount = 100; // not known yet: the trial mechanism computes it
    m_nStride = 1;
    // The trial mechanism starts from the document's initial concentrations (species 1 alone
    // when none is given), so a scheme with several species present is fitted as simulated.
    std::fill(std::begin(m_dInitFrac), std::end(m_dInitFrac), 0.0);
    InitialFractions(m_fInitConc, S, m_dInitFrac);

    m_dTempK = m_dTempC + 273.15;
    m_dTimeConst = kR * m_dTempK / (kF * m_fScanRate);
    m_dStepRatio = kR * m_dTempK / (kF * m_fSampleInterval * 1.0);
    m_dCurrentScale = m_dConcSum * kF / m_dTimeConst;

    // Do the mechanism's own values reproduce the data already?
    double x[kCvFitVectorSize] = {};
    for (int r = 1; r <= R; ++r) {
        x[3 * r - 2] = m_fMechRateConst[r];
        x[3 * r - 1] = m_fMechE0OrKb[r];
        x[3 * r] = m_fMechAlpha[r];
    }
    x[N] = m_fMechCdl;
    const double err = Objective(x, 1);
    m_bMechanismFits = err >= 0.0 && err < static_cast<double>(5e-5f) ? 1 : 0;

    if (m_bMechanismFits) {
        m_fFitLow = m_fShownFitLow = m_fLowE;
        m_fFitHigh = m_fShownFitHigh = m_fHighE;
    } else {
        InitialFractions(m_fInitConc, S, m_dInitFrac);
        // The evaluation above normalises the measured curve only when its trial curve was
        // worth comparing; the peak search needs it normalised in any case (the same scaling,
        // with the capacitance that evaluation used).
        Normalise(0);
        FindPeaks();
        GuessFromPeaks();

        // Automatic window: 20 intervals beyond the potentials of the current extremes, but not
        // closer to the scan limits than a fiftieth of the scan range.
        const double dE = m_fSampleInterval;
        double lower = m_fLowE, upper = m_fHighE;
        if (m_nMinIndex >= 0 && m_nMinIndex < n) lower = m_pPotential[m_nMinIndex];
        if (m_nMaxIndex >= 0 && m_nMaxIndex < n) upper = m_pPotential[m_nMaxIndex];
        // Potentials that are not numbers (a scan start that is none) leave the whole range.
        if (!std::isfinite(lower)) lower = m_fLowE;
        if (!std::isfinite(upper)) upper = m_fHighE;
        if (lower > upper) std::swap(lower, upper);
        lower -= 20.0 * dE;
        upper += 20.0 * dE;
        const double margin = (static_cast<double>(m_fHighE) - m_fLowE) / 50.0;
        lower = std::max(lower, m_fLowE + margin);
        upper = std::min(upper, m_fHighE - margin);
        m_fFitLow = m_fShownFitLow = static_cast<float>(lower);
        m_fFitHigh = m_fShownFitHigh = static_cast<float>(upper);
    }

    std::fill_n(m_pPlotYSim.begin(), n, -10);
    std::fill_n(m_pSimulated.begin(), n, 0.0f);
    m_nStall = 0;
    m_dBestErr = m_dFitErr = 1e40;
    for (int i = 0; i <= N; ++i) {
        m_dBestX[i] = m_dFitX[i] = 0.0;
        m_dVertexErr[i] = 1e20;
        for (double& v : m_dVertex[i]) v = 0.0;
    }
    m_nWorst = m_nSecondWorst = m_nBest = 0;
}

void CCvFitEngine::BuildWaveform()
{
    const int n = HeldPoints(*this);
    const float interval = m_fSampleInterval > 0.0f ? m_fSampleInterval : 0.001f;
    // The potentials as the user typed them: a float's representation error, repeated at
    // every step and every turn, would otherwise carry long scans off the turning potentials.
    const double dE = DecimalOf(interval);
    const double hi = DecimalOf(m_fHighE), lo = DecimalOf(m_fLowE);
    bool down = TruncInt(m_fInitPolarity) == 0;
    double e = DecimalOf(m_fInitE);
    double jumpSum = 0.0;
    int jumps = 0;
    for (int i = 0; i < n; ++i) {
        e += down ? -dE : dE;
        bool turned = false;
        if (down && e < lo - 1e-6) {
            e = lo + (lo - e);
            down = false;
            turned = true;
        } else if (!down && e > hi + 1e-6) {
            e = hi - (e - hi);
            down = true;
            turned = true;
        }
        if (turned && 3 < i && i < n - 3) {
            const double back = std::fabs(static_cast<double>(m_pMeasured[i]) - m_pMeasured[i - 1]);
            const double ahead = std::fabs(static_cast<double>(m_pMeasured[i]) - m_pMeasured[i + 1]);
            jumpSum += std::max(back, ahead);
            ++jumps;
        }
        m_pPotential[i] = e;
        m_pSweepSign[i] = down ? 1.0f : -1.0f;
    }
    m_fCdlEstimate = CapacitanceEstimate(jumpSum, jumps, m_fScanRate, m_bDimensionless);
}

void CCvFitEngine::FindPeaks()
{
    const int n = HeldPoints(*this);
    const int R = HeldReactions(*this);
    const double lo = m_fLowE, hi = m_fHighE;

    // Turning points; entry 0 stands for the turn before the first sweep.
    int lows[kMaxTurns + 1] = {10};
    int highs[kMaxTurns + 1] = {10};
    int nl = 0, nh = 0;
    for (int i = 11; i < n; ++i) {
        if (std::fabs(m_pPotential[i] - lo) < 1e-5 && nl < kMaxTurns) lows[++nl] = i;
        if (std::fabs(m_pPotential[i] - hi) < 1e-5 && nh < kMaxTurns) highs[++nh] = i;
    }
    const int cycles = TruncInt(m_fSegments / 2.0f);

    m_nPosPeakCount = m_nNegPeakCount = 0;
    std::fill(std::begin(m_nPosPeaks), std::end(m_nPosPeaks), 0);
    std::fill(std::begin(m_nNegPeaks), std::end(m_nNegPeaks), 0);
    std::fill(std::begin(m_fPeakSeparation), std::end(m_fPeakSeparation), -0.5f);
    std::fill(std::begin(m_fGuessRateConst), std::end(m_fGuessRateConst), 0.0f);
    std::fill(std::begin(m_fGuessE0OrKb), std::end(m_fGuessE0OrKb), 0.0f);
    if (n == 0) return;

    if (R <= 1) {
        // The extremes themselves; one on a turning point is the charging step there, so the
        // peak is looked for a little earlier on the sweep.
        int pos = m_nMaxIndex;
        if (pos <= 0) pos = 40;
        if (pos >= n) pos = n - 1;
        int neg = m_nMinIndex;
        if (neg <= 0) neg = 0;
        if (neg >= n) neg = n - 1;
        // Only cycles whose turns were seen are looked at.
        for (int k = 1; k <= cycles && (k <= nl || k <= nh); ++k) {
            const bool onLow = k <= nl, onHigh = k <= nh;
            if ((onLow && pos == lows[k]) || (onHigh && pos == highs[k])) pos = std::max(pos - 20, 0);
            if ((onLow && neg == lows[k]) || (onHigh && neg == highs[k])) neg = std::max(neg - 2, 0);
        }
        m_nPosPeaks[1] = pos;
        m_nNegPeaks[1] = neg;
        m_nPosPeakCount = m_nNegPeakCount = 1;
        return;
    }

    const std::vector<float>& y = m_pMeasuredNorm;
    const double minGap = 2.0 * static_cast<double>(m_fSampleInterval);
    auto step = [&](int a, int b) { return static_cast<double>(y[a]) - static_cast<double>(y[b]); };
    // A maximum in the middle of the seven points p..p+6. Windows that would reach past the
    // measured curve are skipped.
    auto positiveAt = [&](int p, bool& further) {
        if (p < 0 || p + 6 >= n) return false;
        further = step(p + 3, p + 4) >= kPeakStep;
        return step(p + 1, p) >= kPeakStep && step(p + 2, p + 1) >= kPeakStep && step(p + 4, p + 5) >= kPeakStep &&
               step(p + 5, p + 6) >= kPeakStep;
    };
    // A minimum in the middle of the seven points p-6..p.
    auto negativeAt = [&](int p, bool& further) {
        if (p - 6 < 0 || p >= n) return false;
        further = step(p - 4, p - 3) >= kPeakStep;
        return step(p, p - 1) >= kPeakStep && step(p - 1, p - 2) >= kPeakStep && step(p - 6, p - 5) >= kPeakStep &&
               step(p - 5, p - 4) >= kPeakStep;
    };
    bool overflow = false;
    // Lists a candidate unless it is the neighbour the last-peak rule excludes (the last listed
    // index equals candidate + lastOffset) or lies within two intervals of a listed peak.
    auto listPeak = [&](int* peaks, int& count, int candidate, int lastOffset) {
        if (count > 0 && peaks[count] == candidate + lastOffset) return;
        for (int q = 1; q <= count; ++q)
            if (std::fabs(m_pPotential[candidate] - m_pPotential[peaks[q]]) < minGap) return;
        peaks[++count] = candidate;
        if (count > kMaxPeaksListed) overflow = true;
    };
    // The end of sweep j: the turn, or the last point when the data end before it.
    auto turnAt = [&](const int* list, int count, int j) { return j <= count ? list[j] : n - 1; };

    bool further = false;
    if (TruncInt(m_fInitPolarity) == 0) {
        // First sweep towards Low E: positive peaks on the sweeps down, in time order.
        for (int j = 1; j <= nl && !overflow; ++j)
            for (int p = turnAt(highs, nh, j - 1); p <= lows[j] && !overflow; ++p)
                if (positiveAt(p, further)) {
                    listPeak(m_nPosPeaks, m_nPosPeakCount, p + 3, -1);
                    if (further) ++p;
                }
        // Negative peaks on the sweeps up, from the last sweep back.
        for (int j = nl; j >= 1 && !overflow; --j)
            for (int p = turnAt(highs, nh, j); p > lows[j] && !overflow; --p)
                if (negativeAt(p, further)) {
                    listPeak(m_nNegPeaks, m_nNegPeakCount, p - 3, 1);
                    if (further) --p;
                }
    } else {
        // First sweep towards High E: positive peaks on the sweeps down, from the last back.
        for (int j = nl; j >= 1 && !overflow; --j)
            for (int p = lows[j]; p > turnAt(highs, nh, j) && !overflow; --p)
                if (positiveAt(p, further)) {
                    listPeak(m_nPosPeaks, m_nPosPeakCount, p + 3, 2);
                    if (further) --p;
                }
        // Negative peaks on the sweeps up, in time order.
        for (int j = 1; j <= nl && !overflow; ++j)
            for (int p = turnAt(lows, nl, j - 1); p < turnAt(highs, nh, j) && !overflow; ++p)
                if (negativeAt(p, further)) {
                    listPeak(m_nNegPeaks, m_nNegPeakCount, p - 3, -2);
                    if (further) ++p;
                }
    }
    if (overflow) {
        m_nPosPeakCount = m_nNegPeakCount = 0;
        return;
    }

    // Highest potential first.
    auto byPotential = [&](int a, int b) { return m_pPotential[a] > m_pPotential[b]; };
    std::stable_sort(m_nPosPeaks + 1, m_nPosPeaks + 1 + m_nPosPeakCount, byPotential);
    std::stable_sort(m_nNegPeaks + 1, m_nNegPeaks + 1 + m_nNegPeakCount, byPotential);
}

void CCvFitEngine::GuessFromPeaks()
{
    const int n = HeldPoints(*this);
    const int R = HeldReactions(*this);
    const int pc = m_nPosPeakCount, nc = m_nNegPeakCount;
    if (pc <= 0 || nc <= 0 || n == 0) return;
    SpreadPeaks(m_nPosPeaks, pc, R);
    SpreadPeaks(m_nNegPeaks, nc, R);
    for (int r = 1; r <= R; ++r) {
        const double ep = m_pPotential[std::clamp(m_nPosPeaks[r], 0, n - 1)];
        const double en = m_pPotential[std::clamp(m_nNegPeaks[r], 0, n - 1)];
        // Peaks at potentials that are not numbers tell nothing: the reaction keeps the
        // unknown separation and the E0 guess 0.
        if (!std::isfinite(ep) || !std::isfinite(en)) continue;
        float d = static_cast<float>(en - ep);
        if (R >= 5 && pc < 2 && nc < 2) d -= 0.2f * static_cast<float>(r);
        if (R >= 3 && R < 5 && nc <= R && pc < R && r == 1) d -= 0.1f;
        m_fPeakSeparation[r] = d;
        m_fGuessE0OrKb[r] = TruncateE0Guess((ep + en) / 2.0, IsElectronTransfer(m_reactionTable[r]));
    }
}

void CCvFitEngine::InitialGuesses()
{
    const int R = HeldReactions(*this);
    const int N = 3 * R + 1;
    for (int r = 1; r <= R; ++r) {
        const float d = m_bInvert ? -m_fPeakSeparation[r] : m_fPeakSeparation[r];
        float k = 0.0f;
        float e0 = m_fGuessE0OrKb[r];
        if (d < 0.0f && r == 1) {
            k = 1.0f;
            e0 = R == 2 ? 0.0618f : -0.382f;
        } else if (d < 0.0f) {
            k = 1.382f * m_fGuessRateConst[r - 1];
            e0 = 0.382f * m_fGuessE0OrKb[r - 1];
        } else {
            k = RateConstantFromSeparation(d);
        }
        m_fGuessRateConst[r] = k;
        m_fGuessE0OrKb[r] = e0;
        m_dBestX[3 * r - 2] = k;
        m_dBestX[3 * r - 1] = e0;
        m_dBestX[3 * r] = 0.5;
    }
    m_dBestX[N] = 1.0;

    m_nDependentCount = 100; // compute the dependent reactions
    m_nDependentCount = LoadTrialMechanism(m_dBestX);
    if (m_nDependentCount < 11) {
        for (int r = 1; r <= R; ++r) {
            m_fGuessRateConst[r] = static_cast<float>(m_dBestX[3 * r - 2]);
            m_fGuessE0OrKb[r] = static_cast<float>(m_dBestX[3 * r - 1]);
        }
        std::copy(std::begin(m_dBestX), std::end(m_dBestX), std::begin(m_dFitX));
    }
}

} // namespace qrx
