// The record of series Fy: its technique table against the second transcription, the exchange
// of every binding, the electrode block against the dialogs' own controls (electrodes 2..4
// with potentials and combos, 5..8 with switches only), the real dialogs, and the checks the
// command-line cases do not show.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/dialog.h"
#include "record_table_checks.h"
#include "records/electrode_block_checks.h"
#include "series/params/param_fy.h"
#include "support/recording_message_box_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
using testing_support::RecordingHost;

TEST(ParamFy, TableMatchesTheSecondTranscription)
{
    test::ExpectTableMatchesCsv(CParamFy::Table(), std::string(QRX_RECORD_TABLES_DIR) + "/param_fy_table.csv");
}

TEST(ParamFy, EveryBindingCarriesBothWays) { test::ExpectEveryBindingCarriesBothWays<CParamFy>(); }

TEST(ParamFy, ElectrodesBindTheirOwnControls)
{
    test::ExpectElectrodesBindTheirOwnControls<CParamFy>(3);
    // AC coupling and gain 10 of electrodes 5..8, by their controls; i-t has no follow boxes.
    for (const TechniqueCase& c : CParamFy::Table().cases) {
        SCOPED_TRACE(c.className);
        std::map<int, std::string> byControl;
        for (const FieldFacts& f : FindSeriesDialog(c.className)->make()->Fields())
            if (f.id >= 0) byControl[f.id] = f.name;
        std::map<std::string, std::string> byField;
        for (const MemberBinding& b : c.bindings)
            if (!b.field.empty()) byField[b.field] = b.member;
        for (int k = 0; k < 4; ++k) {
            const std::string n = std::to_string(k + 5);
            EXPECT_EQ(byField["m_bAcCoupling" + n], byControl[1701 + k]) << n;
            EXPECT_EQ(byField["m_bGainTen" + n], byControl[1697 + k]) << n;
            EXPECT_FALSE(byField["m_bElectrodeOn" + n].empty()) << n;
        }
        EXPECT_EQ(byField.count("m_bScan2"), c.id == TECH_IT || c.id == TECH_OCPT ? 0u : 1u);
        EXPECT_EQ(byField.count("m_iSensIndex2"), c.id == TECH_OCPT ? 0u : 1u);
    }
}

class ParamFyDialogs : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    ScriptedHost host_;
};

// Triple pulse amperometry keeps the on switches of electrodes 5..8 in a group of their own;
// they come back into the same record fields as in every other dialog.
TEST_F(ParamFyDialogs, OuterElectrodesComeBackFromTheirOwnGroup)
{
    CParamFy r;
    r.m_iTechnique = TECH_TPA;
    r.m_bElectrodeOn7 = 1;
    r.m_bGainTen6 = 1;
    r.m_fSegments = 10.0f; // "Number of Cycles" starts at 10
    r.m_fStepTime.fill(1.0f);
    host_.QueueDialog(DialogScript(853)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.Item(529).GetCheck(), 1);  // electrode 7 "On"
                              EXPECT_EQ(d.Item(1698).GetCheck(), 1); // electrode 6 "Gain 10"
                          })
                          .Check(530, 1)
                          .Check(1704, 1)
                          .Ok());
    EXPECT_EQ(r.EditParameters(), 1) << host_.LastMessageText();
    EXPECT_EQ(r.m_bElectrodeOn8, 1);
    EXPECT_EQ(r.m_bAcCoupling8, 1);
    EXPECT_EQ(r.m_bElectrodeOn7, 1);
}

TEST_F(ParamFyDialogs, SecondHarmonicTitlesTheDialog)
{
    for (int technique : {TECH_ACV, TECH_SHACV}) {
        CParamFy r;
        r.m_iTechnique = technique;
        std::string caption;
        host_.QueueDialog(DialogScript(840).Do([&](Dialog& d) { caption = d.Caption(); }).Cancel());
        EXPECT_EQ(r.EditParameters(), 0);
        EXPECT_EQ(caption,
                  technique == TECH_SHACV ? "2nd Harmonic AC Voltammetry Parameters" : "AC Voltammetry Parameters");
    }
}

// i-t stores "Scales during Run" as the combo index plus one.
TEST_F(ParamFyDialogs, ScalesDuringRunShiftByOne)
{
    CParamFy r;
    r.m_iTechnique = TECH_IT;
    r.m_fRunTime = 100.0f;
    host_.QueueDialog(
        DialogScript(839).Do([](Dialog& d) { EXPECT_EQ(d.Item(377).GetCurSel(), 2); }).Select(377, 0).Ok());
    EXPECT_EQ(r.EditParameters(), 1) << host_.LastMessageText();
    EXPECT_EQ(r.m_iScalesDuringRun, 1);
}

// The A.C. readjustment keeps the single-precision steps: the period in microseconds, its
// tenth per channel and the 10 % margin.
TEST(ParamFy, AcReadjustmentKeepsSinglePrecision)
{
    struct Case {
        int technique;
        int electrodes;
        float frequency;
        float expected;
        bool warned;
    };
    const Case cases[] = {
        {TECH_ACV, 2, 5000.0f, 2272.0f, true},  {TECH_SHACV, 2, 5000.0f, 1136.0f, true},
        {TECH_ACV, 2, 100.0f, 100.0f, false},   {TECH_ACV, 8, 1000.0f, 568.0f, true},
        {TECH_SHACV, 8, 1000.0f, 284.0f, true}, {TECH_ACV, 4, 1136.0f, 1136.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.technique) + " n=" + std::to_string(c.electrodes));
        RecordingHost boxes;
        CParamFy r;
        r.m_iTechnique = c.technique;
        r.m_fFrequency = c.frequency;
        // Electrodes 2..4 count when on or following, 5..8 when on.
        int* others[7] = {&r.m_bScan2,        &r.m_bElectrodeOn3, &r.m_bScan4,       &r.m_bElectrodeOn5,
                          &r.m_bElectrodeOn6, &r.m_bElectrodeOn7, &r.m_bElectrodeOn8};
        for (int k = 0; k + 1 < c.electrodes; ++k) *others[k] = 1;
        r.CheckParameters();
        EXPECT_EQ(r.m_fFrequency, c.expected);
        EXPECT_EQ(boxes.Boxes().size(), c.warned ? 1u : 0u);
    }
}

TEST(ParamFy, NonFiniteAndZeroValuesDoNotUpsetTheChecks)
{
    for (int technique : {TECH_CV, TECH_CA, TECH_IT, TECH_SWV, TECH_ACV, TECH_SHACV, TECH_FTACV, TECH_TPA}) {
        for (float v : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
            SCOPED_TRACE(std::to_string(technique) + " " + std::to_string(v));
            RecordingHost boxes;
            CParamFy r;
            r.m_iTechnique = technique;
            r.m_bElectrodeOn6 = 1;
            r.m_fFrequency = r.m_fSampleInterval = r.m_fScanRate = r.m_fIncrE = r.m_fCycles = v;
            r.CheckParameters();
            if (std::isfinite(v)) { EXPECT_TRUE(std::isfinite(r.m_fFrequency) && std::isfinite(r.m_fSampleInterval)); }
        }
    }
}

} // namespace
} // namespace qrx
