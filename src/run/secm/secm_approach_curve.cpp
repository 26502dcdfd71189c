// The probe approach curve: the probe is withdrawn, rests for the quiet time while the bulk
// current i0 is read, then walks toward the substrate in the instrument's approach mode (code
// 75). Each point is one short step message (the stepper's count, or the Z piezo's DAC word)
// answered by the point's current sum(s); a PD law on r = |i| / |i0| picks the next step, so
// the probe travels fast far from the surface and slows as the current departs from i0. The
// approach ends when r leaves the stop band, when the positioner would leave its travel, or
// on Stop. The stored curve keeps its whole length however long the approach runs: when the
// buffer fills, pairs of points are averaged and from then on fewer points are kept.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "run/secm/dialogs/stepper_commands.h"
#include "run/secm/secm_curves.h"
#include "run/secm/secm_positioners.h"
#include "run/secm/secm_words.h"

namespace qrx {

using namespace probe;

namespace {

constexpr uint16_t kCmdProbeApproach = 75;
constexpr uint8_t kApproachStepperStep = 1, kApproachPiezoStep = 2;
[[maybe_unused]] constexpr int kMotorStepper = 0, kMotorPiezo = 1;
constexpr float kApproachStepperSpeed = 32.0f; // um/s inside the approach mode
constexpr float kWithdrawSpeed = 200.0f;       // um/s
constexpr int kWithdrawPiezoSteps = 80;
constexpr int kStatusLine2 = 181;

// The stepper's count of a distance (1 nm units, doubled for the half-step motor).
int64_t StepperCount(double um)
{
    double c = std::fabs(um) / 0.001 + 0.1;
    if (g_nStepperMotorType == 2) c *= 2.0;
    return platform::TruncHeld<int64_t>(std::min(c, 4.0e9));
}

} // namespace

void CRunEngine::SendApproachStep(float um)
{
    const int64_t count = StepperCount(um);
    m_block.I(327) = Low16(count);
    m_block.I(328) = High16(count);
    SendControl(kApproachStepperStep);
    SendWord(m_block.I(327));
    SendWord(m_block.I(328));
}

void CRunEngine::SendApproachPiezoStep(float position)
{
    const float range = m_block.F(122);
    const float volts = range > 0.0f ? position / range * 9.0f + 0.5f : 0.5f;
    m_block.I(194) = platform::TruncHeld<int32_t>(std::clamp(volts * 65535.0f / 10.0f, 0.0f, 65535.0f));
    SendControl(kApproachPiezoStep);
    SendWord(m_block.I(194));
}

void CRunEngine::RunProbeApproachCurve(platform::DeviceContext* dc)
{
    if (m_nModel == kModelNumberSm00) m_nApproachMotor = kMotorStepper;
    // The stepper also serves the part of a withdraw that the piezo cannot cover.
    if (m_nApproachMotor == kMotorStepper) m_bPiezoInUse = 0;
    else m_bStepperInUse = 1;
    PreparePositioners();
    if (!PositionersReady()) return;
    SetFilters(m_nPotentialFilter, m_nIeFilterStage, m_nSignalFilter);
    ApproachLoop(dc);
    m_block.I(172) = 0;
    CellOff();
    if (!m_bLinkLost && !m_bPositionerFailed) {
        // A one-count reverse move whose position report brings the stepper's Z position up to
        // date after the raw steps of the approach mode.
        m_fStepperSpeed = kApproachStepperSpeed;
        m_nStepperBit1 = 1;
        m_nStepperReport = 1;
        m_nStepperBit3 = 1;
        m_bStepperPrepareOnly = 0;
        MoveStepperZ(-0.001);
    }
    if (m_bTwoChannel) {
        const int32_t half = static_cast<int32_t>(std::min(BufferSize(kBufX), BufferSize(kBufY)) / 2);
        MoveSecondChannelBehind(XBuffer(), YBuffer(), m_nPointCount, half);
    }
}

void CRunEngine::ApproachLoop(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const bool two = m_bTwoChannel != 0;
    int motor = m_nModel == kModelNumberSm00 ? kMotorStepper : m_nApproachMotor;
    const float withdraw = m_fWithdrawDistance;
    const float rangeZ = b.F(122);
    m_nPointCount = 0;

    // ---- set-up ----
    SetSensitivityIndex(b.I(209));
    if (!b.I(171)) return;
    SetGainStages(b.I(213), b.I(214), b.I(215));
    SetSensitivityIndex2(b.I(210));
    SetGainStages2(b.I(225), b.I(226), b.I(227));
    SetPotentials(0.0f, m_fProbeE);
    SetE2(m_fSubstrateE);
    CellOn();
    if (Precondition(dc)) return;

    // ---- live plot ----
    const float xSpan = withdraw != 0.0f ? withdraw : 50.0f;
    b.I(295) = two ? 1 : 0;
    m_plot.m_fXMin = withdraw != 0.0f ? -withdraw : 0.0f;
    m_plot.m_fXMax = xSpan;
    auto drawAxes = [&]() {
        if (!dc) return;
        m_plot.FillBackground(dc);
        m_plot.SetAxisTitles();
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
    };
    if (!two) {
        m_plot.m_fYMin = 0.0f;
        m_plot.m_fYMax = b.F(473) / 1000.0f;
        SelectWholeArea(dc);
        drawAxes();
    } else {
        b.F(86) = b.F(90) = m_plot.m_fXMin;
        b.F(87) = b.F(91) = m_plot.m_fXMax;
        b.F(88) = b.F(92) = 0.0f;
        b.F(89) = b.F(473) / 1000.0f;
        b.F(93) = b.F(474) / 1000.0f;
        if (dc) m_plot.FillBackground(dc);
        SelectLeftPane(dc);
        drawAxes();
        SelectRightPane(dc);
        drawAxes();
        SelectWholeArea(dc);
    }
    m_bLivePlotReady = 1;
    StatusText(dc, "Please wait...", kStatusLine2);

    // ---- withdraw ----
    if (withdraw != 0.0f) {
        m_fStepperSpeed = kWithdrawSpeed;
        m_nStepperBit1 = 0;
        m_nStepperReport = 1;
        m_nStepperBit3 = 1;
        m_bStepperPrepareOnly = 0;
        if (motor == kMotorStepper) {
            MoveStepperZ(-withdraw);
        } else {
            // The piezo goes back as far as it can; the stepper covers the rest.
            const float p = g_fPiezoPositionZ;
            if (withdraw > p) {
                RampPiezo(2, kWithdrawPiezoSteps, -p);
                MoveStepperZ(-(withdraw - p));
            } else {
                RampPiezo(2, kWithdrawPiezoSteps, -withdraw);
            }
        }
        if (m_bPositionerFailed || m_bLinkLost || b.I(172)) return;
    }

    // ---- quiet time and i0 ----
    const float period = std::max(b.F(73), 1e-9f);
    const int32_t nq = std::clamp(platform::TruncHeld<int32_t>(std::min(0.1f / period, 1.0e9f)), 1, 65535);
    b.I(290) = nq;
    const uint32_t quietMs = platform::TruncOr<uint32_t>(std::clamp(m_fQuietTime, 0.0f, 4.0e6f) * 1000.0f, 0u);
    const uint32_t quietStart = platform::GetClock().TickCount();
    float s1 = 1.0f, s2 = 1.0f; // signs of the currents: the curve rises whatever the polarity
    float i1 = 0.0f, i2 = 0.0f;
    auto readSum = [&](float* sum) {
        uint32_t v = 0;
        const uint32_t due =
            platform::TruncHeld<uint32_t>(static_cast<float>(nq) * period * 1000.0f) + kPositionerAnswerMs;
        if (!ReadRawBytes(4, due, &v)) return false;
        *sum = static_cast<float>(v);
        return true;
    };
    // At least one reading, also with a quiet time of 0: i0 is the reference of every ratio.
    do {
        b.I(291) = two ? 11 : 0;
        SendCommand(CMD_READ_ADC_SUM);
        float a = 0, c = 0;
        if (!b.I(171) || !readSum(&a) || (two && !readSum(&c))) return;
        i1 = CurrentOfVolts(ValueToVolts(a, 1, static_cast<float>(nq)), 1);
        s1 = i1 >= 0.0f ? 1.0f : -1.0f;
        const float elapsed = static_cast<float>(platform::TicksSince(quietStart)) / 1000.0f;
        if (two) {
            i2 = CurrentOfVolts(ValueToVolts(c, 2, static_cast<float>(nq)), 2);
            s2 = i2 >= 0.0f ? 1.0f : -1.0f;
            StatusText(dc, platform::Format("Z=%.4fum  Quiet Time =%.1f  i1=%.3eA  i2=%.3eA  ", 0.0f, elapsed, i1, i2));
        } else {
            StatusText(dc, platform::Format("Z=%.4fum  Quiet Time =%.1f  i=%.3eA  ", 0.0f, elapsed, i1));
        }
        SleepMs(1.0f);
        PumpMessages();
        if (g_bStopRequest) return;
        if (g_bSkipRequest) {
            g_bSkipRequest = 0;
            break;
        }
    } while (platform::TicksSince(quietStart) < quietMs);
    if (!two) SelectAdcChannel(0);
    m_fI0 = i1;
    m_fI02 = i2;
    m_bI0Negative = i1 < 0.0f ? 1 : 0;
    StatusText(dc, platform::Format("i0=%.3eA          ", i1), kStatusLine2);
    const float i0 = std::fabs(i1);
    if (!(i0 > 0.0f) || !std::isfinite(i0)) {
        // No bulk current: no ratio can be formed, so no stop level could ever be reached.
        platform::MessageBox("The probe current at the start is zero.\nThe approach curve needs a bulk current "
                             "to compare with and is not run.",
                             "Error", platform::MbButtons::Ok, platform::MbIcon::Error);
        return;
    }

    // ---- the approach mode ----
    const ApproachStopLevels levels = ApproachStopLevelsOf(m_nProbeStopMode, m_fStopRatio, m_fStopLevelLow, i0);
    ApproachStepLaw law = MakeApproachStepLaw(m_fMaxIncr, m_fStopRatio, levels);
    float z = -withdraw;
    const int pulses = m_bProbePulse && (m_fPulseDuration > 0.0f || m_fPulse2Duration > 0.0f) ? 1 : 0;
    b.I(296) = pulses;
    if (pulses) {
        SetTimerWords(m_fPulseDuration);
        KeepTimerGroup(b, 0);
        b.I(197) = PotentialToCode(m_fPulseE - m_fProbeE);
        SetTimerWords(m_fPulse2Duration);
        KeepTimerGroup(b, 1);
        b.I(198) = PotentialToCode(m_fPulse2E - m_fProbeE);
        SetTimerWords(m_fDelayTime);
        KeepTimerGroup(b, 2);
    }
    const int32_t n =
        ApproachConversions(m_fIncrTime, m_nApproachSpeed == 1 && motor == kMotorStepper, m_nLineFrequency, period);
    b.I(288) = n;
    m_nSiBetweenRuns = 3;
    m_fStepperSpeed = kApproachStepperSpeed;
    {
        float s = kApproachStepperSpeed / 0.001f + 0.1f;
        if (g_nStepperMotorType == 2) s *= 2.0f;
        const auto speedCount = platform::TruncHeld<int64_t>(s);
        b.I(329) = Low16(speedCount);
        b.I(330) = High16(speedCount);
    }
    m_nStepperDirection = 1;
    m_nStepperBit1 = 0;
    m_nStepperReport = 0;
    m_nStepperBit3 = 0;
    m_bStepperPrepareOnly = 0;
    BuildStepperFlags();
    b.I(172) = 0;
    // The instrument may take a point for as long as its conversions, its pulses and a step.
    ExpectDataEvery(std::max(m_fIncrTime, static_cast<float>(n) * period) + m_fPulseDuration + m_fPulse2Duration +
                    m_fDelayTime + m_fMaxIncr / kApproachStepperSpeed);
    SendCommand(kCmdProbeApproach);
    if (!b.I(171)) {
        NoteLostLinkOnce(dc);
        return;
    }

    float* xs = XBuffer();
    float* ys = YBuffer();
    const int32_t length = static_cast<int32_t>(
        std::min<size_t>({BufferSize(kBufX), BufferSize(kBufY), static_cast<size_t>(std::max(m_nMaxPoints, 0))}));
    const int32_t half = length / 2;
    const int32_t capacity = two ? half : length;
    ApproachStore store;
    const float stepperLimit = static_cast<float>(b.I(85));
    float r = 0.0f;
    auto stopped = [&]() { return b.I(172) != 0 || m_bLinkLost != 0; };
    for (;;) {
        const float f = law.Next(r);
        bool stepperStep = false;
        if (motor == kMotorStepper) {
            const double next = g_dStepperPositionZ + f;
            if (next > stepperLimit || next < 0.0) {
                SendControl(CTL_ABORT);
                ShowRunError(34);
                break;
            }
            SendApproachStep(f);
            g_dStepperPositionZ += f;
            stepperStep = true;
        } else {
            if (g_fPiezoPositionZ + f > rangeZ) {
                SendControl(CTL_ABORT);
                ShowRunError(33);
                break;
            }
            g_fPiezoPositionZ += f;
            if (m_nModel == kModelNumberSm10 || m_nModel == kModelNumberSm20) SendApproachPiezoStep(g_fPiezoPositionZ);
        }
        z += f;

        const float sum1 = ReadUInt32(dc);
        if (stopped()) break;
        const float sum2 = two ? ReadUInt32(dc) : 0.0f;
        if (stopped()) break;
        i1 = CurrentOfVolts(ValueToVolts(sum1, 1, static_cast<float>(n)), 1);
        i2 = two ? CurrentOfVolts(ValueToVolts(sum2, 2, static_cast<float>(n)), 2) : 0.0f;
        m_fLatestCurrent = i1;
        m_fLatestCurrent2 = i2;
        LogValue(&z);
        LogValue(&i1);
        if (two) LogValue(&i2);

        if (store.Offer(xs, ys, two && ys ? ys + half : nullptr, capacity, z, i1, i2)) {
            m_nPointCount = store.next;
            if (z > m_plot.m_fXMax) {
                while (z > m_plot.m_fXMax) m_plot.m_fXMax *= 2.0f;
                b.F(87) = b.F(91) = m_plot.m_fXMax;
                RedrawLivePlot(dc);
                SelectWholeArea(dc);
            }
        }

        if (!two) {
            ScaleLivePlot(dc, i1 * s1);
            StatusText(dc, platform::Format("Z=%.4fum  i=%.3eA   Z Incr=%.4fum   ", z, i1, f));
            if (dc) PlotWrapped(dc, z, i1 * s1);
        } else {
            SelectWholeArea(dc);
            StatusText(dc, platform::Format("Z=%.4fum  ip=%.3eA  is=%.3eA  Z Incr=%.4fum  ", z, i1, i2, f));
            SelectLeftPane(dc);
            ScaleLivePlot(dc, i1 * s1);
            if (dc) PlotWrapped(dc, z, i1 * s1);
            SelectRightPane(dc);
            ScaleLivePlot2(dc, i2 * s2);
            if (dc) PlotWrapped(dc, z, i2 * s2);
            SelectWholeArea(dc);
        }
        ShowLivePlot();

        r = std::fabs(i1) / i0;
        const bool reached = r >= levels.hi || r <= levels.lo;
        // The point's pulse byte and the stepper's acknowledgement are taken also when the
        // stop level was reached, so that they do not stand in the line before the answers of
        // the moves after the approach.
        if (pulses) {
            ReadByte(dc);
            if (stopped()) break;
        }
        if (stepperStep) {
            ReadByte(dc);
            if (stopped()) break;
        }
        if (reached) break;
        if (CheckStopPause(dc)) break;
    }

    // ---- end of the approach mode ----
    if (!m_bLinkLost) {
        SendControl(CTL_ABORT);
        Wait(100);
        SendControl(CTL_ABORT);
        // A point the instrument sent before it obeyed a stop must not be taken for the
        // answer of the stepper move that follows.
        Wait(100);
        if (g_hComPort && g_hComPort->IsOpen()) g_hComPort->Purge();
    }
    b.I(172) = 0;
    g_bStopRequest = 0; // served: the moves after the approach go ahead
    platform::Beep();
}

} // namespace qrx
