// The constant-impedance probe runs' shared stages (the excitation of the frequency's band with
// the first measurement, the Z piezo re-centring, the stepper approach to the set impedance,
// the Z piezo regulation at a point) and the constant-impedance probe scan curve: the probe
// steps along X or Y, |Z| is held at every point, and the Z travel (the height) and the probe's
// DC current are recorded against the distance.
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
#include "run/secm/secm_constant_impedance.h"
#include "run/secm/secm_positioners.h"
#include "run/secm/secm_words.h"
#include "techniques/technique_id.h"

namespace qrx {

using namespace probe;

namespace {

constexpr int kMotorStepper = 1, kMotorPiezo = 2;
constexpr int kLinkOk = 171, kRunStopped = 172;
constexpr int kStatusLine1 = 180, kStatusLine2 = 181;
constexpr int kClockDivider = 83;
constexpr int kSensCode1 = 209, kGainStage1 = 213, kSensAmpsPerVolt = 473;
constexpr int kBandWord = 259, kRunSetupWord = 271, kSampleCount = 292, kClockWord = 318;
// The acquisition command's words 10..12: 0 and 1 as the engine has them, then the mode word.
constexpr int kAcqWord10 = 246, kAcqWord11 = 247, kAcqModeWord = 248;
constexpr int kAmplitudeCode = 243;
constexpr int kPane1 = 86, kPane2 = 90;
constexpr uint16_t kCmdStabilizingCap = 38, kCmdRunSetup = 43, kCmdAmplitudeCode = 83;
constexpr int kSamples = 2048;
constexpr int kAcqModeSamples = 2;
constexpr int kRampSteps = 80;
constexpr float kFrequencyFactor = 0.9999f;
constexpr float kClockHz = 50000000.0f;
constexpr int kRunErrorZAxis = 48;
constexpr int kConstantImpedanceKind = 4;

// The run cannot go on: stopped, or the line lost (a reader's deadline or a failed link check,
// after which a measurement leaves the last |Z| in place and must not be taken for a new one).
bool Gone(const CRunEngine& e)
{
    return e.m_block.I(kRunStopped) != 0 || e.m_bLinkLost != 0 || e.m_block.I(kLinkOk) == 0;
}

void ErrorBox(const char* text)
{
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Error);
}

} // namespace

// ---- shared stages ------------------------------------------------------------------------

bool CRunEngine::CiRefuse(float hz, int points, int lines)
{
    // Below its bands nothing is measured and the regulation would never end; a run without a
    // point has nothing to do. Both are said before anything moves.
    if (CiBandOf(hz).band == 0) {
        ErrorBox("The impedance of the probe is measured above 900 Hz only.\nChoose a higher frequency.");
        return true;
    }
    if (points <= 0 || lines <= 0) {
        ErrorBox(m_nTechnique == TECH_SECM
                     ? "The image area is smaller than one increment: there is no cell to measure."
                     : "The travel distance is shorter than one increment: there is no point to measure.");
        return true;
    }
    return false;
}

void CRunEngine::CiSaveSensitivity()
{
    m_nCiSavedSens = m_block.I(kSensCode1);
    for (int k = 0; k < 3; ++k) m_nCiSavedStages[k] = m_block.I(kGainStage1 + k);
    m_fCiSavedAmpsPerVolt = m_block.F(kSensAmpsPerVolt);
}

void CRunEngine::CiRestoreSensitivity()
{
    SetSensitivityIndex(m_nCiSavedSens);
    SetGainStages(m_nCiSavedStages[0], m_nCiSavedStages[1], m_nCiSavedStages[2]);
    m_block.F(kSensAmpsPerVolt) = m_fCiSavedAmpsPerVolt;
}

void CRunEngine::CiRestGenerator()
{
    ParamBlock& b = m_block;
    b.I(245) = 0;
    b.I(240) = 0;
    b.I(239) = 1;
    b.I(241) = 5368;
    b.I(242) = 0;
    b.I(243) = 0;
    b.I(244) = 0;
    SendCommand(CMD_SET_SINE_WAVE);
}

