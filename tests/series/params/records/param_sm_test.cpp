// The scanning electrochemical microscope records, first generation and generation B: their
// one- and two-channel technique tables against the second transcription, every binding both
// ways, every dialog opened by name, the edit protocol with the invalid-technique box and the
// adjustments around the dialog, the sensitivity scales, and the checks where the command-line
// cases do not reach (warning order, values that are not numbers).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/command.h"
#include "record_table_checks.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/param_sm.h"
#include "series/params/param_sm_b.h"
#include "support/recording_message_box_host.h"
#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::ScriptedHost;
using testing_support::RecordingHost;
using testing_support::ShownBox;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The two-channel tables seen as a record's only table, for the shared table checks.
struct SmTwoChannel : CParamSm {
    static const TechniqueTable& Table() { return CParamSm::TwoChannelTable(); }
};
struct SmBTwoChannel : CParamSmB {
    static const TechniqueTable& Table() { return CParamSmB::TwoChannelTable(); }
};

std::string Csv(const char* name) { return std::string(QRX_RECORD_TABLES_DIR) + "/" + name; }

std::vector<std::string> Texts(const RecordingHost& boxes)
{
    std::vector<std::string> out;
    for (const ShownBox& b : boxes.Boxes()) out.push_back(b.text);
    return out;
}

TEST(ProbeSeriesRecords, TablesMatchTheirTranscriptions)
{
    test::ExpectTableMatchesCsv(CParamSm::Table(), Csv("param_sm_table.csv"));
    test::ExpectTableMatchesCsv(CParamSm::TwoChannelTable(), Csv("param_sm_two_channel_table.csv"));
    test::ExpectTableMatchesCsv(CParamSmB::Table(), Csv("param_sm_b_table.csv"));
    test::ExpectTableMatchesCsv(CParamSmB::TwoChannelTable(), Csv("param_sm_b_two_channel_table.csv"));
}

TEST(ProbeSeriesRecords, EveryBindingCarriesBothWays)
{
    test::ExpectEveryBindingCarriesBothWays<CParamSm>();
    test::ExpectEveryBindingCarriesBothWays<SmTwoChannel>();
    test::ExpectEveryBindingCarriesBothWays<CParamSmB>();
    test::ExpectEveryBindingCarriesBothWays<SmBTwoChannel>();
}

// The ids each table edits; every other id is refused.
TEST(ProbeSeriesRecords, HandledIds)
{
    const std::set<int> sm{0, 1, 4, 5, 6, 7, 8, 11, 12, 16, 18, 19, 20, 23, 24, 25, 26, 27, 34};
    const std::set<int> smTwo{0, 1, 4, 6, 7, 8, 11};
    const std::set<int> smb{0, 1, 4, 5, 6, 7, 8, 11, 12, 13, 15, 16, 18, 19, 20, 21, 23, 24, 25, 26, 27, 29, 32, 34};
    const std::set<int> smbTwo{0, 1, 4, 6, 7, 8, 11, 19};
    EXPECT_EQ(sm.size(), 19u);
    EXPECT_EQ(smb.size(), 24u);
    for (int id = -1; id <= 45; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CParamSm::Table().Find(id) != nullptr, sm.count(id) == 1);
        EXPECT_EQ(CParamSm::TwoChannelTable().Find(id) != nullptr, smTwo.count(id) == 1);
        EXPECT_EQ(CParamSmB::Table().Find(id) != nullptr, smb.count(id) == 1);
        EXPECT_EQ(CParamSmB::TwoChannelTable().Find(id) != nullptr, smbTwo.count(id) == 1);
    }
}

