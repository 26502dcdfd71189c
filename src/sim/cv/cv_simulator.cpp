#include "sim/cv/cv_simulator.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

constexpr double kF = 96485.3;
constexpr double kR = 8.31451;
constexpr double kBeta = 0.2; // grid expansion factor
constexpr int kMaxNewtonPasses = 10;

// Truncation toward zero that never overflows: NaN gives 0, huge values the int limits.
int TruncToInt(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return platform::TruncHeld<int>(v);
}

bool IsElectron(char c) { return c == 'e' || c == 'E'; }

// The potential sweep: steps of dE between Low E and High E, reflected at the vertices (a
// step past a vertex by more than 1 uV comes back by the overshoot, turns the direction and
// counts a segment). dE is a single-precision value (0.001 is 0.00100000005), so summing it
// step after step puts every vertex a little off the grid and, after some twenty segments, a
// segment comes out one step short and the run loses its last point. When the vertices and
// Init E lie on the step grid the sweep is therefore counted in whole steps from Low E and
// each potential is computed from its step number; otherwise the potential is summed.
class SweepWalker {
public:
    SweepWalker(double initE, int dir, double hi, double lo, double dE)
        : m_e(initE), m_hi(hi), m_lo(lo), m_dE(dE), m_dir(dir)
    {
        const double span = (hi - lo) / dE;
        const double init = (initE - lo) / dE;
        const double tol = 1e-6 / dE;
        if (span >= 1.0 && span < 1e9 && std::fabs(init) < 1e9) {
            const double n = std::nearbyint(span), p = std::nearbyint(init);
            if (std::fabs(span - n) <= tol && std::fabs(init - p) <= tol) {
                m_onGrid = true;
                m_span = platform::TruncHeld<int64_t>(n);
                m_pos = platform::TruncHeld<int64_t>(p);
                m_gridStep = (hi - lo) / n;
            }
        }
    }

    // Moves one step; returns true when the step reflected at a vertex (a new segment).
    bool Step()
    {
        if (m_onGrid) {
            bool turned = false;
            if (m_dir == 0) {
                if (--m_pos < 0) {
                    m_pos = -m_pos;
                    m_dir = 1;
                    turned = true;
                }
            } else if (++m_pos > m_span) {
                m_pos = 2 * m_span - m_pos;
                m_dir = 0;
                turned = true;
            }
            m_e = m_pos == m_span ? m_hi : m_lo + static_cast<double>(m_pos) * m_gridStep;
            return turned;
        }
        if (m_dir == 0) {
            m_e -= m_dE;
            if (m_e < m_lo - 1e-6) {
                m_e = m_lo + (m_lo - m_e);
                m_dir = 1;
                return true;
            }
        } else {
            m_e += m_dE;
            if (m_e > m_hi + 1e-6) {
                m_e = m_hi - (m_e - m_hi);
                m_dir = 0;
                return true;
            }
        }
        return false;
    }

    void Reverse() { m_dir = 1 - m_dir; }
    double E() const { return m_e; }
    int Dir() const { return m_dir; }

private:
    double m_e;
    double m_hi, m_lo, m_dE;
    int m_dir;
    bool m_onGrid = false;
    int64_t m_span = 0, m_pos = 0;
    double m_gridStep = 0.0;
};

// Points a sweep stores before its segment count reaches `segments`, at most `cap`.
int CountSweepPoints(SweepWalker walk, double segments, int cap)
{
    int seg = 0;
    int points = 0;
    while (points < cap) {
        if (walk.Step()) ++seg;
        if (seg >= segments) break;
        ++points;
    }
    return points;
}

} // namespace

void CvSimInput::SetMechanism(const CSimMechanism& m, bool equilibrium)
{
    species = m.m_nSpecies;
    reactions = m.m_nReactions;
    for (int s = 0; s <= kMaxSpecies; ++s) {
        speciesLetters[s] = s >= 1 ? m.m_szSpecies[s] : 0;
        conc[s] = equilibrium ? m.m_fEqConc[s] : m.m_fConc[s];
        diff[s] = m.m_fDiff[s];
    }
    for (int r = 0; r <= kMaxReactions; ++r) {
        rate[r] = m.m_fRate[r];
        e0OrKb[r] = m.m_fSecond[r];
        alpha[r] = m.m_fAlpha[r];
    }
    for (int r = 1; r <= kMaxReactions; ++r)
        std::memcpy(reactionTexts[r - 1], m.m_szReactions + (r - 1) * kReactionTextLen, kReactionTextLen);
    std::memset(reactionTexts[kMaxReactions], 0, kReactionTextLen);
}

