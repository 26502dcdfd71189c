// The probe scan curve in impedance mode: the probe steps along X, Y or Z over the travel
// distance and at every step the probe's impedance at the run's one frequency is measured;
// log |Z| and the negated phase are drawn live against the distance, Z' and Z'' are stored.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/ac/ac_measure_point.h"
#include "run/ac/ac_run_common.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "run/secm/secm_impedance.h"
#include "run/secm/secm_positioners.h"
#include "run/secm/secm_probe_start.h"

namespace qrx {

namespace {

constexpr int kMotorStepper = 1, kMotorPiezo = 2;
constexpr int kPane1Range = 86, kPane2Range = 90;
constexpr int kRunStopped = 172;
constexpr int kUsePiezoWord = 300;
constexpr int kSensAmpsPerVolt = 473;
constexpr int kPlotKindLog = 0, kPlotKindPhase = 1;
constexpr int kImpedanceImageKind = 3;
constexpr uint16_t kCmdStabilizingCap = 38;
constexpr float kFrequencyFactor = 0.9999f;
constexpr int kRecentrePoints = 80;
constexpr float kStepperSpeedPerStep = 50.0f; // um/s per um of step
constexpr uint32_t kTeardownPauseMs = 100;

void ErrorBox(const char* text)
{
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Error);
}

} // namespace