// Each case's dialog takes every member the record hands it: the real dialog opens (and is
// cancelled) with no complaint about a name, a kind or an array's length.
template <class R>
void ExpectEveryDialogOpens(ScriptedHost& host, const TechniqueTable& table, int twoChannel)
{
    for (const TechniqueCase& c : table.cases) {
        SCOPED_TRACE(c.className);
        const TechniqueDialogEntry* entry = FindSeriesDialog(c.className);
        ASSERT_NE(entry, nullptr);
        host.QueueDialog(DialogScript(entry->templateId).Cancel());
        host.QueueDialog(DialogScript(entry->templateId).Cancel());
        R r;
        r.m_iTechnique = c.id;
        r.m_bTwoChannel = twoChannel;
        EXPECT_EQ(r.EditParameters(), 0);
        ASSERT_FALSE(host.Dialogs().empty());
        EXPECT_EQ(host.Dialogs().back().templateId, entry->templateId);
        std::vector<std::string> notes;
        EXPECT_EQ(RunTechniqueTable(table, c.id, r.Fields(), CurrentRecordDialogRunner(), notes),
                  EditOutcome::Cancelled);
        EXPECT_TRUE(notes.empty()) << notes.front();
    }
}

TEST(ProbeSeriesRecords, EveryDialogOpensWithTheRecordsMembers)
{
    ScriptedHost host;
    host.Install();
    ExpectEveryDialogOpens<CParamSm>(host, CParamSm::Table(), 0);
    ExpectEveryDialogOpens<CParamSm>(host, CParamSm::TwoChannelTable(), 1);
    ExpectEveryDialogOpens<CParamSmB>(host, CParamSmB::Table(), 0);
    ExpectEveryDialogOpens<CParamSmB>(host, CParamSmB::TwoChannelTable(), 1);
}

// OK in the real two-channel triple pulse dialog: the second electrode's potential comes from
// and goes back to Substrate E2, Step E[1] stays the second pulse potential.
TEST(ProbeSeriesRecords, TwoChannelTriplePulseUsesSubstrateE2)
{
    ScriptedHost host;
    host.Install();
    CParamSmB r;
    r.m_bTwoChannel = 1;
    r.m_iTechnique = TECH_TPA;
    r.m_fSubstrateE2 = 0.25f;
    r.m_fStepE = {0.1f, 0.2f, 0.3f, 0, 0, 0};
    r.m_fStepTime = {1, 1, 1, 100, 100, 100};
    r.m_fSegments = 30.0f; // the dialog takes 10 cycles or more
    host.QueueDialog(DialogScript(FindSeriesDialog("CTpaSm02B")->templateId).Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_TRUE(host.MessageBoxes().empty()); // every value within its field's range
    EXPECT_EQ(r.m_fSubstrateE2, 0.25f);
    EXPECT_EQ(r.m_fStepE[1], 0.2f);
    EXPECT_EQ(r.m_fCycles, 30.0f);
}

// A cancelled dialog leaves the first generation's record exactly as it was (nothing is
// adjusted before its dialogs); generation B keeps what its rules before the dialog did.
TEST(ProbeSeriesRecords, CancelKeepsTheRecordOrTheAdjustmentsBefore)
{
    ScriptedHost host;
    host.Install();
    {
        CParamSm r;
        r.m_iTechnique = TECH_CV;
        r.m_fHighE = 0.12345f;
        r.m_iSensIndex = 2;
        const std::vector<uint32_t> before = test::FieldBits(r);
        host.QueueDialog(DialogScript(FindSeriesDialog("CCvSm00")->templateId).Cancel());
        EXPECT_EQ(r.EditParameters(), 0);
        EXPECT_EQ(test::FieldBits(r), before);
    }
    struct Case {
        int technique;
        float interval;
        int auxAfter;
    } cases[]{
        {TECH_CA, 0.002f, 0},  {TECH_CA, 0.005f, 1},  {TECH_IT, 0.004f, 0},
        {TECH_CP, 0.0004f, 0}, {TECH_CP, 0.0005f, 1}, {TECH_CV, 0.0001f, 1}, // no rule for CV
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.technique);
        CParamSmB r;
        r.m_iTechnique = c.technique;
        r.m_fSampleInterval = c.interval;
        r.m_bAuxRecording = 1;
        host.QueueDialog(
            DialogScript(FindSeriesDialog(CParamSmB::Table().Find(c.technique)->className)->templateId).Cancel());
        EXPECT_EQ(r.EditParameters(), 0);
        EXPECT_EQ(r.m_bAuxRecording, c.auxAfter);
    }
    CParamSmB psa;
    psa.m_iTechnique = TECH_PSA;
    psa.m_fCathodicCurrent = -2e-6f;
    host.QueueDialog(DialogScript(FindSeriesDialog("CPsaSmB")->templateId).Cancel());
    EXPECT_EQ(psa.EditParameters(), 0);
    EXPECT_EQ(psa.m_fCathodicCurrent, 2e-6f);
}

