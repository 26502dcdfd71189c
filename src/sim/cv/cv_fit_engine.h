// The CV fitting engine: fits the rate constants, E0 (or k_b), transfer coefficients and the
// double-layer capacitance of a typed mechanism to a measured cyclic voltammogram. Each trial
// parameter set is simulated with the simulator's own numerics (CCvSimulator's fit mode), the
// simulated and the measured current are compared by shape inside a fitting window, and a
// restarted simplex search minimises the RMS difference. The fit draws its progress into the
// plot view's device context and pumps the event queue between evaluations; everything runs on
// the user-interface thread.
//
// The engine is split by aspect:
//   cv_fit_engine.cpp   RunFit, the parameter selection, the evaluation, the simplex, the pump
//   cv_fit_prepare.cpp  PrepareFit, BuildWaveform, FindPeaks, GuessFromPeaks, InitSimplex(0)
//   cv_fit_draw.cpp     the progress display and the number texts
//
// Indexing: reactions 1..13 and species 1..9 from 1, parameter vectors from 1 (parameter 3r-2
// the rate constant of reaction r, 3r-1 its E0 in volts or k_b of a chemical step, 3r its
// alpha, N = 3R+1 the capacitance in uF); element 0 of every such array carries nothing.
// Point arrays are indexed from 0 and are sized to the loaded data by LoadMeasured.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device_context.h"
#include "sim/cv/sim_mechanism.h"

namespace qrx {

class CCvSimulator;

// Parameter vectors: 3 x 13 reaction values + the capacitance, from index 1.
inline constexpr int kCvFitMaxParams = 3 * kMaxReactions + 1; // 40
inline constexpr int kCvFitVectorSize = kCvFitMaxParams + 3;  // indices 0..42
// Relative progress below which a restart round counts as no progress.
inline constexpr double kCvFitProgress = 1e-9;

// What the "CV Fitting Parameter" dialog shows and gives back. SelectFitParameters fills it,
// m_askParameters shows it (the dialog in the program, a script in tests) and returns 1 for
// OK, anything else for Cancel; OK takes the edited values back.
struct CvFitParameterValues {
    int surface = 0; // 0 diffusive, 1 surface-confined
    int species = 0;
    char speciesLetters[kMaxSpecies + 2] = {}; // slot s: species s
    int reactions = 0;
    char reactionTexts[kMaxReactions + 1][kReactionTextLen] = {}; // row r: reaction r
    int dependentCount = 0;
    int dependent[kMaxReactions + 1] = {}; // entries 1..dependentCount, reaction numbers
    // Row r: rate constant, E0 or k_b, alpha; fix flags in the same order.
    float rate[kMaxReactions + 1] = {};
    float second[kMaxReactions + 1] = {};
    float alpha[kMaxReactions + 1] = {};
    int fix[kMaxReactions + 1][3] = {};
    float tolerance = 1e-7f;  // accepted 1e-10 .. 0.1
    float fitLow = 0.0f;      // V, within lowBound .. highBound
    float fitHigh = 0.0f;     // V
    float lowBound = 0.0f;    // Low E of the scan
    float highBound = 0.0f;   // High E of the scan
    float capacitance = 1.0f; // uF, accepted 0 .. 1e6
    int fixCapacitance = 0;
    int skipChoices = 1;   // 1..4
    int skipIndex = 0;     // from 0
    int dimensionless = 0; // capacitance controls hidden
};

class CCvFitEngine {
public:
    CCvFitEngine();
    ~CCvFitEngine();
    CCvFitEngine(const CCvFitEngine&) = delete;
    CCvFitEngine& operator=(const CCvFitEngine&) = delete;

    // Sizes every point array to `points` (kept values are lost) and copies the measured
    // current; m_nPoints = points. The plot positions are left to the caller.
    void LoadMeasured(const float* current, int points);

