// Setup > Parameters holds the galvanostatic currents within what an instrument without a
// current booster drives, asking the emulated instrument for its hardware option only when a
// current is above the limit and no booster has been found yet.
#include <gtest/gtest.h>

#include "document/lb_doc.h"
#include "link/emulator_ports.h"
#include "link/instr_command_code.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

constexpr const char* kLimitWarning = "Current can not exceed 0.25A without Current Booster.";

class CurrentLimit : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        host_.Install();
        doc_.m_nModel = kModelNumberSm00;
        StartEmulatorOn(1);
        ASSERT_EQ(doc_.OpenComPort(), 1);
    }
    // Hardware-option queries the instrument has received so far.
    int Queries()
    {
        return OnInstrument(1, [](emulator::Instrument& i) {
            int n = 0;
            for (const emulator::ReceivedFrame& f : i.Frames()) n += f.code == CMD_QUERY_HARDWARE_OPTION ? 1 : 0;
            return n;
        });
    }
    void Answer(uint8_t option)
    {
        OnInstrument(1, [option](emulator::Instrument& i) { return i.State().hardwareOption = option; });
    }
    // Setup > Parameters on `technique`; the dialog is left unanswered (Cancel), which still
    // stores the record back and applies the limit.
    void Parameters(TechniqueId technique)
    {
        doc_.m_presentParams.m_nTechnique = technique;
        host_.ClearRecords();
        doc_.OnParameters();
    }
    bool Warned() const
    {
        for (const auto& box : host_.MessageBoxes())
            if (box.request.text == kLimitWarning && box.request.caption == "Warning") return true;
        return false;
    }

    platform::ScriptedHost host_;
    CLbDoc doc_;
};

TEST_F(CurrentLimit, OnlyABoosterAnswerLeavesCurrentsAboveTheLimit)
{
    // Answer byte 3 is the booster; "nothing fitted", another accessory and silence are not.
    struct Case {
        const char* what;
        int answer; // -1: the instrument falls silent before answering
        bool booster;
    };
    const Case cases[] = {
        {"booster", 3, true}, {"nothing fitted", 255, false}, {"other option", 4, false}, {"silence", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc_.m_nAccessoryState = 0;
        if (c.answer >= 0) Answer(uint8_t(c.answer));
        else Emu(1).SetSilentAfter(long(Emu(1).BytesReceived()) + 5);
        ParamSet& p = doc_.m_presentParams;
        p.m_fCurrent = 0.3f;
        p.m_fCurrent2 = -1.0f;
        const int before = Queries();
        Parameters(TECH_CP);
        if (c.answer >= 0) {
            EXPECT_EQ(Queries(), before + 1);
        }
        EXPECT_EQ(doc_.m_nAccessoryState, c.booster ? 3 : 0);
        EXPECT_FLOAT_EQ(p.m_fCurrent, c.booster ? 0.3f : 0.25f);
        EXPECT_FLOAT_EQ(p.m_fCurrent2, c.booster ? -1.0f : -0.25f);
        EXPECT_EQ(Warned(), !c.booster);
    }
}

TEST_F(CurrentLimit, NoQueryWithinTheLimitOrOnceABoosterIsKnown)
{
    Answer(255);
    ParamSet& p = doc_.m_presentParams;
    // Just above 0.25 A but within the test's margin: nothing goes out, nothing changes.
    p.m_fCurrent = 0.25005f;
    p.m_fCurrent2 = -0.1f;
    Parameters(TECH_CP);
    EXPECT_EQ(Queries(), 0);
    EXPECT_FLOAT_EQ(p.m_fCurrent, 0.25005f);
    EXPECT_FALSE(Warned());

    // A 0.3 A current beside it starts the query; then every current above 0.25 A is held,
    // the small excess included, and one within the limit stays.
    p.m_fCurrent2 = 0.3f;
    Parameters(TECH_CPCR);
    EXPECT_EQ(Queries(), 1);
    EXPECT_FLOAT_EQ(p.m_fCurrent, 0.25f);
    EXPECT_FLOAT_EQ(p.m_fCurrent2, 0.25f);
    EXPECT_TRUE(Warned());
    p.m_fCurrent = -0.2f;
    p.m_fCurrent2 = 0.3f;
    Parameters(TECH_CPCR);
    EXPECT_EQ(Queries(), 2);
    EXPECT_FLOAT_EQ(p.m_fCurrent, -0.2f);
    EXPECT_FLOAT_EQ(p.m_fCurrent2, 0.25f);

    // A booster once found is not asked for again: 2 A passes untouched.
    Answer(3);
    p.m_fCurrent = 0.4f;
    Parameters(TECH_PSA);
    EXPECT_EQ(Queries(), 3);
    EXPECT_EQ(doc_.m_nAccessoryState, 3);
    p.m_fCurrent = 2.0f;
    Parameters(TECH_CP);
    EXPECT_EQ(Queries(), 3);
    EXPECT_FLOAT_EQ(p.m_fCurrent, 2.0f);
    EXPECT_FALSE(Warned());
}

TEST_F(CurrentLimit, EveryStepOfTheMultiCurrentStepsIsHeld)
{
    Answer(255);
    ParamSet& p = doc_.m_presentParams;
    for (int i = 0; i < 6; ++i) {
        p.m_fStepE[i] = 0.01f * float(i);     // steps 1 to 6
        p.m_fSegInitE[i] = -0.01f * float(i); // steps 7 to 12
    }
    p.m_fSegInitE[2] = 0.5f; // step 9
    p.m_fStepE[4] = -0.5f;   // step 5
    Parameters(TECH_ISTEP);
    EXPECT_EQ(Queries(), 1);
    EXPECT_FLOAT_EQ(p.m_fSegInitE[2], 0.25f);
    EXPECT_FLOAT_EQ(p.m_fStepE[4], -0.25f);
    EXPECT_FLOAT_EQ(p.m_fStepE[3], 0.03f);
    EXPECT_TRUE(Warned());
}

} // namespace
} // namespace qrx