CCvSimulator::CCvSimulator()
{
    m_sys.Allocate();
    m_pConcOld.Allocate();
    m_pConcPrev.Allocate();
    m_nEtLeft[1] = 1;
    m_nEtRight[1] = 2;
    for (double& a : m_dAlpha) a = 0.5;
    for (double& d : m_dDiff) d = 1e-5;
    for (double& l : m_dLambda) l = 10.0;
}

CCvSimulator::~CCvSimulator() = default;

void CCvSimulator::SetInput(const CvSimInput& in)
{
    m_bShowProfiles = in.showProfiles;
    m_bDimensionless = in.dimensionless;
    m_nMechanismIndex = in.mechanismIndex;
    m_bSurface = in.surface;
    m_nTechnique = in.technique;
    m_nSpecies = in.species;
    m_nReactions = in.reactions;
    std::memcpy(m_szSpecies, in.speciesLetters, sizeof m_szSpecies);
    std::memcpy(m_szReactions, in.reactionTexts, sizeof m_szReactions);
    for (int r = 0; r <= kMaxReactions; ++r) {
        m_dRateConst[r] = in.rate[r];
        m_dE0OrKb[r] = in.e0OrKb[r];
        m_dAlpha[r] = in.alpha[r];
    }
    for (int s = 0; s <= kMaxSpecies; ++s) {
        m_dConc[s] = in.conc[s];
        m_dDiff[s] = in.diff[s];
    }
    m_nDelayUs = TruncToInt(in.delayUs);
    m_dTempC = in.temperatureC;
    m_dArea = in.area;
    m_dResistance = in.resistance;
    m_dCdl = in.cdl;
    m_fInitE = in.initE;
    m_fFinalE = in.finalE;
    m_fHighE = in.highE;
    m_fLowE = in.lowE;
    m_fInitPolarity = in.initPolarity;
    m_fSegments = in.segments;
    m_fSegmentsReq = in.segmentsReq;
    m_fScanRate = in.scanRate;
    m_fSampleInterval = in.sampleInterval;
    m_fSensitivity = in.sensitivity;
    m_nDataLength = in.dataLength;
    m_bCathodicPositive = in.cathodicPositive;
    m_pStop = in.stopRequest;
    m_pPaused = in.pausedRequest;
    m_pReverse = in.reverseRequest;
    m_pRedraw = in.redrawRequest;
}

void CCvSimulator::ShowSimError(int code)
{
    const char* text = nullptr;
    switch (code) {
    case kSimErrInitFinal: text = "Init E and Final E should be at least 0.010V apart."; break;
    case kSimErrHighLow: text = "High E and Low E should be at least 0.010V apart."; break;
    case kSimErrClientSize: text = "Not enough client size, please resize the window."; break;
    default: return;
    }
    platform::Beep();
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Error);
}

double CCvSimulator::Conc(int g, int s) const
{
    if (!m_sys || g < 0 || g >= kMaxBoxes || s < 1 || s > kMaxSpecies) return 0.0;
    return m_bSurface ? (g == 0 ? m_dSurfConc[s] : 0.0) : m_sys->conc[g][s];
}

void CCvSimulator::BuildReactionTable()
{
    for (auto& row : m_reactionTable)
        for (int& v : row) v = 0;
    // Letters are matched without regard to case, as the parser matched them; a letter that
    // is not a species leaves the reaction's row empty rather than pointing past the arrays.
    auto index = [&](char c) {
        for (int s = 1; s <= m_nSpecies; ++s)
            if (std::tolower(static_cast<unsigned char>(m_szSpecies[s])) == std::tolower(static_cast<unsigned char>(c)))
                return s;
        return 0;
    };
    for (int j = 1; j <= m_nReactions; ++j) {
        const char* t = m_szReactions[j - 1];
        if (t[0] == 0) break;
        int len = 0;
        while (len < kReactionTextLen && t[len] != 0) ++len;
        int p = -1;
        bool electron = false;
        for (int i = 0; i < len; ++i) {
            if (t[i] == '=' && p < 0) p = i;
            if (IsElectron(t[i])) electron = true;
        }
        int row[5] = {};
        bool ok = true;
        auto put = [&](int col, char c) {
            const int s = index(c);
            if (s == 0) ok = false;
            row[col] = s;
        };
        if (electron) {
            if (len != 5) continue;
            put(1, t[0]);
            row[2] = t[1] == '-' ? kElectronGiven : kElectronTaken;
            put(3, t[4]);
        } else if (p == 1 && len == 3) {
            put(1, t[0]);
            put(3, t[2]);
        } else if (p == 1 && len == 5) {
            put(1, t[0]);
            put(3, t[2]);
            put(4, t[4]);
        } else if (p == 3 && len == 5) {
            put(1, t[0]);
            put(2, t[2]);
            put(3, t[4]);
        } else if (p == 3 && len == 7) {
            put(1, t[0]);
            put(2, t[2]);
            put(3, t[4]);
            put(4, t[6]);
        } else {
            continue;
        }
        if (ok) std::memcpy(m_reactionTable[j], row, sizeof row);
    }
}

