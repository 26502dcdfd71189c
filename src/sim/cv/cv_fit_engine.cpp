// The fit itself: the order of a fit, the parameter selection, one evaluation, the trial
// mechanism, the error, the simplex and the event pump between evaluations.
#include "sim/cv/cv_fit_engine.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "sim/cv/cv_simulator.h"
#include "sim/cv/mechanism_editor.h"

namespace qrx {

namespace {

// With these two constants and the temperature in kelvin, kR * T / kF is the thermal voltage,
// about 0.0257 V at 298.15 K.
constexpr double kF = 96485.3;
constexpr double kR = 8.31451;
// Concentration sum of every trial mechanism (mol/L). The fit compares shapes, so only the
// ratios of the initial concentrations matter, and second-order steps see this sum.
constexpr double kTrialConcSum = 0.001;
// Error given to a trial that cannot be scored. It is finite, so such a vertex still ranks and
// compares normally, as worse than a scored one.
constexpr double kNoFit = 1e30;
// SimplexStep returns this when the fit was stopped. Its other results are a vertex index or 3R +
// 2, so this value has to stay above both.
constexpr int kStopped = 100;
// Must differ from each vertex index, so that the first pass of RunSimplex evaluates all vertices.
constexpr int kNoVertex = 44; // "no vertex replaced yet"
// Passed to DrawFitRangeLabels in place of an iteration number. It lies above the 200000 iteration
// limit, so no real iteration can be mistaken for it.
constexpr int kFinalLabels = 200001;

// What the parameter dialog remembers for the whole process.
struct RememberedDialogValues {
    double tolerance = 1e-7;
    float fitLow = 0.0f, fitHigh = 0.0f;
    int skipIndex = 0;
};
// Shared by all engines of the process. It is written only after the dialog was confirmed, and its
// tolerance and fit range are offered again when m_bNewData is not set.
RememberedDialogValues g_remembered;

// The view size that the fit's drawing was last mapped for.
int g_appliedViewWidth = 640, g_appliedViewHeight = 480;

// Column 2 of a reaction table row tells electron transfers from chemical steps. The answer
// decides whether alpha exists as a parameter and whether the second value is a signed E0 or a
// non-negative k_b.
bool IsElectronRow(const int* row) { return row[2] == kElectronTaken || row[2] == kElectronGiven; }

// The charging current v Cdl on a sweep towards Low E, in the measured curve's own sign
// convention: it is a cathodic current, positive in reduction-positive data and negative
// when the data count oxidation positive (m_bInvert). Without the sign the charging of
// oxidation-positive data would be added instead of removed, and the fitted capacitance
// could only sink to its lower limit.
double ChargingCurrent(const CCvFitEngine& e)
{
    if (e.m_bDimensionless) return 0.0;
    // The factor 1e-6 takes the capacitance from microfarads to farads: 0.1 V/s with 20 gives 2e-6
    // A.
    const double c = e.m_fScanRate * e.m_dCdl * 1e-6;
    return e.m_bInvert ? -c : c;
}

} // namespace

void CCvFitEngine::ForgetDialogValues() { g_remembered = RememberedDialogValues(); }

// The parameter arrays count from 1, so index 0 is filled but carries no reaction or species.
CCvFitEngine::CCvFitEngine()
{
    for (double& d : m_dDiff) d = 5e-6;
    for (int r = 0; r <= kMaxReactions; ++r) {
        m_fMechRateConst[r] = m_fMechE0OrKb[r] = m_fMechAlpha[r] = 0.5f;
        m_fStartAlpha[r] = 0.5f;
        m_fPeakSeparation[r] = -0.5f;
        m_dAlpha[r] = 0.5;
    }
    for (auto& row : m_dVertex)
        for (double& v : row) v = 0.5;
    // Larger than the error of a scored curve, so the first real evaluation improves on it.
    for (double& e : m_dVertexErr) e = 1e20;
    // Species 1 alone is present until a trial's equilibrium has been solved. LoadTrialMechanism
    // keeps the old fractions when a solve fails, so there must be valid ones from the start.
    m_dInitFrac[1] = 1.0;
    m_pumpEvents = [] { platform::PumpEvents(); };
    // The allocation may yield null instead of throwing. BuildReactionTable and RunTrial test for
    // that, and a fit without a simulator then scores 1e30 for its trials.
    m_sim.reset(new (std::nothrow) CCvSimulator);
}

CCvFitEngine::~CCvFitEngine() = default;

// Copies the measured current and sizes all per-point arrays alike, which RmsError and RunTrial
// check before they index them. A null pointer or a negative count gives empty arrays. Potentials
// start at 0 and sweep signs at +1.
void CCvFitEngine::LoadMeasured(const float* current, int points)
{
    if (points < 0 || current == nullptr) points = 0;
    const auto n = static_cast<size_t>(points);
    m_nPoints = points;
    m_pMeasured.assign(current, current + n);
    m_pMeasuredNorm.assign(n, 0.0f);
    m_pPotential.assign(n, 0.0);
    m_pSweepSign.assign(n, 1.0f);
    m_pSimulated.assign(n, 0.0f);
    m_pPlotX.assign(n, 0);
    m_pPlotYMeasured.assign(n, 0);
    m_pPlotYSim.assign(n, 0);
}

// ----- the whole fit ----------------------------------------------------------------------

int CCvFitEngine::RunFit(platform::DeviceContext& dc)
{
    // A paint dispatched by the pump of a running fit must not start a second one.
    if (m_bInRunFit) return 0;
    // Cleared before the range checks, so a refused call does not leave the result flags of an
    // earlier fit standing.
    m_bTooManyDependent = 0;
    m_bEndedDone = m_bAboveTolerance = 0;
    m_nFitStride = 1;
    if (m_nPoints < 2 || m_nReactions < 1 || m_nReactions > kMaxReactions || m_nSpecies < 1 || m_nSpecies > kMaxSpecies)
        return 0;
    // Clears the running flag on each way out of the function, early returns and exceptions
    // included.
    struct Guard {
        int& flag;
        explicit Guard(int& f) : flag(f) { flag = 1; }
        ~Guard() { flag = 0; }
    } guard(m_bInRunFit);
    // Every fit is drawn for the view as it is now; only a size change during the fit maps
    // the drawing again.
    g_appliedViewWidth = m_nViewWidth;
    g_appliedViewHeight = m_nViewHeight;

    PrepareFit();
    DrawCurves(dc);
    InitSimplex(0);
    if (m_nDependentCount >= 13) {
        m_bTooManyDependent = 1;
        return 0;
    }
    // The guesses are judged at full resolution, because the stride is chosen later in the dialog.
    m_nStride = 1;
    // Thermal voltage divided by the potential step between used points. At 298.15 K and a step of
    // 0.001 V this is about 25.7. It must be set again whenever the stride changes.
    m_dStepRatio = kR * m_dTempK / (kF * m_fSampleInterval);
    m_dBestErr = m_dFitErr = Objective(m_dFitX, 1);
    dc.SetBkMode(platform::OPAQUE);
    m_fPrevFitLow = m_fShownFitLow;
    m_fPrevFitHigh = m_fShownFitHigh;
    // Result 1 means that there are free parameters to fit, 3 that a single simulation was all
    // there was to do, and a negative one that the dialog was cancelled.
    const int r = SelectFitParameters();
    if (r <= 0) return 0;
    if (m_bMechanismFits) return 1;
    if (r == 1) {
        EraseFitRangeMarkers(dc);
        // Simulates the accepted start vector again, so that m_pSimulated holds its curve when the
        // labels are drawn.
        m_dFitErr = Objective(m_dFitX, 1);
        DrawFitRangeLabels(dc, 1);
        InitSimplex(1);
        m_dFitErr = RunSimplex(dc);
    }
    dc.SelectObject(platform::Pen(platform::PS_SOLID, 1, platform::RGB(0, 0, 0)));
    dc.SetTextColor(platform::RGB(0, 0, 0));
    return 1;
}

// ----- parameter selection ----------------------------------------------------------------

int CCvFitEngine::SelectFitParameters()
{
    const int R = m_nReactions;
    const int N = 3 * R + 1;
    m_nParams = N;
    m_dShownErr = 1e20;

    // Start values made valid.
    for (int r = 1; r <= R; ++r) {
        // Both values at zero count as not set, and both are taken from the guesses. A zero rate
        // constant beside a non-zero second value is kept as a deliberate choice.
        if (m_fStartRateConst[r] == 0.0f && m_fStartE0OrKb[r] == 0.0f) {
            m_fStartRateConst[r] = static_cast<float>(m_dFitX[3 * r - 2]);
            m_fStartE0OrKb[r] = static_cast<float>(m_dFitX[3 * r - 1]);
        } else if (m_fStartRateConst[r] < 0.0f) {
            m_fStartRateConst[r] = static_cast<float>(m_dFitX[3 * r - 2]);
        }
        if (m_fStartE0OrKb[r] < -10.0f || m_fStartE0OrKb[r] > 10.0f)
            m_fStartE0OrKb[r] = static_cast<float>(m_dFitX[3 * r - 1]);
        // The accepted range is half open: 0.3 stays, 0.7 is replaced by the guess.
        if (m_fStartAlpha[r] < 0.3f || m_fStartAlpha[r] >= 0.7f) m_fStartAlpha[r] = static_cast<float>(m_dFitX[3 * r]);
        m_bFixRateConst[r] = m_bFixE0OrKb[r] = m_bFixAlpha[r] = 0;
    }
    if (m_fStartCdl < 1e-12) m_fStartCdl = 1.0f;
    m_bFixCdl = 0;

    // Skip choices: strides that leave at least 50 points and about 8 mV between them.
    int choices = 1;
    // An interval of 0.002 V gives a ratio of 4.025 and so four choices. With 150 points a stride
    // of 4 would leave 37, so the choices drop to 150 / 50 = 3. Scans of 50 points or fewer are
    // always fitted at full resolution.
    if (m_nPoints > 50) {
        const double ratio = m_fSampleInterval > 0.0f ? 0.00805 / m_fSampleInterval : 1.0;
        choices = ratio >= 4.0 ? 4 : platform::TruncHeld<int>(ratio);
        if (choices < 1) choices = 1;
        if (m_nPoints / choices < 50) choices = m_nPoints / 50;
        if (choices < 1) choices = 1;
        if (choices > 4) choices = 4;
    }

    // The dialog works on this copy, so cancelling it leaves the tolerance, the fit range and the
    // remembered values untouched.
    CvFitParameterValues p;
    p.surface = m_bSurface;
    p.species = m_nSpecies;
    std::memcpy(p.speciesLetters, m_szSpecies, sizeof p.speciesLetters);
    p.reactions = R;
    // Reaction texts count from 0 in the engine and from 1 in the dialog's values.
    for (int r = 1; r <= R; ++r) std::memcpy(p.reactionTexts[r], m_szReactions[r - 1], kReactionTextLen);
    // A count outside the array is treated as no dependent reactions, which keeps the copy loop
    // within bounds.
    p.dependentCount = m_nDependentCount >= 0 && m_nDependentCount <= kMaxReactions ? m_nDependentCount : 0;
    for (int i = 1; i <= p.dependentCount; ++i) p.dependent[i] = m_nDependent[i];
    for (int r = 1; r <= R; ++r) {
        p.rate[r] = m_fStartRateConst[r];
        p.second[r] = m_fStartE0OrKb[r];
        p.alpha[r] = m_fStartAlpha[r];
        p.fix[r][0] = m_bFixRateConst[r];
        p.fix[r][1] = m_bFixE0OrKb[r];
        p.fix[r][2] = m_bFixAlpha[r];
    }
    p.skipChoices = choices;
    p.skipIndex = g_remembered.skipIndex;
    p.lowBound = m_fLowE;
    p.highBound = m_fHighE;
    p.dimensionless = m_bDimensionless;
    p.fixCapacitance = m_bFixCdl;
    // New data start with the estimated capacitance, the default tolerance and the range now
    // shown. Otherwise the previous dialog entries come back.
    if (m_bNewData) {
        p.capacitance = m_bDimensionless ? 0.0f : m_fCdlEstimate;
        p.tolerance = 1e-7f;
        p.fitLow = m_fShownFitLow;
        p.fitHigh = m_fShownFitHigh;
    } else {
        p.capacitance = m_bDimensionless ? 0.0f : m_fStartCdl;
        p.tolerance = static_cast<float>(g_remembered.tolerance);
        p.fitLow = g_remembered.fitLow;
        p.fitHigh = g_remembered.fitHigh;
    }
    // In this mode the mechanism's own values replace what was filled in above, over the whole
    // scan and at stride 1.
    if (m_bMechanismFits) {
        for (int r = 1; r <= R; ++r) {
            p.rate[r] = m_fMechRateConst[r];
            p.second[r] = m_fMechE0OrKb[r];
            p.alpha[r] = m_fMechAlpha[r];
            p.fix[r][0] = p.fix[r][1] = p.fix[r][2] = 0;
        }
        p.capacitance = m_fMechCdl;
        p.fixCapacitance = 0;
        p.fitLow = m_fLowE;
        p.fitHigh = m_fHighE;
        p.skipIndex = 0;
    }
    // Comes after both branches above, so that a dimensionless scan never gets a capacitance,
    // whichever of them supplied the values.
    if (m_bDimensionless) {
        p.capacitance = 0.0f;
        p.fixCapacitance = 1;
    }

    // Without a dialog callback the selection counts as cancelled.
    if (!m_askParameters || m_askParameters(p) != 1) return -1;

    // OK: the dialog's values are taken over.
    double tol = p.tolerance;
    // Written as a negated comparison so that NaN also ends at the lower limit.
    if (!(tol >= 1e-10)) tol = 1e-10;
    if (tol > 0.1) tol = 0.1;
    m_dTolerance = tol;
    g_remembered.tolerance = tol;
    // The index may stem from a scan that allowed more strides than this one, so it is held to the
    // present choices.
    int skip = p.skipIndex;
    if (skip > choices - 1) skip = choices - 1;
    if (skip < 0) skip = 0;
    g_remembered.skipIndex = skip;
    // Index 0 means that each point is used, index 3 that each fourth one is.
    m_nStride = skip + 1;
    m_dStepRatio = kR * m_dTempK / (kF * m_fSampleInterval * m_nStride);
    float lo = p.fitLow, hi = p.fitHigh;
    // Limits entered in reverse are exchanged. RmsError tests low < E < high and would otherwise
    // find no point at all.
    if (lo > hi) std::swap(lo, hi);
    m_fFitLow = m_fShownFitLow = g_remembered.fitLow = lo;
    m_fFitHigh = m_fShownFitHigh = g_remembered.fitHigh = hi;
    for (int r = 1; r <= R; ++r) {
        m_fStartRateConst[r] = p.rate[r];
        m_fStartE0OrKb[r] = p.second[r];
        m_fStartAlpha[r] = p.alpha[r];
        m_bFixRateConst[r] = p.fix[r][0] ? 1 : 0;
        m_bFixE0OrKb[r] = p.fix[r][1] ? 1 : 0;
        m_bFixAlpha[r] = p.fix[r][2] ? 1 : 0;
    }
    m_bFixCdl = p.fixCapacitance ? 1 : 0;
    if (m_bDimensionless) {
        m_fStartCdl = 0.0f;
        m_bFixCdl = 1;
    } else if (m_bMechanismFits) {
        m_fStartCdl = p.capacitance;
    } else {
        // These are the limits that Objective applies to Cdl, so an accepted start value is not
        // moved by the first evaluation. NaN falls to the lower limit.
        float c = std::fabs(p.capacitance);
        if (!(c >= 1e-6f)) c = 1e-6f;
        if (c > 1e6f) c = 1e6f;
        m_fStartCdl = c;
    }

    // The free values, in the order reaction by reaction (k, E0 or k_b, alpha), then Cdl.
    auto isDependent = [&](int r) {
        const int count = m_nDependentCount >= 0 && m_nDependentCount <= kMaxReactions ? m_nDependentCount : 0;
        for (int i = 1; i <= count; ++i)
            if (m_nDependent[i] == r) return true;
        return false;
    };
    int n = 0;
    m_nFreeReaction = 0;
    for (int& j : m_nFreeMap) j = 0;
    // Stores plain values for now. They become simplex coordinates further down, once m_nFree is
    // set.
    auto addFree = [&](int param, double value) {
        ++n;
        m_nFreeMap[n] = param;
        m_dVertex[0][n] = value;
    };
    for (int r = 1; r <= R; ++r) {
        m_dBestX[3 * r - 2] = m_fStartRateConst[r];
        if (!m_bFixRateConst[r]) addFree(3 * r - 2, m_dBestX[3 * r - 2]);
        m_dBestX[3 * r - 1] = m_fStartE0OrKb[r];
        if (!m_bFixE0OrKb[r] && !isDependent(r)) addFree(3 * r - 1, m_dBestX[3 * r - 1]);
        m_dBestX[3 * r] = m_fStartAlpha[r];
        if (IsElectronRow(m_reactionTable[r]) && !m_bFixAlpha[r]) addFree(3 * r, m_dBestX[3 * r]);
    }
    // Number of free reaction parameters without Cdl, so a free Cdl sits at the next index. One
    // electron transfer with its E0 fixed gives the map 1, 3, 4, with m_nFreeReaction = 2 and
    // m_nFree = 3.
    m_nFreeReaction = n;
    m_dBestX[N] = m_fStartCdl;
    if (!m_bFixCdl) addFree(N, m_dBestX[N]);
    // The mechanism's values are simulated as they are. Setting the counts to zero leads to the
    // single simulation at the end of this function.
    if (m_bMechanismFits) {
        for (int r = 1; r <= R; ++r) {
            m_dBestX[3 * r - 2] = m_fMechRateConst[r];
            m_dBestX[3 * r - 1] = m_fMechE0OrKb[r];
            m_dBestX[3 * r] = m_fMechAlpha[r];
        }
        m_dBestX[N] = m_fMechCdl;
        n = 0;
        m_nFreeReaction = 0;
    }
    // Has to precede the conversion below: IsRateCoordinate answers false for an index above
    // m_nFree, and the rate constants would then stay linear.
    m_nFree = n;
    for (int j = 1; j <= n; ++j) m_dVertex[0][j] = CoordinateOfValue(j, m_dVertex[0][j]);

    if (n > 0) {
        // Objective writes clamped values back into m_dBestX, so the copy to m_dFitX is made after
        // the call, not before.
        m_dBestErr = Objective(m_dBestX, 1);
        for (int j = 1; j <= N; ++j) m_dFitX[j] = m_dBestX[j];
        m_dFitErr = Objective(m_dFitX, 1);
        // The clamped start values are kept as the base from which InitSimplex lays out its later
        // restarts.
        for (int r = 1; r <= R; ++r) {
            m_fGuessRateConst[r] = static_cast<float>(m_dFitX[3 * r - 2]);
            m_fGuessE0OrKb[r] = static_cast<float>(m_dFitX[3 * r - 1]);
            m_fStartAlpha[r] = static_cast<float>(m_dFitX[3 * r]);
        }
        return 1;
    }
    // Nothing is free: one simulation of the given values over the whole scan.
    m_nStride = 1;
    m_dStepRatio = kR * m_dTempK / (kF * m_fSampleInterval);
    m_fFitLow = m_fShownFitLow = m_fLowE;
    m_fFitHigh = m_fShownFitHigh = m_fHighE;
    m_dFitErr = Objective(m_dBestX, 1);
    m_dBestErr = m_dFitErr;
    for (int j = 1; j <= N; ++j) m_dFitX[j] = m_dBestX[j];
    return 3;
}

// ----- one evaluation ---------------------------------------------------------------------

bool CCvFitEngine::IsRateCoordinate(int j) const
{
    if (j < 1 || j > m_nFree || j >= kCvFitVectorSize) return false;
    const int p = m_nFreeMap[j];
    return p >= 1 && p % 3 == 1; // the rate constants and the capacitance (3R + 1)
}

// Rate constants and Cdl are searched as decimal logarithms, so a step changes them by a factor
// and they stay positive: coordinate 3 stands for 1000. Other coordinates are the value itself.
double CCvFitEngine::ValueOfCoordinate(int j, double c) const
{
    if (!IsRateCoordinate(j)) return c;
    if (c > 300.0) c = 300.0; // a rate constant the model clamps anyway, never infinity
    if (c < -300.0) c = -300.0;
    return std::pow(10.0, c);
}

// Inverse of ValueOfCoordinate. The sign is dropped and tiny values are raised to 1e-300, so that
// zero gives -300 and not minus infinity.
double CCvFitEngine::CoordinateOfValue(int j, double v) const
{
    if (!IsRateCoordinate(j)) return v;
    v = std::fabs(v);
    return std::log10(v > 1e-300 ? v : 1e-300);
}

// Scores one simplex point. The coordinates become plain values, Objective simulates and may clamp
// them, and changed values are written back, so the vertex describes what was really simulated.
double CCvFitEngine::VertexObjective(double* coords)
{
    const int n = m_nFree;
    double values[kCvFitVectorSize];
    for (double& v : values) v = 1.0;
    for (int j = 1; j <= n && j < kCvFitVectorSize; ++j) values[j] = ValueOfCoordinate(j, coords[j]);
    const double err = Objective(values, 0);
    for (int j = 1; j <= n && j < kCvFitVectorSize; ++j) {
        // A clamp moved the value: the coordinate follows; else it stays bit for bit.
        if (values[j] != ValueOfCoordinate(j, coords[j])) coords[j] = CoordinateOfValue(j, values[j]);
    }
    return err;
}

// Simulates one parameter set and returns its error. With full set, values is the whole vector of
// 3R+1 entries; otherwise it holds just the free ones in m_nFreeMap order. Clamped values are
// written back into it, and m_pSimulated is overwritten with this trial's curve.
double CCvFitEngine::Objective(double* values, int full)
{
    ++m_nEvaluations;
    const int R = m_nReactions;
    const int N = 3 * R + 1;
    const int n = m_nFree;
    double X[kCvFitVectorSize];
    for (double& x : X) x = 1.0;
    // When all parameters are free the map is the identity, so both layouts coincide and the short
    // way serves both.
    const bool whole = full != 0 || n == N;
    if (whole) {
        for (int j = 1; j <= N; ++j) X[j] = values[j];
    } else {
        // Fixed parameters come from the accepted start values, and the free ones are then laid
        // over them. Alpha of a chemical step has no use and stays at 1.
        for (int r = 1; r <= R; ++r) {
            X[3 * r - 2] = m_fStartRateConst[r];
            X[3 * r - 1] = m_fStartE0OrKb[r];
            if (IsElectronRow(m_reactionTable[r])) X[3 * r] = m_fStartAlpha[r];
        }
        for (int j = 1; j <= m_nFreeReaction; ++j) X[m_nFreeMap[j]] = values[j];
        if (m_bFixCdl) X[N] = m_fStartCdl;
        else if (n > m_nFreeReaction) X[N] = values[m_nFreeReaction + 1];
    }

    // Clamps: values the model cannot take are brought back into range.
    for (int r = 1; r <= R; ++r) {
        X[3 * r - 2] = std::fabs(X[3 * r - 2]);
        // A value out of range returns to a point well inside instead of to the limit: an E0 of
        // -12 becomes -6.18. The simplex therefore does not flatten against the boundary.
        double& second = X[3 * r - 1];
        if (second < -10.0) second = -6.18;
        else if (second > 10.0) second = 6.18;
        else if (std::fabs(second) < 1e-20) second = 0.0;
        if (IsElectronRow(m_reactionTable[r])) {
            // The same idea for alpha: 0.2 is evaluated as 0.382 and 0.8 as 0.618, while values
            // from 0.26 to 0.74 pass unchanged.
            double& a = X[3 * r];
            if (a < 0.26) a = 0.382;
            else if (a > 0.74) a = 0.618;
        } else {
            second = std::fabs(second);
        }
    }
    // The lower limit is the float 1e-6 widened to double, so it equals a start capacitance that
    // was stored at that limit.
    X[N] = std::fabs(X[N]);
    if (X[N] > 1e6) X[N] = 1e6;
    else if (X[N] < static_cast<double>(1e-6f)) X[N] = static_cast<double>(1e-6f);

    // Must run before the values are copied back, because it overwrites the second value of
    // dependent reactions in X.
    LoadTrialMechanism(X);

    // The clamped values go back in the form in which they came.
    if (whole) {
        for (int j = 1; j <= N; ++j) values[j] = X[j];
    } else {
        for (int j = 1; j <= m_nFreeReaction; ++j) values[j] = X[m_nFreeMap[j]];
        if (!m_bFixCdl && n > m_nFreeReaction) values[m_nFreeReaction + 1] = X[N];
    }

    // Hands the trial to the members that RunTrial passes to the simulator. RmsError needs m_dCdl
    // from here too, for the charging current.
    for (int r = 1; r <= R; ++r) {
        m_dRateConst[r] = X[3 * r - 2];
        m_dE0OrKb[r] = X[3 * r - 1];
        if (IsElectronRow(m_reactionTable[r])) m_dAlpha[r] = X[3 * r];
    }
    m_dCdl = m_bDimensionless ? 0.0 : X[N];

    if (m_bSurface) SimulateSurface();
    else SimulateDiffusive();
    return RmsError();
}

// Turns the parameter vector into a mechanism, computes the dependent second values into x and
// sets the initial fractions from the solved equilibrium. Returns the number of dependent
// reactions. The editor is local, so no mechanism state carries over from one trial to the next.
int CCvFitEngine::LoadTrialMechanism(double* x)
{
    for (int& d : m_nDependent) d = 0;
    const int R = m_nReactions;
    const int S = m_nSpecies;
    CSimMechanismEditor ed;
    ed.m_bQuiet = true; // a calculator: it shows nothing
    CSimMechanism& m = ed.m_mech;
    m.m_nSpecies = S;
    m.m_nReactions = R;
    for (int s = 1; s <= S; ++s) {
        m.m_szSpecies[s] = m_szSpecies[s];
        m.m_fDiff[s] = static_cast<float>(m_dDiff[s]);
    }
    for (int r = 1; r <= R; ++r) {
        std::memcpy(m.m_szReactions + (r - 1) * kReactionTextLen, m_szReactions[r - 1], kReactionTextLen);
        for (int c = 0; c < 5; ++c) m.m_reactionTable[r][c] = m_reactionTable[r][c];
        m.m_fRate[r] = static_cast<float>(x[3 * r - 2]);
        m.m_fSecond[r] = static_cast<float>(x[3 * r - 1]);
        m.m_fAlpha[r] = static_cast<float>(x[3 * r]);
    }
    ed.m_fInitE = m_fInitE;
    ed.m_fTemperature = static_cast<float>(m_dTempC);

    // The trial starts from the document's initial concentrations scaled to the trial sum, so
    // a scheme with several species present is fitted as the model it is simulated as;
    // species 1 alone only when none is given.
    auto setInitialConcentrations = [&] {
        // Concentrations of 0.002 and 0.001 become about 0.000667 and 0.000333. Negative and NaN
        // entries fail the test and count as absent.
        double total = 0.0;
        for (int s = 1; s <= S; ++s)
            if (m_fInitConc[s] > 0.0f) total += m_fInitConc[s];
        for (int s = 0; s <= kMaxSpecies; ++s) m.m_fConc[s] = 0.0f;
        if (total > 0.0 && std::isfinite(total)) {
            for (int s = 1; s <= S; ++s)
                m.m_fConc[s] =
                    m_fInitConc[s] > 0.0f ? static_cast<float>(m_fInitConc[s] / total * kTrialConcSum) : 0.0f;
        } else {
            m.m_fConc[1] = static_cast<float>(kTrialConcSum);
        }
    };
    setInitialConcentrations();

    int count = 0;
    if (m_nDependentCount > 0) {
        // With the independent values loaded, the editor supplies the second values that follow
        // from them. Copying these into x keeps the simulation and the reported vector consistent.
        ed.ComputeEquilibria();
        count = m.m_nDependent < kMaxReactions ? m.m_nDependent : kMaxReactions;
        for (int i = 1; i <= count; ++i) {
            const int a = m.m_dependent[i];
            m_nDependent[i] = a;
            if (a >= 1 && a <= R) x[3 * a - 1] = m.m_fSecond[a];
        }
    }
    // The inputs are set again so that the solve starts from the scaled concentrations, whatever
    // the calculation above left in the editor.
    setInitialConcentrations();
    ed.m_fTemperature = static_cast<float>(m_dTempC);
    ed.m_fInitE = m_fInitE;
    if (ed.SolveEquilibriumConcentrations() == 1) {
        double sum = 0.0;
        bool ok = true;
        double eq[kMaxSpecies + 1] = {};
        for (int s = 1; s <= S; ++s) {
            eq[s] = m.m_fEqConc[s];
            // Checked before negative values are raised to zero, so that minus infinity is still
            // rejected.
            if (!std::isfinite(eq[s])) ok = false;
            if (eq[s] < 0.0) eq[s] = 0.0; // rounding below zero
            sum += eq[s];
        }
        // An equilibrium that cannot be used keeps the fractions of the previous trial.
        if (ok && sum > 0.0 && std::isfinite(sum)) {
            m_dConcSum = sum;
            for (int s = 1; s <= S; ++s) m_dInitFrac[s] = eq[s] / sum;
        }
    }
    return count;
}

// ----- the error --------------------------------------------------------------------------

void CCvFitEngine::Normalise(int which)
{
    const int points = m_nPoints;
    if (which == 0) {
        if (static_cast<int>(m_pMeasured.size()) < points || static_cast<int>(m_pMeasuredNorm.size()) < points ||
            static_cast<int>(m_pSweepSign.size()) < points)
            return;
        const double charge = ChargingCurrent(*this);
        float hi = 0.0f, lo = 0.0f;
        for (int i = 0; i < points; ++i) {
            // The sign follows the sweep direction. With a charge of 2e-6, a reading of 12e-6
            // becomes 10e-6 on a sweep of sign +1 and 14e-6 on one of sign -1.
            const float y = static_cast<float>(m_pMeasured[i] - m_pSweepSign[i] * charge);
            m_pMeasuredNorm[i] = y;
            if (i == 0 || y > hi) hi = y;
            if (i == 0 || y < lo) lo = y;
        }
        const float M = std::fabs(hi) > std::fabs(lo) ? std::fabs(hi) : std::fabs(lo);
        // Extremes of 10e-6 and -6e-6 give a scale of 10e-6 and normalised values of 1 and -0.6. A
        // curve that is practically zero is left undivided, with scale 1.
        if (M > 1e-20f) {
            for (int i = 0; i < points; ++i) m_pMeasuredNorm[i] /= M;
            m_fCurrentScale = M;
        } else {
            m_fCurrentScale = 1.0f;
        }
        return;
    }
    if (static_cast<int>(m_pSimulated.size()) < points) return;
    const int s = m_nStride > 0 ? m_nStride : 1;
    float hi = 0.0f, lo = 0.0f;
    // Only points on the stride take part, so values between them cannot set the scale.
    for (int i = 0; i < points; i += s) {
        const float y = m_pSimulated[i];
        if (i == 0 || y > hi) hi = y;
        if (i == 0 || y < lo) lo = y;
    }
    const float M = std::fabs(hi) > std::fabs(lo) ? std::fabs(hi) : std::fabs(lo);
    if (M > 1e-20f)
        for (int i = 0; i < points; i += s) m_pSimulated[i] /= M;
}

// Compares the shapes of the two curves and leaves the simulated one ready for display. Since that
// rewrites m_pSimulated in place, it may run only once per simulation: a second call would flip
// inverted data again and scale a curve that already contains the charging current.
double CCvFitEngine::RmsError()
{
    const int points = m_nPoints;
    const auto need = static_cast<size_t>(points);
    if (points < 1 || m_pSimulated.size() < need || m_pMeasured.size() < need || m_pMeasuredNorm.size() < need ||
        m_pPotential.size() < need || m_pSweepSign.size() < need)
        return kNoFit;
    const int s = m_nStride > 0 ? m_nStride : 1;
    const double charge = ChargingCurrent(*this);

    float hi = 0.0f, lo = 0.0f;
    bool any = false;
    for (int i = 0; i < points; i += s) {
        const float y = m_pSimulated[i];
        // One value that is not finite rejects the whole trial before it can reach the scaling or
        // the sum.
        if (!std::isfinite(y)) return kNoFit;
        if (i == 0 || y > hi) hi = y;
        if (i == 0 || y < lo) lo = y;
        if (std::fabs(y) > 1e-20f) any = true;
    }
    // An all-zero or constant curve has no shape to compare. A failed simulation, which leaves
    // zeros, ends here.
    if (!any || std::fabs(hi - lo) < 1e-20f) return kNoFit;
    // Brings the simulation into the sign convention of the measured data before the two are
    // compared.
    if (m_bInvert)
        for (int i = 0; i < points; i += s) m_pSimulated[i] = -m_pSimulated[i];
    // Repeated for each trial because the charging current to be removed depends on the trial's
    // Cdl. It also sets m_fCurrentScale, which the display form below needs.
    Normalise(0);
    Normalise(1);

    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < points; i += s) {
        const double e = m_pPotential[i];
        // Points exactly on a limit do not count. Both curves peak at 1, so an rms of 0.01 means
        // one percent of the peak.
        if (m_fFitLow < e && e < m_fFitHigh) {
            const double d = m_pMeasuredNorm[i] - m_pSimulated[i];
            const double sq = d * d;
            if (sq >= 0.0) {
                sum += sq;
                ++count;
            }
        }
        // The display form: back in amperes, with the charging current.
        m_pSimulated[i] = static_cast<float>(m_pSimulated[i] * m_fCurrentScale + m_pSweepSign[i] * charge);
    }
    // A range that contains no used point gives 1e30, not a perfect zero.
    double rms = count > 0 ? std::sqrt(sum / count) : kNoFit;
    if (!(rms >= 0.0) || rms > kNoFit) rms = kNoFit;
    return rms;
}