// All refusals come before the frequency and increment are written back, so a refused run leaves
// those two settings as they were. Once the excitation is started, a failure or stop only leaves
// the point loop, and the teardown runs in every case.
void CRunEngine::RunProbeScanCurveImpedance(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    // The clamp keeps the axis usable as an index for the range words and the axis names: -1
    // becomes X and 5 becomes Z.
    const int axis = std::clamp(m_nScanDirection, 0, 2);
    const float travel = m_fXDistance;
    const float d = std::fabs(travel);

    // ---- refusals before anything moves ----
    const float hz = kFrequencyFactor * m_fFrequency;
    if (ProbeImpedanceBandOf(hz) == ProbeImpedanceBand::None) {
        ErrorBox("The impedance of the probe is measured above 999 Hz only.\nChoose a higher frequency.");
        return;
    }
    const ProbeScanPlan plan = PlanProbeScan(travel, m_fIncrDistance);
    const float incr = plan.incr;
    const int count = plan.count;
    // Y is shared by two channels, Z' from index 0 and Z'' from half. With 1000 points allowed,
    // half is 500 and the fourth point goes to Y[3] and Y[503], so a count above half would let
    // the channels overlap.
    const int half = m_nMaxPoints / 2;
    float* X = XBuffer();
    float* Y = YBuffer();
    // Written as a negation so that a NaN increment is refused too. It comes before the count
    // check so that the message names the real cause.
    if (!(plan.incr > 0.0f)) {
        ErrorBox("The increment distance must be above 0.");
        return;
    }
    if (count <= 0) {
        ErrorBox("The travel distance is shorter than one increment: there is no point to measure.");
        return;
    }
    if (!X || !Y || count > half) return;

    // ---- positioner choice ----
    int usePiezo = 1;
    int motor = m_nMotorSelection;
    if (m_nModel == kModelNumberSm00) {
        // Changing the local selection as well keeps the warning below from appearing on a model
        // that has no piezo to choose.
        motor = kMotorStepper;
        usePiezo = 0;
    }
    const float range = b.F(120 + axis);
    if (d > range) usePiezo = 0;
    if (motor == kMotorStepper) usePiezo = 0;
    else if (motor == kMotorPiezo && !usePiezo)
        platform::MessageBox("Scan distance exceeds piezo range.\nStepper motor will be used for scanning.", "Warning",
                             platform::MbButtons::Ok, platform::MbIcon::Warning);
    const float p0 = PiezoPositionOf(axis);
    // With a range of 100 and the piezo at 80, a travel of 50 does not fit in the 20 left upwards,
    // while -50 fits in the 80 below.
    const bool doesNotFit = (travel > 0 && d >= range - p0) || (travel < 0 && d >= p0) || travel == 0;
    // A piezo scan needs the stepper only to make room, so it is claimed just for that case. The
    // flags must be settled before PreparePositioners.
    if (usePiezo) m_bStepperInUse = doesNotFit ? 1 : 0;
    else m_bPiezoInUse = 0;
    PreparePositioners();
    if (!PositionersReady()) return;
    // A closed-loop piezo scan needs an answering controller and all three axes calibrated,
    // whichever axis is scanned.
    if ((m_nModel == kModelNumberSm10 || m_nModel == kModelNumberSm20) && g_bClosedLoopPiezo && usePiezo) {
        if (!m_bControllerAnswered) {
            ShowRunError(50);
            return;
        }
        if (!m_bPiezoCalibrated[0] || !m_bPiezoCalibrated[1] || !m_bPiezoCalibrated[2]) return;
    }
    if (!usePiezo) {
        // The position is read afresh so that the limit check below rests on where the stage is
        // now.
        ReadStepperPosition(axis + 1);
        if (m_bPositionerFailed) return;
        const double end = StepperPositionOf(axis + 1) + travel;
        if (end > b.I(85) || end < 0) {
            ShowRunError(34);
            return;
        }
    } else if (doesNotFit && travel != 0) {
        // The stage takes the probe by e and the piezo brings it back by e: the probe stays
        // where it was and the piezo gains room for the whole travel.
        const float e = travel > 0 ? d - (range - p0) : -(d - p0);
        // The stage's move is made, not only prepared.
        m_nStepperReport = 1;
        m_nStepperBit3 = 1;
        m_bStepperPrepareOnly = 0;
        if (axis == 0) MoveStepperX(e);
        else if (axis == 1) MoveStepperY(e);
        else MoveStepperZ(e);
        // With the piezo at 20 and a travel of -50, e is -30: the stage goes -30 and the piezo
        // +30, to 50, which is just enough for the travel.
        RampPiezo(axis, kRecentrePoints, -e);
        if (m_bPositionerFailed) return;
    }
    b.I(kUsePiezoWord) = usePiezo;

    // ---- live plot ----
    m_fFrequency = hz;
    m_fIncrDistance = incr;
    // The signed increment is the X step the data keep: a reopened file rebuilds its
    // distances from it.
    m_fSampleInterval = travel > 0 ? incr : -incr;
    auto drawPane = [&](bool right) {
        const int first = right ? kPane2Range : kPane1Range;
        // Each pane has four consecutive words in the block: x minimum, x maximum, y minimum, y
        // maximum. They are filled before the pane is selected.
        b.F(first) = std::min(0.0f, travel);
        b.F(first + 1) = std::max(0.0f, travel);
        b.F(first + 2) = right ? -5.0f : 0.0f;
        b.F(first + 3) = right ? 45.0f : 2.0f;
        if (right) SelectRightPane(dc);
        else SelectLeftPane(dc);
        if (!dc) return;
        m_plot.m_nPlotKind = right ? kPlotKindPhase : kPlotKindLog;
        m_plot.m_nImageKind = kImpedanceImageKind;
        m_plot.SetAxisTitles();
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
        m_plot.m_bPenUp = true;
        // The limits the plot ended up with are copied back, so that the block and the drawn axes
        // agree when points are added later.
        b.F(first) = m_plot.m_fXMin;
        b.F(first + 1) = m_plot.m_fXMax;
        b.F(first + 2) = m_plot.m_fYMin;
        b.F(first + 3) = m_plot.m_fYMax;
    };
    drawPane(false);
    drawPane(true);
    SelectWholeArea(dc);
    m_nImpedancePlotPoints = 0;

    // ---- excitation and the first, unstored measurement ----
    if (m_bStabilizingCap) SendCommand(kCmdStabilizingCap);
    m_nPointCount = 0;
    SetPotentials(0.0f, m_fProbeE);
    // When this returns false the point loop is skipped, but the teardown still follows, as the
    // excitation may already be running.
    bool go = StartImpedanceProbeRun(*this, dc, false);

    // ---- points ----
    if (go) {
        if (!usePiezo) {
            m_nStepperBit1 = 0;
            m_nStepperReport = 0;
            m_nStepperBit3 = 1;
            m_bStepperPrepareOnly = 0;
        }
        const float step = travel > 0 ? incr : -incr;
        float position = 0.0f;
        static const char* const kAxisName[3] = {"X", "Y", "Z"};
        for (int m = 0;;) {
            if (!usePiezo) {
                m_fStepperSpeed = std::min(kStepperSpeedPerStep * std::fabs(step), static_cast<float>(b.I(84)));
                if (axis == 0) MoveStepperX(step);
                else if (axis == 1) MoveStepperY(step);
                else MoveStepperZ(step);
            } else {
                MovePiezo(axis, step);
            }
            if (m_bPositionerFailed) break;
            // The sensitivity is chosen after the move and before the measurement, because the
            // impedance changes with the probe's position.
            ChooseImpedanceSensitivity(ImpedanceRun::ScanCurve, false);
            if (!AcquireImpedancePoint(dc)) break;
            // The first stored distance is one step and not 0; the measurement at the start
            // position is not kept.
            position += step;
            // This is a reference to the member that the next measurement fills again, so its
            // values have to be stored within this pass.
            const ImpedanceReading& r = m_impReading;
            X[m] = position;
            Y[m] = r.zre;
            Y[half + m] = r.zim;
            LogValue(&X[m]);
            LogValue(&Y[m]);
            LogValue(&Y[half + m]);
            PlotImpedanceScanPoint(dc, X[m], r.zre, r.zim);
            const std::string head = std::string(kAxisName[axis]) + "=%.3fum  Z=%.3e  Phase=%.1f  ";
            // Both variants must keep the same four number fields in the same order, since the one
            // Format call below serves them both.
            const std::string fmt = head + (m_bAutoSens ? "AutoSens=%4.0e    " : "ManuSens=%4.0e   ");
            StatusText(dc, platform::Format(fmt.c_str(), static_cast<double>(position), static_cast<double>(r.zmag),
                                            static_cast<double>(r.phase), static_cast<double>(b.F(kSensAmpsPerVolt))));
            ShowLivePlot();
            // The count is raised before the two exits, so a stop keeps the point just measured,
            // and after the last point no pause or stop is looked for.
            m_nPointCount = ++m;
            if (m >= count) break;
            if (CheckStopPause(dc)) break;
        }
    }

    // ---- teardown ----
    // A line that stopped answering the link check is lost for the rest of the run.
    NoteLostLinkOnce();
    SendControl(CTL_ABORT);
    b.I(kRunStopped) = 0;
    SleepMs(static_cast<float>(kTeardownPauseMs));
    // The generator at rest.
    b.I(245) = 0;
    b.I(240) = 0;
    b.I(239) = 1;
    b.I(241) = 5368;
    b.I(242) = 0;
    b.I(243) = 0;
    b.I(244) = 0;
    // Words 239 to 245 have to be filled before this command, which passes the resting state to
    // the generator.
    SendCommand(CMD_SET_SINE_WAVE);
    // The stage made its steps with the report off, so its position is read back once the scan is
    // over.
    if (!usePiezo && !m_bLinkLost) ReadStepperPosition(axis + 1);
    platform::Beep();
    g_bSkipRequest = 0;
    g_bStopRequest = 0;
    b.I(kRunStopped) = 0;
    CellOff();
    if (!m_bLinkLost) MovePiezoXyz();
    // The Z'' values still start at half here. This must wait until the loop has settled
    // m_nPointCount, as a stopped run has fewer points than planned.
    LayOutImaginaryBehindReal(*this);
    ShowLivePlot(true);
}

} // namespace qrx