int CCvSimulator::Run(CvSimDisplay* display)
{
    if (m_nTechnique == TECH_LSV) {
        if (std::fabs(m_fFinalE - m_fInitE) < 0.01f) {
            ShowSimError(kSimErrInitFinal);
            return 0;
        }
    } else if (std::fabs(m_fHighE - m_fLowE) < 0.01f) {
        ShowSimError(kSimErrHighLow);
        return 0;
    }
    // The simulation relies on these limits; the parser refuses larger mechanisms.
    if (m_nSpecies < 1 || m_nSpecies > kMaxSpecies || m_nReactions < 1 || m_nReactions > kMaxReactions) return 0;
    if (!m_sys || !m_pConcOld || !m_pConcPrev || m_nDataLength < 1) return 0;
    m_sys->n = m_nSpecies;
    m_dTempK = m_dTempC + 273.15;
    PlanSteps();
    // The point arrays hold the run's point budget (at most the data length, up to 16 M
    // points): nothing beyond the counted points is ever stored.
    // A simulator that runs again (fitting runs thousands) keeps its arrays' storage.
    m_pE.clear();
    m_pI.clear();
    try {
        const size_t slots = static_cast<size_t>(m_nMaxPoints > 0 ? m_nMaxPoints : 1);
        m_pE.resize(slots);
        m_pI.resize(slots);
    } catch (const std::bad_alloc&) {
        m_pE = std::vector<float>();
        m_pI = std::vector<float>();
        return 0;
    }
    if (display) display->Begin(*this);
    RunLoop(display);
    if (display) display->End(*this);
    return 1;
}

int CCvSimulator::RunFitMode(const CvFitModeInput& in)
{
    if (in.species < 1 || in.species > kMaxSpecies || in.reactions < 1 || in.reactions > kMaxReactions) return 0;
    if (!in.table || !in.rate || !in.e0OrKb || !in.alpha || !in.diff || !in.initFrac || !in.potential || !in.current)
        return 0;
    if (in.points < 1 || in.stride < 1 || !(in.sampleInterval > 0.0f)) return 0;
    if (!m_sys || !m_pConcOld || !m_pConcPrev) return 0;
    m_bSurface = in.surface ? 1 : 0;
    // The diffusive fit compares shapes: always the dimensionless sum.
    m_bDimensionless = m_bSurface ? (in.dimensionless ? 1 : 0) : 1;
    m_nSpecies = in.species;
    m_nReactions = in.reactions;
    for (int r = 0; r <= kMaxReactions; ++r) {
        for (int c = 0; c < 5; ++c) m_reactionTable[r][c] = r >= 1 && r <= in.reactions ? in.table[r][c] : 0;
        const bool used = r >= 1 && r <= in.reactions;
        m_dRateConst[r] = used ? in.rate[r] : 0.0;
        m_dE0OrKb[r] = used ? in.e0OrKb[r] : 0.0;
        m_dAlpha[r] = used ? in.alpha[r] : 0.5;
    }
    double frac[kMaxSpecies + 1] = {};
    for (int s = 1; s <= in.species; ++s) {
        m_dDiff[s] = in.diff[s];
        frac[s] = in.initFrac[s];
    }
    m_dTempK = in.tempK;
    m_fScanRate = in.scanRate;
    m_dArea = 1.0;
    m_dCdl = 0.0;
    m_dConcSum = in.concSum;
    m_sys->n = m_nSpecies;

    const int stride = in.stride;
    const double dE = static_cast<double>(in.sampleInterval) * stride;
    SetTimeConstants(dE);
    SetUpModel(dE, in.points, frac);
    constexpr int kFitNewtonPasses = 9;
    for (int h = 0; h < in.points; h += stride) {
        if (!m_bSurface) SetActiveBoxes(h);
        m_dE = in.potential[h];
        in.current[h] = static_cast<float>(ModelStep(0.0, kFitNewtonPasses));
    }
    return 1;
}