// ----- the simplex ------------------------------------------------------------------------

double CCvFitEngine::RunSimplex(platform::DeviceContext& dc)
{
    const int n = m_nFree;
    const int N = 3 * m_nReactions + 1;
    // Ten steps without progress per reaction, but at least 30: three reactions give 30, five give
    // 50.
    int stallLimit = 10 * m_nReactions;
    if (stallLimit < 30) stallLimit = 30;
    // The last five distinct best errors. A best error that equals one of them counts as no
    // progress, so a simplex cycling between the same values still runs into the stall limit.
    double history[5] = {1e50, 1e50, 1e50, 1e50, 1e50};
    m_bStop = 0;
    m_nRestarts = 0;
    m_nStall = 0;
    m_nStartTick = platform::GetClock().TickCount();
    m_nMaxIterations = 200000;
    int lastReplaced = kNoVertex;
    const bool diffusive = !m_bSurface;
    m_bEndedDone = 0;
    m_bAboveTolerance = 0;
    m_nFitStride = m_nStride;
    // The best error when the current restart round began; a round that ends without
    // lowering it by more than a tiny fraction ends the fit.
    double roundStartErr = m_dFitErr < m_dBestErr ? m_dFitErr : m_dBestErr;
    int rounds = 0;
    // Ends a round. It returns false when the fit should finish, which needs m_bStopWhenDone and
    // at least four rounds, since the first restarts try different start points and step sizes.
    // Otherwise it lays out a new simplex.
    auto restartOrEnd = [&] {
        const double best = m_dFitErr < m_dBestErr ? m_dFitErr : m_dBestErr;
        ++rounds;
        if (m_bStopWhenDone && rounds >= 4 && !(roundStartErr - best > kCvFitProgress * roundStartErr)) {
            m_bEndedDone = 1;
            return false;
        }
        roundStartErr = best;
        InitSimplex(2);
        DrawElapsedTime(dc, 1);
        return true;
    };

    for (int s = 1; s < m_nMaxIterations; ++s) {
        if (m_dTolerance >= m_dBestErr || m_dTolerance >= m_dFitErr) break;
        for (int v = 0; v <= n; ++v) {
            // This leaves only the vertex loop. The test of m_bStop after it leaves the fit before
            // incomplete errors are ranked.
            if (PumpAndCheckStop(dc)) break;
            // The vertex replaced by the last step already has its error from SimplexStep, so its
            // simulation is saved.
            if (v != lastReplaced) m_dVertexErr[v] = VertexObjective(m_dVertex[v]);
            if (diffusive) DrawElapsedTime(dc, 1);
        }
        if (m_bStop) break;

        RankVertices();
        const double bestErr = m_dVertexErr[m_nBest];
        bool repeat = false;
        for (double hErr : history)
            if (hErr == bestErr) repeat = true;
        if (!repeat) {
            for (int k = 4; k > 0; --k) history[k] = history[k - 1];
            history[0] = bestErr;
        }
        if (!repeat && bestErr < m_dFitErr) {
            m_nStall = 0;
            // Writes the free entries only, as plain values. Fixed parameters keep their place in
            // the full vector.
            for (int j = 1; j <= n; ++j) m_dFitX[m_nFreeMap[j]] = ValueOfCoordinate(j, m_dVertex[m_nBest][j]);
            m_dFitErr = Objective(m_dFitX, 1);
            DrawFitRangeLabels(dc, s);
            if (m_dTolerance >= m_dFitErr) break;
        }
        // InitSimplex sets m_dBestErr anew at each restart, so this measures progress within the
        // current round, and the block above measures it over the whole fit.
        if (!repeat && bestErr < m_dBestErr) {
            m_dBestErr = bestErr;
            for (int j = 1; j <= n; ++j) m_dBestX[m_nFreeMap[j]] = ValueOfCoordinate(j, m_dVertex[m_nBest][j]);
            m_nStall = 0;
        } else {
            if (m_nRestarts > 35) break;
            // Best and worst error are equal, so the simplex has no slope left to follow and a
            // restart is due at once.
            if (!(bestErr < m_dVertexErr[m_nWorst])) {
                ++m_nCollapse;
                if (!restartOrEnd()) break;
            }
            ++m_nStall;
            if (m_nStall > stallLimit) {
                if (!restartOrEnd()) break;
                m_nStall = 0;
            }
        }
        if (m_dTolerance >= m_dBestErr) break;
        // Leaves the overall best curve in m_pSimulated for the display.
        m_dFitErr = Objective(m_dFitX, 1);
        DrawFitRangeLabels(dc, s);
        const int r = SimplexStep(dc);
        // Stopping is the one result at or above this value; a step that replaced nothing returns
        // 3R + 2.
        if (r >= kStopped) break;
        lastReplaced = r;
        DrawElapsedTime(dc, 1);
    }

    // The last round may have ended above or below the overall best. Both vectors leave with the
    // better of the two.
    if (m_dFitErr > m_dBestErr) {
        for (int j = 1; j <= N; ++j) m_dFitX[j] = m_dBestX[j];
        m_dFitErr = m_dBestErr;
    } else {
        for (int j = 1; j <= N; ++j) m_dBestX[j] = m_dFitX[j];
        m_dBestErr = m_dFitErr;
    }
    // Simulated again because m_pSimulated may still hold the curve of some other trial.
    m_dFitErr = Objective(m_dFitX, 1);
    m_bAboveTolerance = m_dFitErr > m_dTolerance ? 1 : 0;
    if (m_nStride > 1) {
        // The stored curve is the full-resolution simulation of the same vector; the error
        // kept is the strided one.
        m_nStride = 1;
        m_dStepRatio = kR * m_dTempK / (kF * m_fSampleInterval);
        Objective(m_dFitX, 1);
    }
    DrawFitRangeLabels(dc, kFinalLabels);
    return m_dFitErr;
}

