// The analog self-test circuit: what the current converters of both channels put out with the
// cell off, from the internal test resistor, the feedback resistor the sensitivity word
// selects and the gain stages, with the errors a test injects.
#include <algorithm>
#include <cmath>

#include "emulator/instrument.h"

namespace qrx::emulator {

namespace {

constexpr double kTestResistorOhms = 1000.0;

size_t Word(uint16_t word) { return std::min<size_t>(word, 6); }

double StageGain(const std::array<uint16_t, 3>& on, const std::array<double, 3>& error)
{
    double g = 1.0;
    for (size_t k = 0; k < 3; ++k)
        if (on[k]) g *= 10.0 * error[k];
    return g;
}

} // namespace

bool Instrument::SelfTestReading(uint16_t channel, double& code) const
{
    const SelfTestCircuit& c = state_.selfTest;
    const double applied = E1RangeVolts(state_.e1Code) + BiasDacVolts(state_.eBiasCode);
    switch (channel) {
    case 0: {
        if (state_.cellOn || activity_) return false;
        const size_t w = Word(state_.sensitivity);
        double volts = c.i1OffsetVolts[w];
        if (state_.galvanostat) {
            volts += applied * c.galvanostatGain;
        } else if (!state_.switches[2]) {
            const double feedback = std::pow(10.0, static_cast<double>(w)) * c.feedbackGain[w];
            volts += applied / kTestResistorOhms * feedback * StageGain(state_.gainStages, c.stageGain);
        }
        code = AdcCodeOf(0, volts);
        return true;
    }
    case 2: {
        const size_t w = Word(state_.sensitivity2);
        double volts = c.i2OffsetVolts[w];
        if (state_.switches[3]) {
            const double feedback = std::pow(10.0, static_cast<double>(w) + 1.0) * c.feedback2Gain[w];
            volts += BiasDacVolts(state_.e2Code) / kTestResistorOhms * feedback *
                     StageGain(state_.gainStages2, c.stage2Gain);
        }
        code = AdcCodeOf(1, volts);
        return true;
    }
    default: return false;
    }
}

} // namespace qrx::emulator