int CCvSimulator::BeginCellSteps(const CvSimInput& in, double firstBoxCm, double depthCm)
{
    SetInput(in);
    if (m_nSpecies < 1 || m_nSpecies > kMaxSpecies || m_nReactions < 1 || m_nReactions > kMaxReactions) return 0;
    if (!m_sys || !m_pConcOld || !m_pConcPrev) return 0;
    if (!(firstBoxCm > 0.0) || !(depthCm > firstBoxCm)) return 0;
    m_sys->n = m_nSpecies;
    m_dTempK = m_dTempC + 273.15;
    m_bDimensionless = 0;
    m_nMaxPoints = 0;
    BuildReactionTable();
    m_dConcSum = 0.0;
    for (int s = 1; s <= m_nSpecies; ++s) m_dConcSum += m_dConc[s];
    const double scale = m_dConcSum != 0.0 ? m_dConcSum : 1.0;
    for (int s = 1; s <= m_nSpecies; ++s)
        if (!(m_dDiff[s] > 1e-20)) m_dDiff[s] = 1e-20;
    m_dExpBeta1 = std::exp(kBeta) - 1.0;
    m_dExpHalfBeta1 = std::exp(kBeta / 2.0) - 1.0;
    m_dFirstBox = firstBoxCm;
    // The boxes of the simulator's expanding grid, in units of the first box, out to the depth.
    for (int g = 0; g < kMaxBoxes; ++g) m_dBoxPos[g] = (std::exp(kBeta * (g - 0.5)) - 1.0) / m_dExpBeta1;
    m_nBoxes = TruncToInt(std::log(depthCm / firstBoxCm * m_dExpBeta1 + 1.0) / kBeta + 2.0);
    if (m_nBoxes > kMaxActiveBoxes) m_nBoxes = kMaxActiveBoxes;
    if (m_nBoxes < 1) m_nBoxes = 1;
    m_nActiveBoxes = m_nBoxes;
    BlockTridiagonalSystem& sys = *m_sys;
    for (int g = 0; g <= m_nBoxes + 1; ++g)
        for (int s = 1; s <= m_nSpecies; ++s) {
            const double c = m_dConc[s] / scale;
            sys.conc[g][s] = c;
            m_pConcOld[g][s] = c;
            m_pConcPrev[g][s] = c;
            sys.rhs[g][s] = c;
        }
    for (int s = 1; s <= m_nSpecies; ++s) {
        m_dSurfConc[s] = m_dConc[s] / scale;
        m_dSurfRhs[s] = m_dSurfConc[s];
        m_dSurfUndo[s] = m_dSurfConc[s];
    }
    m_dDt = 0.0; // the first step sets the couplings
    m_nFactoredBoxes = 0;
    return 1;
}

void CCvSimulator::SetCellStepLength(double seconds)
{
    m_dDt = seconds;
    m_nFactoredBoxes = 0;
    if (m_bSurface) {
        // The surface step scales its rates by t_c / step ratio: one step of `seconds`.
        m_dTimeConst = seconds;
        m_dStepRatio = 1.0;
        return;
    }
    m_dTimeConst = seconds;
    m_dStepRatio = 1.0;
    BlockTridiagonalSystem& sys = *m_sys;
    for (int s = 1; s <= m_nSpecies; ++s) {
        // lambda = D dt / dx1^2, the couplings of the expanding grid as a sweep sets them up.
        const double lambda = m_dDiff[s] * seconds / (m_dFirstBox * m_dFirstBox);
        m_dLambda[s] = lambda;
        sys.coupleIn[1][s] = lambda * m_dExpBeta1 / m_dExpHalfBeta1;
        sys.coupleOut[1][s] = std::exp(-kBeta / 2.0) * lambda;
        for (int g = 2; g <= m_nBoxes; ++g) {
            sys.coupleIn[g][s] = std::exp(2.0 * kBeta * (1.25 - g)) * lambda;
            sys.coupleOut[g][s] = std::exp(2.0 * kBeta * (0.75 - g)) * lambda;
        }
    }
}

double CCvSimulator::CellStep(double volts, double seconds)
{
    if (!(seconds > 0.0) || !m_sys) return 0.0;
    if (seconds != m_dDt) SetCellStepLength(seconds);
    m_dE = volts;
    for (int s = 1; s <= m_nSpecies; ++s) m_dSurfUndo[s] = m_dSurfConc[s];
    return ModelStep(0.0, kMaxNewtonPasses);
}

void CCvSimulator::UndoCellStep()
{
    if (!m_sys) return;
    if (m_bSurface) {
        for (int s = 1; s <= m_nSpecies; ++s) m_dSurfConc[s] = m_dSurfUndo[s];
        return;
    }
    // A diffusive step starts by keeping the concentrations it started from.
    for (int g = 0; g <= m_nActiveBoxes; ++g)
        for (int s = 1; s <= m_nSpecies; ++s) m_sys->conc[g][s] = m_pConcOld[g][s];
}

