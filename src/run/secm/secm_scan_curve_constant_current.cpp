// The probe scan curve in constant-current mode: after the stepper has brought the probe to
// the set current, the probe steps along X or Y and at every position its height is regulated
// until the current lies in the band; the curve is the height (the Z travel since the first
// point) against the position. On the workstation without a piezo stage (model Sm00) the
// stepper regulates the height, every step acknowledged.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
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
constexpr int kRunErrorZAxis = 47;

} // namespace

// Every refusal up to the end of preconditioning returns before this method has switched the cell
// on. From the recentring onwards, each failure or stop jumps to the end label, so the cell is
// switched off and the points stored so far are kept. For each point the probe is moved one step
// sideways, the current read, the height regulated, and the position and height stored.
void CRunEngine::RunProbeScanCurveConstantCurrent(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const int axis = m_nScanAxis;
    if (axis == 2) {
        ShowRunError(kRunErrorZAxis);
        return;
    }
    if (axis != 0 && axis != 1) return;
    if (RefuseZeroSetCurrent()) return;
    const float travel = m_fXDistance;
    const float d = std::fabs(travel);
    const float m = m_fMaxIncr;
    const float iset = std::fabs(m_fCurrent1);
    const bool stepperZ = m_nModel == kModelNumberSm00;
    m_nCcError = 0;
    m_nPointCount = 0;

    const CcScanPlan plan = CcPlanScan(travel, m_fIncrDistance);
    if (plan.points <= 0) {
        platform::MessageBox("The travel distance is shorter than one increment: there is no point to measure.",
                             "Error", platform::MbButtons::Ok, platform::MbIcon::Error);
        return;
    }
    float* X = XBuffer();
    float* Y = YBuffer();
    // The smallest of both buffers and the point limit counts, since X[k] and Y[k] are written for
    // every k below plan.points without a further check.
    const int64_t capacity = std::min<int64_t>(
        {static_cast<int64_t>(BufferSize(kBufX)), static_cast<int64_t>(BufferSize(kBufY)), m_nMaxPoints});
    if (!X || !Y || plan.points > capacity) {
        ShowRunError(kRunErrorNoMemory);
        return;
    }

    // ---- positioners: the piezo regulates Z unless the stepper must ----
    const float range = b.F(120 + axis);
    // One reason is enough to scan by stepper: with a range of 100, a distance of 120 goes to the
    // stepper even when the piezo is selected. The warning below appears only where that overrides
    // an explicit piezo selection.
    bool byStepper = stepperZ || m_nMotorSelection == kMotorStepper || d > range;
    if (!stepperZ && m_nMotorSelection == kMotorPiezo && d > range)
        WarningBox("Scan distance exceeds piezo range.\nStepper motor will be used for scanning.");
    // The stepper is needed even when the piezo scans, because the recentring and the approach use
    // it. Both flags have to be set before PreparePositioners runs.
    m_bStepperInUse = 1;
    m_bPiezoInUse = stepperZ ? 0 : 1;
    PreparePositioners();
    if (!PositionersReady()) return;
    if (byStepper) {
        // The travel keeps its sign here, so a start at 500 with a travel of -600 ends at -100 and
        // is refused, as is an end above word 85.
        const double end = StepperPositionOf(axis + 1) + travel;
        if (end > b.I(85) || end < 0) {
            ShowRunError(34);
            return;
        }
    }

    // ---- set-up ----
    SetProbeScanChannels(0, true);
    b.I(172) = 0;
    if (Precondition(dc)) return;
    SetPotentials(0.0f, m_fProbeE);
    SetFilters(m_nPotentialFilter, m_nIeFilterStage, m_nSignalFilter);
    // A stop request left from earlier would otherwise end the scan at its first point.
    g_bStopRequest = 0;
    const float incr = plan.incr;
    m_fIncrDistance = incr;
    const float step = travel > 0 ? incr : -incr;
    m_fSampleInterval = step; // the X step a reopened file rebuilds its distances from

    // ---- live plot: height against the distance ----
    SelectWholeArea(dc);
    m_plot.m_nImageKind = kCcSecmMode;
    // Zero is in the range for both directions: a travel of -50 gives an axis from -50 to 0.
    m_plot.m_fXMin = std::min(0.0f, travel);
    m_plot.m_fXMax = std::max(0.0f, travel);
    m_plot.m_fYMin = -m_fTipRadius;
    m_plot.m_fYMax = m_fTipRadius;
    auto drawAxes = [&]() {
        if (!dc) return;
        m_plot.FillBackground(dc);
        m_plot.SetAxisTitles();
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
    };
    drawAxes();
    m_bLivePlotReady = 1;

    float h0 = 0.0f;
    auto zNow = [&]() { return stepperZ ? static_cast<float>(g_dStepperPositionZ) : g_fPiezoPositionZ; };
    CcFeedback law;
    law.gains = CcImagingGains(m);

    // ---- the piezo gains room for the scan, Z piezo to 40 um ----
    m_fStepperSpeed = 2000.0f;
    m_nStepperBit1 = m_nStepperBit3 = 0;
    m_nStepperReport = 1;
    m_bStepperPrepareOnly = 0;
    if (!byStepper && m_nMotorSelection == kMotorPiezo) {
        // With a range of 100, the piezo at 80 and a travel of 50, only 20 is free, so e is 30:
        // the stepper goes +30 and the piezo -30, to 50. The probe ends where it was and the piezo
        // can cover the whole travel. MoveStepper counts the axes from 1 and RampPiezo from 0.
        const float p = PiezoPositionOf(axis);
        float e = 0.0f;
        if (travel > 0 && d >= range - p) e = d - (range - p);
        else if (travel < 0 && d >= p) e = -(d - p);
        if (e != 0.0f) {
            MoveStepper(axis + 1, e);
            RampPiezo(axis, kCcRampSteps, -e);
        }
    }
    m_fStepperSpeed = 200.0f;
    if (!stepperZ) {
        const CcRecentre r = CcRecentreZ(g_fPiezoPositionZ, kCcBackoffSteps * m, false);
        // The sign decides the order. A negative piezo move, the direction in which the teardown
        // withdraws the probe, is finished before the stepper moves; a positive one waits for the
        // stepper.
        if (r.piezo < 0.0f) {
            RampPiezo(2, kCcRampSteps, r.piezo);
            MoveStepperZ(r.stepper);
        } else {
            MoveStepperZ(r.stepper);
            RampPiezo(2, kCcRampSteps, r.piezo);
        }
    }
    // The cell is still off here, yet the jump goes through the common end. The variables declared
    // after this point sit in a block of their own, because a goto may not jump over an
    // initialisation into the scope of that variable.
    if (m_bPositionerFailed || m_bLinkLost) goto end;

    // ---- cell, steady current, approach ----
    CellOn();
    {
        const uint32_t startTick = platform::GetClock().TickCount();
        if (!ConstantCurrentQuiet(dc, startTick, 1e-15f, "Quiet Time =%.1f  i=%.3eA  ")) goto end;
        m_fI0 = m_fCcQuietAmps;
        // The quiet current is the reference for the whole run: compared with the set current it
        // gives the substrate's kind, and later the safety check measures each point against it.
        law.mode = CcApproachModeOf(m_fCcQuietAmps, iset);
        const float period = std::max(b.F(73), 1e-9f);
        EnterConstantCurrentMode(CcConversions(CcMainsPeriod(m_nLineFrequency), period));
        if (m_bLinkLost) goto end;
        m_nStepperReport = 0;
        CcApproachSettings approach;
        approach.first = -0.001f;
        approach.outOfBandLimit = 1;
        approach.checkUpperTravel = true;
        if (ConstantCurrentApproach(dc, law, approach) != CcEnd::Done) goto end;
        // This ends the mode entered before the approach, so that the probe can be moved sideways.
        // Each point enters the mode again for its regulation and leaves it in the same way.
        SendControl(CTL_ABORT);
        b.I(172) = 0;
        SleepMs(100.0f);

        // ---- the points ----
        float x = 0.0f;
        static const char* const kFormats[2] = {
            "X=%.3fum  H = %+.4fum  i=%.3eA                                       ",
            "Y=%.3fum  H = %+.4fum  i=%.3eA                                                  "};
        for (int k = 0; k < plan.points; ++k) {
            if (byStepper) {
                // The regulation of the previous point switched the report off, so it is switched
                // on again for each sideways step.
                m_nStepperReport = 1;
                // The speed follows the step, so an increment of 0.5 gives 25, but never exceeds
                // word 84.
                m_fStepperSpeed = std::min(50.0f * incr, static_cast<float>(b.I(84)));
                if (axis == 0) MoveStepperX(step);
                else MoveStepperY(step);
            } else if (axis == 0) {
                MovePiezoX(step);
            } else {
                MovePiezoY(step);
            }
            if (m_bPositionerFailed || m_bLinkLost) goto end;
            float amps = 0.0f;
            if (!ReadProbeAmps(CcMainsPeriod(m_nLineFrequency), &amps)) goto end;
            PumpMessages();
            if (g_bStopRequest) goto end;
            // The law works on the ratio to the set current, where 1 means on target. Its history
            // is carried over from the approach and the earlier points.
            law.Push(amps / iset);
            float s = law.Step();
            // The check comes before the step is used, so a step computed from a bad current is
            // never carried out.
            if (const int e = CcSafetyError(law.mode, amps, m_fCcQuietAmps)) {
                EndConstantCurrentOnError(e);
                goto end;
            }
            s = CcLimitStep(s, law.gains.limit);
            EnterConstantCurrentMode(CcConversions(m_fIncrTime, period));
            if (m_bLinkLost) goto end;
            SleepMs(1.0f);
            m_nStepperReport = 0;
            m_nCcOutOfBand = 0;
            const CcEnd how = RegulateConstantCurrent(
                dc, law, s, m_fTolerance, 1, stepperZ,
                [&](float st) {
                    StatusText(
                        dc,
                        platform::Format(stepperZ ? "Stepper:  zincr=%.4fum       " : "Piezo:  zincr=%.4fum     ", st),
                        kStatusLine2);
                },
                [&](float a) {
                    // The baseline is set again at every reading of the first point, so it ends as
                    // the height at that point's last reading. All stored heights are relative to
                    // it.
                    if (k == 0) h0 = zNow();
                    StatusText(dc, platform::Format(kFormats[axis], x + step, zNow() - h0, a), kStatusLine1);
                });
            if (how != CcEnd::Done) goto end;
            SendControl(CTL_ABORT);
            SleepMs(100.0f);
            const float h = zNow() - h0;
            // The position is advanced before it is stored, so with a step of 0.5 the curve starts
            // at 0.5 and not at 0.
            x += step;
            X[k] = x;
            Y[k] = h;
            LogValue(&X[k]);
            LogValue(&Y[k]);
            // The count is raised only after both values are stored, so a run that ends early
            // keeps complete points only.
            m_nPointCount = k + 1;
            const float radius = m_fTipRadius > 0.0f ? m_fTipRadius : 1.0f;
            // The range grows by whole tip radii until the height fits.
            bool grown = false;
            if (std::isfinite(h) && h > m_plot.m_fYMax) {
                // With a radius of 5, a top of 5 and a height of 12, ceil(7 / 5) is 2 and the top
                // becomes 15. A height that is not finite is left out, since it would make the
                // axis infinite.
                m_plot.m_fYMax += radius * std::ceil((h - m_plot.m_fYMax) / radius);
                grown = true;
            }
            if (std::isfinite(h) && h < m_plot.m_fYMin) {
                m_plot.m_fYMin -= radius * std::ceil((m_plot.m_fYMin - h) / radius);
                grown = true;
            }
            if (grown) {
                RedrawLivePlot(dc);
                SelectWholeArea(dc);
            }
            if (dc) PlotWrapped(dc, x, h);
            ShowLivePlot();
        }
    }

end:
    // ---- the end: cell off, Z piezo withdrawn ----
    g_bStopRequest = 0;
    b.I(172) = 0;
    CellOff();
    // After a lost link or a failed positioner no more moves are sent, and with the stepper
    // regulating Z there is no piezo to withdraw.
    if (m_bLinkLost || m_bPositionerFailed || stepperZ) return;
    RampPiezo(2, kCcRampSteps, -g_fPiezoPositionZ);
    // The ramp is relative, so the position is set to exactly 0 to leave no rounding remainder.
    g_fPiezoPositionZ = 0.0f;
    MovePiezoZ(0.0f);
    MovePiezoXyz();
}

} // namespace qrx