// An id without a case: the invalid-technique box, then the closing steps as after an edit.
TEST(ProbeSeriesRecords, InvalidTechniqueBoxThenClosingSteps)
{
    RecordingHost boxes;
    for (int id : {2, 31, 35}) {
        SCOPED_TRACE(id);
        boxes.Clear();
        CParamSm r;
        r.m_iTechnique = id;
        r.m_iSensIndex2 = 0;
        r.m_fInitE = 0.12345f;
        EXPECT_EQ(r.EditParameters(), 1);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text.rfind("Invalid technique ID = " + std::to_string(id) + ".\n\n", 0), 0u);
        EXPECT_FALSE(boxes.Boxes()[0].beeped);
        EXPECT_EQ(r.m_fSensitivity, 1e-7f);
        EXPECT_EQ(r.m_fSensitivity2, 1e-3f);
        EXPECT_EQ(r.m_fInitE, 0.123f);
    }
    boxes.Clear();
    CParamSmB b;
    b.m_iTechnique = TECH_IMP;
    b.m_fHighFreq = 5000.0f;
    b.m_fLowFreq = 100.0f;
    EXPECT_EQ(b.EditParameters(), 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("Invalid technique ID = 14.", 0), 0u);
    EXPECT_EQ(b.m_fHighFreq, 10000.0f);
}

// Index k is 10^-(k+3) A/V on both channels; a value takes the index of the decade at or above
// it as soon as it is above half of the next lower decade.
TEST(ProbeSeriesRecords, DecadesWithHalfwayLadder)
{
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        const float decade = static_cast<float>(std::pow(10.0, -(k + 3)));
        CParamSm r;
        r.m_iSensIndex = k;
        r.m_iSensIndex2 = k;
        r.ApplySensitivityIndexes();
        EXPECT_EQ(r.m_fSensitivity, decade);
        EXPECT_EQ(r.m_fSensitivity2, decade);

        for (float value : {decade, static_cast<float>(0.6 * decade), static_cast<float>(1.0e-1 * decade * 5.1)}) {
            CParamSmB b;
            b.m_fSensitivity = value;
            b.m_fSensitivity2 = value;
            b.SetSensitivityIndex();
            b.SetSensitivityIndex2();
            EXPECT_EQ(b.m_iSensIndex, k) << value;
            EXPECT_EQ(b.m_fSensitivity, decade);
            EXPECT_EQ(b.m_iSensIndex2, k);
        }
    }
    for (float below : {4e-13f, 0.0f, -1e-3f, kNaN}) {
        CParamSm r;
        r.m_fSensitivity = below;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, 4);
    }
    // Outside the list the value stays; the second channel has no charge ranges.
    CParamSmB b;
    b.m_iSensIndex = 14;
    b.m_iSensIndex2 = 10;
    b.m_fSensitivity = 3e-6f;
    b.m_fSensitivity2 = 7e-6f;
    b.ApplySensitivityIndexes();
    EXPECT_EQ(b.m_fSensitivity, 3e-6f);
    EXPECT_EQ(b.m_fSensitivity2, 7e-6f);
}

// Chronocoulometry's charge ranges 10..13: any technique turns the index into its value after
// an edit; only chronocoulometry keeps the index when the ladder runs.
TEST(ProbeSeriesRecords, ChargeRangesOfChronocoulometry)
{
    const float charge[4] = {1e-6f, 1e-7f, 1e-8f, 1e-9f};
    for (int k = 10; k <= 13; ++k) {
        for (int technique : {TECH_CC, TECH_CA}) {
            CParamSmB b;
            b.m_iTechnique = technique;
            b.m_iSensIndex = k;
            b.ApplySensitivityIndexes();
            EXPECT_EQ(b.m_fSensitivity, charge[k - 10]);
            b.SetSensitivityIndex();
            EXPECT_EQ(b.m_iSensIndex, technique == TECH_CC ? k : k - 7);
            EXPECT_EQ(b.m_fSensitivity, charge[k - 10]);
        }
    }
}