void CCvSimulator::PlanSteps()
{
    // Potential step from the travel of the whole sweep and the data length.
    const float first = TruncToInt(m_fInitPolarity) == 1 ? m_fHighE - m_fInitE : m_fInitE - m_fLowE;
    const double hi = m_fHighE, lo = m_fLowE;
    const double total = (hi - lo) * (m_fSegmentsReq - 1.0) + first;
    const int N = m_nDataLength;
    const int M = N / 1000 > 0 ? N / 1000 : 1;
    double step = 0.001;
    if (M - 0.001 < total) step = std::floor(total / M) / 1000.0 + 0.001;
    float stepF = static_cast<float>(step);
    if (step > 0.02) stepF = 0.02f;
    float dEf = 0.001f;
    if (dEf < stepF) dEf = stepF;
    if (m_fSampleInterval > dEf) dEf = m_fSampleInterval;
    m_fStep = dEf;
    const double dE = dEf;

    SetTimeConstants(dE);

    // Point budget: the segments that fit the data arrays.
    const double span = (hi - lo) / dE;
    const double firstSteps = static_cast<double>(first) / dE;
    int fit = span > 0.0 ? TruncToInt((N - firstSteps) / span + 1.0) : TruncToInt(m_fSegmentsReq);
    if (fit < 0) fit = 0;
    m_fSegments = fit < m_fSegmentsReq ? static_cast<float>(fit) : m_fSegmentsReq;
    // The budget counts the steps the sweep really takes (whole numbers, with the run's own
    // reflection rule): a sum of fractional step counts came out a hair short on long runs
    // and lost the last point.
    m_nMaxPoints = CountSweepPoints(SweepWalker(m_fInitE, TruncToInt(m_fInitPolarity), hi, lo, dE), m_fSegments, N);
    m_dTotalSteps = firstSteps + span * (m_fSegmentsReq - 1.0);
    if (!(m_dTotalSteps > 0.0)) m_dTotalSteps = 0.0;
}

void CCvSimulator::SetTimeConstants(double dE)
{
    const double T = m_dTempK;
    const double v = m_fScanRate > 0.0f ? m_fScanRate : 1e-30;
    m_dTimeConst = T * kR / (v * kF);
    m_dStepRatio = T * kR / (dE * kF);
    m_dDt = m_dTimeConst / m_dStepRatio;
}

void CCvSimulator::SetUpModel(double dE, double steps, const double* frac)
{
    const int n = m_nSpecies;
    for (int s = 1; s <= n; ++s)
        if (!(m_dDiff[s] > 1e-20)) m_dDiff[s] = 1e-20;

    m_dLambdaMax = 0.0;
    m_dExpBeta1 = std::exp(kBeta) - 1.0;
    m_dExpHalfBeta1 = std::exp(kBeta / 2.0) - 1.0;
    m_nFactoredBoxes = 0; // new couplings and rates: factor again
    BlockTridiagonalSystem& sys = *m_sys;
    if (!m_bSurface) {
        // Model diffusion coefficients: fast kinetics and wide D ranges shrink the first box.
        double kmax = 10.0;
        for (int j = 1; j <= m_nReactions; ++j) {
            if (m_dRateConst[j] > kmax) kmax = m_dRateConst[j];
            if (m_dE0OrKb[j] > kmax) kmax = m_dE0OrKb[j];
        }
        double dmin = 1.0, dmax = 0.0;
        for (int s = 1; s <= n; ++s) {
            if (m_dDiff[s] < dmin) dmin = m_dDiff[s];
            if (m_dDiff[s] > dmax) dmax = m_dDiff[s];
        }
        if (dmin < 1e-15) dmin = 1e-15;
        if (dmax < 1e-15) dmax = 1e-15;
        if (dmax / dmin * kmax * dE / 0.001 > 1e20) dmin = dmax * kmax * dE / 1e17;
        const double lambda1 = m_dDiff[1] / dmin * kmax * dE / 0.001;
        for (int s = 1; s <= n; ++s) {
            m_dLambda[s] = m_dDiff[s] / m_dDiff[1] * lambda1;
            if (m_dLambda[s] < 1e-20) m_dLambda[s] = 1e-20;
            if (m_dLambda[s] > m_dLambdaMax) m_dLambdaMax = m_dLambda[s];
        }
        m_dFirstBox = std::sqrt(m_dTimeConst * m_dDiff[1] / (lambda1 * m_dStepRatio));

        for (int g = 0; g < kMaxBoxes; ++g) m_dBoxPos[g] = (std::exp(kBeta * (g - 0.5)) - 1.0) / m_dExpBeta1;
        m_nBoxes = TruncToInt(std::log(6.0 * m_dExpBeta1 * std::sqrt(m_dLambdaMax * steps) + 1.0) / kBeta + 1.0);
        // Past 148 boxes the bulk box would fall outside the arrays.
        if (m_nBoxes > kMaxActiveBoxes) m_nBoxes = kMaxActiveBoxes;
        if (m_nBoxes < 1) m_nBoxes = 1;
        for (int s = 1; s <= n; ++s) {
            sys.coupleIn[1][s] = m_dLambda[s] * m_dExpBeta1 / m_dExpHalfBeta1;
            sys.coupleOut[1][s] = std::exp(-kBeta / 2.0) * m_dLambda[s];
            for (int g = 2; g <= m_nBoxes; ++g) {
                sys.coupleIn[g][s] = std::exp(2.0 * kBeta * (1.25 - g)) * m_dLambda[s];
                sys.coupleOut[g][s] = std::exp(2.0 * kBeta * (0.75 - g)) * m_dLambda[s];
            }
        }
        for (int g = 0; g <= m_nBoxes + 1; ++g)
            for (int s = 1; s <= n; ++s) {
                const double c = frac[s];
                sys.conc[g][s] = c;
                m_pConcOld[g][s] = c;
                m_pConcPrev[g][s] = c;
                sys.rhs[g][s] = c;
            }
    } else {
        for (int s = 1; s <= n; ++s) {
            m_dSurfConc[s] = frac[s];
            m_dSurfRhs[s] = m_dSurfConc[s];
        }
    }
}

