// How the instrument reads the run engine's setting words: the E2, current-bias and
// current-converter decodings, and the codes that open and close the open-circuit measurement.
#include <algorithm>
#include <cmath>

#include "emulator/instrument.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

double Instrument::EngineE2Volts() const { return BiasDacVolts(state_.e2Code); }

double Instrument::CurrentBiasVolts() const { return state_.iBiasSense * BiasDacVolts(state_.iBiasCode); }

double Instrument::AmpsPerVolt() const
{
    const int code = std::min<int>(state_.sensitivity, 12);
    if (code == 0) return state_.hardwareOption == 3 ? 2.0 : 1.0;
    // The range module (option words of command 64) takes over from code 3: 10^-8 A/V, or
    // 10^-9 A/V with word 2 set, a further decade per count of word 1.
    if (code == 3 && state_.ac.optionModuleIn)
        return (state_.ac.optionWord2 ? 1e-9 : 1e-8) * std::pow(10.0, -static_cast<int>(state_.ac.optionWord1));
    return std::pow(10.0, -code);
}

double Instrument::CurrentGainStages() const
{
    // Stages 2 and 3 amplify ten times each when switched in.
    return std::pow(10.0, (state_.gainStages[1] ? 1 : 0) + (state_.gainStages[2] ? 1 : 0));
}

namespace {

// Waits for the external trigger and answers it with the byte 0. DC1 ends the wait silently,
// ESC aborts it.
class TriggerWaitActivity final : public Activity {
public:
    TriggerWaitActivity(InstrumentState& state, double dueMs) : state_(state), dueMs_(dueMs)
    {
        ++state_.triggerWaitsOpen;
        state_.triggerPulled = false;
    }
    ~TriggerWaitActivity() override { --state_.triggerWaitsOpen; }
    bool Tick(Instrument& i, double now_ms) override
    {
        if (cancelled_) return false;
        const bool due = dueMs_ >= 0.0 && now_ms >= dueMs_;
        if (!due && !state_.triggerPulled) return true;
        state_.triggerPulled = false;
        i.Send(static_cast<uint8_t>(0));
        ++i.State().triggersSent;
        return false;
    }
    bool OnControl(Instrument& i, uint8_t byte) override
    {
        if (byte != CTL_RESUME) return false;
        cancelled_ = true;
        ++i.State().triggerCancels;
        return true;
    }
    bool Producing() const override { return false; }

private:
    InstrumentState& state_;
    double dueMs_;
    bool cancelled_ = false;
};

} // namespace

void RegisterRunHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    r.Register(CMD_WAIT_TRIGGER, [](Instrument& i, F) {
        ++i.State().triggerWaits;
        const double delay = i.State().triggerDelayMs;
        i.StartActivity(std::make_unique<TriggerWaitActivity>(i.State(), delay < 0.0 ? -1.0 : i.NowMs() + delay));
    });
    r.Register(48, [](Instrument& i, F) {
        i.State().restMeasurement = true;
        ++i.State().restMeasurements;
    });
    r.Register(47, [](Instrument& i, F) { i.State().restMeasurement = false; });
}

} // namespace qrx::emulator