// Sorts the vertex indices by falling error into m_nRank. Errors of 0.2, 0.5 and 0.1 give the
// order 1, 0, 2, so entry 0 is the worst and entry n the best. Equal errors keep their index
// order.
void CCvFitEngine::RankVertices()
{
    const int n = m_nFree;
    bool ranked[kCvFitVectorSize] = {};
    for (int k = 0; k <= n; ++k) {
        int pick = -1;
        for (int v = 0; v <= n; ++v) {
            if (ranked[v]) continue;
            if (pick < 0 || m_dVertexErr[v] > m_dVertexErr[pick]) pick = v;
        }
        ranked[pick] = true;
        m_nRank[k] = pick;
    }
    m_nWorst = m_nRank[0];
    m_nSecondWorst = m_nRank[n > 0 ? 1 : 0];
    m_nBest = m_nRank[n];
}

// One step of the search. It returns the index of the replaced vertex, 3R + 2 when none was
// replaced, or kStopped. The ranking must be current, because the errors are read through m_nRank.
int CCvFitEngine::SimplexStep(platform::DeviceContext& dc)
{
    const int n = m_nFree;
    const int N = 3 * m_nReactions + 1;
    if (n < 1) return N + 1;
    const bool diffusive = !m_bSurface;
    // If moving the worst vertex fails, the next worse ones are tried in turn. Seven free
    // parameters give K = 5, so up to six vertices are tried; with three or fewer it is two.
    const int K = n > 3 ? n - 2 : 1;
    double centroid[kCvFitVectorSize] = {};
    double trial[kCvFitVectorSize] = {};
    double reflected[kCvFitVectorSize] = {};
    const double worstErr = m_dVertexErr[m_nRank[0]];
    const double secondErr = m_dVertexErr[m_nRank[n > 0 ? 1 : 0]];
    const double bestErr = m_dVertexErr[m_nRank[n]];

    for (int k = 0; k <= K && k <= n; ++k) {
        const int w = m_nRank[k];
        for (int j = 1; j <= n; ++j) {
            // The centre is taken over the other n vertices, without the one being moved.
            double sum = 0.0;
            for (int v = 0; v <= n; ++v)
                if (v != w) sum += m_dVertex[v][j];
            centroid[j] = sum / n;
        }
        double e = 0.0;
        auto evaluate = [&](double mu) {
            // With the centre at 2 and the vertex at 0, mu = 1 reflects to 4, 2 expands to 6, 0.5
            // contracts to 3 and -0.5 to 1, on the vertex's own side.
            for (int j = 1; j <= n; ++j) trial[j] = centroid[j] + mu * (centroid[j] - m_dVertex[w][j]);
            if (diffusive) DrawElapsedTime(dc, 1);
            if (PumpAndCheckStop(dc)) return false;
            e = VertexObjective(trial);
            if (diffusive) DrawElapsedTime(dc, 1);
            return true;
        };
        if (!evaluate(1.0)) return kStopped;
        const double reflectedErr = e;
        // The second evaluation overwrites trial, so the reflected point is kept in case it proves
        // the better one.
        for (int j = 1; j <= n; ++j) reflected[j] = trial[j];
        double mu = 0.0;
        // Worse than the worst pulls back inside, worse than the second worst goes half way, and
        // better than the best goes further out. A result in between is taken as it is.
        if (e > worstErr) mu = -0.5;
        else if (e > secondErr) mu = 0.5;
        else if (e < bestErr) mu = 2.0;
        if (mu != 0.0) {
            if (!evaluate(mu)) return kStopped;
            if (e > reflectedErr) {
                for (int j = 1; j <= n; ++j) trial[j] = reflected[j];
                e = reflectedErr;
            }
        }
        // The candidate is measured against the worst error of the simplex, not against the vertex
        // it replaces. A later vertex in the ranking can thus move to a somewhat higher error,
        // which keeps the search going.
        if (m_dVertexErr[m_nRank[0]] > e) {
            for (int j = 1; j <= n; ++j) m_dVertex[w][j] = trial[j];
            m_dVertexErr[w] = e;
            return w;
        }
    }
    // No candidate improved on the worst vertex: it moves towards the vertex of row n.
    const int worst = m_nRank[0];
    // Coordinates of 1 and 2 give 0.382 + 1.236 = 1.618.
    for (int j = 1; j <= n; ++j) m_dVertex[worst][j] = 0.382 * m_dVertex[worst][j] + 0.618 * m_dVertex[n][j];
    // Matches no vertex index, so RunSimplex evaluates all vertices again, the moved one included.
    return N + 1;
}