void CCvSimulator::SetActiveBoxes(double h)
{
    int active = TruncToInt(std::log(6.0 * m_dExpBeta1 * std::sqrt(h * m_dLambdaMax) + 1.0) / kBeta + 1.0);
    if (active > m_nBoxes) active = m_nBoxes;
    if (active < 1) active = 1;
    m_nActiveBoxes = active;
}

double CCvSimulator::ModelStep(double chargingCurrent, int newtonPasses)
{
    if (m_bSurface) SurfaceStep();
    else DiffusiveStep(newtonPasses);
    return StepCurrent(chargingCurrent);
}

void CCvSimulator::RunLoop(CvSimDisplay* display)
{
    const int n = m_nSpecies;
    BuildReactionTable();

    int dir = TruncToInt(m_fInitPolarity);
    const double hi = m_fHighE, lo = m_fLowE;
    const double dE = m_fStep;
    const double v = m_fScanRate > 0.0f ? m_fScanRate : 1e-30;
    const int maxPoints = m_nMaxPoints;

    int profileInterval = TruncToInt(0.0101 / dE);
    if (profileInterval < 1) profileInterval = 1;

    // Concentrations are stored divided by their sum. With nothing electroactive the sum is 0:
    // every concentration is then 0 (no division) and only the charging current remains.
    m_dConcSum = 0.0;
    for (int s = 1; s <= n; ++s) m_dConcSum += m_dConc[s];
    const double scale = m_dConcSum != 0.0 ? m_dConcSum : 1.0;
    double frac[kMaxSpecies + 1] = {};
    for (int s = 1; s <= n; ++s) frac[s] = m_dConc[s] / scale;
    m_pump = platform::PacedPump(); // the first step of a run pumps
    SetUpModel(dE, m_dTotalSteps, frac);

    SweepWalker walk(m_fInitE, dir, hi, lo, dE);
    m_dE = m_fInitE;
    int h = 0;
    int seg = 0;
    m_nPoints = 0;
    const int segReq = TruncToInt(m_fSegmentsReq);
    for (;;) {
        if (!m_bSurface) SetActiveBoxes(h);
        if (walk.Step()) ++seg;
        m_dE = walk.E();
        dir = walk.Dir();
        if (PollStop()) {
            if (m_fSegments > seg) m_fSegments = static_cast<float>(seg + 1);
            break;
        }
        if (m_pReverse && *m_pReverse) {
            *m_pReverse = 0;
            m_bScanReversed = 1;
            ++seg;
            walk.Reverse();
            dir = walk.Dir();
        }
        // A reflection and a Reverse Scan in the same step count two segments: ">=" ends
        // the run rather than letting the count step over the requested one.
        if (seg >= segReq) break;

        double ic = v * m_dCdl * 1e-6;
        if (dir == 1) ic = -ic;
        const double current = ModelStep(ic, kMaxNewtonPasses);
        float stored = static_cast<float>(current);
        if (!m_bCathodicPositive) stored = -stored;
        // The slot after the last counted point is never written: once the budget is spent
        // the steps are computed and drawn but not stored.
        if (h < maxPoints) {
            m_pE[h] = static_cast<float>(m_dE);
            m_pI[h] = stored;
        }
        if (display)
            display->Step(*this, h < maxPoints ? h : maxPoints - 1, seg, m_dE, stored,
                          m_bShowProfiles && h % profileInterval == 0);
        if (h < maxPoints) {
            ++h;
            m_nPoints = h;
        }
        SleepStep(m_nDelayUs / 1000.0f);
        if (m_pRedraw && *m_pRedraw) {
            *m_pRedraw = 0;
            if (display) display->Redraw(*this);
        }
    }
}

