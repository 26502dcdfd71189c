// What every constant-current probe run shares: the instrument's constant-current mode
// (code 89) with its stepper and piezo step messages, the readings, the quiet phase, the
// stepper approach to the set current and the regulation at one position.
//
// Inside the mode each step message is answered by one 4-byte sum of the mode's N conversions;
// a stepper step adds one acknowledgement byte after the sum. The acknowledgement is always
// taken, also after the step that reached the set current, so that it never stands in the
// line before the answer of whatever follows the mode.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "run/secm/dialogs/stepper_commands.h"
#include "run/secm/secm_constant_current.h"
#include "run/secm/secm_positioners.h"
#include "run/secm/secm_words.h"

namespace qrx {

using namespace probe;

namespace {

// Brings the probe current to the set value by moving Z in a closed loop: send a step, read the
// summed current, push its ratio to the set current into CcFeedback and take the next step from
// it. ConstantCurrentApproach does this with the stepper, RegulateConstantCurrent with stepper or
// piezo. EnterConstantCurrentMode has to come first, since it fixes the conversion count that
// scales the sums. The safety tests compare with m_fCcQuietAmps, which ConstantCurrentQuiet
// measures outside the mode.
constexpr uint16_t kCmdConstantCurrent = 89;
constexpr uint8_t kStepperStepByte = 1, kPiezoStepByte = 2;
constexpr int kStepperAxisZ = 3;
constexpr int kStatusLine1 = 180;
// A stepper step inside the mode may take this long per um before the sum comes.
constexpr float kStepMsPerUm = 100.0f;

} // namespace

// Returns true when the run must not start. Both loops divide by the set current, so 0 is refused,
// and NaN and infinity with it.
bool CRunEngine::RefuseZeroSetCurrent()
{
    const float c = std::fabs(m_fCurrent1);
    if (c > 0.0f && std::isfinite(c)) return false;
    platform::MessageBox("The constant current is 0.\nSet a constant current to run in constant-current mode.", "Error",
                         platform::MbButtons::Ok, platform::MbIcon::Error);
    return true;
}

void CRunEngine::EnterConstantCurrentMode(int32_t n)
{
    // The count goes out as one 16-bit word, hence the clamp. It is kept in a member because
    // ReadConstantCurrentSum needs the same number to size its timeout and to scale the sum.
    m_nCcConversions = std::clamp(n, 1, 65535);
    m_block.I(290) = m_nCcConversions;
    m_nSiBetweenRuns = kStepperAxisZ;
    SendCommand(kCmdConstantCurrent);
    if (!m_block.I(171) && !m_bLinkLost) {
        LoseLink();
        m_block.I(172) = 1;
        ReportBrokenRun(nullptr, kRunErrorLinkFailed);
    }
}

// Returns the signed distance the counts stand for, not the one asked for, so the caller's
// position follows the motor. A step of 0.0125 um gives 12 counts and returns 0.012; on the
// half-step motor 24 counts also give 0.012.
double CRunEngine::SendStepperIncrement(float um)
{
    m_nStepperDirection = um > 0.0f ? 1 : 0;
    BuildStepperFlags();
    const uint32_t count = CcStepperCount(um, g_nStepperMotorType);
    m_block.I(327) = Low16(count);
    m_block.I(328) = High16(count);
    // The order is fixed: step byte, direction flags, low word, high word. The count carries no
    // sign, so the flags must be built from the direction first.
    SendControl(kStepperStepByte);
    SendControl(static_cast<uint8_t>(m_block.I(331) & 0xFF));
    SendWord(m_block.I(327));
    SendWord(m_block.I(328));
    // Where the stepper really goes: whole counts, half as far each on the half-step motor.
    const double moved = static_cast<double>(count) * 0.001 / (g_nStepperMotorType == 2 ? 2.0 : 1.0);
    return um > 0.0f ? moved : -moved;
}

// Sends an absolute position, unlike the stepper message, which sends a distance; the caller
// therefore updates g_fPiezoPositionZ before the call.
void CRunEngine::SendConstantCurrentPiezoStep(float position)
{
    m_block.I(194) = CcZPiezoCode(position, m_block.F(122));
    SendControl(kPiezoStepByte);
    SendWord(m_block.I(194));
}

bool CRunEngine::ReadConstantCurrentSum(float* amps)
{
    const float period = std::max(m_block.F(73), 1e-9f);
    // The wait covers the conversions plus the travel of the largest step: 1000 conversions of 10
    // us and a Max Z Incr of 0.5 um give 10 + 50 ms, to which the normal answer time is added. The
    // sum is capped at an hour.
    const float ms = static_cast<float>(m_nCcConversions) * period * 1000.0f + kStepMsPerUm * m_fMaxIncr;
    uint32_t sum = 0;
    if (!ReadRawBytes(4, platform::TruncHeld<uint32_t>(std::min(ms, 3.6e6f)) + kPositionerAnswerMs, &sum)) return false;
    const float i = CurrentOfVolts(ValueToVolts(static_cast<float>(sum), 1, static_cast<float>(m_nCcConversions)), 1);
    // The magnitude serves the regulation, while m_fLatestCurrent keeps the sign. On a failed read
    // *amps is left untouched.
    m_fCcLastAmps = std::fabs(i);
    m_fLatestCurrent = i;
    *amps = m_fCcLastAmps;
    return true;
}

// The byte's value is not looked at; only its arrival counts.
bool CRunEngine::ReadStepperAcknowledgement()
{
    uint32_t ack = 0;
    return ReadRawBytes(1, kPositionerAnswerMs, &ack);
}

bool CRunEngine::ReadProbeAmps(float seconds, float* amps)
{
    // The same conversion as the readings inside the mode, so that the bulk current and the
    // regulated currents compare.
    if (m_bLinkLost) return false;
    const float period = std::max(m_block.F(73), 1e-9f);
    const int32_t n = CcConversions(seconds, period);
    m_block.I(290) = n;
    m_block.I(291) = 0;
    SendCommand(CMD_READ_ADC_SUM);
    // I(172) is raised as well, so that the loops which test it end along with this failed
    // reading.
    if (!m_block.I(171)) {
        m_block.I(172) = 1;
        NoteLostLinkOnce();
        return false;
    }
    uint32_t sum = 0;
    const float ms = static_cast<float>(n) * period * 1000.0f;
    if (!ReadRawBytes(4, platform::TruncHeld<uint32_t>(std::min(ms, 3.6e6f)) + kPositionerAnswerMs, &sum)) return false;
    const float i = CurrentOfVolts(ValueToVolts(static_cast<float>(sum), 1, static_cast<float>(n)), 1);
    m_fCcLastAmps = std::fabs(i);
    m_fLatestCurrent = i;
    *amps = m_fCcLastAmps;
    return true;
}

// Waits for the current far from the substrate to settle and stores it as the reference for the
// safety tests. Each reading spans one mains period, which averages out hum. Running out of
// readings still succeeds with the last value; a stop or failed reading leaves the old reference
// in place.
bool CRunEngine::ConstantCurrentQuiet(platform::DeviceContext* dc, uint32_t startTick, float first, const char* format)
{
    const float mains = CcMainsPeriod(m_nLineFrequency);
    float previous = first, amps = 0.0f;
    for (int k = 0; k < kCcQuietReadings; ++k) {
        if (!ReadProbeAmps(mains, &amps)) return false;
        const float elapsed = static_cast<float>(platform::TicksSince(startTick)) / 1000.0f;
        StatusText(dc, platform::Format(format, elapsed, amps));
        PumpMessages();
        if (g_bStopRequest) return false;
        // A change from 1.0000 to 1.00005 nA gives 1.00005 and ends the wait. With a previous
        // reading of 0 the ratio is infinite or NaN, which fails the test, so the wait goes on.
        const float ratio = amps / previous;
        previous = amps;
        if (ratio >= 0.9999f && ratio <= 1.0001f) break;
    }
    StatusText(dc, std::string(86, ' '));
    m_fCcQuietAmps = amps;
    return true;
}

bool CRunEngine::WaitForStableCurrent(platform::DeviceContext* dc)
{
    // A reading of 0 is never taken for a stable one (it would divide by 0), and the wait
    // gives up after a fixed number of readings: a noisy current must not hold the raster.
    const float mains = CcMainsPeriod(m_nLineFrequency);
    float previous = 0.0f, amps = 0.0f;
    for (int k = 0; k < kCcStableReadings; ++k) {
        if (!ReadProbeAmps(mains, &amps)) return false;
        PumpMessages();
        if (g_bStopRequest) return false;
        // The first reading is compared with 0 and differs by 100 %, so at least two readings are
        // needed. True is returned after giving up too.
        const bool stable = amps > 0.0f && std::fabs(amps - previous) / amps <= 0.0001f;
        previous = amps;
        if (stable) break;
    }
    (void)dc;
    return true;
}

void CRunEngine::EndConstantCurrentOnError(int code)
{
    // The abort takes the instrument out of the mode before the error is shown.
    if (!m_bLinkLost) SendControl(CTL_ABORT);
    m_nCcError = code;
    ShowRunError(code);
}

// Each pass is one complete exchange, and the law is the caller's object, so its ratio history
// carries over into a following regulation.
CRunEngine::CcEnd CRunEngine::ConstantCurrentApproach(platform::DeviceContext* dc, CcFeedback& law,
                                                      const CcApproachSettings& set,
                                                      const std::function<bool(float, float)>& onPoint)
{
    const float iset = std::fabs(m_fCurrent1);
    const double limit = m_block.I(85);
    const float maxIncr = law.gains.limit;
    const double startZ = g_dStepperPositionZ;
    float s = set.first;
    int outOfBand = 0;
    for (int step = 0;; ++step) {
        if (g_dStepperPositionZ - s < 0.0 || (set.checkUpperTravel && g_dStepperPositionZ + s > limit)) {
            EndConstantCurrentOnError(34);
            return CcEnd::Failed;
        }
        // The count is at least 1, so a step of 0 would move the stepper anyway. Writing -0.001
        // makes the step shown and handed to onPoint agree with that one count, away from the
        // substrate.
        if (s == 0.0f) s = -0.001f;
        g_dStepperPositionZ += SendStepperIncrement(s);
        float amps = 0.0f;
        if (!ReadConstantCurrentSum(&amps) || !ReadStepperAcknowledgement()) return CcEnd::Stopped;
        if (onPoint && !onPoint(s, amps)) return CcEnd::Stopped;
        if (!set.zControl)
            StatusText(dc, platform::Format(set.format, s, static_cast<float>(g_dStepperPositionZ - startZ), amps),
                       kStatusLine1);
        law.Push(amps / iset);
        // The Z control must land within 1 % on either side; other runs only have to cross the
        // edge. With 2 nA set, 5 % tolerance and an insulator-like approach, anything below 2.1 nA
        // ends it.
        const bool reached =
            set.zControl ? CcInBand(amps, iset, 1.0f) : CcApproachReached(law.mode, amps, iset, m_fTolerance);
        if (reached) return CcEnd::Done;
        // With imaging gains for M = 0.1 and a first ratio of 4, the insulator law gives 0.8 + 0.3
        // + 0.008 = 1.108 um, which the limit below cuts to 0.1.
        s = law.Step();
        if (const int e = CcSafetyError(law.mode, amps, m_fCcQuietAmps, set.zControl ? iset : 0.0f)) {
            // Counts bad readings over the whole approach; a good one in between does not reset
            // it.
            if (++outOfBand >= set.outOfBandLimit) {
                EndConstantCurrentOnError(e);
                return CcEnd::Failed;
            }
        }
        // During the Z control's first five passes the next step is held to a fifth of the limit.
        // The very first step is set.first and does not pass through here.
        s = CcLimitStep(s, set.zControl && step < 5 ? maxIncr / 5.0f : maxIncr);
        if (CheckStopPause(dc)) return CcEnd::Stopped;
    }
}

// Works at one position until the current is in the band. The step s belongs to the caller: on
// success it keeps the last step sent, and the next call begins by moving by s again.
CRunEngine::CcEnd CRunEngine::RegulateConstantCurrent(platform::DeviceContext* dc, CcFeedback& law, float& s,
                                                      float tolerancePct, int outOfBandLimit, bool byStepper,
                                                      const std::function<void(float)>& before,
                                                      const std::function<void(float)>& shown)
{
    const float iset = std::fabs(m_fCurrent1);
    const float rangeZ = m_block.F(122);
    const double limit = m_block.I(85);
    for (;;) {
        if (byStepper) {
            if (g_dStepperPositionZ + s < 0.0 || g_dStepperPositionZ + s > limit) {
                EndConstantCurrentOnError(34);
                return CcEnd::Failed;
            }
            if (s == 0.0f) s = -0.001f;
            g_dStepperPositionZ += SendStepperIncrement(s);
        } else {
            // Tested before the position is changed, so on failure g_fPiezoPositionZ still holds
            // the last position sent.
            if (g_fPiezoPositionZ + s < 0.0f || g_fPiezoPositionZ + s > rangeZ) {
                EndConstantCurrentOnError(38);
                return CcEnd::Failed;
            }
            g_fPiezoPositionZ += s;
            m_fCcLowestZ = std::min(m_fCcLowestZ, g_fPiezoPositionZ);
            if (before) before(s);
            SendConstantCurrentPiezoStep(g_fPiezoPositionZ);
        }
        // For the piezo the callback runs before the message goes out; for the stepper it runs
        // after it, but still before the answer is read.
        if (byStepper && before) before(s);
        float amps = 0.0f;
        if (!ReadConstantCurrentSum(&amps)) return CcEnd::Stopped;
        if (byStepper && !ReadStepperAcknowledgement()) return CcEnd::Stopped;
        if (shown) shown(amps);
        // A successful reading returns before Push, so it does not enter the ratio history, unlike
        // in the approach. With 2 nA set and 1 % the band is 1.98 to 2.02 nA.
        if (CcInBand(amps, iset, tolerancePct)) return CcEnd::Done;
        law.Push(amps / iset);
        s = law.Step();
        if (const int e = CcSafetyError(law.mode, amps, m_fCcQuietAmps)) {
            // The counter is a member, so bad readings add up across calls until something outside
            // this loop resets it.
            if (++m_nCcOutOfBand >= outOfBandLimit) {
                EndConstantCurrentOnError(e);
                return CcEnd::Failed;
            }
        }
        s = CcLimitStep(s, law.gains.limit);
        // Asked only after the sum and any acknowledgement are read, so that a stop leaves no
        // answer of this step in the line.
        if (CheckStopPause(dc)) return CcEnd::Stopped;
    }
}

} // namespace qrx
