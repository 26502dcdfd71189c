// The fit itself: the order of a fit, the parameter selection, one evaluation, the trial
// mechanism, the error, the simplex and the event pump between evaluations.
#include "sim/cv/cv_fit_engine.h"

#include "platform/clock/clock.h"

namespace qrx {

CCvFitEngine::CCvFitEngine()
{
    for (double& d : m_dDiff) d = 5e-6;
    for (int r = 0; r <= kMaxReactions; ++r) {
        m_fMechRateConst[r] = m_fMechE0OrKb[r] = m_fMechAlpha[r] = 0.5f;
        m_fStartAlpha[r] = 0.5f;
        m_fPeakSeparation[r] = -0.5f;
    }
    for (auto& row : m_dVertex)
        for (double& v : row) v = 0.5;
    for (double& e : m_dVertexErr) e = 1e20;
    m_pumpEvents = [] { platform::PumpEvents(); };
}

CCvFitEngine::~CCvFitEngine() = default;

void CCvFitEngine::LoadMeasured(const float* current, int points)
{
    if (points < 0) points = 0;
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

// Stand-ins until the fit is written: a fit does nothing.
int CCvFitEngine::RunFit(platform::DeviceContext&) { return 0; }
int CCvFitEngine::SelectFitParameters() { return -1; }
double CCvFitEngine::Objective(double*, int) { return 1e30; }
int CCvFitEngine::LoadTrialMechanism(double*) { return 0; }
void CCvFitEngine::Normalise(int) {}
double CCvFitEngine::RmsError() { return 1e30; }
double CCvFitEngine::RunSimplex(platform::DeviceContext&) { return m_dFitErr; }
void CCvFitEngine::RankVertices() {}
int CCvFitEngine::SimplexStep(platform::DeviceContext&) { return 100; }
int CCvFitEngine::PumpAndCheckStop(platform::DeviceContext&) { return m_bStop; }
void CCvFitEngine::SimulateDiffusive() {}
void CCvFitEngine::SimulateSurface() {}
void CCvFitEngine::BuildReactionTable() {}
void CCvFitEngine::InitSimplex(int mode)
{
    if (mode == 0) InitialGuesses();
}

} // namespace qrx
