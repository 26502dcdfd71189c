// The multi-channel records of series Mu, first generation and generation A: their technique
// tables against the second transcription, the exchange of every binding, the electrode block
// against the dialogs' own controls, the real dialogs, and the checks whose arithmetic the
// command-line cases do not show (the worked readjustments are command-line tables).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/dialog.h"
#include "record_table_checks.h"
#include "records/electrode_block_checks.h"
#include "series/params/param_mu.h"
#include "series/params/param_mu_a.h"
#include "support/recording_message_box_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
using testing_support::RecordingHost;

TEST(ParamMu, TableMatchesTheSecondTranscription)
{
    test::ExpectTableMatchesCsv(CParamMu::Table(), std::string(QRX_RECORD_TABLES_DIR) + "/param_mu_table.csv");
    test::ExpectTableMatchesCsv(CParamMuA::Table(), std::string(QRX_RECORD_TABLES_DIR) + "/param_mu_a_table.csv");
}

TEST(ParamMu, EveryBindingCarriesBothWays)
{
    test::ExpectEveryBindingCarriesBothWays<CParamMu>();
    test::ExpectEveryBindingCarriesBothWays<CParamMuA>();
}

TEST(ParamMu, ElectrodesBindTheirOwnControls)
{
    test::ExpectElectrodesBindTheirOwnControls<CParamMu>(7);
    test::ExpectElectrodesBindTheirOwnControls<CParamMuA>(7);
}

class ParamMuDialogs : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    ScriptedHost host_;
};

// The first generation keeps electrode 2's potential at element 1, or at element 7 when the
// six step potentials take elements 0..5.
TEST_F(ParamMuDialogs, ElectrodeTwoMovesWithTheStepTechniques)
{
    struct Case {
        int technique;
        int templateId;
        int element;
    };
    for (const Case& c : {Case{TECH_CV, 425, 1}, Case{TECH_SSF, 444, 7}, Case{TECH_STEP, 445, 7}}) {
        SCOPED_TRACE(c.technique);
        CParamMu r;
        r.m_iTechnique = c.technique;
        r.m_fStepE[1] = 0.25f;
        r.m_fStepE[7] = -0.5f;
        r.m_iSensIndex6 = 2;
        r.m_iSensIndex7 = 5;
        r.m_fRunTime = 0.01f;             // the sweep-step "Step S.I. (s)"
        r.m_fStepSampleInterval = 0.002f; // the steps' "Step S.I. (s)"
        r.m_fSweepScanRate.fill(0.1f);
        const std::string shown = c.element == 1 ? "0.25" : "-0.5";
        host_.QueueDialog(DialogScript(c.templateId)
                              .Do([&](Dialog& d) {
                                  EXPECT_EQ(d.GetItemText(test::kPotentialId[0]), shown);
                                  // Electrodes 6 and 7 show their own sensitivities.
                                  EXPECT_EQ(d.Item(test::kSensId[4]).GetCurSel(), 2);
                                  EXPECT_EQ(d.Item(test::kSensId[5]).GetCurSel(), 5);
                              })
                              .SetText(test::kPotentialId[0], "0.125")
                              .Select(test::kSensId[4], 6)
                              .Ok());
        EXPECT_EQ(r.EditParameters(), 1) << host_.LastMessageText();
        EXPECT_EQ(r.m_fStepE[std::size_t(c.element)], 0.125f);
        EXPECT_EQ(r.m_iSensIndex6, 6);
        EXPECT_EQ(r.m_fSensitivity6, 1e-9f);
        EXPECT_EQ(r.m_iSensIndex7, 5);
    }
}

// Generation A tells its A.C. dialog which voltammetry it edits; only the caption changes.
TEST_F(ParamMuDialogs, SecondHarmonicTitlesTheDialog)
{
    for (int technique : {TECH_ACV, TECH_SHACV}) {
        CParamMuA r;
        r.m_iTechnique = technique;
        std::string caption;
        host_.QueueDialog(DialogScript(723).Do([&](Dialog& d) { caption = d.Caption(); }).Cancel());
        EXPECT_EQ(r.EditParameters(), 0);
        EXPECT_EQ(caption,
                  technique == TECH_SHACV ? "2nd Harmonic AC Voltammetry Parameters" : "AC Voltammetry Parameters");
    }
}

