// The cyclic (or linear sweep) voltammogram of a typed mechanism by implicit finite
// differences: species diffusing to a planar electrode on an exponentially expanding grid,
// or species confined to the electrode surface. Butler-Volmer electron transfers, first- and
// second-order chemical steps (linearised, Newton passes for the second order), the
// double-layer current, and the point budget of the document's data arrays.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/clock/clock.h"
#include "sim/cv/block_tridiagonal.h"
#include "sim/cv/cv_sim_display.h"
#include "sim/cv/sim_mechanism.h"

namespace qrx {

// What the document hands to one simulation: the mechanism as the parser stored it, the
// scan, the cell and the run-control flags.
struct CvSimInput {
    int showProfiles = 1;
    int dimensionless = 1;  // store the dimensionless current instead of amperes
    int mechanismIndex = 1; // carried along, not used by the simulation
    int surface = 0;        // 0 diffusive species, 1 surface-confined species
    int technique = 0;      // 0 cyclic voltammetry, 1 linear sweep

    int species = 2;
    int reactions = 1;
    char speciesLetters[kMaxSpecies + 1] = {};                    // slot s: species s
    char reactionTexts[kMaxReactions + 1][kReactionTextLen] = {}; // row j-1: reaction j
    float rate[kMaxReactions + 1] = {};                           // ko (cm/s; 1/s surface) or kf
    float e0OrKb[kMaxReactions + 1] = {};                         // Eo (V) or kb
    float alpha[kMaxReactions + 1] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                                      0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    float conc[kMaxSpecies + 1] = {}; // mol/L (mol/cm2 in the surface mode)
    float diff[kMaxSpecies + 1] = {1e-5f, 1e-5f, 1e-5f, 1e-5f, 1e-5f, 1e-5f, 1e-5f, 1e-5f, 1e-5f, 1e-5f};

    float delayUs = 0.0f; // per-step delay for viewing
    float temperatureC = 25.0f;
    float area = 1.0f;       // cm2
    float resistance = 0.0f; // ohm, carried along, not used
    float cdl = 0.0f;        // double-layer capacitance, uF

    float initE = 0.0f, finalE = 0.0f, highE = 0.0f, lowE = 0.0f; // V
    float initPolarity = 0.0f;                                    // 0 negative-going, 1 positive-going
    float segments = 2.0f;                                        // segments of the present set
    float segmentsReq = 2.0f;                                     // requested sweep segments
    float scanRate = 0.1f;                                        // V/s
    float sampleInterval = 0.001f;                                // V, a lower bound of the step
    float sensitivity = 1e-6f;                                    // carried along, not used

    int dataLength = 262144;  // points of the document's data arrays
    int cathodicPositive = 1; // current polarity convention

    // Run-control flags polled between steps (any may be null): Stop Run, Pause, Reverse Scan
    // (cleared when honoured) and the repaint request (cleared after the redraw).
    const int* stopRequest = nullptr;
    const int* pausedRequest = nullptr;
    int* reverseRequest = nullptr;
    int* redrawRequest = nullptr;