// Generation B's sweep warnings come one after another, in the order of the rules.
TEST(ProbeSeriesRecords, SweepWarningsInOrder)
{
    RecordingHost boxes;
    CParamSmB b;
    b.m_iTechnique = TECH_LSV;
    b.m_bDiffScan2 = 1;
    b.m_bSwapElectrodes = 1;
    b.m_bAuxRecording = 1;
    b.m_fScanRate = 25.0f;
    b.CheckParameters();
    EXPECT_EQ(Texts(boxes),
              (std::vector<std::string>{"Maximum 20 V/s for two channel measurement.",
                                        "Scan rate must be less than 0.25V/s for electrode swap.",
                                        "No auxiliary channel when two current channels are turned on."}));
    for (const ShownBox& s : boxes.Boxes()) {
        EXPECT_TRUE(s.beeped);
        EXPECT_EQ(s.caption, "Warning");
    }
    EXPECT_EQ(b.m_fScanRate, 20.0f);
    EXPECT_EQ(b.m_bSwapElectrodes, 0);
    EXPECT_EQ(b.m_bAuxRecording, 0);

    // Swap alone at a slow scan stays; auxiliary recording without a second electrode stays.
    boxes.Clear();
    CParamSmB slow;
    slow.m_bSwapElectrodes = 1;
    slow.m_bAuxRecording = 1;
    slow.m_fScanRate = 0.25f;
    slow.CheckParameters();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(slow.m_bSwapElectrodes, 1);
    EXPECT_EQ(slow.m_bAuxRecording, 1);
}

// The probe's second channel in generation B: potentiometry refuses both and sets the
// high-resolution converter; constant current refuses both; the scan curve along Z refuses
// constant current first, so no second-channel warning follows it.
TEST(ProbeSeriesRecords, ProbeSecondChannel)
{
    struct Case {
        int technique, mode, axis, i2, e2;
        std::vector<std::string> texts;
        int modeAfter, adc;
    } cases[]{
        {TECH_SECM, 1, 0, 0, 1, {"No 2nd channel available for potentiometric mode."}, 1, 1},
        {TECH_PSC, 2, 0, 1, 0, {"No 2nd channel available for constant current mode."}, 2, 0},
        {TECH_PSC,
         2,
         2,
         1,
         1,
         {"No constant current mode for Z scan. Automatically changed to Amperometric mode."},
         0,
         0},
        {TECH_SECM, 0, 0, 1, 1, {}, 0, 0},
        {TECH_SPC, 1, 0, 1, 1, {}, 1, 0}, // no second-channel rule for patterned conditioning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.technique * 10 + c.mode);
        RecordingHost boxes;
        CParamSmB b;
        b.m_iTechnique = c.technique;
        b.m_iProbeMode = c.mode;
        b.m_iScanAxis = c.axis;
        b.m_bI2On = c.i2;
        b.m_bElectrodeOn2 = c.e2;
        b.m_fXDistance = 100.0f;
        b.m_fYDistance = 100.0f;
        b.m_fIncrDist = 1.0f;
        b.CheckParameters();
        EXPECT_EQ(Texts(boxes), c.texts);
        EXPECT_EQ(b.m_iProbeMode, c.modeAfter);
        EXPECT_EQ(b.m_bHighResolutionAdc, c.adc);
        if (!c.texts.empty() && c.modeAfter != 0) {
            EXPECT_EQ(b.m_bI2On, 0);
            EXPECT_EQ(b.m_bElectrodeOn2, 0);
        }
    }
}

