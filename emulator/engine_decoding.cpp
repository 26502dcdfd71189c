// How the instrument reads the run engine's setting words: the E2, current-bias and
// current-converter decodings, and the codes that open and close the open-circuit measurement.
#include <algorithm>
#include <cmath>

#include "emulator/instrument.h"

namespace qrx::emulator {

double Instrument::EngineE2Volts() const { return BiasDacVolts(state_.e2Code); }

double Instrument::CurrentBiasVolts() const { return BiasDacVolts(state_.iBiasCode); }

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

void RegisterRunHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    r.Register(48, [](Instrument& i, F) {
        i.State().restMeasurement = true;
        ++i.State().restMeasurements;
    });
    r.Register(47, [](Instrument& i, F) { i.State().restMeasurement = false; });
}

} // namespace qrx::emulator
