// The instrument's reading of the run engine's setting words, the rest potential behind
// channel 9, the busy state of a measurement under way and the options of the data-stream
// faults.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "emulator/emulator.h"
#include "emulator/instrument.h"

namespace qrx::emulator {
namespace {

TEST(EngineDecoding, ConverterGainFromSensitivityOptionAndStages)
{
    Instrument ins(*FindModelByNumber(kModelNumberSm10));
    InstrumentState& st = ins.State();
    const struct {
        uint16_t code;
        uint8_t option;
        double av;
    } cases[] = {{0, kNoHardwareOptionByte, 1.0}, {0, 3, 2.0}, {1, 3, 0.1}, {6, 0, 1e-6}, {12, 0, 1e-12}};
    for (const auto& c : cases) {
        st.sensitivity = c.code;
        st.hardwareOption = c.option;
        EXPECT_NEAR(ins.AmpsPerVolt(), c.av, c.av * 1e-12) << c.code;
    }
    st.gainStages = {0, 1, 1};
    EXPECT_EQ(ins.CurrentGainStages(), 100.0);
    // Bias words on the bias DAC's scale: 3195 counts above mid-scale are about 1 V.
    st.iBiasCode = 32768 + 3195;
    EXPECT_NEAR(ins.CurrentBiasVolts(), 1.0, 1e-3);
    st.e2Code = 32768 - 3195;
    EXPECT_NEAR(ins.EngineE2Volts(), -1.0, 1e-3);
}

TEST(EngineDecoding, RestPotentialIsReadNegatedWhileTheCellIsOff)
{
    Instrument ins(*FindModelByNumber(kModelNumberSm10));
    InstrumentState& st = ins.State();
    st.adcRanges = {1, 1}; // 10 V
    st.hasRestPotential = true;
    st.restPotentialVolts = 0.25;
    EXPECT_NEAR(ins.AdcReading(9), 32768.0 - 0.25 / 10.0 * 32768.0, 1e-6);
    st.cellOn = true; // a working cell reads the test circuit again
    EXPECT_NEAR(ins.AdcReading(9), 32768.0, 1.0);
}

class Endless final : public Activity {
public:
    bool Tick(Instrument&, double) override { return true; }
};

TEST(EngineDecoding, AMeasurementUnderWayIsProducingUnlessPaused)
{
    Instrument ins(*FindModelByNumber(kModelNumberSm10));
    EXPECT_FALSE(ins.Producing());
    ins.StartActivity(std::make_unique<Endless>());
    EXPECT_TRUE(ins.Producing());
    ins.State().paused = true;
    EXPECT_FALSE(ins.Producing());
}

TEST(EngineDecoding, StreamFaultAndRestPotentialOptions)
{
    EmulatorOptions o;
    bool help = false;
    std::string error;
    ASSERT_TRUE(ParseEmulatorOptions({"--stream-silent-after", "10", "--stream-hangup-after", "20",
                                      "--stream-garbage-after", "5", "--rest-potential", "-0.3"},
                                     o, help, error))
        << error;
    EXPECT_EQ(o.streamSilentAfter, 10);
    EXPECT_EQ(o.streamHangupAfter, 20);
    EXPECT_EQ(o.streamGarbageAfter, 5);
    EXPECT_TRUE(o.hasRestPotential);
    EXPECT_DOUBLE_EQ(o.restPotential, -0.3);
    EXPECT_FALSE(ParseEmulatorOptions({"--rest-potential", "11"}, o, help, error));
    EXPECT_NE(EmulatorHelpText().find("--stream-silent-after"), std::string::npos);
}

} // namespace
} // namespace qrx::emulator