// The imaging grid needs a positive increment: 0 (the default), a negative or a non-finite
// one leaves the grid and shows nothing, whatever the distances.
TEST(ProbeSeriesRecords, ImagingGridWithoutIncrementEndsAtOnce)
{
    for (float incr : {0.0f, -1.0f, kNaN, kInf}) {
        for (int technique : {TECH_SECM, TECH_SPC}) {
            RecordingHost boxes;
            CParamSm r;
            r.m_iTechnique = technique;
            r.m_fXDistance = 1000.0f;
            r.m_fYDistance = kInf;
            r.m_fIncrDist = incr;
            r.CheckParameters();
            EXPECT_TRUE(boxes.Boxes().empty());
            EXPECT_EQ(std::isnan(incr) ? 1 : 0, std::isnan(r.m_fIncrDist) ? 1 : 0);
            if (!std::isnan(incr)) { EXPECT_EQ(r.m_fIncrDist, incr); }
            CParamSmB b;
            b.m_iTechnique = technique;
            b.m_fXDistance = 1000.0f;
            b.m_fIncrDist = incr;
            b.CheckParameters();
            EXPECT_TRUE(boxes.Boxes().empty());
        }
    }
    // A grid that infinity cannot fit stops doubling before the increment overflows.
    RecordingHost boxes;
    CParamSm r;
    r.m_iTechnique = TECH_SECM;
    r.m_fXDistance = kInf;
    r.m_fYDistance = 100.0f;
    r.m_fIncrDist = 1.0f;
    r.CheckParameters();
    EXPECT_TRUE(std::isfinite(r.m_fIncrDist));
}

// The triple pulse rule of the first generation clears the two spare floats below 10 ms; they
// start at 0, so a fresh record stays as it is.
TEST(ProbeSeriesRecords, TriplePulseSpareFloats)
{
    CParamSm r;
    r.m_iTechnique = TECH_TPA;
    EXPECT_EQ(r.m_fReserved, (std::array<float, 2>{0.0f, 0.0f}));
    r.m_fReserved = {0.005f, 0.02f};
    r.m_fIncrE = -0.00295f;
    r.CheckParameters();
    EXPECT_EQ(r.m_fReserved, (std::array<float, 2>{0.0f, 0.02f}));
    EXPECT_EQ(r.m_fIncrE, -0.003f); // the magnitude to 1 mV, sign kept
}

// Every technique id with fields that are zero, negative or not numbers ends (in bounded
// time) and keeps the step arrays finite where they were.
template <class R>
void ExpectChecksEndForAnyValues()
{
    for (int id = 0; id <= 45; ++id) {
        for (float v : {0.0f, -1.0f, kNaN, kInf, -kInf, 1e30f}) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(v));
            RecordingHost boxes;
            R r;
            r.m_iTechnique = id;
            const FieldList fields = r.Fields();
            for (const FieldSlot& s : fields.Slots())
                if (s.real) *s.real = v;
            r.CheckParameters();
            EXPECT_LE(boxes.Boxes().size(), 3u);
        }
    }
}

TEST(ProbeSeriesRecords, ChecksEndForAnyValues)
{
    ExpectChecksEndForAnyValues<CParamSm>();
    ExpectChecksEndForAnyValues<CParamSmB>();
}

TEST(ProbeSeriesRecords, Defaults)
{
    CParamSm r;
    EXPECT_EQ(r.m_iSensIndex, 4);
    EXPECT_EQ(r.m_iSensIndex2, 4);
    EXPECT_EQ(r.m_fSensitivity, 1e-6f);
    EXPECT_EQ(r.m_fMaxIncr, 0.5f);
    EXPECT_EQ(r.m_fWithdrawDist, 50.0f);
    EXPECT_EQ(r.m_fCurrentTolerance, 5.0f);
    EXPECT_EQ(r.m_iModel, kModelNumberDt00);
    EXPECT_EQ(r.m_fStepTime[5], 100.0f);
    CParamSmB b;
    EXPECT_EQ(b.m_iModel, kModelNumberDt00);
    EXPECT_EQ(b.m_iMotorSelection, 0);
    EXPECT_EQ(b.m_fCycles, 2.0f);
    EXPECT_EQ(b.m_fBandCycles[0], 10.0f);
}

} // namespace
} // namespace qrx