// Mode 0 makes the first guesses. Other modes lay out a new simplex around a start point that
// varies with the restart count, so that successive rounds search from different places and with
// different step sizes.
void CCvFitEngine::InitSimplex(int mode)
{
    if (mode == 0) {
        InitialGuesses();
        return;
    }
    const int n = m_nFree;
    const int N = 3 * m_nReactions + 1;
    const int r = ++m_nRestarts;
    // Saves the round's result before m_dBestX and m_dBestErr are overwritten with the new start
    // point below.
    if (m_dFitErr > m_dBestErr) {
        for (int j = 1; j <= N; ++j) m_dFitX[j] = m_dBestX[j];
        m_dFitErr = m_dBestErr;
    }

    // Step table; the restart count runs past its six entries, and from there on its last
    // entry is used.
    static constexpr double kSteps[6] = {0.003082, 0.000618, 0.03082, 0.0000618, 0.3082, 0.5};
    auto step = [](int i) { return kSteps[i < 5 ? i : 5]; };
    // The first index cycles with period 6 and the second rises slowly. Restart 7 takes a =
    // 0.000618 and b = 0.03082, and from restart 15 on b stays at 0.5.
    const double a = step(r % 6), b = step(r / 3);

    double d[kCvFitVectorSize] = {};
    for (int j = 1; j <= n; ++j) {
        const int p = m_nFreeMap[j];
        double& x = m_dVertex[0][j];
        if (p == N) { // in decades
            // Each third restart returns to the accepted start value, other multiples of 5 begin
            // at the lower limit, and the rest begin at 1.
            x = CoordinateOfValue(j, r % 3 == 0 ? m_fStartCdl : (r % 5 == 0 ? 1e-6 : 1.0));
            d[j] = r % 2 == 0 ? 0.5 : 1.0;
            continue;
        }
        // Recovers the reaction and the kind of parameter from the full-vector index: p = 5 gives
        // q = 2 and case 2, the E0 or k_b of reaction 2.
        const int q = (p + 2) / 3;
        switch (p - 3 * (q - 1)) {
        case 1: // rate constant, in decades
            x = CoordinateOfValue(j, r % 3 == 0 ? m_fGuessRateConst[q] * 10.0 : m_fGuessRateConst[q]);
            d[j] = r % 2 == 0 ? 1.0 : 0.5;
            break;
        case 2: // E0 or k_b
            x = m_fGuessE0OrKb[q];
            // The factor grows with the reaction number: 4 for the first and 25 for the second, so
            // b = 0.003082 gives steps of about 0.012 and 0.077.
            d[j] = (3.0 * q - 1.0) * (3.0 * q - 1.0) * b;
            break;
        default: // alpha
            if (r % 3 == 0) x = m_fStartAlpha[q];
            else if (r % 4 == 0) x = 0.0; // evaluated as 0.382
            else if (r % 5 == 0) x = 0.5;
            else x = m_dFitX[3 * q];
            // For the first reaction with a = 0.000618 the step is about 0.017.
            d[j] = 27.0 * q * q * q * a;
            break;
        }
    }
    // Fixed entries of m_dBestX are left alone, so vertex 0 is scored as a complete vector.
    for (int j = 1; j <= n; ++j) m_dBestX[m_nFreeMap[j]] = ValueOfCoordinate(j, m_dVertex[0][j]);
    m_dBestErr = Objective(m_dBestX, 1);

    // A regular simplex around vertex 0.
    if (n > 0) {
        // For n = 2 and a step of 1 the offsets are about 0.966 and 0.259, which puts all three
        // vertices at distance 1 from each other. Each axis is stretched by its own step.
        const double root = std::sqrt(n + 1.0);
        for (int j = 1; j <= n; ++j) {
            const double pj = d[j] / (n * 1.414) * (root + n - 1);
            const double qj = d[j] / (n * 1.414) * (root - 1);
            for (int i = 1; i <= n; ++i) m_dVertex[i][j] = m_dVertex[0][j] + (i == j ? pj : qj);
        }
    }
}

