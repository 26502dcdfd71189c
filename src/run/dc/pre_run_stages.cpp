/*
 * Takes the engine through the stages ahead of a run's data in a fixed order; a stage that returns
 * nonzero ends the run at once, and success leaves the cell on.
 */
#include "run/dc/pre_run_stages.h"

#include "run/run_engine.h"

namespace qrx {

bool RunPreRunStages(CRunEngine& e, platform::DeviceContext* dc)
{
    for (int k = 0; k < e.m_nDropCount; ++k) {
        e.NewMercuryDrop();
        e.Wait(k + 1 < e.m_nDropCount ? 600 : 100);
    }
    const bool preconditioning =
        e.m_bPrecondition && (e.m_fPrecondTime[0] > 0.0f || e.m_fPrecondTime[1] > 0.0f || e.m_fPrecondTime[2] > 0.0f);
    const bool deposition = e.m_bStripping && e.m_fDepositionTime > 0.0f;
    if (preconditioning || deposition) {
        e.CellOn();
        if (e.Precondition(dc) || e.Deposition(dc)) return false;
        e.CellOff();
    }
    e.CellOn();
    if (e.QuietTime(dc)) return false;
    // A quiet time that ended normally is not enough; word 171 must still be nonzero.
    if (e.m_block.I(171) == 0) return false;
    if (e.m_bRotateDuringRun) e.RotatorOn();
    else e.RotatorOff();
    return true;
}

} // namespace qrx
