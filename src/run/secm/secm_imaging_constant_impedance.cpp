// SECM imaging in constant-impedance mode: the stepper brings the probe's |Z| into the band
// around the set impedance once; then at every cell of the X-Y raster the Z piezo holds |Z|
// there, and the probe's Z travel since the approach (the height) and its DC current go into
// the two scan images. Each line starts with one step along the short axis and each cell with
// one step along the long axis; the line return goes back along the long axis only, so lines
// lie one increment apart as the image rows do.
//
// The height counts every Z move of the probe, the Z ramps at the line ends too: without them
// each line would start from the height the line before ended at, and the rows of a surface
// that rises along the lines would drift apart by that rise.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "run/secm/secm_conditioning.h"
#include "run/secm/secm_constant_impedance.h"
#include "run/secm/secm_positioners.h"
#include "run/secm/secm_words.h"

namespace qrx {

using namespace probe;

namespace {

constexpr int kMotorAuto = 0, kMotorStepper = 1, kMotorPiezo = 2;
constexpr int kLinkOk = 171, kRunStopped = 172;
constexpr int kRampSteps = 80;
constexpr float kFrequencyFactor = 0.9999f;
constexpr int kConstantImpedanceKind = 4;
constexpr float kSetUpSpeed = 200.0f; // um/s of the Z re-centring and the approach

} // namespace

void CRunEngine::RunSecmImagingConstantImpedance(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    CiSaveSensitivity();
    const float xDist = m_fXDistance, yDist = m_fYDistance, incr = m_fIncrDistance, incrTime = m_fIncrTime;
    const float ax = std::fabs(xDist), ay = std::fabs(yDist);
    const float rangeX = b.F(120), rangeY = b.F(121);
    const int longDir = m_nLongMoveAxis != 0 ? 1 : 0;
    const int nx = std::min(ConditioningGridCount(xDist, incr), kImageSide);
    const int ny = std::min(ConditioningGridCount(yDist, incr), kImageSide);
    const float dx = std::copysign(incr, xDist), dy = std::copysign(incr, yDist);
    const float maxSpeed = static_cast<float>(b.I(84));
    const int pointsPerLine = longDir == 0 ? nx : ny;
    const int lines = longDir == 0 ? ny : nx;
    const float hz = kFrequencyFactor * m_fFrequency;
    if (CiRefuse(hz, pointsPerLine, lines)) return;

    // ---- positioners ----
    int usePiezo = 1;
    if (m_nMotorSelection == kMotorStepper) {
        usePiezo = 0;
    } else if (ax > rangeX || ay > rangeY) {
        usePiezo = 0;
        if (m_nMotorSelection == kMotorPiezo)
            WarningBox("Imaging size exceeds piezo range.\nStepper motor will be used for imaging.");
    }
    (void)kMotorAuto;
    m_bPiezoInUse = 1;
    m_bStepperInUse = 1;
    PreparePositioners();
    if (!PositionersReady()) return;
    if (!usePiezo && !RasterFitsStage(xDist, yDist)) return;
    m_fFrequency = hz;

    // ---- start: first preconditioning, potentials, the image frame ----
    m_bImageRun = 1;
    b.I(kRunStopped) = 0;
    if (Precondition(dc)) return;
    SetPotentials(0.0f, m_fProbeE);
    SetE2(m_fSubstrateE);
    SelectWholeArea(dc);
    if (dc) m_plot.FillBackground(dc);
    g_bStopRequest = 0;
    m_nProbeScanKind = kConstantImpedanceKind;
    b.I(302) = nx;
    b.I(303) = ny;
    b.I(300) = usePiezo;
    b.I(301) = longDir;
    SetRasterFrame(xDist, yDist, incr);
    m_plot.m_nImageKind = kConstantImpedanceKind;
    // Height image 0 .. 0, current image -1 .. 1, each with its colour scale; both panes show
    // the raster's X and Y ranges.
    for (int first : {86, 90}) {
        b.F(first) = m_plot.m_fXMin;
        b.F(first + 1) = m_plot.m_fXMax;
        b.F(first + 2) = m_plot.m_fYMin;
        b.F(first + 3) = m_plot.m_fYMax;
    }
    b.F(113) = b.F(114) = 0.0f;
    b.F(115) = -1.0f;
    b.F(116) = 1.0f;
    SelectLeftPane(dc);
    m_plot.m_fValueMin = m_plot.m_fValueMax = 0.0f;
    if (dc) m_plot.DrawImageScale(dc);
    SelectRightPane(dc);
    m_plot.m_fValueMin = -1.0f;
    m_plot.m_fValueMax = 1.0f;
    if (dc) m_plot.DrawImageScale(dc);
    SelectWholeArea(dc);
    m_bLivePlotReady = 1;
    float* image1 = ImageBuffer(1);
    float* image2 = ImageBuffer(2);
    for (float* image : {image1, image2})
        if (image)
            for (int r = 0; r < ny; ++r) std::fill_n(image + r * kImageSide, kImageSide, 0.0f);

    // ---- the piezos gain room for the raster: the stage moves by e, the piezo back by e ----
    if (usePiezo) MakePiezoRoom(xDist, yDist, ax, ay, rangeX, rangeY);
    // The line returns and the return to the origin go back to where the probe stands now
    // (the re-centring above left the probe in its place, the stage and piezo shares changed).
    const double startStepperX = g_dStepperPositionX, startStepperY = g_dStepperPositionY;
    const float startPiezoX = g_fPiezoPositionX, startPiezoY = g_fPiezoPositionY;
    m_fStepperSpeed = kSetUpSpeed;

    // ---- excitation, Z re-centring, approach ----
    bool go = !m_bPositionerFailed && !m_bLinkLost;
    if (go) go = CiExcitation(dc, true) == CiEnd::Done;
    if (go) {
        CiRecentreZ();
        go = !m_bPositionerFailed && !m_bLinkLost && !b.I(kRunStopped);
    }
    if (go) go = CiApproach(dc) == CiEnd::Done;

    // ---- the raster ----
    const float returnSpeed = incrTime > 0 ? std::min(3.0f * incr / incrTime, maxSpeed) : maxSpeed;
    const RasterLineReturn ret =
        RasterReturnFrom(longDir, usePiezo != 0, xDist, yDist, dx, dy, {startStepperX, startStepperY},
                         {startPiezoX, startPiezoY}, returnSpeed);
    const float stepSpeed = std::min(50.0f * incr, maxSpeed);
    m_nImageX = m_nImageY = m_nCompleteLines = 0;
    bool measured = false;
    auto moving = [&] { return !m_bPositionerFailed && !m_bLinkLost && !b.I(kRunStopped) && b.I(kLinkOk); };
    for (int line = 0; go && line < lines; ++line) {
        int& along = longDir == 0 ? m_nImageX : m_nImageY;
        along = 0;
        // The line's one step along the short axis.
        RasterStep(usePiezo, longDir, false, dx, dy, stepSpeed);
        SleepMs(100.0f);
        if (!moving()) break;
        float lineStart = g_fPiezoPositionZ;
        for (int k = 0; k < pointsPerLine; ++k) {
            if (k == 0) lineStart = m_fCiLowestZ = g_fPiezoPositionZ;
            RasterStep(usePiezo, longDir, true, dx, dy, stepSpeed);
            if (!moving()) {
                go = false;
                break;
            }
            // Cautious steps while fewer than five points of the line remain.
            if (CiRegulate(dc, pointsPerLine - k < 5, true) != CiEnd::Done) {
                go = false;
                break;
            }
            SleepMs(25.0f);
            float amps = ReadProbeCurrent(0.1f);
            if (!moving()) {
                go = false;
                break;
            }
            float height = m_fCiTotal;
            const int c = m_nImageX, r = m_nImageY;
            if (image1) image1[r * kImageSide + c] = height;
            if (image2) image2[r * kImageSide + c] = amps;
            LogValue(&height);
            LogValue(&amps);
            DrawImageCellTwoChannels(dc, c, r, height, amps);
            measured = true;
            ++m_nImageCellsStored;
            ShowLivePlot();
            ++along;
        }
        if (!go) break;
        int& across = longDir == 0 ? m_nImageY : m_nImageX;
        ++across;
        m_nCompleteLines = across;
        if (g_bRedrawRequest) RedrawSecmImage(dc);
        // Up to the line's lowest height, back to its start, down to its start height.
        const float up = m_fCiLowestZ - g_fPiezoPositionZ;
        RampPiezo(2, kRampSteps, up);
        m_fCiTotal += up;
        ReturnLineAndAdvance(ret, false);
        const float down = lineStart - g_fPiezoPositionZ;
        RampPiezo(2, kRampSteps, down);
        m_fCiTotal += down;
        if (!moving()) break;
    }

    // ---- teardown ----
    // The images go to the document as its data (heights, then currents), as the other imaging
    // runs hand theirs over: otherwise the run's result could be neither shown again nor saved.
    if (measured) StoreImageAsData(nx, ny, true);
    // A line that stopped answering the link check is lost for the rest of the run.
    NoteLostLinkOnce();
    g_bStopRequest = 0;
    b.I(kRunStopped) = 0;
    CellOff();
    if (!m_bLinkLost) CiRestGenerator();
    if (m_bLinkLost || m_bPositionerFailed) return;
    if (m_bReturnToOrigin) {
        m_nStepperBit1 = 1;
        m_nStepperReport = 1;
        m_nStepperBit3 = 1;
        m_bStepperPrepareOnly = 0;
        m_fStepperSpeed = ret.returnSpeed;
        MoveStepperToX(startStepperX);
        MoveStepperToY(startStepperY);
        if (m_nModel == kModelNumberSm10 || m_nModel == kModelNumberSm20) {
            RampPiezo(0, kRampSteps, -(g_fPiezoPositionX - startPiezoX));
            g_fPiezoPositionX = startPiezoX;
            RampPiezo(1, kRampSteps, -(g_fPiezoPositionY - startPiezoY));
            g_fPiezoPositionY = startPiezoY;
        }
    }
}

} // namespace qrx
