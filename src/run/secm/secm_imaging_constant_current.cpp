// SECM imaging in constant-current mode: the probe rasters the rectangle and at every point the
// Z piezo is moved until the probe current lies in a narrow band around the set current; the
// Z piezo position needed, less that of the first point, is the cell's height. The stepper
// brings the probe to the set current once at the start; every line starts from its own
// height with a tighter band (0.1 %) so that the line's reference is exact.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "run/secm/secm_constant_current.h"
#include "run/secm/secm_positioners.h"
#include "run/secm/secm_words.h"

namespace qrx {

using namespace probe;

namespace {

constexpr int kMotorStepper = 1, kMotorPiezo = 2;
constexpr int kStatusLine1 = 180, kStatusLine2 = 181;
// The final withdrawal divides the whole Z position into this many equal moves, so the probe
// leaves the surface gradually and not in one jump.
constexpr int kWithdrawSteps = 20;
constexpr float kFirstPointTolerancePct = 0.1f;
constexpr int kApproachOutOfBand = 5, kPointOutOfBand = 11;
constexpr float kStepperSpeed = 200.0f; // um/s of the set-up moves

} // namespace

void CRunEngine::RunSecmImagingConstantCurrent(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    // The set current is the divisor of every cell's amps / iset, so a zero is turned away here,
    // before any positioner moves or the cell is switched on.
    if (RefuseZeroSetCurrent()) return;
    const float m = m_fMaxIncr;
    const float iset = std::fabs(m_fCurrent1);
    const float xDist = m_fXDistance, yDist = m_fYDistance, incr = m_fIncrDistance;
    const float sx = std::fabs(xDist), sy = std::fabs(yDist);
    const float rangeX = b.F(120), rangeY = b.F(121);
    const int longDir = m_nLongMoveAxis != 0 ? 1 : 0;
    // The small addend keeps a whole number of increments whole: a quotient that float division
    // leaves at 49.9999 still truncates to 50. The count is capped at 512, and an increment of
    // zero or less gives 0 on both axes, so the raster loop is then not entered at all.
    const int nx = incr > 0 ? platform::TruncHeld<int>(std::min(sx / incr + 0.001f, 512.0f)) : 0;
    const int ny = incr > 0 ? platform::TruncHeld<int>(std::min(sy / incr + 0.001f, 512.0f)) : 0;
    const int longCount = longDir == 0 ? nx : ny;
    const int shortCount = longDir == 0 ? ny : nx;
    // The counts come from magnitudes and the direction lives in the step alone: a distance of
    // -100 with an increment of 2 gives 50 steps of -2.
    const float dx = std::copysign(incr, xDist), dy = std::copysign(incr, yDist);
    m_nCcError = 0;

    // ---- positioners ----
    m_bStepperInUse = 1;
    // Both positioners are claimed whichever one rasters X and Y, because the stepper makes the
    // approach and the Z piezo follows the surface.
    m_bPiezoInUse = 1;
    PreparePositioners();
    if (!PositionersReady()) return;
    bool byStepper = m_nMotorSelection == kMotorStepper || m_nModel == kModelNumberSm00;
    // One side beyond its piezo range is enough to move the whole raster to the stepper: 120 by 50
    // um with ranges of 100 um goes by stepper. The warning appears only if the piezo was chosen
    // explicitly.
    if (!byStepper && (rangeX < sx || rangeY < sy)) {
        byStepper = true;
        if (m_nMotorSelection == kMotorPiezo)
            WarningBox("Imaging size exceeds piezo range.\nStepper motor will be used for imaging.");
    }
    if (!PrepareRasterStart(byStepper, xDist, yDist, sx, sy, rangeX, rangeY)) return;
    // Taken after PrepareRasterStart, since that call may shift the start. The line returns and
    // the final return to the origin aim at these positions.
    const double startStepperX = g_dStepperPositionX, startStepperY = g_dStepperPositionY;
    const float startPiezoX = g_fPiezoPositionX, startPiezoY = g_fPiezoPositionY;

    m_bImageRun = 1;
    b.I(172) = 0;
    if (Precondition(dc)) return;
    g_bStopRequest = 0;
    b.I(302) = nx;
    b.I(303) = ny;
    // Rows are cleared over their full width, so cells that a stopped run does not reach hold 0
    // and not the values of an earlier image.
    if (float* image = ImageBuffer(1))
        for (int r = 0; r < std::min(ny, kImageSide); ++r) std::fill_n(image + r * kImageSide, kImageSide, 0.0f);
    SelectWholeArea(dc);
    if (dc) m_plot.FillBackground(dc);
    SetRasterFrame(xDist, yDist, incr);
    m_plot.m_nImageKind = kCcSecmMode;
    // Heights are not known yet, so the colour scale spans one tip radius either way: a radius of
    // 10 um gives -10 to +10.
    b.F(98) = m_plot.m_fValueMin = -m_fTipRadius;
    b.F(99) = m_plot.m_fValueMax = m_fTipRadius;
    m_plot.m_bNegativeCurrent = false;
    if (dc) m_plot.DrawImageScale(dc);
    m_bLivePlotReady = 1;
    MovePiezoXyz();

    CcFeedback law;
    law.gains = CcImagingGains(m);
    bool firstCell = true;
    // The zero of the heights. It is declared ahead of the first goto, as are law and firstCell,
    // because C++ forbids a jump past an initialisation into its scope; later variables sit in the
    // inner block for the same reason.
    float h0 = 0.0f;

    // ---- Z piezo to 40 um, the stepper standing back ----
    m_fStepperSpeed = kStepperSpeed;
    m_nStepperBit1 = m_nStepperBit3 = 0;
    m_nStepperReport = 1; // the moves outside the mode keep the stepper positions up to date
    m_bStepperPrepareOnly = 0;
    {
        const CcRecentre r = CcRecentreZ(g_fPiezoPositionZ, kCcBackoffSteps * m, false);
        // A falling Z withdraws the probe, so a negative piezo part is carried out before the
        // stepper moves. A positive part brings the probe forward and has to wait until the
        // stepper has made room.
        if (r.piezo < 0.0f) {
            RampPiezo(2, kCcRampSteps, r.piezo);
            MoveStepperZ(r.stepper);
        } else {
            MoveStepperZ(r.stepper);
            RampPiezo(2, kCcRampSteps, r.piezo);
        }
    }
    // From here on a failure leaves through the end label and not by a plain return, so that the
    // cell is switched off and the image stored.
    if (m_bPositionerFailed || m_bLinkLost) goto end;

    // ---- cell and quiet phase ----
    SetSensitivityIndex(b.I(209));
    SetGainStages(b.I(213), b.I(214), b.I(215));
    // Potentials, like the gains and filters around them, are set before CellOn, so that the cell
    // is switched on under the run's conditions.
    SetPotentials(0.0f, m_fProbeE);
    SetE2(m_fSubstrateE);
    SetFilters(m_nPotentialFilter, m_nIeFilterStage, m_nSignalFilter);
    CellOn();
    {
        const uint32_t startTick = platform::GetClock().TickCount();
        SleepMs(5.0f);
        if (!ConstantCurrentQuiet(dc, startTick, 1e-12f, "Quiet Time =%.1f  i=%.3eA    ")) goto end;
        m_fI0 = m_fCcQuietAmps;
        // The approach mode depends on how the quiet current compares with the set current, so the
        // quiet phase has to finish first.
        law.mode = CcApproachModeOf(m_fCcQuietAmps, iset);

        // ---- the stepper approach ----
        const float period = std::max(b.F(73), 1e-9f);
        // Averaging over whole mains periods cancels hum: three periods last 60 ms at 50 Hz and 50
        // ms at 60 Hz.
        EnterConstantCurrentMode(CcConversions(CcThreeMainsPeriods(m_nLineFrequency), period));
        if (m_bLinkLost) goto end;
        m_nStepperReport = 0;
        CcApproachSettings approach;
        approach.first = m;
        approach.outOfBandLimit = kApproachOutOfBand;
        if (ConstantCurrentApproach(dc, law, approach) != CcEnd::Done) goto end;
        // The instrument leaves the constant-current mode here, because the raster's X-Y steps and
        // first readings are made outside it.
        SendControl(CTL_ABORT);
        h0 = g_fPiezoPositionZ;
        b.I(172) = 0;
        SleepMs(100.0f);

        // ---- the raster ----
        m_nCcOutOfBand = 0;
        m_nImageX = m_nImageY = m_nCompleteLines = 0;
        const float dLong = longDir == 0 ? dx : dy;
        float lineStart = g_fPiezoPositionZ;
        float* image = ImageBuffer(1);
        for (int line = 0; line < shortCount; ++line) {
            // The reference lets one loop serve both raster directions: it counts directly in
            // m_nImageX or m_nImageY, which the status text and the image cell read.
            int& longIndex = longDir == 0 ? m_nImageX : m_nImageY;
            longIndex = 0;
            for (int k = 0; k < longCount; ++k) {
                // One increment along the line.
                m_nStepperReport = 1;
                // The step comes before the reading, so the first cell of a line lies one
                // increment from the line's start. The first line has no step along the short
                // axis.
                if (byStepper) {
                    // Fifty increments per second, up to the stepper's limit: a 2 um increment
                    // asks for 100 um/s.
                    m_fStepperSpeed = std::min(50.0f * std::fabs(dLong), static_cast<float>(b.I(84)));
                    if (longDir == 0) MoveStepperX(dLong);
                    else MoveStepperY(dLong);
                } else if (longDir == 0) {
                    MovePiezoX(dLong);
                } else {
                    MovePiezoY(dLong);
                }
                if (m_bPositionerFailed || m_bLinkLost) goto end;
                // The reading where the probe came to, and the first step from it.
                float amps = 0.0f;
                if (!ReadProbeAmps(CcThreeMainsPeriods(m_nLineFrequency), &amps)) goto end;
                StatusText(dc,
                           platform::Format("Settle Time =%.1f  i0=%.3eA   i=%.3eA                                  "
                                            "              ",
                                            static_cast<float>(platform::TicksSince(startTick)) / 1000.0f,
                                            m_fCcQuietAmps, amps),
                           kStatusLine2);
                PumpMessages();
                if (g_bStopRequest) goto end;
                // The law works on the current relative to the set current: 1.5 nA against a set 2
                // nA is pushed as 0.75.
                law.Push(amps / iset);
                float s = law.Step();
                if (const int e = CcSafetyError(law.mode, amps, m_fCcQuietAmps)) {
                    if (++m_nCcOutOfBand >= kPointOutOfBand) {
                        EndConstantCurrentOnError(e);
                        goto end;
                    }
                }
                // The step is limited before the mode is entered, so a reading far from the set
                // current cannot ask for an unbounded first Z move.
                s = CcLimitStep(s, law.gains.limit);
                // The regulation in the mode.
                EnterConstantCurrentMode(CcConversions(m_fIncrTime, period));
                if (m_bLinkLost) goto end;
                m_fCcLowestZ = g_fPiezoPositionZ;
                SleepMs(1.0f);
                const float tolerance = k == 0 ? kFirstPointTolerancePct : m_fTolerance;
                // Shared by the two callbacks below: the second stores each new current here, and
                // the first shows it beside the next Z step.
                float previous = amps;
                const CcEnd how = RegulateConstantCurrent(
                    dc, law, s, tolerance, kPointOutOfBand, false,
                    [&](float step) {
                        StatusText(dc,
                                   platform::Format("check in loop:   zincr=%.4fum   i0=%.3eA   i=%.3eA               "
                                                    "                                 ",
                                                    step, m_fCcQuietAmps, previous),
                                   kStatusLine2);
                    },
                    [&](float a) {
                        previous = a;
                        StatusText(dc,
                                   platform::Format("X=%.4fum  Y=%.4fum  H= %+.4fum  i=%.3eA                         ",
                                                    static_cast<float>(m_nImageX) * dx,
                                                    static_cast<float>(m_nImageY) * dy, g_fPiezoPositionZ - h0, a),
                                   kStatusLine1);
                    });
                if (how != CcEnd::Done) goto end;
                SendControl(CTL_ABORT);
                SleepMs(10.0f);
                // The out-of-band count belongs to one cell; without this reset, the excursions of
                // earlier cells would add up to the limit.
                m_nCcOutOfBand = 0;
                // The height after the approach was only provisional. The first regulated cell
                // becomes the reference, so it is stored as exactly 0; a later cell at 41.2 um
                // against a reference of 40.0 um is stored as +1.2.
                if (firstCell) {
                    h0 = g_fPiezoPositionZ;
                    firstCell = false;
                }
                // The piezo returns to this height at the line end, so the next line begins close
                // to the surface height found beside it.
                if (k == 0) lineStart = g_fPiezoPositionZ;
                float cell = g_fPiezoPositionZ - h0;
                const int c = m_nImageX, r = m_nImageY;
                // A cell outside the buffer, or a run without one, skips only the store; the value
                // is still logged and drawn.
                if (image && c >= 0 && c < kImageSide && r >= 0 && r < kImageSide) {
                    image[r * kImageSide + c] = cell;
                    ++m_nImageCellsStored;
                }
                LogValue(&cell);
                DrawImageCell(dc, c, r, cell);
                ShowLivePlot();
                ++longIndex;
            }
            int& shortIndex = longDir == 0 ? m_nImageY : m_nImageX;
            ++shortIndex;
            m_nCompleteLines = shortIndex;
            if (g_bRedrawRequest) RedrawSecmImage(dc);
            // After the last line there is no next start to go to, so the probe stays put until
            // the withdrawal.
            if (line + 1 >= shortCount) break;
            // ---- the line end: up, back, over, down, and a steady current ----
            RampPiezo(2, kCcRampSteps, m_fCcLowestZ - g_fPiezoPositionZ);
            if (byStepper) {
                SleepMs(20.0f);
                // The return aims at the saved absolute position and does not undo the steps one
                // by one, so step errors do not add up from line to line.
                if (longDir == 0) MoveStepperToX(startStepperX);
                else MoveStepperToY(startStepperY);
                SleepMs(20.0f);
                if (longDir == 0) MoveStepperY(dy);
                else MoveStepperX(dx);
            } else {
                const int axis = longDir;
                // RampPiezo takes a distance, not a target: from 70 back to a start of 20 it is
                // given -50.
                RampPiezo(axis, kCcRampSteps, (axis == 0 ? startPiezoX : startPiezoY) - PiezoPositionOf(axis));
                if (longDir == 0) MovePiezoY(dy);
                else MovePiezoX(dx);
                SleepMs(128.0f);
            }
            RampPiezo(2, kCcRampSteps, lineStart - g_fPiezoPositionZ);
            if (m_bPositionerFailed || m_bLinkLost || b.I(172)) goto end;
            if (!WaitForStableCurrent(dc)) goto end;
        }
    }

end:
    // ---- the end: cell off, Z piezo withdrawn, back to the start when asked ----
    StoreImageAsData(nx, ny, false);
    g_bStopRequest = 0;
    b.I(172) = 0;
    CellOff();
    // With the link lost or a positioner failed no further move is tried; the cell has already
    // been told to switch off.
    if (m_bLinkLost || m_bPositionerFailed) return;
    {
        const float z = g_fPiezoPositionZ;
        // z is copied before the loop so that the moves stay equal: from 40 um it takes 20 moves
        // of -2 um. The position is then set to exactly 0, which drops any rounding left by the
        // sum.
        for (int k = 0; k < kWithdrawSteps; ++k) MovePiezoZ(-z / static_cast<float>(kWithdrawSteps));
        g_fPiezoPositionZ = 0.0f;
    }
    // The sideways return comes after the withdrawal, so the probe does not travel across the
    // sample at its measuring height.
    if (m_bReturnToOrigin) {
        m_nStepperReport = 1;
        m_fStepperSpeed = kStepperSpeed;
        MoveStepperToX(startStepperX);
        MoveStepperToY(startStepperY);
        RampPiezo(0, kCcRampSteps, startPiezoX - g_fPiezoPositionX);
        RampPiezo(1, kCcRampSteps, startPiezoY - g_fPiezoPositionY);
    }
    MovePiezoXyz();
}

} // namespace qrx