    // Copies species, reaction texts, constants, concentrations (the equilibrium ones when
    // `equilibrium`) and diffusion coefficients from a parsed mechanism.
    void SetMechanism(const CSimMechanism& m, bool equilibrium = false);
};

// One simulation in the fit mode: the current of a measured curve's waveform for a trial
// parameter set, as the fitting engine evaluates it thousands of times. The same model and
// numerics as a simulation run; it differs only in what the engine needs:
//  - the potential of point h is potential[h] (regenerated from the scan by the engine);
//  - only the points h = 0, s, 2s, ... (s = stride) are simulated, so the potential step
//    dE x s takes the place of dE everywhere (model diffusion coefficients, step ratio, dt);
//  - the box count follows from `points` in place of the run's step count, the active boxes
//    from the point index h;
//  - at most 9 Newton passes per point;
//  - every box starts at the fractions `initFrac` of the concentration sum `concSum`;
//  - the stored current is the dimensionless sum (diffusive), or the q-sum times
//    concSum F / t_c (surface; the plain q-sum when dimensionless): no area, no charging
//    current, no sign change;
//  - no display, pause, reverse, stop or delay.
// All arrays are 1-based like the simulator's (reactions 1..13, species 1..9).
struct CvFitModeInput {
    int surface = 0;
    int dimensionless = 1; // surface mode only: the plain q-sum
    int species = 1;
    int reactions = 1;
    const int (*table)[5] = nullptr; // rows 1..reactions of the reaction table
    const double* rate = nullptr;    // ko or kf
    const double* e0OrKb = nullptr;  // Eo (V) or kb
    const double* alpha = nullptr;
    const double* diff = nullptr; // cm2/s
    double tempK = 298.15;
    float scanRate = 0.1f;         // V/s
    float sampleInterval = 0.001f; // V, the step between measured points
    int stride = 1;
    double concSum = 0.001;
    const double* initFrac = nullptr;  // species fractions of concSum
    const double* potential = nullptr; // V, `points` values
    int points = 0;
    float* current = nullptr; // out: written at h = 0, s, 2s, ...; other points untouched
};

// An owned buffer of `N` plain values whose copy copies them (a simulator that is copied
// takes its concentrations along).
template <class T, std::size_t N = 1>
class CopiedBuffer {
public:
    CopiedBuffer() = default;
    CopiedBuffer(const CopiedBuffer& o) { *this = o; }
    CopiedBuffer& operator=(const CopiedBuffer& o)
    {
        if (this == &o) return *this;
        if (!o.p_) {
            p_.reset();
            return *this;
        }
        if (!p_) p_.reset(new (std::nothrow) T[N]);
        if (p_) std::memcpy(static_cast<void*>(p_.get()), static_cast<const void*>(o.p_.get()), sizeof(T) * N);
        return *this;
    }
    // Allocates the `N` values (zeroed); false when there is no memory.
    bool Allocate()
    {
        p_.reset(new (std::nothrow) T[N]);
        if (p_) std::memset(static_cast<void*>(p_.get()), 0, sizeof(T) * N);
        return static_cast<bool>(p_);
    }
    T* get() const { return p_.get(); }
    explicit operator bool() const { return static_cast<bool>(p_); }
    T& operator*() const { return *p_.get(); }
    T* operator->() const { return p_.get(); }
    T& operator[](std::size_t i) const { return p_.get()[i]; }

private:
    std::unique_ptr<T[]> p_;
};

// Messages of ShowSimError (caption "Error").
enum CvSimError { kSimErrInitFinal = 1, kSimErrHighLow = 2, kSimErrClientSize = 3 };

class CCvSimulator {
public:
    CCvSimulator();
    ~CCvSimulator();
    // A copy carries the whole model state along (the emulated cell is copied with it).
    CCvSimulator(const CCvSimulator&) = default;
    CCvSimulator& operator=(const CCvSimulator&) = default;

    void SetInput(const CvSimInput& in);
    // Checks the potentials, runs the simulation and returns 1; 0 when a check fails or the
    // arrays cannot be allocated (nothing stored). `display` may be null (headless).
    int Run(CvSimDisplay* display = nullptr);

    // The fit mode above; returns 1, or 0 when the input is unusable (nothing written).
    int RunFitMode(const CvFitModeInput& in);

    // The same model driven step by step by any potential history (the emulated instrument's
    // cell): a fixed grid whose first box is `firstBoxCm` wide and that reaches at least
    // `depthCm` into the solution (the bulk beyond it), and implicit steps of any length.
    // Takes the mechanism, constants, concentrations, diffusion coefficients, surface mode,
    // temperature and area of `in`; returns 1, or 0 when the mechanism or grid is unusable.
    int BeginCellSteps(const CvSimInput& in, double firstBoxCm, double depthCm);
    // One implicit step of `seconds` (> 0) at `volts`; returns the faradaic current in A,
    // cathodic (reduction) positive.
    double CellStep(double volts, double seconds);
    // Puts the concentrations back to where the last CellStep started (a trial undone).
    void UndoCellStep();

    void BuildReactionTable();
    void BuildSurfaceMatrix();
    void BuildBlockMatrices();
    void SolveBlockTridiagonal();
    int PollStop();
    int WaitWhilePaused();
    void SleepStep(float ms);
    static void ShowSimError(int code);

    // Results.
    // Sized to the run's point budget (at most the data length).
    std::vector<float> m_pE; // potential of every point, V
    std::vector<float> m_pI; // current (A) or dimensionless current of every point
    int m_nPoints = 0;
    float m_fSegments = 2.0f;
    float m_fStep = 0.001f;
    int m_bScanReversed = 0;