void CCvSimulator::AddChemicalTerms(Mat10& m, Vec10& rhs, const Vec10& cstar, double dt)
{
    const double cs = m_dConcSum;
    // Adds sign x (linearised rate) to row i: rate = k c_x (first order) or k C_sum c_x c_y.
    auto addRate = [&](int i, double sign, double k, int x, int y) {
        if (y == 0) {
            m[i][x] += sign * k;
            return;
        }
        m[i][x] += sign * k * cs * cstar[y];
        m[i][y] += sign * k * cs * cstar[x];
        rhs[i] += sign * k * cs * cstar[x] * cstar[y];
    };
    for (int j = 1; j <= m_nReactions; ++j) {
        const int* row = m_reactionTable[j];
        if (row[2] == kElectronTaken || row[2] == kElectronGiven || row[1] == 0) continue;
        const double a = m_dRateConst[j] * dt;
        const double b = m_dE0OrKb[j] * dt;
        if (row[2] != 0 || row[4] != 0) m_bNonlinear = 1;
        for (int k = 1; k <= 4; ++k) {
            const int i = row[k];
            if (i == 0) continue;
            if (k <= 2) { // i is consumed forward, formed backward
                addRate(i, +1.0, a, row[1], row[2]);
                addRate(i, -1.0, b, row[3], row[4]);
            } else {
                addRate(i, -1.0, a, row[1], row[2]);
                addRate(i, +1.0, b, row[3], row[4]);
            }
        }
    }
}

template <class AddCouple>
void CCvSimulator::ListElectronTransfers(double rateScale, AddCouple addCouple)
{
    const double f = kF / (kR * m_dTempK);
    for (int i = 1; i <= m_nSpecies; ++i)
        for (int j = 1; j <= m_nReactions; ++j) {
            const int* row = m_reactionTable[j];
            if (row[1] != i || (row[2] != kElectronTaken && row[2] != kElectronGiven)) continue;
            const int r = row[3];
            if (r == 0 || m_nEtCount >= kMaxReactions) continue;
            const int e = ++m_nEtCount;
            const double eta = m_dE - m_dE0OrKb[j];
            double kf = m_dRateConst[j] * rateScale * std::exp(-m_dAlpha[j] * f * eta);
            double kb = m_dRateConst[j] * rateScale * std::exp((1.0 - m_dAlpha[j]) * f * eta);
            m_bOxidationForm[e] = row[2] == kElectronGiven ? 1 : 0;
            if (m_bOxidationForm[e]) std::swap(kf, kb);
            m_dKf[e] = kf;
            m_dKb[e] = kb;
            m_nEtLeft[e] = i;
            m_nEtRight[e] = r;
            m_dSurfKf = kf;
            m_dSurfKb = kb;
            addCouple(i, r, kf, kb);
        }
}

void CCvSimulator::BuildBlockMatrices()
{
    BlockTridiagonalSystem& sys = *m_sys;
    const int n = m_nSpecies;
    const int N = m_nActiveBoxes;
    m_nEtCount = 0;
    m_bNonlinear = 0;
    for (int g = 0; g <= N; ++g)
        for (int s = 1; s <= n; ++s) sys.rhs[g][s] = m_pConcOld[g][s];
    // Blocks that are already factored are the ones this build would give again: linear
    // chemistry adds nothing to the right-hand side, so only the electrode condition changes.
    const bool keepBlocks = m_nFactoredBoxes == N;
    for (int g = 1; g <= N && !keepBlocks; ++g) {
        Mat10& b = sys.block[g];
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) b[i][j] = 0.0;
        for (int s = 1; s <= n; ++s) b[s][s] = 1.0 + sys.coupleIn[g][s] + sys.coupleOut[g][s];
    }
    for (int i = 0; i < kMatDim; ++i)
        for (int j = 0; j < kMatDim; ++j) {
            sys.boundary[i][j] = i == j ? 1.0 : 0.0;
            sys.boundaryOuter[i][j] = i == j ? 1.0 : 0.0;
        }

    // Electron transfers: the electrode condition S c(box 0) = c(box 1), in the order of the
    // left species.
    const double x1 = m_dFirstBox * m_dExpHalfBeta1 / m_dExpBeta1;
    ListElectronTransfers(1.0, [&](int i, int r, double kf, double kb) {
        sys.boundary[i][i] += kf * x1 / m_dDiff[i];
        sys.boundary[i][r] -= kb * x1 / m_dDiff[i];
        sys.boundary[r][i] -= kf * x1 / m_dDiff[r];
        sys.boundary[r][r] += kb * x1 / m_dDiff[r];
    });

    // Homogeneous chemistry in every solution box.
    if (!keepBlocks)
        for (int g = 1; g <= N; ++g) AddChemicalTerms(sys.block[g], sys.rhs[g], m_pConcPrev[g], m_dDt);
}

void CCvSimulator::SolveBlockTridiagonal()
{
    BlockTridiagonalSystem& sys = *m_sys;
    sys.n = m_nSpecies;
    sys.N = m_nActiveBoxes;
    if (m_nFactoredBoxes != m_nActiveBoxes) {
        FactorBlocks(sys);
        m_nFactoredBoxes = m_bNonlinear ? 0 : m_nActiveBoxes;
    }
    FactorElectrodeBlock(sys);
    EliminateRhs(sys);
    BackSubstitute(sys);
}

