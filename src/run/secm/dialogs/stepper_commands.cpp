#include "run/secm/dialogs/stepper_commands.h"

#include <algorithm>
#include <cmath>

#include "link/command_frame.h"
#include "link/protocol_constants.h"
#include "link/timer_words.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "run/secm/secm_positioners.h"

namespace qrx {

int g_nStepperMotorType = 0;
double g_dStepperPeriodNm = 16000.0;
// The probe's stepper positions (secm_positioners.h): the runs and the probe controls share them.
double g_dStepperPositionX = 0.0, g_dStepperPositionY = 0.0, g_dStepperPositionZ = 0.0;
float g_fPiezoZero[3] = {0.0f, 0.0f, 0.0f};

double& StepperPositionOf(int axisWord)
{
    return axisWord == 1 ? g_dStepperPositionX : axisWord == 2 ? g_dStepperPositionY : g_dStepperPositionZ;
}

double StepperPeriodNmForType(int type) { return type == 0 ? 16000.0 : 10000.0; }

float StepperMaxSpeedForType(int type) { return type == 0 ? 3000.0f : type == 1 ? 1500.0f : 650.0f; }

void SetStepperMotorType(int type)
{
    g_nStepperMotorType = std::clamp(type, 0, 2);
    g_dStepperPeriodNm = StepperPeriodNmForType(g_nStepperMotorType);
}

void SpeedToTimerWords(double periodS, StepperTimerWords& w)
{
    // A period that is no number or below zero gives the shortest words; one beyond the
    // timer's reach (the endless period of a zero frequency too) the longest.
    const TimerWords t = TimerWordsForTicks(static_cast<float>(periodS * 100000000.0));
    w.mode = static_cast<uint32_t>(t.prescale);
    if (t.dividerSet) w.divider = static_cast<uint32_t>(t.divider);
    w.reload = static_cast<uint32_t>(t.reload);
}

double StepperPosition::Um(double periodNm, int motorType) const
{
    const double um = (EntryIndex() + SignedPeriods() * periodNm) / 1000.0;
    return motorType == 2 ? um / 2.0 : um;
}

uint16_t StepperDacWord(float volts)
{
    const double w = std::trunc(static_cast<double>(volts) / 5.0 * 65535.0 + 0.1);
    return platform::TruncHeld<uint16_t>(std::clamp(w, 0.0, 65535.0));
}

uint16_t StepperTableEntry(float volts)
{
    const double w = std::trunc(static_cast<double>(volts) * 65536.0 / 5.0 + 0.001);
    return platform::TruncHeld<uint16_t>(std::clamp(w, 0.0, 65535.0));
}

uint16_t StepperGainWord(float gain) { return WireWord(platform::TruncHeld<int64_t>(std::trunc(gain * 32768.0))); }

float StepperGainFromWord(uint16_t word) { return static_cast<float>(word / 32768.0); }

uint16_t StepperOffsetWord(float volts)
{
    const double v = volts;
    const double w = v > 0 ? std::trunc(v * 65536.0 / 5.0) : std::trunc(v * 65536.0 / 5.0 + 65536.0);
    return WireWord(platform::TruncHeld<int64_t>(w));
}

float StepperOffsetFromWord(uint16_t word)
{
    const double signedWord = word > 32768 ? word - 65536.0 : static_cast<double>(word);
    return static_cast<float>(signedWord * 5.0 / 65536.0);
}

std::array<uint16_t, 24> StepperDacCalibration::Words() const
{
    std::array<uint16_t, 24> w{};
    for (size_t k = 0; k < 8; ++k) {
        w[3 * k] = StepperGainWord(gain[k]);
        w[3 * k + 1] = StepperOffsetWord(offset[k]);
        w[3 * k + 2] = StepperGainWord(factor[k]);
    }
    return w;
}

StepperDacCalibration StepperDacCalibration::FromWords(const std::array<uint16_t, 24>& w)
{
    StepperDacCalibration c;
    for (size_t k = 0; k < 8; ++k) {
        c.gain[k] = StepperGainFromWord(w[3 * k]);
        c.offset[k] = StepperOffsetFromWord(w[3 * k + 1]);
        c.factor[k] = StepperGainFromWord(w[3 * k + 2]);
    }
    return c;
}

namespace {

std::vector<int64_t> SpeedFrame(int axis, int64_t distance, int64_t speed, uint16_t flags)
{
    return {axis, distance & 0xFFFF, (distance >> 16) & 0xFFFF, speed & 0xFFFF, (speed >> 16) & 0xFFFF, flags};
}

} // namespace

StepperSpeedWords ComputeStepperSpeedWords(double distanceUm, float speedUmS, int motorType,
                                           const StepperWordForm& form)
{
    // Type 2 doubles both quotients before they are cut to whole counts; doubling is exact in
    // either precision.
    StepperSpeedWords w;
    const auto singleBias = static_cast<float>(form.bias);
    float s = 0;
    double c = 0;
    if (form.singleArithmetic) {
        s = std::fabs(speedUmS) / 0.001f + singleBias;
        c = form.singleDistance ? static_cast<double>(std::fabs(static_cast<float>(distanceUm)) / 0.001f + singleBias)
                                : std::fabs(distanceUm) / 0.001 + form.bias;
    } else {
        s = static_cast<float>(std::fabs(static_cast<double>(speedUmS)) / 0.001 + form.bias);
        c = std::fabs(distanceUm) / 0.001 + form.bias;
        if (form.singleDistance) c = static_cast<float>(c);
    }
    if (motorType == 2) {
        s *= 2.0f;
        c *= 2.0;
    }
    constexpr double kWordMax = 4294967295.0;
    w.fits = static_cast<double>(s) <= kWordMax && c <= kWordMax;
    w.speedCount = w.fits ? platform::TruncHeld<int64_t>(s) : 0;
    w.distanceCount = w.fits ? platform::TruncHeld<int64_t>(c) : 0;
    for (float prescaled = s; prescaled > 32767.0f; prescaled /= 2.0f) w.prescale *= 2.0;
    w.turns = !(w.prescale + 0.001 > c);
    return w;
}

std::vector<int64_t> StepperHomeWords(int axis, float maxSpeedUmS, int motorType)
{
    const StepperSpeedWords w = ComputeStepperSpeedWords(29000.0, maxSpeedUmS, motorType, kServiceStepperWords);
    return SpeedFrame(axis, w.distanceCount, w.speedCount, ComputeMoveFlags(false, true, false, true));
}

std::vector<int64_t> StepperMoveBySpeedWords(int axis, float travelUm, float speedUmS, int motorType)
{
    // The service dialog sends the move whatever its prescale; the dialog's ranges keep both
    // counts inside their words.
    const StepperSpeedWords w = ComputeStepperSpeedWords(travelUm, speedUmS, motorType, kServiceStepperWords);
    return SpeedFrame(axis, w.distanceCount, w.speedCount, ComputeMoveFlags(travelUm >= 0, true, false, true));
}

std::vector<int64_t> StepperMoveByIncrementWords(int axis, float travelUm, float incrementUm, float frequencyHz,
                                                 int motorType, StepperTimerWords& timer)
{
    SpeedToTimerWords(1.0 / static_cast<double>(frequencyHz), timer);
    int64_t increment = platform::TruncHeld<int64_t>(std::trunc(static_cast<double>(incrementUm) * 1000.0 + 0.001));
    if (motorType == 2) increment *= 2;
    const float steps = incrementUm > 0 ? std::fabs(travelUm) / incrementUm : 0.0f;
    const auto count = platform::TruncHeld<int64_t>(steps);
    const bool bit1 = !(frequencyHz < 20.0f || increment < 20);
    return {axis,
            timer.reload,
            timer.mode,
            timer.divider & 0xFFFF,
            (timer.divider >> 16) & 0xFFFF,
            count & 0xFFFF,
            (count >> 16) & 0xFFFF,
            increment,
            ComputeMoveFlags(travelUm >= 0, bit1, false, true)};
}

std::string StepperTransferErrorText(int result) { return "Error " + std::to_string(result) + "."; }

uint32_t StepperMoveDeadlineMs(double distanceNm, double speedNmPerS)
{
    double travelMs = speedNmPerS > 0 ? std::fabs(distanceNm) / speedNmPerS * 1000.0 : 0.0;
    travelMs = std::min(travelMs, 3.6e6); // a slow move still ends within the hour
    return platform::TruncHeld<uint32_t>(travelMs * 1.1) + kStepperMoveMarginMs;
}

int StepperLink::SendCommand(uint16_t code, std::span<const int64_t> words)
{
    link.m_nModel = m_nModel;
    return qrx::SendCommand(link, CommandSender::Stepper, code, words);
}

int StepperLink::GuardedTransfer(std::span<const uint16_t> words, const std::function<void()>& onReady)
{
    for (int k = 0; k < 4; ++k) {
        const uint8_t guard = kStepperGuardBytes[k];
        if (!link.WriteByte(guard)) return k + 1;
        if (link.ReadByteTimed(k == 0 ? 10000 : 1000) != guard) return k + 1;
    }
    if (link.ReadByteTimed(10000) != 1) return 5;
    if (onReady) onReady();
    for (uint16_t w : words)
        if (!link.WriteWord(w)) return 6;
    if (link.ReadByteTimed(10000) != 1) return 6;
    return 0;
}

MoveWaitResult StepperLink::WaitMoveEnd(uint32_t deadlineMs, const int& stopRequest)
{
    const uint32_t start = platform::GetClock().TickCount();
    for (;;) {
        const int b = link.ReadByteNoWait();
        if (b >= 0) return {MoveWaitEnd::Answered, b};
        platform::PumpEvents();
        if (stopRequest) {
            link.WriteByte(kStepperEsc);
            return {MoveWaitEnd::Stopped, -1};
        }
        if (platform::TicksSince(start) >= deadlineMs) return {MoveWaitEnd::TimedOut, -1};
        // A 1 ms poll: returns at once when the answer comes.
        const int c = link.ReadByteTimed(1);
        if (c != kTimedReadFailed) return {MoveWaitEnd::Answered, c};
    }
}

bool StepperLink::ReadWord(uint16_t& word)
{
    bool failed = false;
    const float v = link.ReadUInt(2, kStepperWordDeadlineMs, &failed);
    word = failed ? 0 : platform::TruncHeld<uint16_t>(v);
    return !failed;
}

bool StepperLink::ReadPosition(StepperPosition& position)
{
    StepperPosition p;
    if (!ReadWord(p.address) || !ReadWord(p.periods)) return false;
    position = p;
    return true;
}

StepperLink::CalibrationRead StepperLink::ReadDacCalibration(StepperDacCalibration& calibration)
{
    std::array<uint16_t, 24> words{};
    if (!ReadWord(words[0])) return CalibrationRead::TimedOut;
    if (words[0] == kStepperNoCalibration) {
        // Take off whatever else of the block comes, so the next exchange starts clean.
        for (int k = 0; k < kStepperCalibrationBytes - 2; ++k)
            if (link.ReadByteTimed(50) == kTimedReadFailed) break;
        return CalibrationRead::NotStored;
    }
    for (size_t k = 1; k < words.size(); ++k)
        if (!ReadWord(words[k])) return CalibrationRead::TimedOut;
    calibration = StepperDacCalibration::FromWords(words);
    return CalibrationRead::Read;
}

} // namespace qrx