    // Model state, readable by the display and tests.
    int m_bShowProfiles = 1;
    int m_bDimensionless = 1;
    int m_nMechanismIndex = 1;
    int m_bSurface = 0;
    int m_nSpecies = 2;
    int m_nReactions = 1;
    int m_nBoxes = 49;
    int m_nActiveBoxes = 49;
    int m_nTechnique = 0;
    int m_nEtCount = 1;
    int m_reactionTable[kMaxReactions + 1][5] = {};
    int m_nEtLeft[kMaxReactions + 1] = {};
    int m_nEtRight[kMaxReactions + 1] = {};
    int m_nDelayUs = 0;
    float m_fInitE = 0, m_fFinalE = 0, m_fHighE = 0, m_fLowE = 0;
    float m_fSegmentsReq = 2.0f;
    float m_fInitPolarity = 0;
    float m_fScanRate = 0.1f;
    float m_fSensitivity = 1e-6f;
    float m_fSampleInterval = 0.001f;
    char m_szSpecies[kMaxSpecies + 1] = {};
    char m_szReactions[kMaxReactions + 1][kReactionTextLen] = {};
    double m_dRateConst[kMaxReactions + 1] = {};
    double m_dE0OrKb[kMaxReactions + 1] = {};
    double m_dAlpha[kMaxReactions + 1] = {};
    double m_dConc[kMaxSpecies + 1] = {};
    double m_dDiff[kMaxSpecies + 1] = {};
    double m_dBoxPos[kMaxBoxes] = {};
    double m_dTempK = 298.0;
    double m_dStepRatio = 100.0;
    double m_dExpBeta1 = 0.0;     // e^beta - 1
    double m_dExpHalfBeta1 = 0.0; // e^(beta/2) - 1
    double m_dTempC = 25.0;
    double m_dArea = 1.0;
    double m_dResistance = 0.0;
    double m_dCdl = 0.0;
    double m_dE = 0.0;
    double m_dTimeConst = 0.0;
    double m_dKf[kMaxReactions + 1] = {};
    double m_dKb[kMaxReactions + 1] = {};
    int m_bNonlinear = 0;
    int m_bOxidationForm[kMaxReactions + 1] = {};
    double m_dConcSum = 0.0;
    double m_dLambda[kMaxSpecies + 1] = {};
    double m_dFirstBox = 0.0; // dx1, cm
    double m_dSurfConc[kMaxSpecies + 1] = {};
    double m_dSurfRhs[kMaxSpecies + 1] = {};
    Mat10 m_dSurfMatrix = {};
    int m_nDataLength = 262144;
    int m_bCathodicPositive = 1;
    int m_nMaxPoints = 0; // the point budget of the run

    // The diffusive system of one step (blocks, couplings, right-hand sides, concentrations)
    // and the concentrations at the previous time level and Newton iterate; null only when
    // the allocation failed.
    BlockTridiagonalSystem* System() { return m_sys.get(); }
    const BlockTridiagonalSystem* System() const { return m_sys.get(); }
    // Concentration of species s in box g (box 0 the electrode surface), divided by C_sum.
    double Conc(int g, int s) const;

private:
    void PlanSteps();
    void RunLoop(CvSimDisplay* display);
    // Shared by a simulation run and the fit mode. t_c, the step ratio and dt for a potential
    // step dE (m_dTempK and m_fScanRate set).
    void SetTimeConstants(double dE);
    // Model diffusion coefficients, grid, box count for a run of `steps` steps and couplings
    // (diffusive mode), and every box (or the surface) at the concentration fractions `frac`
    // (1-based). Needs the time constants and the reaction table.
    void SetUpModel(double dE, double steps, const double* frac);
    // The boxes that diffusion has reached after `h` steps.
    void SetActiveBoxes(double h);
    // One model step at m_dE with at most `newtonPasses` passes; returns the current.
    double ModelStep(double chargingCurrent, int newtonPasses);
    void DiffusiveStep(int newtonPasses);
    void SurfaceStep();
    double StepCurrent(double chargingCurrent);
    void AddChemicalTerms(Mat10& m, Vec10& rhs, const Vec10& cstar, double dt);
    // Lists the electron transfers at m_dE in the order of their left species (m_nEtCount,
    // m_dKf, m_dKb, m_nEtLeft, m_nEtRight, m_bOxidationForm) with the rate constants times
    // `rateScale`, and hands each couple's species and rates to `addCouple(i, r, kf, kb)`.
    template <class AddCouple>
    void ListElectronTransfers(double rateScale, AddCouple addCouple);
    // The couplings of the step-by-step grid for steps of `seconds`.
    void SetCellStepLength(double seconds);

    CopiedBuffer<BlockTridiagonalSystem> m_sys;
    CopiedBuffer<Vec10, kMaxBoxes> m_pConcOld;
    CopiedBuffer<Vec10, kMaxBoxes> m_pConcPrev;
    double m_dSurfUndo[kMaxSpecies + 1] = {};
    const int* m_pStop = nullptr;
    const int* m_pPaused = nullptr;
    int* m_pReverse = nullptr;
    int* m_pRedraw = nullptr;
    double m_dDt = 0.0;
    double m_dTotalSteps = 0.0;
    double m_dSurfKf = 0.0, m_dSurfKb = 0.0;
    double m_dLambdaMax = 0.0;
    // Boxes whose solution-block factors in m_sys are current (0: none). Without second-order
    // chemistry the blocks stay the same from step to step until the active box count grows,
    // so they are factored once per box count instead of on every step.
    int m_nFactoredBoxes = 0;
    platform::PacedPump m_pump;
};

} // namespace qrx
