// The Z probe constant current control: the probe is brought to the set current by the stepper
// when it is not there already, then for the run time the Z piezo is moved every sample
// interval so that the current stays at the set current. The run records |i| and the Z travel
// z against time; z goes to the second half of the Y buffer while the run lasts and behind
// the currents at the end. Unlike the other constant-current runs the substrate's kind is a
// setting (Substrate Property), not inferred from the bulk current.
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
#include "run/secm/secm_curves.h"
#include "run/secm/secm_positioners.h"
#include "run/secm/secm_words.h"
#include "platform/text/checked_number.h"

namespace qrx {

using namespace probe;

namespace {

constexpr int kStatusLine1 = 180, kStatusLine2 = 181;
constexpr double kBackoffSteps = 10.0;
constexpr int kSlowRegulationPoints = 10;
constexpr float kStartReadingSeconds = 0.1f;
constexpr int kPane1 = 86, kPane2 = 90;

} // namespace

void CRunEngine::RunZProbeConstantCurrent(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    m_nPointCount = 0;
    if (RefuseZeroSetCurrent()) return;
    const float m = m_fMaxIncr;
    const float iset = std::fabs(m_fCurrent1);
    const float si = m_fSampleInterval > 0.0f ? m_fSampleInterval : CcMainsPeriod(m_nLineFrequency);
    const float runTime = m_fRunTimeParam;
    const bool conductor = m_nScanDirection == 1;
    m_nCcError = 0;

    // ---- positioners ----
    // The stepper's positions are read only when no earlier run or command found them inside
    // the travel: without that the run could never start, and would end without a word.
    m_bStepperInUse = g_bStepperReady ? 0 : 1;
    m_bPiezoInUse = 1;
    PreparePositioners();
    m_bStepperInUse = 0;
    if (!PositionersReady()) return;

    // ---- set-up ----
    SetSensitivityIndex(b.I(209));
    SetGainStages(b.I(213), b.I(214), b.I(215));
    SetSensitivityIndex2(b.I(210));
    SetGainStages2(0, 0, 0);
    SetPotentials(0.0f, m_fProbeE);
    SetE2(m_fSubstrateE);
    b.I(172) = 0;
    SetFilters(m_nPotentialFilter, m_nIeFilterStage, m_nSignalFilter);
    g_bStopRequest = 0;

    // The points: times in X, currents in Y, z in the second half of Y. A run that reaches half
    // the data length ends there and keeps what it has.
    float* X = XBuffer();
    float* Y = YBuffer();
    const int64_t length = std::min<int64_t>(
        {static_cast<int64_t>(BufferSize(kBufX)), static_cast<int64_t>(BufferSize(kBufY)), m_nMaxPoints});
    const int32_t half = static_cast<int32_t>(std::max<int64_t>(length / 2, 0));
    if (!X || !Y || half < 1) {
        ShowRunError(5);
        return;
    }
    b.I(292) = platform::TruncHeld<int32_t>(std::min(runTime / si + 0.001f, 2.0e9f));

    // ---- live plot: |i| left, z right, both against time ----
    const float radius = m_fTipRadius > 0.0f ? m_fTipRadius : 1.0f;
    b.F(kPane1) = b.F(kPane2) = 0.0f;
    b.F(kPane1 + 1) = b.F(kPane2 + 1) = std::min(runTime, 10.0f) > 0.0f ? std::min(runTime, 10.0f) : 10.0f;
    b.F(kPane1 + 2) = 0.0f;
    b.F(kPane1 + 3) = 2.0f * iset;
    b.F(kPane2 + 2) = -radius;
    b.F(kPane2 + 3) = radius;
    int32_t k = 0;
    auto drawPane = [&](bool right, bool points) {
        if (right) SelectRightPane(dc);
        else SelectLeftPane(dc);
        m_nPlotChannel = right ? 1 : 0;
        if (!dc) return;
        m_plot.m_nPlotKind = right ? 1 : 0;
        m_plot.SetAxisTitles();
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
        m_plot.m_bPenUp = true;
        if (!points) return;
        for (int32_t j = 0; j < k; ++j) PlotWrapped(dc, X[j], right ? Y[half + j] : Y[j]);
    };
    auto drawAll = [&](bool points) {
        SelectWholeArea(dc);
        if (dc) m_plot.FillBackground(dc);
        drawPane(false, points);
        drawPane(true, points);
        SelectWholeArea(dc);
    };
    drawAll(false);
    m_bLivePlotReady = 1;

    float z = 0.0f;
    uint32_t startTick = 0;
    bool full = false;
    // Stores one point (time, |i|, z), draws it and grows the axes; false when the buffer is full.
    auto store = [&](float amps) {
        if (k >= half) {
            full = true;
            return false;
        }
        const float t = static_cast<float>(k) * si;
        X[k] = t;
        Y[k] = amps;
        Y[half + k] = z;
        LogValue(&X[k]);
        LogValue(&Y[k]);
        LogValue(&Y[half + k]);
        ++k;
        m_nPointCount = k;
        bool redraw = false;
        while (t > b.F(kPane1 + 1) && std::isfinite(t)) {
            b.F(kPane1 + 1) = b.F(kPane2 + 1) = 2.0f * b.F(kPane1 + 1);
            redraw = true;
        }
        if (std::isfinite(amps) && amps > b.F(kPane1 + 3)) {
            while (amps > b.F(kPane1 + 3)) b.F(kPane1 + 3) *= 2.0f;
            redraw = true;
        }
        if (std::isfinite(z) && (z > b.F(kPane2 + 3) || z < b.F(kPane2 + 2))) {
            const float top = std::max(b.F(kPane2 + 3), radius * std::ceil(z / radius));
            const float bottom = std::min(b.F(kPane2 + 2), radius * std::floor(z / radius));
            b.F(kPane2 + 3) = top;
            b.F(kPane2 + 2) = bottom;
            redraw = true;
        }
        if (redraw) {
            drawAll(true);
        } else if (dc) {
            SelectLeftPane(dc);
            m_nPlotChannel = 0;
            PlotWrapped(dc, t, amps);
            SelectRightPane(dc);
            m_nPlotChannel = 1;
            PlotWrapped(dc, t, z);
            SelectWholeArea(dc);
        }
        ShowLivePlot();
        return true;
    };

    CcFeedback law;
    law.gains = CcZControlGains(m);
    law.mode = conductor ? CcApproachMode::Conductor : CcApproachMode::Insulator;
    bool repositioned = false;
    float amps = 0.0f;
    const float period = std::max(b.F(73), 1e-9f);

    // ---- Z piezo back into 20 .. 60 um ----
    m_fStepperSpeed = 200.0f;
    m_nStepperBit1 = m_nStepperBit3 = 0;
    m_nStepperReport = 1;
    m_bStepperPrepareOnly = 0;
    {
        const CcRecentre r = CcRecentreZ(g_fPiezoPositionZ, kBackoffSteps * m, true);
        if (r.moves) {
            if (r.piezo < 0.0f) {
                RampPiezo(2, kCcRampSteps, r.piezo);
                MoveStepper(3, r.stepper);
            } else {
                MoveStepper(3, r.stepper);
                RampPiezo(2, kCcRampSteps, r.piezo);
            }
            repositioned = true;
        }
    }
    if (m_bPositionerFailed || m_bLinkLost) goto end;

    // ---- cell and quiet phase ----
    CellOn();
    {
        const uint32_t quietStart = platform::GetClock().TickCount();
        const uint32_t quietMs = platform::TruncOr<uint32_t>(std::clamp(m_fQuietTime, 0.0f, 4.0e6f) * 1000.0f, 0u);
        do {
            if (!ReadProbeAmps(CcMainsPeriod(m_nLineFrequency), &amps)) goto end;
            m_fCcQuietAmps = amps;
            StatusText(dc, platform::Format("Quiet Time =%.1f  i=%.3eA  ",
                                            static_cast<float>(platform::TicksSince(quietStart)) / 1000.0f, amps));
            PumpMessages();
            if (g_bStopRequest) goto end;
        } while (platform::TicksSince(quietStart) < quietMs);
        StatusText(dc, std::string(86, ' '));
        m_fI0 = m_fCcQuietAmps;
    }
    if (!ReadProbeAmps(kStartReadingSeconds, &amps)) goto end;
    startTick = platform::GetClock().TickCount();
    (void)startTick;

    // ---- the stepper approach, when the probe is not at the set current ----
    if (repositioned || (!conductor && amps >= 1.05f * iset) || (conductor && amps <= 0.95f * iset)) {
        EnterConstantCurrentMode(CcConversions(kStartReadingSeconds, period));
        if (m_bLinkLost) goto end;
        m_nStepperReport = 0;
        CcApproachSettings approach;
        approach.first = -0.001f;
        approach.zControl = true;
        approach.checkUpperTravel = true;
        const CcEnd how = ConstantCurrentApproach(dc, law, approach, [&](float s, float a) {
            z += s;
            if (!store(a)) return false;
            StatusText(dc,
                       platform::Format("Approaching...  time=%.1fs  incr=%.4fum  z dist=%.2fum  i=%.3eA     ",
                                        X[k - 1], s, z, a),
                       kStatusLine1);
            return true;
        });
        if (how != CcEnd::Done) goto end;
        amps = m_fCcLastAmps;
        SendControl(CTL_ABORT);
        StatusText(dc, std::string(86, ' '));
        b.I(172) = 0;
        Wait(100);
    }

    // ---- the regulation for the run time ----
    b.I(172) = 0;
    law.Push(amps / iset);
    {
        float s = 0.0f;
        EnterConstantCurrentMode(CcConversions(si, period));
        if (m_bLinkLost) goto end;
        SleepMs(1.0f);
        const float rangeZ = b.F(122);
        for (int point = 0;; ++point) {
            if (g_fPiezoPositionZ + s < 0.0f || g_fPiezoPositionZ + s > rangeZ) {
                EndConstantCurrentOnError(38);
                goto end;
            }
            g_fPiezoPositionZ += s;
            StatusText(dc, platform::Format("Piezo:  zincr=%.4fum     ", s), kStatusLine2);
            SendConstantCurrentPiezoStep(g_fPiezoPositionZ);
            if (!ReadConstantCurrentSum(&amps)) goto end;
            z += s;
            if (!store(amps)) goto end;
            const float t = X[k - 1];
            StatusText(dc,
                       platform::Format("time = %.1fs  incr=%.4fum  z dist=%.2fum  i=%.3eA         ", t, s, z, amps),
                       kStatusLine1);
            law.Push(amps / iset);
            s = law.Step();
            if (const int e = CcSafetyError(law.mode, amps, m_fCcQuietAmps, iset)) {
                EndConstantCurrentOnError(e);
                goto end;
            }
            s = CcLimitStep(s, point < kSlowRegulationPoints ? m / 5.0f : m);
            if (CheckStopPause(dc)) goto end;
            if (t > runTime) {
                SendControl(CTL_ABORT);
                SleepMs(100.0f);
                break;
            }
        }
    }

end:
    if (full && !m_bLinkLost) {
        SendControl(CTL_ABORT);
        platform::MessageBox("The data buffer is full.\nThe run ends here and keeps the points measured so far.",
                             "Warning", platform::MbButtons::Ok, platform::MbIcon::Warning);
    }
    g_bStopRequest = 0;
    b.I(172) = 0;
    CellOff();
    MoveSecondChannelBehind(X, Y, k, half);
    m_nPointCount = k;
}

} // namespace qrx