CRunEngine::CiEnd CRunEngine::CiExcitation(platform::DeviceContext* dc, bool keepDt)
{
    ParamBlock& b = m_block;
    auto lost = [&] { return Gone(*this); };
    if (m_bStabilizingCap) SendCommand(kCmdStabilizingCap);
    m_nPointCount = 0;
    SetPotentials(0.0f, m_fProbeE);
    if (!DropsAndPreconditioning(*this, dc)) return CiEnd::Stopped;
    CellOn();
    if (QuietTime(dc) || lost()) return CiEnd::Stopped;

    const CiBand band = CiBandOf(m_fFrequency);
    if (band.band == 0) return CiEnd::Stopped;
    if (band.runSetup) {
        b.I(kRunSetupWord) = 1;
        SendCommand(kCmdRunSetup);
    }
    const int range = band.rangeVolts > 5.0f ? 1 : 0;
    SetRanges(range, range);
    if (band.band == 3) SetPotentialAndSignalFilters(band.potentialFilter, band.signalFilter);
    else
        SetFilters(band.potentialFilter, FilterCodeForSensitivity(band.sensitivityFilterShift, b.I(kSensCode1)),
                   band.signalFilter);
    b.I(kSampleCount) = kSamples;
    const float asked = m_fFrequency;
    const float produced = SetSineGenerator();
    m_fFrequency = CiFrequencyAfterGenerator(asked, produced);
    ChooseClockDivider(produced, band.dividerStart);
    const int divider = b.I(kClockDivider);
    const float dt = static_cast<float>(divider) / kClockHz;
    const int bin = CiExpectedBin(kSamples, m_fFrequency, dt);
    // Without a sampling clock, or with the excitation on bin 0 (within half a bin of the
    // sampling rate), the bin pick would read outside the record: nothing can be measured.
    if (divider <= 0 || bin < 1 || bin > kSamples - 2) {
        ErrorBox("The frequency lies too close to the sampling rate to be measured.\n"
                 "Choose a slightly different frequency.");
        return CiEnd::Stopped;
    }
    m_fImpedanceDt = dt;
    if (keepDt) m_fSampleInterval = dt;
    b.I(kAcqWord10) = 0;
    b.I(kAcqWord11) = 1;
    b.I(kAcqModeWord) = kAcqModeSamples;
    b.I(kClockWord) = SaturatingTrunc(static_cast<float>(divider) + 0.1f);
    SetTimerWords(dt);
    b.I(kBandWord) = band.bandWord;
    m_iFftBin = bin;
    MeasureImpedanceAtFrequency(dc);
    if (lost()) return CiEnd::Stopped;
    SetRanges(1, 1);
    return lost() ? CiEnd::Stopped : CiEnd::Done;
}

void CRunEngine::CiRecentreZ()
{
    m_nStepperBit1 = 0;
    m_nStepperReport = 1;
    m_nStepperBit3 = 1;
    m_bStepperPrepareOnly = 0;
    const probe::CiRecentre r = probe::CiRecentreZ(g_fPiezoPositionZ, m_fMaxIncr);
    if (!r.moves) return;
    if (r.piezoFirst) {
        RampPiezo(2, kRampSteps, r.piezo);
        MoveStepperZ(r.stepper);
    } else {
        MoveStepperZ(r.stepper);
        RampPiezo(2, kRampSteps, r.piezo);
    }
}

