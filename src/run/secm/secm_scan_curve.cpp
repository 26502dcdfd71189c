// The probe scan curve in amperometry and potentiometry: the probe moves along one straight
// line in X, Y or Z from where it stands, and the probe current (or potential) is recorded
// against the distance from the start, with the substrate current as a second curve when
// asked. The instrument runs the whole line by itself after one start command (76, the line
// of an imaging run with the scan axis as its long direction); the run reads one value per
// point, stores and draws it, and stops the line early at a current level when asked.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "run/secm/secm_curves.h"
#include "run/secm/secm_positioners.h"
#include "run/secm/secm_words.h"
#include "platform/text/checked_number.h"

namespace qrx {

using namespace probe;

namespace {

// Command 76 starts the line after every parameter word has been written, and command 48 is sent
// in potentiometry before its quiet time.
constexpr uint16_t kCmdProbeScan = 76;
constexpr uint16_t kCmdOpenPotential = 48;
// These values go to the instrument as the line mode in b.I(300). The motor selection below counts
// differently (1 stepper, 2 piezo), so the two sets must not be mixed; any other selection leaves
// the choice to the scan distance.
constexpr int kPositionerStepper = 0, kPositionerPiezo = 1, kPositionerStepperPerPoint = 2;
constexpr int kMotorStepper = 1, kMotorPiezo = 2;
// A scan count above 65535 is replaced by 50000, not cut to 65535. The quiet-time count uses the
// first number as a plain upper limit.
constexpr int32_t kConversionsCap = 65535, kConversionsWhenCapped = 50000;
constexpr int kAxisZ = 2;
constexpr float kRecentreSpeed = 200.0f; // um/s of the stepper while the piezo gains room

// The status line of a one-channel point, by axis and mode.
std::string PointText(int axis, bool potential, float x, float v)
{
    static const char* const kCurrent[3] = {"X=%.3fum  i=%.3eA                        ",
                                            "Y=%.3fum  i=%.3eA                        ", "Z=%.3fum  i=%.3eA       "};
    static const char* const kPotential[3] = {"X=%.3fum  E=%.4fV                        ",
                                              "Y=%.3fum  E=%.4fV                        ", "Z=%.3fum  E=%.4fV       "};
    const int a = std::clamp(axis, 0, 2);
    return platform::Format(potential ? kPotential[a] : kCurrent[a], x, v);
}

// Both currents are shown as measured, while the plot gets them multiplied by the signs found in
// the quiet time.
std::string TwoChannelText(int axis, float x, float i1, float i2)
{
    static const char* const kText[3] = {"X=%.3fum  ip=%.3eA  is=%.3eA              ",
                                         "Y=%.3fum  ip=%.3eA  is=%.3eA              ",
                                         "Z=%.3fum  ip=%.3eA  is=%.3eA              "};
    return platform::Format(kText[std::clamp(axis, 0, 2)], x, i1, i2);
}

} // namespace

// Everything that can refuse the run comes first and returns directly. From the quiet time on
// there is no early return: a stop, a lost link or a positioner failure falls through to the end
// section, which aborts the instrument, updates the kept positions and puts the second curve in
// place.
void CRunEngine::RunProbeScanCurve(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const int mode = m_nProbeScanKind == 1 ? 1 : 0; // 0 amperometry, 1 potentiometry
    const int axis = std::clamp(m_nScanAxis, 0, 2);
    const float travel = m_fXDistance;
    const float s = std::fabs(travel);
    const float range = b.F(120 + axis), rangeZ = b.F(122);
    const float incrTime = m_fIncrTime;

    // ---- positioner choice and checks ----
    float tiltRatio = axis == 0 ? m_fXTilt : axis == 1 ? m_fYTilt : 0.0f;
    // p is the signed Z change over the whole line: a travel of 100 um with a ratio of 0.02 gives
    // 2 um. The end point Z + p must lie within 0 .. rangeZ, otherwise the run goes on without
    // tilt. Z has no tilt ratio of its own.
    float p = travel * tiltRatio;
    if (tiltRatio != 0.0f) {
        if (rangeZ < g_fPiezoPositionZ + p) {
            tiltRatio = 0.0f;
            WarningBox("Tilt adjust exceeds the piezo Z lower range.\nTilt action is cancelled.");
        } else if (g_fPiezoPositionZ + p < 0.0f) {
            tiltRatio = 0.0f;
            WarningBox("Tilt adjust exceeds the piezo Z upper range.\nTilt action is cancelled.");
        }
    }
    const bool tilt = tiltRatio != 0.0f;
    if (!tilt) p = 0.0f;
    int positioner = kPositionerPiezo;
    int motor = m_nMotorSelection;
    if (m_nModel == kModelNumberSm00) {
        motor = kMotorStepper;
        positioner = kPositionerStepper;
    }
    // A distance equal to the range still counts as a piezo scan; only a longer one forces the
    // stepper. The warning below appears only when the piezo was chosen explicitly, because model
    // SM00 has already had its motor set to stepper.
    if (s > range) positioner = kPositionerStepper;
    if (motor == kMotorStepper) positioner = kPositionerStepper;
    else if (motor == kMotorPiezo && positioner == kPositionerStepper)
        WarningBox("Scan distance exceeds piezo range.\nStepper motor will be used for scanning.");
    const float piezoStart = PiezoPositionOf(axis);
    // The room on the piezo depends on the direction: range - start going up, start going down.
    // With a range of 100 and a start of 70, a travel of +50 has only 30 um of room and is too
    // short, while -50 fits.
    const bool piezoTooShort =
        (travel > 0 && s >= range - piezoStart) || (travel < 0 && s >= piezoStart) || travel == 0.0f;
    // The in-use flags are settled before PreparePositioners runs. Tilt keeps the piezo in use
    // even when the stepper scans, since Z follows the slope on the piezo; a piezo scan needs the
    // stepper only when it lacks room.
    if (positioner == kPositionerStepper && !tilt) m_bPiezoInUse = 0;
    if (positioner == kPositionerPiezo) m_bStepperInUse = piezoTooShort ? 1 : 0;
    PreparePositioners();
    if (!PositionersReady()) return;
    const bool closedLoopModel = m_nModel == kModelNumberSm10 || m_nModel == kModelNumberSm20;
    if (closedLoopModel && g_bClosedLoopPiezo && positioner == kPositionerPiezo) {
        if (!m_bControllerAnswered) {
            ShowRunError(50);
            return;
        }
        // All three axes must be calibrated, although the line runs along one. This return shows
        // no message here.
        if (!m_bPiezoCalibrated[0] || !m_bPiezoCalibrated[1] || !m_bPiezoCalibrated[2]) return;
    }
    if (positioner == kPositionerStepper) {
        // The position is read first so that the end point is checked against where the stepper
        // stands now. The end must fall within 0 .. b.I(85).
        ReadStepperPosition(axis + 1);
        if (m_bPositionerFailed || !b.I(148)) return;
        const double end = StepperPositionOf(axis + 1) + travel;
        if (end > b.I(85) || end < 0.0) {
            ShowRunError(34);
            return;
        }
    } else if (piezoTooShort && travel != 0.0f) {
        // The scan does not fit the piezo from where it stands: the stepper moves the probe by
        // e and the piezo takes it back, so the probe stays put while the piezo gains room.
        const float e = travel > 0 ? s - (range - piezoStart) : s - piezoStart;
        m_fStepperSpeed = std::min(kRecentreSpeed, static_cast<float>(b.I(84)));
        m_nStepperBit1 = 0;
        m_nStepperReport = 1;
        m_nStepperBit3 = 1;
        m_bStepperPrepareOnly = 0;
        // On Z the move towards smaller Z comes first in both directions, so between the two moves
        // the probe stands e lower in Z and never e higher. Swapping the calls would reverse that.
        // On X and Y the stepper goes first.
        if (axis == kAxisZ) {
            if (travel > 0) {
                RampPiezo(axis, 80, -e);
                MoveStepper(axis + 1, e);
            } else {
                MoveStepper(axis + 1, -e);
                RampPiezo(axis, 80, e);
            }
        } else {
            MoveStepper(axis + 1, travel > 0 ? e : -e);
            RampPiezo(axis, 80, travel > 0 ? -e : e);
        }
        // If one of the two moves failed they may no longer cancel out, so no scan is started from
        // there.
        if (m_bPositionerFailed || m_bLinkLost) return;
    }

    // ---- set-up ----
    SetFilters(m_nPotentialFilter, m_nIeFilterStage, m_nSignalFilter);
    b.I(172) = 0;
    m_bNegateCurrent1 = m_bNegateCurrent2 = 0;
    if (Precondition(dc)) return;
    m_plot.m_nImageKind = mode;
    if (mode == 1) {
        m_fEoc = MeasureOpenCircuitPotential();
        m_bTwoChannel = 0; // a potential has no substrate channel
    }
    const bool two = m_bTwoChannel != 0;
    float incr = ScanCurveIncrement(travel, m_fIncrDistance);
    int32_t n = ScanCurvePointCount(travel, incr);
    // The points must fit the buffers: one curve the data length, two curves half of it.
    const int32_t length = static_cast<int32_t>(
        std::min<size_t>({BufferSize(kBufX), BufferSize(kBufY), static_cast<size_t>(std::max(m_nMaxPoints, 0))}));
    const int32_t half = length / 2;
    const int32_t capacity = two ? half : length;
    // Doubling the step roughly halves the count: with two curves in a length of 1000 the capacity
    // is 500, so about 1800 points at 0.1 um become about 450 at 0.4 um. The test for a positive
    // step keeps the loop from running forever on 0.
    while (n > capacity && incr > 0.0f) {
        incr *= 2.0f;
        n = ScanCurvePointCount(travel, incr);
    }
    if (n <= 0) return;
    m_fIncrDistance = incr;
    const float d = std::copysign(incr, travel);
    // The signed increment is the X step the data keep: a reopened file rebuilds its
    // distances from it.
    m_fSampleInterval = d;
    m_nLongMoveAxis = axis;
    b.I(301) = axis;

    // ---- live plot ----
    m_plot.m_fXMin = std::min(0.0f, travel);
    m_plot.m_fXMax = std::max(0.0f, travel);
    // Draws into the pane selected last, so each caller selects its pane first.
    auto drawAxes = [&]() {
        if (!dc) return;
        m_plot.SetAxisTitles();
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
    };
    if (!two) {
        b.I(295) = 0;
        if (mode == 1) {
            m_plot.m_fYMin = m_fEoc - 0.01f;
            m_plot.m_fYMax = m_fEoc + 0.01f;
        } else {
            // The axis can start at 0 because the points are drawn multiplied by b.F(69), the sign
            // of the last quiet-time current.
            m_plot.m_fYMin = 0.0f;
            m_plot.m_fYMax = b.F(473) / 1000.0f;
        }
        SelectWholeArea(dc);
        if (dc) m_plot.FillBackground(dc);
        drawAxes();
    } else {
        b.I(295) = 1;
        // Words 86 to 89 hold X minimum, X maximum, Y minimum and Y maximum of the left pane, and
        // 90 to 93 the same for the right pane.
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
    b.I(292) = n;
    m_bProbeScan = tilt ? 1 : 0;
    if (tilt) {
        const auto zCount = platform::TruncHeld<int64_t>(PiezoCountOf(2, g_fPiezoPositionZ));
        b.I(205) = Low16(zCount);
        b.I(206) = High16(zCount);
        const double span = static_cast<double>(PiezoHighCount(2)) - PiezoLowCount(2);
        // The Z step per point carries 16 fractional bits, so that slopes of less than one count
        // per point are not lost. With p = 2, 200 points, a Z range of 100 and a span of 50000
        // counts, a step is 5 counts and perPoint is 327680.
        const double perPoint = std::fabs(p) / n / rangeZ * span * 65536.0;
        const int64_t zStep = SignedStepWord(perPoint, p < 0);
        b.I(207) = Low16(zStep);
        b.I(208) = High16(zStep);
    }

    // ---- positioner words ----
    auto prepareStepperWords = [&]() {
        m_nStepperBit1 = 0;
        m_nStepperReport = 0;
        m_nStepperBit3 = 1;
        m_bStepperPrepareOnly = 1;
    };
    if (positioner == kPositionerStepper) {
        prepareStepperWords();
        // The speed makes one increment last one increment time: 0.5 um in 0.02 s is 25 um/s. The
        // whole travel is prepared as a single move.
        m_fStepperSpeed = incrTime > 0.0f ? incr / incrTime : incr;
        MoveStepper(axis + 1, travel);
    } else {
        const bool piezoWords = axis == kAxisZ ? closedLoopModel : m_nModel == kModelNumberSm20;
        if (piezoWords) SetPiezoLineWords(axis, range, incr, travel < 0);
    }
    SetProbeScanChannels(mode, false);

    // ---- quiet time ----
    const float period = std::max(b.F(73), 1e-9f);
    // The time is limited before it is multiplied, so that 4.0e6 s becomes 4.0e9 ms and still fits
    // 32 bits.
    const uint32_t quietMs = platform::TruncOr<uint32_t>(std::clamp(m_fQuietTime, 0.0f, 4.0e6f) * 1000.0f, 0u);
    const uint32_t quietStart = platform::GetClock().TickCount();
    bool stopped = false;
    // Waits for one 4-byte sum. The time allowed is the conversion time plus a fixed margin: 1000
    // conversions of 0.1 ms allow 100 ms plus kPositionerAnswerMs.
    auto readSum = [&](int32_t count, float* sum) {
        uint32_t v = 0;
        const uint32_t due =
            platform::TruncHeld<uint32_t>(static_cast<float>(count) * period * 1000.0f) + kPositionerAnswerMs;
        if (!ReadRawBytes(4, due, &v)) return false;
        *sum = static_cast<float>(v);
        return true;
    };
    auto elapsed = [&]() { return static_cast<float>(platform::TicksSince(quietStart)) / 1000.0f; };
    if (mode == 0) {
        CellOn();
        // Each quiet-time reading averages about 0.1 s: a period of 0.1 ms gives 1000 conversions.
        const int32_t nq =
            std::clamp(platform::TruncHeld<int32_t>(std::min(0.1f / period, 1.0e9f)), 1, kConversionsCap);
        b.I(290) = nq;
        // At least one reading, also with a quiet time of 0: it sets the curve's sign.
        do {
            b.I(291) = two ? 11 : 0;
            SendCommand(CMD_READ_ADC_SUM);
            float a = 0, c = 0;
            // With two channels the instrument's two sums are read in order, the probe first, and
            // a failure of either ends the run as stopped.
            if (!b.I(171) || !readSum(nq, &a) || (two && !readSum(nq, &c))) {
                stopped = true;
                break;
            }
            const float i1 = CurrentOfVolts(ValueToVolts(a, 1, static_cast<float>(nq)), 1);
            // Each reading overwrites the sign, so the last one before the scan decides how the
            // curve is drawn.
            b.F(69) = i1 >= 0 ? 1.0f : -1.0f;
            m_bNegateCurrent1 = i1 < 0 ? 1 : 0;
            if (two) {
                const float i2 = CurrentOfVolts(ValueToVolts(c, 2, static_cast<float>(nq)), 2);
                b.F(70) = i2 >= 0 ? 1.0f : -1.0f;
                m_bNegateCurrent2 = i2 < 0 ? 1 : 0;
                if (m_fQuietTime > 0.0f)
                    StatusText(
                        dc, platform::Format("Quiet Time =%.1f  i1=%.3eA  i2=%.3eA              ", elapsed(), i1, i2));
            } else if (m_fQuietTime > 0.0f) {
                StatusText(dc, platform::Format("Quiet Time =%.1f  i=%.3eA                 ", elapsed(), i1));
            }
            if (platform::TicksSince(quietStart) >= quietMs) break;
            SleepMs(1.0f);
            // A poll result other than Go or Stop ends only the quiet time, and the scan still
            // follows.
            if (const QuietPoll poll = PollQuietTime(); poll != QuietPoll::Go) {
                if (poll == QuietPoll::Stop) stopped = true;
                break;
            }
        } while (true);
        if (!stopped) SelectAdcChannel(0);
    } else {
        SendCommand(kCmdOpenPotential);
        SetSwitch2(1);
        SetSwitch1(1);
        SleepMs(5.0f);
        const int32_t nq = std::max(1, b.I(290));
        // A quiet time of 0 skips this loop entirely, unlike in amperometry; the scan draws
        // potentials without the sign in b.F(69), so no reading is needed first.
        while (m_fQuietTime != 0.0f) {
            b.I(291) = 3;
            SendCommand(CMD_READ_ADC_SUM);
            float a = 0;
            if (!b.I(171) || !readSum(nq, &a)) {
                stopped = true;
                break;
            }
            const float v = ValueToVolts(a, 2, static_cast<float>(nq));
            b.F(69) = v >= 0 ? 1.0f : -1.0f;
            if (platform::TicksSince(quietStart) >= quietMs) break;
            SleepMs(1.0f);
            StatusText(dc, platform::Format("Quiet Time =%.1f  E=%.4fV             ", elapsed(), v));
            if (const QuietPoll poll = PollQuietTime(); poll != QuietPoll::Go) {
                if (poll == QuietPoll::Stop) stopped = true;
                break;
            }
        }
    }

    // ---- scan ----
    float x = 0.0f;
    int32_t k = 0;
    m_nPointCount = 0;
    float* xs = XBuffer();
    float* ys = YBuffer();
    int lineMode = positioner;
    if (!stopped && !g_bStopRequest && !m_bLinkLost && xs && ys) {
        SetTimerWords(incrTime);
        const int pulses = m_bProbePulse && (m_fPulseDuration > 0.0f || m_fPulse2Duration > 0.0f) ? 1 : 0;
        b.I(296) = pulses;
        if (pulses) {
            // With pulses the stepper advances one increment per point, so the move prepared for
            // the whole travel is replaced by one of d. The speed covers the increment in 50 ms,
            // for example 20 um/s for 1 um, limited by b.I(84).
            if (lineMode == kPositionerStepper) {
                lineMode = kPositionerStepperPerPoint;
                prepareStepperWords();
                m_fStepperSpeed = std::min(incr / 0.05f, static_cast<float>(b.I(84)));
                MoveStepper(axis + 1, d);
            }
            SetProbePulseWords();
        }
        if (tilt) {
            SetClosedLoopStepRate(incrTime);
            b.I(317) = m_nClosedLoopStepPairs[3][1] * 256 + m_nClosedLoopStepPairs[3][0];
            // Tilt also needs the stepper move prepared per increment; with pulses that has been
            // done above.
            if (!pulses && lineMode == kPositionerStepper) {
                prepareStepperWords();
                m_fStepperSpeed = std::min(incr / 0.05f, static_cast<float>(b.I(84)));
                MoveStepper(axis + 1, d);
            }
        }
        b.I(300) = lineMode;
        const float byteTime = b.F(466);
        double conversions = 0;
        if (lineMode != kPositionerStepper || tilt) {
            conversions = two ? incrTime / 2.0f / period : incrTime / period;
        } else {
            if (!pulses) SetTimerWords(incrTime);
            // The stepper move prepared for the whole travel does not wait between points, so the
            // transfer of 4 bytes per value must fit inside the increment time too. With 0.02 s,
            // 0.1 ms per byte and 0.1 ms per conversion, one channel gets 196 conversions and two
            // get 96 each.
            conversions = two ? (incrTime - 8.0f * byteTime) / 2.0f / period : (incrTime - 4.0f * byteTime) / period;
        }
        int32_t nConv = platform::TruncHeld<int32_t>(std::clamp(conversions, 0.0, 1.0e9));
        if (nConv > kConversionsCap) nConv = kConversionsWhenCapped;
        nConv = std::max(nConv, 1); // a point of no conversions would divide by zero
        // The scan loop passes this same count to ValueToVolts to scale each sum, so the word and
        // nConv must stay equal.
        b.I(288) = nConv;
        SetClosedLoopStepRate(static_cast<float>(nConv) * period);
        // With tilt the word keeps the rate set above from the full increment time; without it the
        // rate follows the actual conversion time.
        if (!tilt) b.I(317) = m_nClosedLoopStepPairs[3][1] * 256 + m_nClosedLoopStepPairs[3][0];
        b.I(172) = 0;
        if (m_nModel == kModelNumberSm20) ReadPiezoPositionZ();
        ExpectDataEvery(incrTime + m_fPulseDuration + m_fPulse2Duration + m_fDelayTime);
        if (!m_bPositionerFailed) SendCommand(kCmdProbeScan);
        if (!m_bPositionerFailed && !b.I(171)) NoteLostLinkOnce(dc);
        const float lo = m_fStopLevelLow, hi = m_fStopLevelHigh;
        int32_t left = n;
        while (!m_bPositionerFailed && b.I(171) && left > 0) {
            const float sum1 = ReadUInt32(dc);
            // The second sum follows the first in the stream and has to be taken here, or it would
            // be read as the next point's first value. A point cut short by a stop is dropped
            // unstored.
            const float sum2 = two && !b.I(172) ? ReadUInt32(dc) : 0.0f;
            if (b.I(172) || m_bLinkLost) break;
            const float v1 = ValueToVolts(sum1, 1, static_cast<float>(nConv));
            float value = 0, drawn1 = 0, i2 = 0, drawn2 = 0;
            if (mode == 1) {
                value = drawn1 = -v1;
            } else {
                value = CurrentOfVolts(v1, 1);
                drawn1 = value * b.F(69);
                m_fLatestCurrent = value;
                if (two) {
                    i2 = CurrentOfVolts(ValueToVolts(sum2, 2, static_cast<float>(nConv)), 2);
                    drawn2 = i2 * b.F(70);
                    m_fLatestCurrent2 = i2;
                }
            }
            // The distance is advanced before it is stored, so the first point lies at d and not
            // at 0.
            x += d;
            xs[k] = x;
            ys[k] = value;
            // The second curve fills the upper half of the Y buffer during the run.
            if (two) ys[half + k] = i2;
            LogValue(&xs[k]);
            LogValue(&ys[k]);
            if (two) LogValue(&ys[half + k]);
            ++k;
            m_nPointCount = k;
            if (!two) {
                ScaleLivePlot(dc, drawn1);
                StatusText(dc, PointText(axis, mode == 1, x, value));
                if (dc) PlotWrapped(dc, x, drawn1);
            } else {
                SelectWholeArea(dc);
                StatusText(dc, TwoChannelText(axis, x, value, i2));
                SelectLeftPane(dc);
                ScaleLivePlot(dc, drawn1);
                if (dc) PlotWrapped(dc, x, drawn1);
                SelectRightPane(dc);
                ScaleLivePlot2(dc, drawn2);
                if (dc) PlotWrapped(dc, x, drawn2);
                SelectWholeArea(dc);
            }
            ShowLivePlot();
            // This test comes before the stop level, so a level reached on the last point does not
            // mark a finished line as stopped.
            if (--left <= 0) break;
            // A stop level reached ends the line as Stop does.
            if (m_nProbeStopMode == 1 && (std::fabs(value) <= lo || std::fabs(value) >= hi)) g_bStopRequest = 1;
            if (CheckStopPause(dc)) break;
        }
    }

    // ---- end ----
    const bool wasStopped = b.I(172) || g_bStopRequest || stopped;
    if (wasStopped && !m_bLinkLost) {
        SendControl(CTL_ABORT);
        // Points the instrument sent before it obeyed the stop must not be read as the
        // stepper's position answer below.
        Wait(100);
        if (g_hComPort && g_hComPort->IsOpen()) g_hComPort->Purge();
    }
    b.I(172) = 0;
    g_bStopRequest = 0;
    g_bSkipRequest = 0;
    if (!m_bLinkLost && !m_bPositionerFailed) {
        // The piezo position advances by the distance of the points read: from 50, 120 points of
        // -0.25 um leave it at 20. The stepper is asked for its position instead.
        if (lineMode == kPositionerPiezo) PiezoPositionOf(axis) += x;
        else ReadStepperPosition(axis + 1);
        // The slope moved Z along with the line, so its kept position is read anew.
        if (tilt) ReadPiezoPositionZ();
    }
    platform::Beep();
    if (!m_bLinkLost && !m_bPositionerFailed) MovePiezoXyz();
    // Closes the gap between the curves after the point count is known: with half = 500 and 120
    // points, the second curve still starts at ys[500] while the first ends at ys[119].
    if (two) MoveSecondChannelBehind(xs, ys, k, half);
}

} // namespace qrx