// ----- the event pump ---------------------------------------------------------------------

int CCvFitEngine::PumpAndCheckStop(platform::DeviceContext& dc)
{
    if (m_pumpEvents) m_pumpEvents();
    if (!m_bStop && (m_nViewWidth != g_appliedViewWidth || m_nViewHeight != g_appliedViewHeight)) {
        // The view was resized: the fit's drawing is mapped to the new size and redrawn.
        const int w = m_nViewWidth, h = m_nViewHeight;
        // The origin lies at the bottom edge and the vertical extent is negative, so larger
        // currents are drawn higher up.
        dc.SetViewportOrg(0, h);
        dc.SetViewportExt(platform::TruncHeld<int>(0.8 * w), m_bPrintLayout ? -platform::TruncHeld<int>(0.95 * h) : -h);
        g_appliedViewWidth = w;
        g_appliedViewHeight = h;
        // Restores the curve of the best vector, since m_pSimulated holds whatever trial was
        // evaluated last. The caller simulates its own trial afterwards.
        m_dFitErr = Objective(m_dFitX, 1);
        DrawFitRangeLabels(dc, kFinalLabels);
    }
    return m_bStop;
}

// ----- the simulation ---------------------------------------------------------------------

void CCvFitEngine::BuildReactionTable()
{
    for (auto& row : m_reactionTable)
        for (int& v : row) v = 0;
    if (!m_sim) return;
    // The simulator's own table rules, on a copy of the letters and texts.
    CCvSimulator& sim = *m_sim;
    sim.m_nSpecies = m_nSpecies;
    sim.m_nReactions = m_nReactions;
    // Cleared first, so that letters of an earlier, longer mechanism do not remain behind the
    // present ones.
    std::memset(sim.m_szSpecies, 0, sizeof sim.m_szSpecies);
    for (int s = 1; s <= kMaxSpecies && s <= m_nSpecies; ++s) sim.m_szSpecies[s] = m_szSpecies[s];
    std::memset(sim.m_szReactions, 0, sizeof sim.m_szReactions);
    for (int r = 1; r <= kMaxReactions && r <= m_nReactions; ++r)
        std::memcpy(sim.m_szReactions[r - 1], m_szReactions[r - 1], kReactionTextLen);
    sim.BuildReactionTable();
    std::memcpy(m_reactionTable, sim.m_reactionTable, sizeof m_reactionTable);
}