// The FT combos by their value tables: a value outside shows no selection and stays.
TEST_F(ParamMuDialogs, FtCombosMapTheirValues)
{
    CParamMuA r;
    r.m_iTechnique = TECH_FTACV;
    r.m_fRunTime = 64.0f;
    r.m_fTotalDataPoints = 0.0f;
    r.m_fFrequency = 10.0f;
    host_.QueueDialog(DialogScript(786)
                          .Do([](Dialog& d) {
                              EXPECT_EQ(d.Item(1629).GetCurSel(), -1);
                              EXPECT_EQ(d.Item(1630).GetCurSel(), 4);
                          })
                          .Select(1630, 6)
                          .Ok());
    EXPECT_EQ(r.EditParameters(), 1) << host_.LastMessageText();
    EXPECT_EQ(r.m_fTotalDataPoints, 0.0f);
    EXPECT_EQ(r.m_fRunTime, 256.0f);
}

// The readjustments keep the instrument's single-precision arithmetic: computed in double
// throughout, CV with two channels would give 2.5 V/s and CA with five 0.0015 s.
TEST(ParamMu, ReadjustmentsKeepSinglePrecision)
{
    const double allDoubleRate = std::trunc(5.0 / 2 / 0.1) * 0.1;
    const double allDoubleInterval = (std::trunc(5 * 0.0002 / 0.0005) + 1) * 0.0005;
    EXPECT_EQ(allDoubleRate, 2.5);
    EXPECT_NEAR(allDoubleInterval, 0.0015, 1e-12);

    RecordingHost boxes;
    CParamMu cv;
    cv.m_bElectrodeOn2 = 1;
    cv.m_fScanRate = 3.0f;
    cv.CheckParameters();
    EXPECT_EQ(cv.m_fScanRate, 2.4f);

    CParamMu ca;
    ca.m_iTechnique = TECH_CA;
    ca.m_bElectrodeOn2 = ca.m_bElectrodeOn3 = ca.m_bElectrodeOn4 = ca.m_bElectrodeOn5 = 1;
    ca.m_fSampleInterval = 0.0001f;
    ca.CheckParameters();
    EXPECT_EQ(ca.m_fSampleInterval, 0.001f);
}

// Values no dialog checked (a damaged document, the fuzz target) end in bounded time and
// leave no infinity where a finite value was.
TEST(ParamMu, NonFiniteAndZeroValuesDoNotUpsetTheChecks)
{
    for (int technique : {TECH_CV, TECH_CA, TECH_CC, TECH_IT, TECH_SWV, TECH_ACV, TECH_SHACV, TECH_FTACV}) {
        for (float v : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
            SCOPED_TRACE(std::to_string(technique) + " " + std::to_string(v));
            RecordingHost boxes;
            CParamMuA r;
            r.m_iTechnique = technique;
            r.m_bElectrodeOn2 = r.m_bScan8 = 1;
            r.m_iLimitMode = 1;
            r.m_fFrequency = r.m_fSampleInterval = r.m_fScanRate = r.m_fPulseWidth = v;
            r.CheckParameters();
            CParamMu m;
            m.m_iTechnique = technique;
            m.m_bElectrodeOn3 = 1;
            m.m_fSampleInterval = m.m_fScanRate = v;
            m.CheckParameters();
            if (std::isfinite(v)) { EXPECT_TRUE(std::isfinite(m.m_fSampleInterval) && std::isfinite(m.m_fScanRate)); }
        }
    }
}

TEST(ParamMu, MessagesSpellMultichannelAndUnknownIndexesAreEmpty)
{
    RecordingHost boxes;
    CParamMu mu;
    mu.ShowAdjustMessage(0);
    mu.ShowAdjustMessage(5);
    CParamMuA mua;
    mua.ShowAdjustMessage(3);
    mua.ShowAdjustMessage(7);
    mua.ShowAdjustMessage(14);
    mua.ShowAdjustMessage(-1);
    ASSERT_EQ(boxes.Boxes().size(), 6u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Scan rate readjusted for multichannel measurements.");
    EXPECT_EQ(boxes.Boxes()[1].text, "");
    EXPECT_EQ(boxes.Boxes()[2].text, "Frequency readjusted for multichannel measurements.");
    for (std::size_t i : {3u, 4u, 5u}) EXPECT_EQ(boxes.Boxes()[i].text, "");
    for (const testing_support::ShownBox& b : boxes.Boxes()) {
        EXPECT_TRUE(b.beeped);
        EXPECT_EQ(b.caption, "Warning");
    }
}

} // namespace
} // namespace qrx