CRunEngine::CiEnd CRunEngine::CiApproach(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const float m = m_fMaxIncr, zset = m_fImpedanceSetOhm;
    const CiGains g = CiGainsOf(m);
    const double limit = b.I(85);
    float step = 0.0f;
    int count = 0;
    m_fCiTotal = 0.0f;
    m_fCiR1 = m_fCiR2 = m_fCiR3 = 1.0f;
    for (;;) {
        // Beside the travel checks of the law's sign convention, the position the step really
        // goes to: a set impedance the probe cannot reach (below |Z| far from the substrate over
        // an insulator) drives the probe away for good, and that must end at the travel too.
        const double next = g_dStepperPositionZ + (step == 0.0f ? -0.001 : static_cast<double>(step));
        if (g_dStepperPositionZ - step < 0.0 || g_dStepperPositionZ + step > limit || next < 0.0 || next > limit) {
            SendControl(CTL_ABORT);
            ShowRunError(34);
            return CiEnd::Stopped;
        }
        if (step == 0.0f) step = -0.001f;
        MoveStepperZ(step);
        if (m_bPositionerFailed || Gone(*this)) return CiEnd::Stopped;
        m_fCiTotal += step;
        MeasureImpedanceAtFrequency(dc);
        if (Gone(*this)) return CiEnd::Stopped;
        StatusText(dc,
                   platform::Format("Approaching...    g_za=%.4fum  incr=%.4fum  z dist=%.2fum  Z=%.3e   ",
                                    g_dStepperPositionZ, static_cast<double>(step), static_cast<double>(m_fCiTotal),
                                    static_cast<double>(m_fImpZ)),
                   kStatusLine1);
        m_fCiR3 = m_fCiR2;
        m_fCiR2 = m_fCiR1;
        m_fCiR1 = m_fImpZ / zset;
        if (CiInBand(m_fImpZ, zset, m_fTolerance)) break;
        step = CiStep(g, m_fCiR1, m_fCiR2, m_fCiR3, CiLimit(m, count < 5));
        ++count;
        if (CheckStopPause(dc)) return CiEnd::Stopped;
    }
    m_fCiR1 = m_fCiR2 = m_fCiR3 = 1.0f;
    return CiEnd::Done;
}

CRunEngine::CiEnd CRunEngine::CiRegulate(platform::DeviceContext* dc, bool cautious, bool lowest)
{
    ParamBlock& b = m_block;
    const float m = m_fMaxIncr, zset = m_fImpedanceSetOhm;
    const CiGains g = CiGainsOf(m);
    // A Z piezo driven open loop moves by whole converter codes: where the band is narrower than
    // a code, |Z| jumps over it back and forth for ever. The point is held once the last two
    // readings of this point lie on either side of Zset within two codes.
    const bool openLoop = !g_bClosedLoopPiezo && (m_nModel == kModelNumberSm10 || m_nModel == kModelNumberSm20);
    const float rangeZ = b.F(122);
    int lastCode = CiOpenLoopCode(g_fPiezoPositionZ, rangeZ);
    bool movedSinceReading = false;
    float step = 0.0f;
    for (;;) {
        if (step != 0.0f) {
            const float before = g_fPiezoPositionZ;
            MovePiezoZ(step);
            // A step beyond the Z piezo's range is refused with its message and |Z| cannot
            // change: the same step would be asked for again and again. The run ends here.
            if (g_fPiezoPositionZ == before || m_bPositionerFailed || Gone(*this))
                return CiEnd::Stopped;
            m_fCiTotal += g_fPiezoPositionZ - before;
            if (lowest) m_fCiLowestZ = std::min(m_fCiLowestZ, g_fPiezoPositionZ);
            movedSinceReading = true;
        }
        MeasureImpedanceAtFrequency(dc);
        if (Gone(*this)) return CiEnd::Stopped;
        StatusText(dc,
                   platform::Format("incr=%.4fum  z dist=%.2fum  Imp=%.3e     ", static_cast<double>(step),
                                    static_cast<double>(m_fCiTotal), static_cast<double>(m_fImpZ)),
                   kStatusLine2);
        m_fCiR3 = m_fCiR2;
        m_fCiR2 = m_fCiR1;
        m_fCiR1 = m_fImpZ / zset;
        if (CiInBand(m_fImpZ, zset, m_fTolerance)) break;
        const int code = CiOpenLoopCode(g_fPiezoPositionZ, rangeZ);
        if (openLoop && movedSinceReading && CiBracketedWithinTwoCodes(m_fCiR1, m_fCiR2, code, lastCode)) break;
        lastCode = code;
        step = CiStep(g, m_fCiR1, m_fCiR2, m_fCiR3, CiLimit(m, cautious));
        if (CheckStopPause(dc)) return CiEnd::Stopped;
    }
    CiRestoreSensitivity();
    return CiEnd::Done;
}