    // ----- the whole fit (cv_fit_engine.cpp) -----
    // 1: a result is in the engine (m_dFitX, m_dRateConst.., m_pSimulated); 0: nothing done
    // (parameter dialog cancelled, 13 or more dependent reactions with m_bTooManyDependent
    // set, no data or no usable mechanism, or a fit of this engine already under way).
    int RunFit(platform::DeviceContext& dc);
    // -1 dialog cancelled, 1 free values exist, 3 nothing is free.
    int SelectFitParameters();
    // One evaluation; `values` 1-based, clamped in place; `full` 1: all N parameters, 0: the n
    // free values. Returns the RMS error.
    double Objective(double* values, int full);
    // The simplex works in search coordinates: a free rate constant and the capacitance are
    // held as their decimal logarithms (they span decades, and a linear step either creeps on
    // the reversible plateau or jumps past zero); E0, k_b and alpha as themselves.
    bool IsRateCoordinate(int j) const;
    double ValueOfCoordinate(int j, double c) const;
    double CoordinateOfValue(int j, double v) const;
    // Objective of the n free values given in search coordinates; clamped in place.
    double VertexObjective(double* coords);
    // Returns the number of dependent reactions.
    int LoadTrialMechanism(double* x);
    void Normalise(int which); // 0 measured, 1 simulated
    double RmsError();
    double RunSimplex(platform::DeviceContext& dc);
    void RankVertices();
    int SimplexStep(platform::DeviceContext& dc);
    // 0 the initial guesses (InitialGuesses, cv_fit_prepare.cpp), 1 first build, 2 restart.
    void InitSimplex(int mode);
    int PumpAndCheckStop(platform::DeviceContext& dc);
    void SimulateDiffusive();
    void SimulateSurface();
    void BuildReactionTable();

    // ----- preparation and start guesses (cv_fit_prepare.cpp) -----
    void PrepareFit();
    void BuildWaveform();
    void FindPeaks();
    void GuessFromPeaks();
    void InitialGuesses(); // InitSimplex(0)

    // ----- progress display (cv_fit_draw.cpp) -----
    void DrawCurves(platform::DeviceContext& dc);
    void DrawFitRangeLabels(platform::DeviceContext& dc, int iteration);
    void DrawElapsedTime(platform::DeviceContext& dc, int update);
    void DrawFitRangeMarkers(platform::DeviceContext& dc);
    void EraseFitRangeMarkers(platform::DeviceContext& dc);
    // Number texts changed in place; both return the new length (a text of 0 or 1 characters
    // is left alone and gives its length + 1).
    static int TrimTrailingZeros(std::string& text);
    static int TrimExponent(std::string& text);

    // ----- hooks -----
    // The parameter dialog; empty: the fit is cancelled.
    std::function<int(CvFitParameterValues&)> m_askParameters;
    // Pumps pending events (platform::PumpEvents unless a test installs a script).
    std::function<void()> m_pumpEvents;

    // ----- measured curve -----
    int m_nPoints = 0;
    std::vector<float> m_pMeasured;     // A
    std::vector<float> m_pMeasuredNorm; // minus the charging current, / its largest magnitude
    float m_fCurrentScale = 1.0f;
    int m_nMaxIndex = -1, m_nMinIndex = -1;
    int m_bInvert = 0;

    // ----- waveform -----
    std::vector<double> m_pPotential; // regenerated from the scan parameters
    std::vector<float> m_pSweepSign;  // +1 towards Low E, -1 towards High E

    // ----- scan parameters -----
    float m_fInitE = 0, m_fHighE = 0, m_fLowE = 0, m_fScanRate = 0.1f, m_fSampleInterval = 0.001f;
    float m_fInitPolarity = 0, m_fSegments = 2;

    // ----- simulated curve -----
    std::vector<float> m_pSimulated;

    // ----- fitting window -----
    float m_fFitLow = 0, m_fFitHigh = 0;
    float m_fShownFitLow = 0, m_fShownFitHigh = 0, m_fPrevFitLow = 0, m_fPrevFitHigh = 0;

    // ----- plot mapping: x = (E - m_fPlotLeftE) * m_fXScale + 2000, y likewise -----
    float m_fPlotLeftE = 0, m_fPlotRightE = 0, m_fXScale = 1, m_fPlotBottomI = 0, m_fYScale = 1;
    int m_nViewWidth = 640, m_nViewHeight = 480;
    int m_bPrintLayout = 0;
    std::vector<int> m_pPlotX, m_pPlotYMeasured, m_pPlotYSim;

    // ----- mechanism -----
    int m_bSurface = 0;
    int m_nSpecies = 0;
    int m_nReactions = 0;
    char m_szSpecies[kMaxSpecies + 2] = {};                       // slot s: species s
    char m_szReactions[kMaxReactions + 1][kReactionTextLen] = {}; // row r-1: reaction r
    int m_reactionTable[kMaxReactions + 1][5] = {};
    int m_nReactionType[kMaxReactions + 1] = {};
    int m_nEtCount = 0;
    int m_nEtLeft[kMaxSpecies + 1] = {};
    int m_nEtRight[kMaxSpecies + 1] = {};
    int m_bOxidationForm[kMaxReactions + 1] = {};
    double m_dDiff[kMaxSpecies + 1] = {};
    double m_dTempC = 25.0, m_dTempK = 298.0;
    int m_bDimensionless = 1;
    // The document's initial concentrations; the trial mechanism starts from them scaled to a
    // sum of m_dConcSum (species 1 alone only when all are 0).
    float m_fInitConc[kMaxSpecies + 1] = {};