void CCvSimulator::DiffusiveStep(int newtonPasses)
{
    BlockTridiagonalSystem& sys = *m_sys;
    const int n = m_nSpecies;
    const int N = m_nActiveBoxes;
    for (int g = 0; g <= N; ++g)
        for (int s = 1; s <= n; ++s) m_pConcOld[g][s] = sys.conc[g][s];
    for (int pass = 0; pass < newtonPasses; ++pass) {
        for (int g = 0; g <= N; ++g)
            for (int s = 1; s <= n; ++s) m_pConcPrev[g][s] = sys.conc[g][s];
        BuildBlockMatrices();
        SolveBlockTridiagonal();
        if (!m_bNonlinear) break;
        bool again = false;
        for (int g = 0; g <= N; ++g)
            for (int s = 1; s <= n; ++s) {
                double& c = sys.conc[g][s];
                if (c < 0.0) {
                    c = 0.0;
                    again = true;
                } else if (c > 1e-20 && std::fabs((c - m_pConcPrev[g][s]) / c) > 0.2) {
                    again = true;
                }
            }
        if (!again) break;
    }
}

void CCvSimulator::BuildSurfaceMatrix()
{
    const int n = m_nSpecies;
    for (int i = 0; i < kMatDim; ++i)
        for (int j = 0; j < kMatDim; ++j) m_dSurfMatrix[i][j] = i == j ? 1.0 : 0.0;
    Vec10 rhs = {};
    Vec10 cstar = {};
    for (int s = 1; s <= n; ++s) {
        rhs[s] = m_dSurfConc[s];
        cstar[s] = m_dSurfConc[s];
    }
    m_nEtCount = 0;
    m_bNonlinear = 0;
    ListElectronTransfers(m_dTimeConst, [&](int i, int r, double kf, double kb) {
        m_dSurfMatrix[i][i] += kf / m_dStepRatio;
        m_dSurfMatrix[i][r] -= kb / m_dStepRatio;
        m_dSurfMatrix[r][i] -= kf / m_dStepRatio;
        m_dSurfMatrix[r][r] += kb / m_dStepRatio;
    });
    AddChemicalTerms(m_dSurfMatrix, rhs, cstar, m_dDt);
    for (int s = 1; s <= n; ++s) m_dSurfRhs[s] = rhs[s];
}

void CCvSimulator::SurfaceStep()
{
    BuildSurfaceMatrix();
    Mat10 inv = {};
    InvertMatrix(m_nSpecies, m_dSurfMatrix, inv);
    Vec10 rhs = {}, c = {};
    for (int s = 1; s <= m_nSpecies; ++s) rhs[s] = m_dSurfRhs[s];
    MultiplyMatrixVector(m_nSpecies, inv, rhs, c);
    for (int s = 1; s <= m_nSpecies; ++s) m_dSurfConc[s] = c[s];
}

double CCvSimulator::StepCurrent(double ic)
{
    double q = 0.0;
    for (int e = 1; e <= m_nEtCount; ++e) {
        const double cl = Conc(0, m_nEtLeft[e]);
        const double cr = Conc(0, m_nEtRight[e]);
        q += m_bOxidationForm[e] ? m_dKb[e] * cr - m_dKf[e] * cl : m_dKf[e] * cl - m_dKb[e] * cr;
    }
    if (m_bSurface) {
        if (m_bDimensionless) return q;
        return q * kF * m_dArea * m_dConcSum / m_dTimeConst + ic;
    }
    if (m_bDimensionless) {
        const double dref = m_nEtCount > 0 ? m_dDiff[m_nEtLeft[1]] : 1e-5;
        return q * std::sqrt(m_dTimeConst / dref);
    }
    return q * kF * m_dArea * m_dConcSum / 1000.0 + ic;
}

int CCvSimulator::PollStop()
{
    // Events are pumped about every 10 ms, not on every step; the request flags they set are
    // looked at on every step.
    m_pump.Poll();
    if (m_pStop && *m_pStop) return 1;
    if (m_pPaused && *m_pPaused) return WaitWhilePaused();
    return 0;
}

int CCvSimulator::WaitWhilePaused()
{
    for (;;) {
        platform::SleepPumping(10);
        if (m_pReverse) *m_pReverse = 0;
        if (m_pStop && *m_pStop) return 1;
        if (!m_pPaused || !*m_pPaused) return 0;
    }
}

void CCvSimulator::SleepStep(float ms)
{
    const int whole = TruncToInt(ms);
    if (whole > 0) platform::GetClock().Sleep(static_cast<uint32_t>(whole));
}

} // namespace qrx
