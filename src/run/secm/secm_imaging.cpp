// SECM imaging in amperometry and potentiometry: the probe rasters a rectangle from where it
// stands. The instrument runs each line by itself (code 76 carries the line's motion, timing
// and sampling); the run reads one value per point (two with the substrate current), stores it
// in the images and draws it, and between lines brings the probe back to the line start and on
// to the next line. The first line is scanned twice: the second pass overwrites the first.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "run/secm/secm_positioners.h"
#include "run/secm/secm_words.h"

namespace qrx {

using namespace probe;

namespace {

constexpr uint16_t kCmdProbeScan = 76;
constexpr uint16_t kCmdOpenPotential = 48;
[[maybe_unused]] constexpr int kTextX = 100;
constexpr int kPositionerStepper = 0, kPositionerPiezo = 1, kPositionerStepperPerPoint = 2;
[[maybe_unused]] constexpr int kMotorAuto = 0, kMotorStepper = 1, kMotorPiezo = 2;
// A count above 65535 does not fit the 16-bit limit and is replaced by 50000 for the line scan,
// while the quiet-time reading simply stops at 65535.
constexpr int kConversionsCap = 65535, kConversionsWhenCapped = 50000;

} // namespace

// Runs on every way out through the end label, so a stopped run also yields data. The caller's nx
// and ny are at most 512, which keeps each read inside the image buffers.
void CRunEngine::StoreImageAsData(int nx, int ny, bool two)
{
    // The layout of document/secm_image.h: cell (c, r) is point r x nx + c, channel 2 behind
    // channel 1; X the cell's distance along the long direction.
    float* xs = XBuffer();
    float* ys = YBuffer();
    const float* image1 = ImageBuffer(1);
    const float* image2 = ImageBuffer(2);
    const int cells = nx * ny;
    // Two channels need twice the room: 100 x 50 cells take 10000 points. When the buffers are too
    // small nothing is copied and the point count stays as it was.
    if (!xs || !ys || !image1 || cells <= 0 || static_cast<int64_t>(cells) * (two ? 2 : 1) > m_nMaxPoints) return;
    // An image without a measured cell holds nothing of the run's own: no data.
    if (m_nImageCellsStored == 0) return;
    for (int k = 0; k < cells; ++k) {
        // With nx = 100, k = 205 gives c = 5 and r = 2, read from image element 2 x 512 + 5 =
        // 1029. The packed data has rows of nx, the image has rows of 512, so the two indexes must
        // not be mixed.
        const int c = k % nx, r = k / nx;
        xs[k] = static_cast<float>(m_nLongMoveAxis == 0 ? c : r) * m_fIncrDistance;
        ys[k] = image1[r * kImageSide + c];
        if (two && image2) {
            xs[cells + k] = xs[k];
            ys[cells + k] = image2[r * kImageSide + c];
        }
    }
    // The count is per channel, so with two channels it is also the index where channel 2 begins.
    // It covers the whole rectangle, including cells a stopped run did not reach.
    m_nPointCount = cells;
}

// Mode 0 takes the sensitivities and gains from the parameter block and applies both potentials;
// another mode sets all of these to 0. keepSecondGains matters only outside mode 0, where it lets
// the second channel keep its gain stages.
void CRunEngine::SetProbeScanChannels(int mode, bool keepSecondGains)
{
    ParamBlock& b = m_block;
    if (mode == 0) {
        SetSensitivityIndex(b.I(209));
        SetGainStages(b.I(213), b.I(214), b.I(215));
        SetSensitivityIndex2(b.I(210));
        SetGainStages2(b.I(225), b.I(226), b.I(227));
        SetPotentials(0.0f, m_fProbeE);
        SetE2(m_fSubstrateE);
    } else {
        SetSensitivityIndex(0);
        SetGainStages(0, 0, 0);
        SetSensitivityIndex2(0);
        if (keepSecondGains) SetGainStages2(b.I(225), b.I(226), b.I(227));
        else SetGainStages2(0, 0, 0);
        SetPotentials(0.0f, 0.0f);
        SetE2(0.0f);
    }
}

// Each duration goes through SetTimerWords and is then kept under its own group: 0 and 1 for the
// two pulses, 2 for the delay. The calls work in pairs, so a KeepTimerGroup must directly follow
// its SetTimerWords.
void CRunEngine::SetProbePulseWords()
{
    ParamBlock& b = m_block;
    SetTimerWords(m_fPulseDuration);
    KeepTimerGroup(b, 0);
    SetTimerWords(m_fPulse2Duration);
    KeepTimerGroup(b, 1);
    SetTimerWords(m_fDelayTime);
    KeepTimerGroup(b, 2);
    // The pulse potentials are coded relative to the probe potential: a pulse at 0.5 V on a probe
    // at 0.2 V is coded as 0.3 V.
    b.I(197) = PotentialToCode(m_fPulseE - m_fProbeE);
    b.I(198) = PotentialToCode(m_fPulse2E - m_fProbeE);
}

// Messages are pumped first so that a button press can set the flags tested below. Stop wins over
// skip. A skip is consumed here, whereas the stop flag stays set for the checks that follow in the
// run.
CRunEngine::QuietPoll CRunEngine::PollQuietTime()
{
    PumpMessages();
    if (g_bStopRequest) return QuietPoll::Stop;
    if (g_bSkipRequest) {
        g_bSkipRequest = 0;
        return QuietPoll::Skip;
    }
    return QuietPoll::Go;
}

// Chooses the positioner, measures the quiet-time current or open potential, then loops over the
// lines, with each line started by one command and read back point by point. Failures before the
// quiet time return directly; from then on every failure or stop jumps to the end label, which
// stores the image and turns the cell off.
void CRunEngine::RunSecmImaging(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const int mode = m_nProbeScanKind; // 0 amperometry, 1 potentiometry
    if (m_bSecondChannel) m_bTwoChannel = 1;
    const bool two = m_bTwoChannel != 0;
    const float xDist = m_fXDistance, yDist = m_fYDistance, incr = m_fIncrDistance, incrTime = m_fIncrTime;
    const float sx = std::fabs(xDist), sy = std::fabs(yDist);
    const float rangeX = b.F(120), rangeY = b.F(121), rangeZ = b.F(122);
    const int longDir = m_nLongMoveAxis != 0 ? 1 : 0;
    // The added 0.001 keeps a quotient just under a whole number from losing a point: 10 um in
    // steps of 0.5 um gives 20.001, hence 20. The cap of 512 is the image side, and an increment
    // not above 0 gives no points.
    const int nx = incr > 0 ? platform::TruncHeld<int>(std::min(sx / incr + 0.001f, 512.0f)) : 0;
    const int ny = incr > 0 ? platform::TruncHeld<int>(std::min(sy / incr + 0.001f, 512.0f)) : 0;
    const int longCount = longDir == 0 ? nx : ny;
    const int shortCount = longDir == 0 ? ny : nx;
    // The increment takes the sign of the travel, so a travel of -50 um with a 1 um increment
    // steps by -1 um per point.
    const float dx = std::copysign(incr, xDist), dy = std::copysign(incr, yDist);
    m_bImageRun = 1;

    // ---- positioner choice and checks ----
    int positioner = kPositionerPiezo;
    int motor = m_nMotorSelection;
    if (m_nModel == kModelNumberSm00) {
        motor = kMotorStepper;
        positioner = kPositionerStepper;
    }
    // The Z change over the full travel of each axis: 100 um at a tilt of 0.01 needs 1 um of Z. If
    // the far corner would leave the range from 0 to rangeZ, both tilts are dropped and the scan
    // goes on flat.
    float zx = xDist * m_fXTilt, zy = yDist * m_fYTilt;
    if (m_fXTilt != 0.0f || m_fYTilt != 0.0f) {
        if (rangeZ < g_fPiezoPositionZ + zx + zy) {
            m_fXTilt = m_fYTilt = 0.0f;
            WarningBox("Tilt adjust exceeds the piezo Z lower range.\nTilt action is cancelled.");
        }
        if (g_fPiezoPositionZ + zx + zy < 0.0f) {
            m_fXTilt = m_fYTilt = 0.0f;
            WarningBox("Tilt adjust exceeds the piezo Z upper range.\nTilt action is cancelled.");
        }
    }
    const bool tilt = m_fXTilt != 0.0f || m_fYTilt != 0.0f;
    if (!tilt) zx = zy = 0.0f;
    if (motor == kMotorStepper) {
        positioner = kPositionerStepper;
    } else if (rangeX < sx || rangeY < sy) {
        positioner = kPositionerStepper;
        if (motor == kMotorPiezo)
            WarningBox("Imaging size exceeds piezo range.\nStepper motor will be used for imaging.");
    }
    // Tests the travel from the present piezo position. With a range of 100 and a position of 30,
    // a travel of +80 does not fit because only 70 remain. Reaching the limit exactly counts as
    // not fitting, and so does a distance of 0.
    auto travelDoesNotFit = [](float dist, float size, float range, float pos) {
        return (dist > 0 && size >= range - pos) || (dist < 0 && size >= pos) || dist == 0;
    };
    // The image size is already known to be within the piezo range here, so, apart from a zero
    // distance, only the present position can make the travel not fit. The stepper is then marked
    // as needed although the piezo does the scan.
    if (positioner == kPositionerPiezo) {
        m_bStepperInUse = 0;
        if (travelDoesNotFit(xDist, sx, rangeX, g_fPiezoPositionX) ||
            travelDoesNotFit(yDist, sy, rangeY, g_fPiezoPositionY))
            m_bStepperInUse = 1;
    } else if (!tilt) {
        // Without tilt a stepper scan does not need the piezo. With tilt the flag is left alone,
        // because the piezo still has to move Z.
        m_bPiezoInUse = 0;
    }
    PreparePositioners();
    if (!PositionersReady()) return;
    // A closed-loop piezo scan on this model goes ahead only if the controller has answered and
    // all three axes are calibrated. A missing calibration ends the run here without a message.
    if (m_nModel == kModelNumberSm20 && g_bClosedLoopPiezo && positioner == kPositionerPiezo) {
        if (!m_bControllerAnswered) {
            ShowRunError(50);
            return;
        }
        if (!m_bPiezoCalibrated[0] || !m_bPiezoCalibrated[1] || !m_bPiezoCalibrated[2]) return;
    }
    if (!PrepareRasterStart(positioner != kPositionerPiezo, xDist, yDist, sx, sy, rangeX, rangeY)) return;
    MovePiezoXyz();

    // ---- set-up ----
    SetProbeScanChannels(mode, true);
    // Cleared so that a nonzero value found later belongs to this run; from the quiet time on it
    // is tested as a reason to end.
    b.I(172) = 0;
    if (Precondition(dc)) return;
    // Set again after preconditioning. In potentiometry this also replaces the zero potentials
    // that SetProbeScanChannels has just applied.
    SetPotentials(0.0f, m_fProbeE);
    SetE2(m_fSubstrateE);
    SetFilters(0, 0, 0);
    b.I(295) = two ? 1 : 0;

    // ---- display ----
    SelectWholeArea(dc);
    if (dc) m_plot.FillBackground(dc);
    g_bStopRequest = 0;
    // The redraw functions take these two counts as the bounds of the raster, so they must be set
    // before a cell is drawn.
    b.I(302) = nx;
    b.I(303) = ny;
    SetRasterFrame(xDist, yDist, incr);
    m_plot.m_nImageKind = mode;
    auto openPotential = [&]() {
        SendCommand(kCmdOpenPotential);
        SetSwitch3(0);
        SetSwitch2(1);
        SetSwitch1(1);
    };
    // In amperometry the scale stays empty until the quiet time has measured i0. In potentiometry
    // it starts 10 mV either side of the open circuit potential: 0.250 V gives 0.240 to 0.260 V.
    if (mode == 0) {
        m_fStepValue1 = m_fStepValue2 = 0.0f;
        m_plot.m_fValueMin = m_plot.m_fValueMax = 0.0f;
    } else {
        m_fEoc = MeasureOpenCircuitPotential();
        openPotential();
        m_plot.m_fValueMin = m_fEoc - 0.01f;
        m_plot.m_fValueMax = m_fEoc + 0.01f;
    }
    // The caller sets channel 1's range in m_plot first and passes channel 2's as arguments. With
    // two channels both ranges are copied to the block, where DrawImageCellTwoChannels grows them,
    // and m_plot is left holding channel 2's range.
    auto drawScales = [&](float lo2, float hi2) {
        if (!two) {
            if (dc) m_plot.DrawImageScale(dc);
            return;
        }
        b.F(86) = m_plot.m_fXMin, b.F(87) = m_plot.m_fXMax, b.F(88) = m_plot.m_fYMin, b.F(89) = m_plot.m_fYMax;
        b.F(90) = m_plot.m_fXMin, b.F(91) = m_plot.m_fXMax, b.F(92) = m_plot.m_fYMin, b.F(93) = m_plot.m_fYMax;
        b.F(113) = m_plot.m_fValueMin;
        b.F(114) = m_plot.m_fValueMax;
        if (dc) {
            SelectLeftPane(dc);
            m_plot.m_bNegativeCurrent = m_bI0Negative != 0;
            m_plot.DrawImageScale(dc);
        }
        b.F(115) = m_plot.m_fValueMin = lo2;
        b.F(116) = m_plot.m_fValueMax = hi2;
        if (dc) {
            SelectRightPane(dc);
            m_plot.m_bNegativeCurrent = m_bI02Negative != 0;
            m_plot.DrawImageScale(dc);
        }
        SelectWholeArea(dc);
    };
    drawScales(0.0f, 0.0f);

    // ---- quiet time and i0 ----
    bool stopped = false;
    // The clamp keeps the product within 32 bits: 4.0e6 s is 4.0e9 ms, below the limit of about
    // 4.29e9.
    const uint32_t quietMs = platform::TruncOr<uint32_t>(std::clamp(m_fQuietTime, 0.0f, 4.0e6f) * 1000.0f, 0u);
    const uint32_t quietStart = platform::GetClock().TickCount();
    // Waits for the time the n conversions take plus a fixed allowance: 1000 conversions of 0.1 ms
    // give 100 ms plus the allowance. On failure the sum is left untouched and the caller treats
    // the run as stopped.
    auto readSum = [&](int32_t n, float* sum) {
        uint32_t v = 0;
        const uint32_t due =
            platform::TruncHeld<uint32_t>(static_cast<float>(n) * b.F(73) * 1000.0f) + kPositionerAnswerMs;
        if (!ReadRawBytes(4, due, &v)) return false;
        *sum = static_cast<float>(v);
        return true;
    };
    // These readings are for display only, and no value is kept. Skip ends just the wait, while
    // stop or a failed reading ends the run.
    if (mode == 1 && m_fQuietTime > 0.0f) {
        openPotential();
        const int32_t n = std::max(1, b.I(290));
        while (platform::TicksSince(quietStart) < quietMs) {
            SleepMs(1.0f);
            b.I(291) = 9;
            SendCommand(CMD_READ_ADC_SUM);
            float sum = 0;
            if (!b.I(171) || !readSum(n, &sum)) {
                stopped = true;
                break;
            }
            const float v = ValueToVolts(sum, 1, static_cast<float>(n));
            const float elapsed = static_cast<float>(platform::TicksSince(quietStart)) / 1000.0f;
            StatusText(dc, platform::Format("Quiet Time =%.1f  E=%.3eV  ", elapsed, v));
            if (const QuietPoll poll = PollQuietTime(); poll != QuietPoll::Go) {
                if (poll == QuietPoll::Stop) stopped = true;
                break;
            }
        }
        StatusText(dc, std::string(86, ' '));
    } else if (mode == 0) {
        CellOn();
        m_fStepValue1 = b.F(473);
        m_fStepValue2 = b.F(474);
        // Averages over about 0.1 s: a period of 10 us gives about 10000 conversions, and one of 1
        // us would give 100000 and is held at 65535. The floor on the period avoids a division by
        // zero.
        const int32_t n = std::clamp(platform::TruncHeld<int32_t>(std::min(0.1f / std::max(b.F(73), 1e-9f), 1.0e9f)), 1,
                                     kConversionsCap);
        b.I(290) = n;
        float i1 = 0, i2 = 0;
        // At least one reading: the bulk current sets the colour scale.
        do {
            SleepMs(1.0f);
            b.I(291) = two ? 11 : 0;
            SendCommand(CMD_READ_ADC_SUM);
            float s1 = 0, s2 = 0;
            if (!b.I(171) || !readSum(n, &s1) || (two && !readSum(n, &s2))) {
                stopped = true;
                break;
            }
            i1 = CurrentOfVolts(ValueToVolts(s1, 1, static_cast<float>(n)), 1);
            // The sign of the latest reading decides how the whole image is drawn: with i0 = -2 nA
            // a cell of -1.5 nA is drawn as +1.5 nA. The image itself stores the signed value, and
            // the redraw applies the same factor.
            b.F(69) = i1 >= 0 ? 1.0f : -1.0f;
            m_bI0Negative = i1 < 0 ? 1 : 0;
            const float elapsed = static_cast<float>(platform::TicksSince(quietStart)) / 1000.0f;
            if (two) {
                i2 = CurrentOfVolts(ValueToVolts(s2, 2, static_cast<float>(n)), 2);
                b.F(70) = i2 >= 0 ? 1.0f : -1.0f;
                m_bI02Negative = i2 < 0 ? 1 : 0;
                StatusText(dc, platform::Format("Quiet Time =%.1f  i1=%.3eA  i2=%.3eA  ", elapsed, i1, i2));
            } else {
                StatusText(dc, platform::Format("Quiet Time =%.1f  i=%.3eA         ", elapsed, i1));
            }
            if (const QuietPoll poll = PollQuietTime(); poll != QuietPoll::Go) {
                if (poll == QuietPoll::Stop) stopped = true;
                break;
            }
        } while (platform::TicksSince(quietStart) < quietMs);
        if (!stopped) SelectAdcChannel(0);
        m_fI0 = i1;
        m_fI02 = i2;
        // These magnitudes set how fast the colour range grows. With i0 = 1 nA the range starts at
        // 0.9 to 1.1 nA, and a cell of 1.2 nA raises the top by 0.2 nA to 1.3 nA.
        m_fStepValue1 = std::fabs(m_fI0);
        m_fStepValue2 = std::fabs(m_fI02);
    }

    // The positions the run returns to.
    float startPiezo[3] = {g_fPiezoPositionX, g_fPiezoPositionY, g_fPiezoPositionZ};
    double startStepperX = g_dStepperPositionX, startStepperY = g_dStepperPositionY;
    int firstLine = 1;
    int linesLeft = shortCount;
    const int longAxis = longDir; // 0 X, 1 Y
    const int shortAxis = 1 - longDir;
    const float longDist = longDir == 0 ? xDist : yDist;
    const float dLong = longDir == 0 ? dx : dy;
    const float dShort = longDir == 0 ? dy : dx;
    const float zShortTravel = longDir == 0 ? zy : zx;
    const int nShort = longDir == 0 ? ny : nx;
    const float zLongTravel = longDir == 0 ? zx : zy;
    const int nLong = longDir == 0 ? nx : ny;
    float startZ = g_fPiezoPositionZ;
    int pulses = 0;
    const float byteTime = b.F(466);
    float* image1 = ImageBuffer(1);
    float* image2 = ImageBuffer(2);

    if (stopped || g_bStopRequest || b.I(172) || m_bLinkLost) goto end;

    SetFilters(m_nPotentialFilter, m_nIeFilterStage, m_nSignalFilter);
    if (mode == 0)
        StatusText(dc,
                   two ? platform::Format("i0=%.3eA  i02=%.3eA       ", m_fI0, m_fI02)
                       : platform::Format("i0=%.3eA          ", m_fI0),
                   181);
    if (dc) m_plot.FillBackground(dc);
    m_plot.m_nImageKind = mode;
    // F(98) and F(99) must match the range in m_plot, since RedrawSecmImage grows the block's copy
    // and reloads m_plot from it.
    if (mode == 0) {
        b.F(98) = m_plot.m_fValueMin = 0.9f * std::fabs(m_fI0);
        b.F(99) = m_plot.m_fValueMax = 1.1f * std::fabs(m_fI0);
    } else {
        openPotential();
        b.F(98) = m_plot.m_fValueMin = m_fEoc - 0.01f;
        b.F(99) = m_plot.m_fValueMax = m_fEoc + 0.01f;
    }
    m_plot.m_bNegativeCurrent = m_bI0Negative != 0;
    drawScales(0.9f * std::fabs(m_fI02), 1.1f * std::fabs(m_fI02));
    m_bLivePlotReady = 1;

    // Tilt: the Z start count and the Z step per point along the line.
    m_bProbeScan = tilt ? 1 : 0;
    if (tilt) {
        const auto zCount = platform::TruncHeld<int64_t>(PiezoCountOf(2, g_fPiezoPositionZ));
        b.I(205) = Low16(zCount);
        b.I(206) = High16(zCount);
        const double span = static_cast<double>(PiezoHighCount(2)) - PiezoLowCount(2);
        // The Z step per point in counts with 16 fractional bits. For a Z travel of 1 um over 100
        // points, a range of 50 um and a span of 50000 counts, it is 10 counts x 65536 = 655360,
        // giving a high word of 10 and a low word of 0.
        const double perPoint = nLong > 0 ? std::fabs(zLongTravel) / nLong / rangeZ * span * 65536.0 : 0.0;
        const int64_t zStep = SignedStepWord(perPoint, zLongTravel < 0);
        b.I(207) = Low16(zStep);
        b.I(208) = High16(zStep);
    }
    b.I(292) = longCount;
    b.I(293) = shortCount;
    // The stepper is read again so that the final start positions come from fresh readings; they
    // replace the provisional ones above.
    ReadStepperPosition(1);
    ReadStepperPosition(2);
    if (m_bPositionerFailed) goto end;
    startStepperX = g_dStepperPositionX;
    startStepperY = g_dStepperPositionY;
    startPiezo[0] = g_fPiezoPositionX;
    startPiezo[1] = g_fPiezoPositionY;
    startPiezo[2] = startZ = g_fPiezoPositionZ;
    b.I(172) = 0;
    m_nImageX = m_nImageY = m_nCompleteLines = 0;
    b.I(301) = longDir;
    b.I(300) = positioner;

    // ---- lines ----
    for (;;) {
        // A reference, so counting along the line moves the real image index that the cell drawing
        // and the redraw use.
        int& longIndex = longDir == 0 ? m_nImageX : m_nImageY;
        longIndex = 0;
        int lineMode = positioner;
        auto prepareStepperWords = [&]() {
            m_nStepperBit1 = 0;
            m_nStepperReport = 0;
            m_nStepperBit3 = 1;
            m_bStepperPrepareOnly = 1;
        };
        if (lineMode == kPositionerStepper) {
            prepareStepperWords();
            // Continuous motion at one increment per increment time: 1 um in 0.1 s is 10 um/s.
            m_fStepperSpeed = incr / incrTime;
        }
        if (lineMode == kPositionerPiezo && m_nModel == kModelNumberSm20)
            SetPiezoLineWords(longAxis, b.F(120 + longAxis), incr, longDist < 0);
        SetTimerWords(incrTime);
        // The increment time must cover sending each point's answer, four bytes per channel. At
        // 0.1 ms per byte that is at least 0.4 ms for one channel and 0.8 ms for two.
        if (incrTime - 4.0f * byteTime < 0.0f || (two && incrTime - 8.0f * byteTime < 0.0f)) {
            ShowRunError(44);
            goto end;
        }
        pulses = m_bProbePulse && (m_fPulseDuration > 0.0f || m_fPulse2Duration > 0.0f) ? 1 : 0;
        b.I(296) = pulses;
        if (pulses) {
            // With pulses the stepper no longer runs through the line but moves one increment per
            // point. Its speed covers the increment in 0.05 s, so 1 um gives 20 um/s, unless I(84)
            // is lower.
            if (lineMode == kPositionerStepper || lineMode == kPositionerStepperPerPoint) {
                lineMode = kPositionerStepperPerPoint;
                prepareStepperWords();
                m_fStepperSpeed = std::min(incr / 0.05f, static_cast<float>(b.I(84)));
                MoveStepper(longAxis + 1, std::copysign(static_cast<double>(incr), longDist));
            }
            SetProbePulseWords();
        } else if (tilt && lineMode == kPositionerStepper) {
            prepareStepperWords();
            m_fStepperSpeed = std::min(incr / 0.05f, static_cast<float>(b.I(84)));
            MoveStepper(longAxis + 1, std::copysign(static_cast<double>(incr), longDist));
        }
        b.I(300) = lineMode;
        const float period = std::max(b.F(73), 1e-9f);
        double conversions = 0;
        // Two channels share the increment time, so each gets half the conversions. Only the
        // continuous stepper line subtracts the byte time: with 20 ms, a 10 us period and 0.1 ms
        // per byte, one channel gets about 1960 conversions there instead of about 2000.
        if (lineMode != kPositionerStepper || tilt) {
            conversions = two ? incrTime / 2.0f / period : incrTime / period;
        } else {
            SetTimerWords(incrTime);
            conversions = two ? (incrTime - 8.0f * byteTime) / 2.0f / period : (incrTime - 4.0f * byteTime) / period;
        }
        int32_t n = platform::TruncHeld<int32_t>(std::min(conversions, 1.0e9));
        if (n > kConversionsCap) n = kConversionsWhenCapped;
        n = std::max(n, 1); // a point of no conversions would divide by zero
        b.I(288) = n;
        // The time the conversions really fill, never more than the increment time. After the cap
        // has cut the count it is much shorter than the increment time, and the closed-loop step
        // rate follows it.
        const float t = incrTime > n * period ? n * period : incrTime;
        SetClosedLoopStepRate(t);
        b.I(317) = m_nClosedLoopStepPairs[3][1] * 256 + m_nClosedLoopStepPairs[3][0];
        // Here the whole signed line is prepared as one move; the pulse and tilt cases above
        // prepared a single increment instead.
        if (lineMode == kPositionerStepper && !tilt) {
            prepareStepperWords();
            m_fStepperSpeed = incr / incrTime;
            if (longDir == 0) MoveStepper(1, xDist);
            else MoveStepper(2, yDist);
        }
        if (m_nModel == kModelNumberSm20) ReadPiezoPositionZ();
        if (m_bPositionerFailed) goto end;
        ExpectDataEvery(incrTime);
        SendCommand(kCmdProbeScan);
        if (!b.I(171)) {
            // Said once: a positioner's read may have found the line gone already.
            NoteLostLinkOnce(dc);
            goto end;
        }

        // Points: one value (or two) each.
        do {
            // The second value is read only if the first arrived without an error. A failure
            // leaves the line at once, and the points already stored remain in the image.
            const float s1 = ReadUInt32(dc);
            const float s2 = two && !b.I(172) ? ReadUInt32(dc) : 0.0f;
            if (b.I(172) || m_bLinkLost) goto end;
            const float v1 = ValueToVolts(s1, 1, static_cast<float>(n));
            float stored1 = 0, stored2 = 0, drawn1 = 0, drawn2 = 0;
            if (two) {
                stored1 = CurrentOfVolts(v1, 1);
                stored2 = CurrentOfVolts(ValueToVolts(s2, 2, static_cast<float>(n)), 2);
                drawn1 = stored1 * b.F(69);
                drawn2 = stored2 * b.F(70);
                m_fLatestCurrent = stored1;
                m_fLatestCurrent2 = stored2;
            } else if (mode == 0) {
                stored1 = CurrentOfVolts(v1, 1);
                drawn1 = stored1 * b.F(69);
                m_fLatestCurrent = stored1;
            } else {
                // Potentiometry stores the negated reading and draws the same value, without the
                // sign factor used for currents.
                stored1 = drawn1 = -v1;
            }
            const int c = m_nImageX, r = m_nImageY;
            if (c >= 0 && c < kImageSide && r >= 0 && r < kImageSide) {
                if (image1) image1[r * kImageSide + c] = stored1;
                if (two && image2) image2[r * kImageSide + c] = stored2;
                // Counts stored readings, not distinct cells, since the first line is stored
                // twice. StoreImageAsData only asks whether it is 0.
                ++m_nImageCellsStored;
                LogValue(&stored1);
                if (two) LogValue(&stored2);
                if (two) DrawImageCellTwoChannels(dc, c, r, drawn1, drawn2);
                else DrawImageCell(dc, c, r, drawn1);
            }
            ++longIndex;
            // The instrument moves the piezo by itself during the line, so the position kept here
            // has to follow by one increment per point.
            if (lineMode == kPositionerPiezo) PiezoPositionOf(longAxis) += dLong;
        } while (longIndex < longCount);

        // A cell that outgrew the colour range was not drawn but requested a redraw. That is done
        // once, after the line's last point, so that redrawing does not hold up the reading of
        // points.
        if (g_bRedrawRequest) {
            if (two) RedrawSecmImageTwoChannels(dc);
            else RedrawSecmImage(dc);
        }
        SendControl(CTL_ABORT);
        SleepMs(100.0f);
        ShowLivePlot(true);

        // Back to the line start and on to the next line.
        auto returnAndAdvance = [&](bool advance) {
            if (lineMode == kPositionerPiezo) {
                float& pos = PiezoPositionOf(longAxis);
                const float start = startPiezo[longAxis];
                if (!g_bClosedLoopPiezo) {
                    // The open-loop return is split into equal moves: 60 um takes 20 moves of 3
                    // um, 40 um takes 10 of 4 um. The kept position is then set to the exact
                    // start, so rounding in the moves does not add up from line to line.
                    pos = start + longDist;
                    const int moves = std::fabs(longDist) > 40.0f ? 20 : 10;
                    for (int k = 0; k < moves; ++k) MovePiezo(longAxis, -longDist / static_cast<float>(moves));
                    pos = start;
                } else {
                    RampPiezo(longAxis, longCount, start - pos);
                }
                if (m_nModel == kModelNumberSm20) {
                    if (!g_bClosedLoopPiezo) {
                        MovePiezo(longAxis, 0.0f);
                        if (advance) MovePiezo(shortAxis, dShort);
                    } else {
                        if (advance) MovePiezo(shortAxis, dShort);
                        SleepMs(64.0f);
                    }
                }
            } else {
                m_nStepperBit1 = 0;
                m_nStepperReport = 1;
                m_nStepperBit3 = 1;
                m_bStepperPrepareOnly = 0;
                // The return runs at up to three times the scan speed, capped at I(84): a scan at
                // 10 um/s returns at 30 um/s. The long axis goes to an absolute position, the
                // short axis by a relative step.
                m_fStepperSpeed = std::min(3.0f * incr / incrTime, static_cast<float>(b.I(84)));
                if (longDir == 0) MoveStepperToX(startStepperX);
                else MoveStepperToY(startStepperY);
                m_fStepperSpeed = incr / incrTime;
                if (advance) {
                    if (longDir == 0) MoveStepperY(dy);
                    else MoveStepperX(dx);
                }
            }
        };
        // The first pass changes neither the line index nor linesLeft, so shortCount + 1 lines are
        // scanned in all and the second pass writes to the same cells.
        if (firstLine) {
            firstLine = 0;
            returnAndAdvance(false);
            if (m_bPositionerFailed || b.I(172)) goto end;
            continue;
        }
        int& shortIndex = longDir == 0 ? m_nImageY : m_nImageX;
        ++shortIndex;
        m_nCompleteLines = shortIndex;
        bool zLowered = false;
        float targetZ = startZ;
        if (tilt) {
            targetZ = static_cast<float>(shortIndex) * zShortTravel / static_cast<float>(std::max(nShort, 1)) + startZ;
            ReadPiezoPositionZ();
            // A move to a smaller Z is made before the sideways return and a move to a larger one
            // after it, so the return takes place at the smaller of the two heights.
            if (targetZ < g_fPiezoPositionZ) {
                RampPiezo(2, longCount, targetZ - g_fPiezoPositionZ);
                m_nClosedLoopStepPairs[2][0] = 64;
                m_nClosedLoopStepPairs[2][1] = 6;
                MovePiezoZ(0.0f);
                zLowered = true;
            }
        }
        returnAndAdvance(true);
        if (tilt && !zLowered) {
            RampPiezo(2, longCount, targetZ - g_fPiezoPositionZ);
            m_nClosedLoopStepPairs[2][0] = 64;
            m_nClosedLoopStepPairs[2][1] = 6;
            MovePiezoZ(0.0f);
        }
        // Each line starts at its own height, so the Z start count is renewed; the step per point
        // stays the same for the whole image.
        if (tilt) {
            const auto zCount = platform::TruncHeld<int64_t>(PiezoCountOf(2, g_fPiezoPositionZ));
            b.I(205) = Low16(zCount);
            b.I(206) = High16(zCount);
        }
        if (m_bPositionerFailed || b.I(172)) goto end;
        if (--linesLeft <= 0) break;
    }

end:
    // ---- end ----
    StoreImageAsData(nx, ny, two);
    // Must be worked out before the two flags are cleared, or a stop could no longer be told from
    // a normal end.
    const bool wasStopped = b.I(172) || g_bStopRequest || stopped;
    if (wasStopped && !m_bLinkLost) SendControl(CTL_ABORT);
    g_bStopRequest = 0;
    b.I(172) = 0;
    CellOff();
    // Without a link or a working positioner no further move is tried, and the probe stays where
    // it is.
    if (m_bLinkLost || m_bPositionerFailed) return;
    if (m_bReturnToOrigin) {
        m_nStepperBit1 = 1;
        m_nStepperReport = 1;
        m_nStepperBit3 = 1;
        m_bStepperPrepareOnly = 0;
        m_fStepperSpeed = std::min(incrTime > 0 ? 3.0f * incr / incrTime : 0.0f, static_cast<float>(b.I(84)));
        bool zDone = false;
        if (tilt) {
            ReadPiezoPositionZ();
            // Z follows the same order as between lines: it goes back to startZ before the X and Y
            // return if that is a smaller Z, otherwise after it.
            if (g_fPiezoPositionZ > startZ) {
                RampPiezo(2, 80, startZ - g_fPiezoPositionZ);
                m_nClosedLoopStepPairs[2][0] = 64;
                m_nClosedLoopStepPairs[2][1] = 6;
                MovePiezoZ(0.0f);
                zDone = true;
            }
        }
        // Tests the positioner chosen for the run, not the mode of a single line, which pulses may
        // have changed. The last line also advanced the short axis, so both axes have to be
        // brought back.
        if (positioner == kPositionerPiezo) {
            RampPiezo(0, 80, startPiezo[0] - g_fPiezoPositionX);
            m_nClosedLoopStepPairs[0][0] = 64;
            m_nClosedLoopStepPairs[0][1] = 6;
            RampPiezo(1, 80, startPiezo[1] - g_fPiezoPositionY);
            m_nClosedLoopStepPairs[1][0] = 64;
            m_nClosedLoopStepPairs[1][1] = 6;
        } else {
            MoveStepperToX(startStepperX);
            MoveStepperToY(startStepperY);
        }
        if (tilt && !zDone) {
            RampPiezo(2, 80, startZ - g_fPiezoPositionZ);
            m_nClosedLoopStepPairs[2][0] = 64;
            m_nClosedLoopStepPairs[2][1] = 6;
            MovePiezoZ(0.0f);
        }
    }
    MovePiezoXyz();
}

} // namespace qrx