// ---- the scan curve -----------------------------------------------------------------------

void CRunEngine::RunProbeScanCurveConstantImpedance(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    CiSaveSensitivity();
    const int axis = m_nScanDirection;
    if (axis == 2) {
        ShowRunError(kRunErrorZAxis);
        return;
    }
    if (axis != 0 && axis != 1) return;
    const float travel = m_fXDistance;
    const float d = std::fabs(travel);
    const float hz = kFrequencyFactor * m_fFrequency;
    const CiScanPlan plan = CiPlanScan(travel, m_fIncrDistance);
    if (CiRefuse(hz, plan.points, 1)) return;
    const int half = m_nMaxPoints / 2;
    float* X = XBuffer();
    float* Y = YBuffer();
    if (!X || !Y || half <= 0) {
        ShowRunError(kRunErrorNoMemory);
        return;
    }
    // The stored points stop at half the data length: the currents fill the other half.
    const int points = std::min(plan.points, half);

    // ---- positioners ----
    const float range = b.F(120 + axis);
    int usePiezo = d > range ? 0 : 1;
    if (m_nMotorSelection == kMotorStepper) usePiezo = 0;
    else if (m_nMotorSelection == kMotorPiezo && !usePiezo)
        WarningBox("Scan distance exceeds piezo range.\nStepper motor will be used for scanning.");
    m_bPiezoInUse = 1;
    m_bStepperInUse = 1;
    PreparePositioners();
    if (!PositionersReady()) return;
    if (!usePiezo) {
        const double end = StepperPositionOf(axis + 1) + travel;
        if (end < 0.0 || end > b.I(85)) {
            ShowRunError(34);
            return;
        }
    }
    m_fFrequency = hz;
    const float incr = plan.incr;
    m_fIncrDistance = incr;
    const float dStep = travel > 0 ? incr : -incr;
    // The X step a reopened file rebuilds its distances from (point k at (k + 1) steps).
    m_fSampleInterval = dStep;
    b.I(300) = usePiezo;

    // ---- live plot: height left, current right, both against the distance ----
    m_nProbeScanKind = kConstantImpedanceKind;
    m_plot.m_nImageKind = kConstantImpedanceKind;
    const float currentHalf = b.F(kSensAmpsPerVolt) / 10.0f;
    auto drawPane = [&](bool right) {
        const int first = right ? kPane2 : kPane1;
        b.F(first) = std::min(0.0f, travel);
        b.F(first + 1) = std::max(0.0f, travel);
        b.F(first + 2) = right ? -currentHalf : -2.0f;
        b.F(first + 3) = right ? currentHalf : 2.0f;
        if (right) SelectRightPane(dc);
        else SelectLeftPane(dc);
        m_nPlotChannel = right ? 1 : 0;
        if (!dc) return;
        m_plot.m_nPlotKind = right ? 1 : 0;
        m_plot.SetAxisTitles();
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
        m_plot.m_bPenUp = true;
    };
    SelectWholeArea(dc);
    if (dc) m_plot.FillBackground(dc);
    drawPane(false);
    drawPane(true);
    SelectWholeArea(dc);
    m_bLivePlotReady = 1;

    // ---- excitation, Z re-centring, approach ----
    bool go = CiExcitation(dc, false) == CiEnd::Done;
    if (go) {
        CiRecentreZ();
        go = !m_bPositionerFailed && !m_bLinkLost && !b.I(kRunStopped);
    }
    if (go) go = CiApproach(dc) == CiEnd::Done;
    if (go) {
        if (!usePiezo) {
            ReadStepperPosition(axis + 1);
        } else {
            // The stage takes the probe by e and the piezo brings it back by e: the probe stays
            // where it is and the piezo gains room for the whole travel.
            const float p = PiezoPositionOf(axis);
            float e = 0.0f;
            if (travel > 0 && !(d < range - p)) e = d - (range - p);
            else if (travel < 0 && !(d < p)) e = -(d - p);
            if (e != 0.0f) {
                MoveStepper(axis + 1, e);
                RampPiezo(axis, kRampSteps, -e);
            }
        }
        go = !m_bPositionerFailed && !m_bLinkLost && !b.I(kRunStopped);
    }

    // ---- the points ----
    float distance = 0.0f;
    for (int k = 0; go && k < points;) {
        if (!usePiezo) {
            m_nStepperBit1 = 0;
            m_nStepperReport = 0;
            m_nStepperBit3 = 1;
            m_bStepperPrepareOnly = 0;
            m_fStepperSpeed = std::min(50.0f * incr, static_cast<float>(b.I(84)));
            if (axis == 0) MoveStepperX(dStep);
            else MoveStepperY(dStep);
        } else if (axis == 0) {
            MovePiezoX(dStep);
        } else {
            MovePiezoY(dStep);
        }
        if (m_bPositionerFailed || Gone(*this)) break;
        if (CiRegulate(dc, k < 5, false) != CiEnd::Done) break;
        // The DC current with the sine off.
        const int32_t amplitude = b.I(kAmplitudeCode);
        b.I(kAmplitudeCode) = 0;
        SendCommand(kCmdAmplitudeCode);
        SleepMs(25.0f);
        const float amps = ReadProbeCurrent(0.1f);
        b.I(kAmplitudeCode) = amplitude;
        if (Gone(*this)) break;
        SendCommand(kCmdAmplitudeCode);
        distance += dStep;
        X[k] = distance;
        Y[k] = m_fCiTotal;
        Y[half + k] = amps;
        LogValue(&X[k]);
        LogValue(&Y[k]);
        LogValue(&Y[half + k]);
        StatusText(dc,
                   platform::Format("Distance=%.2fum  Imp=%.3eohm  Z Dist=%.2fum  i=%.3eA", static_cast<double>(distance),
                                    static_cast<double>(m_fImpZ), static_cast<double>(m_fCiTotal),
                                    static_cast<double>(amps)) +
                       std::string(63, ' '),
                   kStatusLine1);
        SelectLeftPane(dc);
        m_nPlotChannel = 0;
        ScaleLivePlot(dc, Y[k]);
        if (dc) PlotWrapped(dc, X[k], Y[k]);
        SelectRightPane(dc);
        m_nPlotChannel = 1;
        ScaleLivePlot2(dc, Y[half + k]);
        if (dc) PlotWrapped(dc, X[k], Y[half + k]);
        SelectWholeArea(dc);
        if (g_bRedrawRequest) {
            RedrawLivePlot(dc);
            g_bRedrawRequest = 0;
        }
        ShowLivePlot();
        m_nPointCount = ++k;
        if (k >= points) break;
        if (CheckStopPause(dc)) break;
    }

    // ---- teardown ----
    // A line that stopped answering the link check is lost for the rest of the run.
    NoteLostLinkOnce();
    SendControl(CTL_ABORT);
    b.I(kRunStopped) = 0;
    SleepMs(100.0f);
    if (!m_bLinkLost) CiRestGenerator();
    if (!usePiezo && !m_bLinkLost) ReadStepperPosition(axis + 1);
    platform::Beep();
    g_bSkipRequest = 0;
    g_bStopRequest = 0;
    b.I(kRunStopped) = 0;
    CellOff();
    LayOutImaginaryBehindReal(*this);
    ShowLivePlot(true);
}

} // namespace qrx