namespace {

// The trial's simulation in the simulator's fit mode; false when it could not run.
bool RunTrial(CCvFitEngine& e, int surface)
{
    if (!e.m_sim || e.m_nPoints < 1) return false;
    const auto need = static_cast<size_t>(e.m_nPoints);
    if (e.m_pPotential.size() < need || e.m_pSimulated.size() < need) return false;
    CvFitModeInput in;
    in.surface = surface;
    in.dimensionless = e.m_bDimensionless;
    in.species = e.m_nSpecies;
    in.reactions = e.m_nReactions;
    in.table = e.m_reactionTable;
    in.rate = e.m_dRateConst;
    in.e0OrKb = e.m_dE0OrKb;
    in.alpha = e.m_dAlpha;
    in.diff = e.m_dDiff;
    in.tempK = e.m_dTempC + 273.15;
    // A scan rate or sample interval that is zero, negative or NaN is replaced by 0.001, so the
    // simulator always receives positive values.
    in.scanRate = e.m_fScanRate > 0.0f ? e.m_fScanRate : 0.001f;
    in.sampleInterval = e.m_fSampleInterval > 0.0f ? e.m_fSampleInterval : 0.001f;
    in.stride = e.m_nStride > 0 ? e.m_nStride : 1;
    in.concSum = e.m_dConcSum;
    in.initFrac = e.m_dInitFrac;
    in.potential = e.m_pPotential.data();
    in.points = e.m_nPoints;
    in.current = e.m_pSimulated.data();
    return e.m_sim->RunFitMode(in) == 1;
}

} // namespace

void CCvFitEngine::SimulateDiffusive()
{
    if (!RunTrial(*this, 0))
        for (float& y : m_pSimulated) y = 0.0f; // flat: the trial gets the error 1e30
}

// A failed run is handled as in the diffusive case: the zeros make RmsError reject the trial, and
// the simplex moves away from it without special treatment.
void CCvFitEngine::SimulateSurface()
{
    if (!RunTrial(*this, 1))
        for (float& y : m_pSimulated) y = 0.0f;
}

} // namespace qrx
