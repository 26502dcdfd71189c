// Impedance-mode imaging: the probe visits an X-Y raster cell by cell and measures its
// impedance at the run's one frequency at every cell. Z' and Z'' go into the two scan images;
// the live cells and the redraw both show |Z|. Each line starts with one step along the short
// axis and each cell with one step along the long axis, so cell (0, 0) lies one increment from
// the start on both axes; the line return goes back along the long axis only.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"
#include "platform/ui/message_box.h"
#include "run/ac/ac_run_common.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "run/secm/secm_conditioning.h"
#include "run/secm/secm_impedance.h"
#include "run/secm/secm_positioners.h"
#include "run/secm/secm_probe_start.h"
#include "run/secm/secm_words.h"

namespace qrx {

using namespace probe;

namespace {

constexpr int kMotorAuto = 0, kMotorStepper = 1, kMotorPiezo = 2;
constexpr int kRunStopped = 172;
constexpr int kImpedanceImageKind = 3;
constexpr int kMagnitudeLabels = 2; // the colour bar's labels: |Z| in ohm
constexpr uint16_t kCmdStabilizingCap = 38;
constexpr float kFrequencyFactor = 0.9999f;

void ErrorBox(const char* text)
{
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Error);
}

} // namespace

// Refusals and failed preparations return directly, before the run's potentials are set. From
// StartImpedanceProbeRun on, a failure only clears go or leaves the loop, so the teardown still
// stores the image and switches the cell off.
void CRunEngine::RunSecmImagingImpedance(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const float xDist = m_fXDistance, yDist = m_fYDistance, incr = m_fIncrDistance, incrTime = m_fIncrTime;
    const float ax = std::fabs(xDist), ay = std::fabs(yDist);
    const float rangeX = b.F(120), rangeY = b.F(121);
    const int longDir = m_nLongMoveAxis != 0 ? 1 : 0;
    // The counts are capped at the image side because the cell store below uses them as row and
    // column without a further range check.
    const int nx = std::min(ConditioningGridCount(xDist, incr), kImageSide);
    const int ny = std::min(ConditioningGridCount(yDist, incr), kImageSide);
    // The step carries the direction while the counts stay positive: -60 with an increment of 3
    // steps by -3.
    const float dx = std::copysign(incr, xDist), dy = std::copysign(incr, yDist);
    const float maxSpeed = static_cast<float>(b.I(84));

    // ---- refusals before anything moves ----
    const float hz = kFrequencyFactor * m_fFrequency;
    if (ProbeImpedanceBandOf(hz) == ProbeImpedanceBand::None) {
        ErrorBox("The impedance of the probe is measured above 999 Hz only.\nChoose a higher frequency.");
        return;
    }
    if (nx <= 0 || ny <= 0) {
        ErrorBox("The image area is smaller than one increment: there is no cell to measure.");
        return;
    }
    const int pointsPerLine = longDir == 0 ? nx : ny;
    const int lines = longDir == 0 ? ny : nx;
    m_bImageRun = 1;

    // ---- positioner choice and checks ----
    int usePiezo = 1;
    int motor = m_nMotorSelection;
    // This model rasters by stepper whatever motor was selected, so the piezo range test below
    // does not apply to it.
    if (m_nModel == kModelNumberSm00) {
        motor = kMotorStepper;
        usePiezo = 0;
    }
    if (motor == kMotorStepper) usePiezo = 0;
    else if ((motor == kMotorPiezo || motor == kMotorAuto) && (ax > rangeX || ay > rangeY)) {
        usePiezo = 0;
        if (motor == kMotorPiezo)
            WarningBox("Imaging size exceeds piezo range.\nStepper motor will be used for imaging.");
    }
    // Tells whether a side of length a runs off the piezo from position p. With a range of 100 and
    // p at 30, +80 fails because only 70 is left above, and -80 fails because only 30 is left
    // below. Just reaching the edge counts as not fitting, and so does a distance of 0.
    auto doesNotFit = [](float d, float a, float range, float p) {
        return (d > 0 && a >= range - p) || (d < 0 && a >= p) || d == 0;
    };
    if (!usePiezo) {
        m_bPiezoInUse = 0;
    } else {
        // A piezo raster does without the stepper unless one axis lacks room from its present
        // position. These flags have to be settled before PreparePositioners runs.
        m_bStepperInUse = 0;
        if (doesNotFit(xDist, ax, rangeX, g_fPiezoPositionX) || doesNotFit(yDist, ay, rangeY, g_fPiezoPositionY))
            m_bStepperInUse = 1;
    }
    PreparePositioners();
    if (!PositionersReady()) return;
    // A closed-loop raster relies on the controller's own position, so it needs an answering
    // controller and a calibration on X, Y and Z. A missing calibration ends the run here without
    // a message of its own.
    if (m_nModel == kModelNumberSm20 && g_bClosedLoopPiezo && usePiezo) {
        if (!m_bControllerAnswered) {
            ShowRunError(50);
            return;
        }
        if (!m_bPiezoCalibrated[0] || !m_bPiezoCalibrated[1] || !m_bPiezoCalibrated[2]) return;
    }
    if (!PrepareRasterStart(!usePiezo, xDist, yDist, ax, ay, rangeX, rangeY)) return;
    MovePiezoXyz();

    // ---- start ----
    m_fFrequency = hz;
    b.I(kRunStopped) = 0;
    if (Precondition(dc)) return;
    SetPotentials(0.0f, m_fProbeE);
    SetE2(m_fSubstrateE);
    m_nProbeScanKind = kImpedanceImageKind;
    // Called twice: with 0 while the impedance is still unknown, then with the measured magnitude,
    // which sets the colour scale to 10 % either side. A magnitude of 1e6 ohm gives 0.9e6 to
    // 1.1e6.
    auto imageFrame = [&](float z0) {
        SelectWholeArea(dc);
        if (dc) m_plot.FillBackground(dc);
        g_bStopRequest = 0;
        SetRasterFrame(xDist, yDist, incr);
        m_plot.m_nImageKind = kImpedanceImageKind;
        m_plot.m_nImageImpedanceKind = kMagnitudeLabels;
        m_fStepValue1 = z0;
        b.F(98) = m_plot.m_fValueMin = 0.9f * z0;
        b.F(99) = m_plot.m_fValueMax = 1.1f * z0;
        if (dc) m_plot.DrawImageScale(dc);
        SelectWholeArea(dc);
    };
    imageFrame(0.0f);
    b.I(302) = nx;
    b.I(303) = ny;
    b.I(300) = usePiezo;
    b.I(301) = longDir;
    if (m_bStabilizingCap) SendCommand(kCmdStabilizingCap);
    m_nPointCount = 0;
    SetPotentials(0.0f, m_fProbeE);
    // These first values serve the return to the origin if the start fails. After a successful
    // start they are replaced, so that the raster is laid out from where the probe then stands.
    double startStepperX = g_dStepperPositionX, startStepperY = g_dStepperPositionY;
    float startPiezoX = g_fPiezoPositionX, startPiezoY = g_fPiezoPositionY;
    float* image1 = ImageBuffer(1);
    float* image2 = ImageBuffer(2);
    bool go = StartImpedanceProbeRun(*this, dc, true);
    if (go) {
        imageFrame(m_impReading.zmag);
        // The stepper's X and Y are read again before they are saved, because the line returns and
        // the return to the origin depend on them.
        ReadStepperPosition(1);
        ReadStepperPosition(2);
        if (m_bPositionerFailed) go = false;
        startStepperX = g_dStepperPositionX;
        startStepperY = g_dStepperPositionY;
        startPiezoX = g_fPiezoPositionX;
        startPiezoY = g_fPiezoPositionY;
        b.I(kRunStopped) = 0;
        m_nImageX = m_nImageY = m_nCompleteLines = 0;
    }

    // ---- raster ----
    const float returnSpeed = incrTime > 0 ? std::min(3.0f * incr / incrTime, maxSpeed) : maxSpeed;
    // Built even when the start has failed, because the teardown takes its stepper speed from it.
    const RasterLineReturn ret =
        RasterReturnFrom(longDir, usePiezo != 0, xDist, yDist, dx, dy, {startStepperX, startStepperY},
                         {startPiezoX, startPiezoY}, returnSpeed);
    const float stepSpeed = std::min(50.0f * incr, maxSpeed);
    for (int line = 0; go && line < lines; ++line) {
        int& along = longDir == 0 ? m_nImageX : m_nImageY;
        along = 0;
        // The line's one step along the short axis.
        RasterStep(usePiezo, longDir, false, dx, dy, stepSpeed);
        SleepMs(100.0f);
        if (m_bPositionerFailed || b.I(kRunStopped)) break;
        for (int k = 0; k < pointsPerLine; ++k) {
            RasterStep(usePiezo, longDir, true, dx, dy, stepSpeed);
            if (m_bPositionerFailed) {
                go = false;
                break;
            }
            // The sensitivity is chosen anew at each cell, before the measurement, since the
            // impedance changes with the surface under the probe.
            ChooseImpedanceSensitivity(ImpedanceRun::Imaging, false);
            // The result is left in m_impReading, which the next point overwrites, so it is
            // stored, logged and drawn before the next step.
            if (!AcquireImpedancePoint(dc)) {
                go = false;
                break;
            }
            const int c = m_nImageX, r = m_nImageY;
            float zre = m_impReading.zre, zim = m_impReading.zim;
            // Rows are kImageSide apart however narrow the raster is: column 5 of row 2 lies at 2
            // * kImageSide + 5.
            if (image1) image1[r * kImageSide + c] = zre;
            if (image2) image2[r * kImageSide + c] = zim;
            ++m_nImageCellsStored;
            // The log receives Z' and Z'' as a pair for each cell, in the order the raster visits
            // them.
            LogValue(&zre);
            LogValue(&zim);
            DrawImageCell(dc, c, r, m_impReading.zmag);
            ++along;
        }
        if (!go) break;
        int& across = longDir == 0 ? m_nImageY : m_nImageX;
        ++across;
        m_nCompleteLines = across;
        if (g_bRedrawRequest) RedrawSecmImage(dc);
        // Back to the line start; the next line's own step is its only short-axis move.
        if (usePiezo) {
            // These step pairs hold for the line return only. They are put back right after it,
            // ahead of the stop check, so that an interrupted run does not leave them changed.
            m_nClosedLoopStepPairs[longDir][0] = 4;
            m_nClosedLoopStepPairs[longDir][1] = 2;
        }
        ReturnLineAndAdvance(ret, false);
        if (usePiezo) {
            m_nClosedLoopStepPairs[longDir][0] = 64;
            m_nClosedLoopStepPairs[longDir][1] = 6;
        }
        if (m_bPositionerFailed || b.I(kRunStopped)) break;
    }

    // ---- teardown ----
    // The image goes to the document as the amperometric image does: Z' of every cell, with
    // Z'' behind it.
    StoreImageAsData(nx, ny, true);
    // A line that stopped answering the link check is lost for the rest of the run.
    NoteLostLinkOnce();
    g_bStopRequest = 0;
    b.I(kRunStopped) = 0;
    CellOff();
    // The generator's parameters have to be in the block before CMD_SET_SINE_WAVE is sent. They
    // are written even with the link lost; only the command is held back.
    b.I(245) = 0;
    b.I(240) = 0;
    b.I(239) = 1;
    b.I(241) = 5368;
    b.I(242) = 0;
    b.I(243) = 0;
    b.I(244) = 0;
    if (!m_bLinkLost) SendCommand(CMD_SET_SINE_WAVE);
    if (m_bLinkLost || m_bPositionerFailed) return;
    if (m_bReturnToOrigin) {
        m_nStepperBit1 = 1;
        m_nStepperReport = 1;
        m_nStepperBit3 = 1;
        m_bStepperPrepareOnly = 0;
        m_fStepperSpeed = ret.returnSpeed;
        MoveStepperToX(startStepperX);
        MoveStepperToY(startStepperY);
        // On the other models the piezos are not ramped back here; the stepper moves above are
        // their whole return.
        if (m_nModel == kModelNumberSm10 || m_nModel == kModelNumberSm20) {
            for (int axis = 0; axis < 2; ++axis) {
                const float saved = axis == 0 ? startPiezoX : startPiezoY;
                m_nClosedLoopStepPairs[axis][0] = 4;
                m_nClosedLoopStepPairs[axis][1] = 2;
                RampPiezo(axis, 80, -(PiezoPositionOf(axis) - saved));
                // PiezoPositionOf gives a reference, so this sets the tracked position to the
                // saved value exactly and removes any rounding left by the ramp.
                PiezoPositionOf(axis) = saved;
                m_nClosedLoopStepPairs[axis][0] = 64;
                m_nClosedLoopStepPairs[axis][1] = 6;
            }
        }
    }
    MovePiezoXyz();
}

} // namespace qrx