    // ----- mechanism values, start values, fix flags -----
    float m_fMechRateConst[kMaxReactions + 1] = {}, m_fMechE0OrKb[kMaxReactions + 1] = {};
    float m_fMechAlpha[kMaxReactions + 1] = {}, m_fMechCdl = 1.0f;
    float m_fStartRateConst[kMaxReactions + 1] = {}, m_fStartE0OrKb[kMaxReactions + 1] = {};
    float m_fStartAlpha[kMaxReactions + 1] = {}, m_fStartCdl = 1.0f;
    int m_bFixRateConst[kMaxReactions + 1] = {}, m_bFixE0OrKb[kMaxReactions + 1] = {};
    int m_bFixAlpha[kMaxReactions + 1] = {}, m_bFixCdl = 0;

    // ----- guesses and peaks -----
    float m_fGuessRateConst[kMaxReactions + 1] = {}, m_fGuessE0OrKb[kMaxReactions + 1] = {};
    float m_fPeakSeparation[kMaxReactions + 1] = {};
    float m_fCdlEstimate = 1.0f;
    int m_nPosPeakCount = 0, m_nPosPeaks[kMaxReactions + 1] = {};
    int m_nNegPeakCount = 0, m_nNegPeaks[kMaxReactions + 1] = {};

    // ----- dependent reactions -----
    int m_nDependentCount = 0;
    int m_nDependent[kMaxReactions + 1] = {};

    // ----- free values and vectors -----
    int m_nParams = 4; // N = 3R + 1
    int m_nFree = 0;
    int m_nFreeReaction = 0;
    int m_nFreeMap[kCvFitVectorSize] = {};
    double m_dBestX[kCvFitVectorSize] = {}, m_dBestErr = 1.2e20;
    double m_dFitX[kCvFitVectorSize] = {}, m_dFitErr = 1.2e20;
    double m_dRateConst[kMaxReactions + 1] = {}, m_dE0OrKb[kMaxReactions + 1] = {};
    double m_dAlpha[kMaxReactions + 1] = {}, m_dCdl = 0.0;

    // ----- simplex -----
    double m_dVertex[kCvFitVectorSize][kCvFitVectorSize] = {};
    double m_dVertexErr[kCvFitVectorSize] = {};
    int m_nRank[kCvFitVectorSize] = {};
    int m_nWorst = 0, m_nSecondWorst = 0, m_nBest = 0;

    // ----- control -----
    double m_dTolerance = 1e-7;
    int m_nMaxIterations = 200000;
    int m_nStride = 1;
    int m_nRestarts = 0;
    int m_nStall = 0;
    int m_nCollapse = 0;
    double m_dShownErr = 1e20;
    int m_bStop = 1, m_bFitRequested = 0, m_bFitting = 0, m_bNewData = 1, m_bMechanismFits = 0;
    uint32_t m_nStartTick = 0, m_nElapsedMs = 0;
    platform::COLORREF m_crFit = platform::RGB(0, 63, 63);
    int m_bTooManyDependent = 0; // the last RunFit ended on 13 or more dependent reactions
    int m_nEvaluations = 0;      // Objective calls since construction (benchmarks, tests)
    // A fit on data that no trial reproduces to the tolerance ends after a restart round that
    // lowered the best error by no more than kCvFitProgress of it (off: the tolerance, the
    // restart limit and Stop end it).
    int m_bStopWhenDone = 1;
    int m_bEndedDone = 0;      // the last fit ended on a round without progress
    int m_bAboveTolerance = 0; // the last fit ended with its error above the tolerance
    int m_nFitStride = 1;      // the stride the last fit compared at

    // ----- simulation state shared with the simulator's fit mode -----
    double m_dConcSum = 0.001;
    double m_dInitFrac[kMaxSpecies + 1] = {};
    double m_dCurrentScale = 1.0;
    double m_dTimeConst = 0.0;
    double m_dStepRatio = 0.0;

    // ----- fit-mode simulator and run state -----
    // The simulator whose fit mode computes every trial (allocated with the engine; null only
    // when that allocation failed, and every trial then gets the error 1e30).
    std::unique_ptr<CCvSimulator> m_sim;
    int m_bInRunFit = 0; // RunFit is under way: a nested call (from the event pump) returns 0
    // The tolerance, window and skip index that the parameter dialog remembers for the whole
    // process go back to their start values (1e-7, [0, 0], 0).
    static void ForgetDialogValues();
};

} // namespace qrx
