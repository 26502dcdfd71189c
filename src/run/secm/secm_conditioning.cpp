// Patterned conditioning: the probe visits an X-Y grid line by line and holds one of two
// potential levels at each point, chosen by the pattern in image 1. The instrument runs a line
// by itself after its start command; the program sends the level of each point and reads the
// currents the instrument answers. Also the line return the raster runs share.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"
#include "platform/text/format.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "run/secm/secm_conditioning.h"
#include "run/secm/secm_positioners.h"
#include "run/secm/secm_words.h"

namespace qrx {

using namespace probe;

namespace {

// Runs a conditioning grid as a dialogue with the instrument: one line command, then per point a
// level byte out and one or two current readings back. The positioner choice comes first, because
// it decides whether the stepper travel is checked or the piezo is given room, and how a line
// returns. The stepper positions are read before the return data is captured, since later lines
// start from them. m_block.I(172) and m_bLinkLost are tested after the readings and end the run
// early, with the cell still switched off. Stepper moves share member flags that persist from one
// move to the next.
constexpr uint16_t kCmdConditioningLine = 80;
[[maybe_unused]] constexpr int kTextX = 100;
constexpr int kMotorAuto = 0, kMotorStepper = 1, kMotorPiezo = 2;
constexpr int kBlockStepTime = 12; // Hold Time 1 and 2 are the first two step times

} // namespace

void CRunEngine::RasterStep(bool usePiezo, int longDir, bool alongLine, float dx, float dy, float stepperSpeed)
{
    // The step is in X when the long axis is X and the step runs along the line, or when neither
    // holds. With longDir 1 and alongLine false the comparison is false == false, so dx is moved
    // and dy is ignored.
    const bool alongX = (longDir == 0) == alongLine;
    if (usePiezo) {
        if (alongX) MovePiezoX(dx);
        else MovePiezoY(dy);
        return;
    }
    // Only the step to the next line sets the stepper flags; a step along the line goes out with
    // the flags the caller left.
    if (!alongLine) {
        m_nStepperBit1 = 0;
        m_nStepperReport = 0;
        m_nStepperBit3 = 1;
        m_bStepperPrepareOnly = 0;
    }
    m_fStepperSpeed = stepperSpeed;
    if (alongX) MoveStepperX(dx);
    else MoveStepperY(dy);
}

// Shifts the piezo back by the travel it lacks and lets the stepper take up the same distance, so
// the two moves cancel and the scan still starts at the same place. The sizes are magnitudes; the
// signs of the distances say which end of the range matters.
void CRunEngine::MakePiezoRoom(float xDist, float yDist, float sizeX, float sizeY, float rangeX, float rangeY)
{
    constexpr int kRampSteps = 80; // the piezo's way back, in steps
    m_nStepperReport = 1;
    m_nStepperBit3 = 1;
    m_bStepperPrepareOnly = 0;
    auto recentre = [&](int axis, float dist, float size, float range) {
        const float pos = PiezoPositionOf(axis);
        float e = 0.0f;
        // At position 70 of a range of 100, a scan of +50 has 30 left, so e is 20: the stepper
        // goes +20, the piezo -20, and the scan then runs from 50 to 100. An exact fit gives e = 0
        // and moves nothing.
        if (dist > 0 && size >= range - pos) e = size - (range - pos);
        else if (dist < 0 && size >= pos) e = -(size - pos);
        if (e == 0.0f) return;
        if (axis == 0) MoveStepperX(e);
        else MoveStepperY(e);
        RampPiezo(axis, kRampSteps, -e);
    };
    recentre(0, xDist, sizeX, rangeX);
    recentre(1, yDist, sizeY, rangeY);
}

// Tests the far corner of the scan against 0 and the travel limit, from the stepper positions
// known at the call. It moves nothing, so a refusal leaves the probe where it was.
bool CRunEngine::RasterFitsStage(float xDist, float yDist)
{
    const double limit = m_block.I(85);
    const double endX = xDist + g_dStepperPositionX, endY = yDist + g_dStepperPositionY;
    if (endX > limit || endX < 0 || endY > limit || endY < 0) {
        ShowRunError(34);
        return false;
    }
    return true;
}

// A stepper raster is only checked, while a piezo raster may already move both positioners here.
// That is why the second case reports success through m_bPositionerFailed, and why it has to run
// after the positioners are prepared.
bool CRunEngine::PrepareRasterStart(bool byStepper, float xDist, float yDist, float sizeX, float sizeY, float rangeX,
                                    float rangeY)
{
    if (byStepper) return RasterFitsStage(xDist, yDist);
    MakePiezoRoom(xDist, yDist, sizeX, sizeY, rangeX, rangeY);
    return !m_bPositionerFailed;
}

void CRunEngine::SetRasterFrame(float xDist, float yDist, float incr)
{
    m_plot.m_fScanX = xDist;
    m_plot.m_fScanY = yDist;
    m_plot.m_fScanStep = incr;
    // The start point is 0 on both axes, so the frame spans from 0 to the signed distance: an
    // xDist of -20 gives -20 to 0, not 0 to 20.
    m_plot.m_fXMin = std::min(0.0f, xDist);
    m_plot.m_fXMax = std::max(0.0f, xDist);
    m_plot.m_fYMin = std::min(0.0f, yDist);
    m_plot.m_fYMax = std::max(0.0f, yDist);
}

// Picks the long-axis values out of X/Y pairs, index 0 being X, and takes the short step from the
// other axis. Both speeds get the same value here; a caller that wants a faster return fills the
// struct itself.
CRunEngine::RasterLineReturn CRunEngine::RasterReturnFrom(int longDir, bool piezo, float xDist, float yDist, float dx,
                                                          float dy, std::array<double, 2> stepperStart,
                                                          std::array<float, 2> piezoStart, float speed)
{
    RasterLineReturn ret;
    ret.longAxis = longDir;
    ret.piezo = piezo;
    ret.longDist = longDir == 0 ? xDist : yDist;
    ret.dShort = longDir == 0 ? dy : dx;
    ret.stepperStart = longDir == 0 ? stepperStart[0] : stepperStart[1];
    ret.piezoStart = longDir == 0 ? piezoStart[0] : piezoStart[1];
    ret.returnSpeed = speed;
    ret.advanceSpeed = speed;
    ret.stepperBit1 = false;
    return ret;
}

void CRunEngine::ReturnLineAndAdvance(const RasterLineReturn& r, bool advance)
{
    const int shortAxis = 1 - r.longAxis;
    if (r.piezo) {
        float& pos = PiezoPositionOf(r.longAxis);
        // The tracked position is put at the line's end before the ramp and at its exact start
        // afterwards, so that rounding in the steps of a line is not carried into the next one.
        pos = r.piezoStart + r.longDist;
        RampPiezo(r.longAxis, 80, -r.longDist);
        pos = r.piezoStart;
        if (m_nModel == kModelNumberSm20) {
            MovePiezo(r.longAxis, 0.0f);
            if (advance) MovePiezo(shortAxis, r.dShort);
        }
        return;
    }
    m_nStepperBit1 = r.stepperBit1 ? 1 : 0;
    m_nStepperReport = 1;
    m_nStepperBit3 = 1;
    m_bStepperPrepareOnly = 0;
    m_fStepperSpeed = r.returnSpeed;
    // The stepper goes back to an absolute position rather than by -longDist, so step errors do
    // not add up from line to line. Stepper axes count from 1, hence the + 1.
    MoveStepperTo(r.longAxis + 1, r.stepperStart);
    // A failed or stopped return must not be followed by the short-axis step, which would start
    // from an unknown place.
    if (m_bPositionerFailed || m_block.I(172)) return;
    m_fStepperSpeed = r.advanceSpeed;
    if (advance) {
        if (shortAxis == 0) MoveStepperX(r.dShort);
        else MoveStepperY(r.dShort);
    }
}

void CRunEngine::RunSurfacePatternedConditioning(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const float xDist = m_fXDistance, yDist = m_fYDistance, incr = m_fIncrDistance;
    const float ax = std::fabs(xDist), ay = std::fabs(yDist);
    const float rangeX = b.F(120), rangeY = b.F(121);
    const int longDir = m_nLongMoveAxis != 0 ? 1 : 0;
    const bool two = m_bSecondElectrode != 0;
    const float hold1 = b.F(kBlockStepTime), hold2 = b.F(kBlockStepTime + 1);
    const int nx = ConditioningGridCount(xDist, incr), ny = ConditioningGridCount(yDist, incr);
    // A grid of no points or no lines has nothing to write: refused before anything moves.
    if (nx <= 0 || ny <= 0) {
        WarningBox("The pattern area is smaller than one increment.\nNothing is conditioned.");
        return;
    }
    // The pattern is read with kImageSide cells per row, so the visited grid is cut to that size.
    // The line loop and the point count in I(292) use the cut values, while I(302) and I(303) hold
    // the uncut ones.
    const int cols = std::min(nx, kImageSide), rows = std::min(ny, kImageSide);
    const int pointsPerLine = longDir == 0 ? cols : rows;
    const int lines = longDir == 0 ? rows : cols;
    const float dx = std::copysign(incr, xDist), dy = std::copysign(incr, yDist);
    const float maxSpeed = static_cast<float>(b.I(84));

    // ---- positioner choice and checks ----
    int usePiezo = 1;
    int motor = m_nMotorSelection;
    // This model takes the stepper whatever the setting says. Since motor is overwritten too, the
    // range warning below, meant for an explicit piezo choice, cannot appear.
    if (m_nModel == kModelNumberSm00) {
        motor = kMotorStepper;
        usePiezo = 0;
    }
    if (motor == kMotorAuto && (ax > rangeX || ay > rangeY)) usePiezo = 0;
    if (motor == kMotorStepper) usePiezo = 0;
    if (motor == kMotorPiezo && (ax > rangeX || ay > rangeY)) {
        usePiezo = 0;
        WarningBox("Imaging size exceeds piezo range.\nStepper motor will be used for imaging.");
    }
    // Exact opposite of the test in MakePiezoRoom for a nonzero distance: when the scan does not
    // fit from the present position, the stepper will be needed to make room, so it is marked in
    // use before the positioners are prepared. At 70 of 100, +50 does not fit but -50 does.
    auto fits = [](float d, float a, float range, float p) { return (d > 0 && a < range - p) || (d < 0 && a < p); };
    if (!usePiezo) {
        m_bPiezoInUse = 0;
    } else {
        m_bStepperInUse = 0;
        if (!fits(xDist, ax, rangeX, g_fPiezoPositionX) || !fits(yDist, ay, rangeY, g_fPiezoPositionY))
            m_bStepperInUse = 1;
    }
    PreparePositioners();
    if (!PositionersReady()) return;
    if (!PrepareRasterStart(!usePiezo, xDist, yDist, ax, ay, rangeX, rangeY)) return;

    // ---- set-up ----
    SetProbeScanChannels(0, true);
    SetFilters(m_nPotentialFilter, m_nIeFilterStage, m_nSignalFilter);
    b.I(295) = two ? 1 : 0;
    SelectWholeArea(dc);
    if (dc) m_plot.FillBackground(dc);
    g_bStopRequest = 0;
    m_nProbeScanKind = 0;
    SetRasterFrame(xDist, yDist, incr);
    m_plot.m_nImageKind = 0;
    m_fStepValue1 = m_fStepValue2 = 0.0f;
    b.F(98) = m_plot.m_fValueMin = 0.0f;
    b.F(99) = m_plot.m_fValueMax = 1.0f;
    if (dc) m_plot.DrawImageScale(dc);
    // Both hold times pass through the same timer call, so the first result is kept as group 0
    // before the second call and the second as group 1 after it. Swapping these lines would mix up
    // the two levels' times.
    SetTimerWords(ConditioningHoldTime(hold1));
    KeepTimerGroup(b, 0);
    SetTimerWords(ConditioningHoldTime(hold2));
    KeepTimerGroup(b, 1);
    b.I(302) = nx;
    b.I(303) = ny;
    b.I(292) = pointsPerLine;
    b.I(300) = usePiezo;
    b.I(301) = longDir;
    // Needed again before each stepper line, because ReturnLineAndAdvance leaves
    // m_bStepperPrepareOnly at 0, the report flag at 1 and its own speed. An increment of 2 gives
    // a speed of 100, if maxSpeed allows it.
    auto prepareLineStep = [&]() {
        m_nStepperBit1 = 0;
        m_nStepperReport = 0;
        m_nStepperBit3 = 1;
        m_bStepperPrepareOnly = 1;
        m_fStepperSpeed = std::min(50.0f * incr, maxSpeed);
    };
    if (!usePiezo) prepareLineStep();
    if (usePiezo && m_nModel == kModelNumberSm20) {
        const float p = PiezoPositionOf(longDir), range = longDir == 0 ? rangeX : rangeY;
        b.I(195) = ConditioningPiezoStart(p, range);
        b.I(196) = 0;
        // The sign of the travel goes into the 32-bit step itself, which is then split into two
        // 16-bit words. The start code comes from the position after any re-centring.
        const int64_t step = ConditioningPiezoIncrement(incr, range, (longDir == 0 ? xDist : yDist) < 0);
        b.I(203) = Low16(step);
        b.I(204) = High16(step);
    }
    // Both positions are refreshed before they are copied into the return data below; a failed
    // read ends the run here, before the cell is switched on.
    ReadStepperPosition(1);
    ReadStepperPosition(2);
    if (m_bPositionerFailed) return;
    RasterLineReturn ret;
    ret.longAxis = longDir;
    ret.piezo = usePiezo != 0;
    ret.longDist = longDir == 0 ? xDist : yDist;
    ret.dShort = longDir == 0 ? dy : dx;
    ret.stepperStart = longDir == 0 ? g_dStepperPositionX : g_dStepperPositionY;
    ret.piezoStart = PiezoPositionOf(longDir);
    ret.returnSpeed = std::min(150.0f * incr, maxSpeed);
    ret.advanceSpeed = 60.0f * incr;
    // Taken after MakePiezoRoom, so the way back at the end restores this split between stepper
    // and piezo and not the one before re-centring.
    const double startStepperX = g_dStepperPositionX, startStepperY = g_dStepperPositionY;
    const float startPiezoX = g_fPiezoPositionX, startPiezoY = g_fPiezoPositionY;
    b.I(172) = 0;
    m_nImageX = m_nImageY = m_nCompleteLines = 0;
    b.I(197) = PotentialToCode(m_fProbeE);
    b.I(198) = E2ToCode(m_fSubstrateE);
    b.I(200) = PotentialToCode(m_fProbeE2);
    b.I(201) = E2ToCode(m_fE2Pulse);
    CellOn();
    const float* pattern = ImageBuffer(1);
    // The longer hold sets the expected data interval, since a line may mix points of both levels.
    ExpectDataEvery(std::max(ConditioningHoldTime(hold1), ConditioningHoldTime(hold2)));

    // ---- lines ----
    for (int line = 0; line < lines; ++line) {
        // A reference to the image index of the long axis: counting it up in the point loop is
        // what moves c or r to the next cell.
        int& along = longDir == 0 ? m_nImageX : m_nImageY;
        along = 0;
        if (!usePiezo) {
            prepareLineStep();
            // One increment along the long axis per point, in the direction of travel.
            MoveStepper(longDir + 1, longDir == 0 ? dx : dy);
        }
        // The line has to be started before the first level byte is written. I(171) at 0
        // afterwards is taken as a lost link.
        SendCommand(kCmdConditioningLine);
        if (!b.I(171)) {
            NoteLostLinkOnce(dc);
            break;
        }
        for (int k = 0; k < pointsPerLine; ++k) {
            const int c = m_nImageX, r = m_nImageY;
            const float v = pattern ? pattern[r * kImageSide + c] : 0.0f;
            const int level = ConditioningLevelOf(v);
            m_link.WriteByte(static_cast<uint8_t>(level));
            DrawImageCell(dc, c, r, static_cast<float>(level));
            ConditioningPoint pt;
            pt.x = static_cast<float>(c) * incr;
            pt.y = static_cast<float>(r) * incr;
            pt.level = level;
            pt.probeE = level ? m_fProbeE2 : m_fProbeE;
            pt.substrateE = level ? m_fE2Pulse : m_fSubstrateE;
            pt.holdTime = level ? hold2 : hold1;
            pt.twoChannels = two;
            const float raw1 = ReadUInt16(dc);
            // Tested directly after each reading, so a value from an aborted read is not shown or
            // counted. The second reading is taken only with two electrodes, matching I(295); a
            // mismatch would shift the later answers.
            if (b.I(172) || m_bLinkLost) break;
            pt.i1 = std::fabs(-ValueToVolts(raw1, 1, 1.0f) * b.F(473));
            if (two) {
                const float raw2 = ReadUInt16(dc);
                if (b.I(172) || m_bLinkLost) break;
                pt.i2 = std::fabs(-ValueToVolts(raw2, 2, 1.0f) * b.F(474));
            }
            m_fConditioningI1 = pt.i1;
            m_fConditioningI2 = pt.i2;
            StatusText(dc, ConditioningStatus(pt));
            ++along;
            // The instrument moves the piezo during the line, so the program only follows with its
            // own position, one signed increment per point.
            if (usePiezo) PiezoPositionOf(longDir) += longDir == 0 ? dx : dy;
        }
        // The break in the point loop leaves only that loop; this second test keeps an unfinished
        // line from being counted and followed by a return move.
        if (b.I(172) || m_bLinkLost) break;
        int& across = longDir == 0 ? m_nImageY : m_nImageX;
        ++across;
        m_nCompleteLines = across;
        if (g_bRedrawRequest) RedrawSecmImage(dc);
        SleepMs(50.0f);
        // No return follows the last line: the probe stays at its end unless m_bReturnToOrigin
        // asks for the way back below.
        if (line + 1 < lines) {
            ReturnLineAndAdvance(ret, true);
            if (m_bPositionerFailed || b.I(172)) break;
        }
    }

    // ---- teardown ----
    const bool stopped = b.I(172) || g_bStopRequest;
    if (stopped && !m_bLinkLost) SendControl(CTL_ABORT);
    g_bStopRequest = 0;
    b.I(172) = 0;
    m_nImageX = nx;
    m_nImageY = ny;
    m_nCompleteLines = longDir == 0 ? ny : nx;
    CellOff();
    // The way back needs a working link and positioners; the cell is already off at this point.
    if (m_bLinkLost || m_bPositionerFailed) return;
    if (m_bReturnToOrigin) {
        m_nStepperBit1 = 1;
        m_nStepperReport = 1;
        m_nStepperBit3 = 1;
        m_bStepperPrepareOnly = 0;
        m_fStepperSpeed = std::min(150.0f * incr, maxSpeed);
        MoveStepperToX(startStepperX);
        MoveStepperToY(startStepperY);
        if (m_nModel == kModelNumberSm10 || m_nModel == kModelNumberSm20) {
            // The ramp takes the difference from the start, so a piezo at 30 that began at 10 goes
            // by -20. The exact start value is then stored.
            RampPiezo(0, 80, -(g_fPiezoPositionX - startPiezoX));
            g_fPiezoPositionX = startPiezoX;
            RampPiezo(1, 80, -(g_fPiezoPositionY - startPiezoY));
            g_fPiezoPositionY = startPiezoY;
        }
    }
}

} // namespace qrx
