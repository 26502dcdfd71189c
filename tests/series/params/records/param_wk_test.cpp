// The analyzer series records, first generation and generation A: their technique tables
// against the second transcription, every binding both ways, every dialog opened by name, the
// sensitivity scale, and the checks where the command-line cases do not reach (values that
// are not numbers, and the differences between the generations).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/command.h"
#include "record_table_checks.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/param_wk.h"
#include "series/params/param_wk_a.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::ScriptedHost;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

template <class R>
bool EveryFieldFinite(R& r, const std::string& except = "")
{
    bool finite = true;
    const FieldList fields = r.Fields();
    for (const FieldSlot& s : fields.Slots())
        if (s.real && s.name != except && !std::isfinite(*s.real)) {
            ADD_FAILURE() << s.name << " = " << *s.real;
            finite = false;
        }
    return finite;
}

TEST(AnalyzerRecords, TablesMatchTheirTranscriptions)
{
    test::ExpectTableMatchesCsv(CParamWk::Table(), std::string(QRX_RECORD_TABLES_DIR) + "/param_wk_table.csv");
    test::ExpectTableMatchesCsv(CParamWkA::Table(), std::string(QRX_RECORD_TABLES_DIR) + "/param_wk_a_table.csv");
}

TEST(AnalyzerRecords, EveryBindingCarriesBothWays)
{
    test::ExpectEveryBindingCarriesBothWays<CParamWk>();
    test::ExpectEveryBindingCarriesBothWays<CParamWkA>();
}

// The ids each generation edits; every other id opens no dialog.
TEST(AnalyzerRecords, HandledIds)
{
    const std::set<int> first{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                              14, 15, 16, 17, 18, 19, 20, 21, 22, 26, 27, 28, 29, 32};
    std::set<int> second = first;
    second.insert({31, 33});
    for (int id = -1; id <= 45; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CParamWk::Table().Find(id) != nullptr, first.count(id) == 1);
        EXPECT_EQ(CParamWkA::Table().Find(id) != nullptr, second.count(id) == 1);
    }
    EXPECT_EQ(first.size(), 28u);
    EXPECT_EQ(second.size(), 30u);
}

// Each case's dialog takes every member the record hands it: the real dialog opens (and is
// cancelled) with no complaint about a name, a kind or an array's length.
template <class R>
void ExpectEveryDialogOpens(ScriptedHost& host)
{
    for (const TechniqueCase& c : R::Table().cases) {
        SCOPED_TRACE(c.className);
        const TechniqueDialogEntry* entry = FindSeriesDialog(c.className);
        ASSERT_NE(entry, nullptr);
        host.QueueDialog(DialogScript(entry->templateId).Cancel());
        R r;
        r.m_iTechnique = c.id;
        std::vector<std::string> notes;
        EXPECT_EQ(RunTechniqueTable(R::Table(), c.id, r.Fields(), CurrentRecordDialogRunner(), notes),
                  EditOutcome::Cancelled);
        EXPECT_TRUE(notes.empty()) << notes.front();
        ASSERT_FALSE(host.Dialogs().empty());
        EXPECT_EQ(host.Dialogs().back().templateId, entry->templateId);
    }
}

TEST(AnalyzerRecords, EveryDialogOpensWithTheRecordsMembers)
{
    ScriptedHost host;
    host.Install();
    ExpectEveryDialogOpens<CParamWk>(host);
    ExpectEveryDialogOpens<CParamWkA>(host);
}

// OK in the real cyclic voltammetry dialog: the values come back, the derived count is set,
// the index gives the value and the checks run.
TEST(AnalyzerRecords, CyclicVoltammetryThroughItsDialog)
{
    ScriptedHost host;
    host.Install();
    CParamWk r;
    r.m_fInitE = 0.1f;
    r.m_fHighE = 0.8f;
    r.m_fLowE = -0.4f;
    r.m_fSegments = 4.0f;
    r.m_iSensIndex = 4;
    host.QueueDialog(DialogScript(FindSeriesDialog("CCvWk")->templateId).Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(r.m_fHighE, 0.8f);
    EXPECT_EQ(r.m_fLowE, -0.4f);
    EXPECT_EQ(r.m_fSegments, 4.0f);
    EXPECT_EQ(r.m_fCycles, 4.0f);
    EXPECT_EQ(r.m_fSensitivity, 5e-3f);
}

TEST(AnalyzerRecords, Defaults)
{
    CParamWk wk;
    CParamWkA wka;
    EXPECT_EQ(wk.m_fSensitivity, 2.0f); // not the value of index 15 until an edit or the ladder
    EXPECT_EQ(wk.m_iSensIndex, 15);
    EXPECT_EQ(wk.m_fCycles, 2.0f);
    EXPECT_EQ(wka.m_fCycles, 1.0f);
    EXPECT_EQ(wka.m_fSegments, 1.0f);
    EXPECT_EQ(wka.m_fSensitivity, 2.0f);
    EXPECT_EQ(wk.m_fBandCycles, (std::array<float, 5>{10, 5, 2, 1, 1}));
    EXPECT_EQ(wk.m_fStepTime[5], 100.0f);
}

// Index k is 1, 0.5 or 0.2 times 10^-(1 + k div 3); the ladder gives each list value its own
// index, and so does any value up to the next lower entry.
TEST(AnalyzerRecords, SensitivityScaleAndLadder)
{
    const double mantissa[3] = {1.0, 0.5, 0.2};
    for (int k = 0; k < 34; ++k) {
        SCOPED_TRACE(k);
        const float value = static_cast<float>(mantissa[k % 3] * std::pow(10.0, -(1 + k / 3)));
        CParamWk r;
        r.m_iSensIndex = k;
        r.ApplySensitivityIndexes();
        EXPECT_EQ(r.m_fSensitivity, value);

        CParamWkA a;
        a.m_fSensitivity = value;
        a.SetSensitivityIndex();
        EXPECT_EQ(a.m_iSensIndex, k);
        EXPECT_EQ(a.m_fSensitivity, value);
        a.m_fSensitivity = value * 0.9f;
        a.SetSensitivityIndex();
        EXPECT_EQ(a.m_iSensIndex, k);
        EXPECT_EQ(a.m_fSensitivity, value);
    }
    for (int outside : {-1, 34}) {
        CParamWk r;
        r.m_iSensIndex = outside;
        r.ApplySensitivityIndexes();
        EXPECT_EQ(r.m_fSensitivity, 2.0f);
    }
    for (float below : {5e-13f, 0.0f, -1.0f, kNaN}) {
        CParamWk r;
        r.m_fSensitivity = below;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, 15);
    }
}

// Impedance - time with a frequency no dialog accepts: the frequency becomes the dialog's
// smallest, and every field stays finite.
TEST(AnalyzerRecords, ImpedanceTimeFrequencyOutsideTheDialog)
{
    for (float f : {0.0f, -5.0f, kInf, kNaN}) {
        SCOPED_TRACE(f);
        CParamWk r;
        r.m_iTechnique = TECH_IMPT;
        r.m_fFrequency = f;
        r.m_fSampleInterval = 3.0f;
        r.m_fRunTime = 50.0f;
        r.CheckParameters();
        EXPECT_EQ(r.m_fFrequency, 0.0001f);
        EXPECT_EQ(r.m_fSampleInterval, 100000.0f); // ten periods of 0.1 mHz
        EXPECT_EQ(r.m_fRunTime, 1000000.0f);
        EveryFieldFinite(r);
    }
}

// A frequency above 10 Hz needs 5 s between points; below, the interval is raised to the
// cycles' time, and a whole-second interval of 0 becomes 1 s.
TEST(AnalyzerRecords, ImpedanceTimeInterval)
{
    struct Case {
        float frequency, cycles, interval, runTime;
        float wantInterval, wantRunTime;
    };
    const Case cases[] = {
        {1.0f, 10.0f, 3.0f, 50.0f, 10.0f, 100.0f},   // ten periods of 1 s
        {100.0f, 10.0f, 3.0f, 500.0f, 5.0f, 500.0f}, // the 5 s floor
        {10.0f, 1.0f, 0.2f, 50.0f, 1.0f, 50.0f},     // 0.2 s snaps to 0, taken as 1 s
        {2.0f, 3.0f, 1.7f, 12.3f, 2.0f, 20.0f},      // 1.7 s to 2 s with bias 0.4; run time ten intervals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        CParamWkA r;
        r.m_iTechnique = TECH_IMPT;
        r.m_fFrequency = c.frequency;
        r.m_fBandCycles[0] = c.cycles;
        r.m_fSampleInterval = c.interval;
        r.m_fRunTime = c.runTime;
        r.CheckParameters();
        EXPECT_EQ(r.m_fSampleInterval, c.wantInterval);
        EXPECT_EQ(r.m_fRunTime, c.wantRunTime);
    }
}

// A.C. voltammetry with a frequency no dialog accepts: the first generation raises what is
// below 1 Hz to 1 Hz; a frequency that is not a number is left as it is (the 1-2-5 rule has
// nothing to lower it to), and the check ends with every other field finite.
TEST(AnalyzerRecords, AcFrequencyOutsideTheDialog)
{
    struct Case {
        int id;
        bool generationA;
        float frequency;
        float wantFrequency;
        float wantPeriod;
    };
    const Case cases[] = {
        {TECH_ACV, false, 0.0f, 1.0f, 2.0f},    {TECH_SHACV, false, -3.0f, 1.0f, 2.0f},
        {TECH_SHACV, true, 0.0f, 0.0f, 2.0f},   {TECH_SHACV, true, 0.5f, 0.5f, 2.0f},
        {TECH_ACV, true, 0.0f, 0.0f, 0.2f},     {TECH_ACV, false, 300.0f, 200.0f, 0.2f},
        {TECH_ACV, false, 3.0f, 2.0f, 2.0f},    {TECH_SHACV, false, 1.9f, 1.0f, 2.0f},
        {TECH_ACV, false, 0.0999f, 1.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + (c.generationA ? " A " : " ") + std::to_string(c.frequency));
        auto run = [&c](auto r) {
            r.m_iTechnique = c.id;
            r.m_fFrequency = c.frequency;
            r.CheckParameters();
            EXPECT_EQ(r.m_fFrequency, c.wantFrequency);
            EXPECT_EQ(r.m_fPulsePeriod, c.wantPeriod);
        };
        if (c.generationA) run(CParamWkA{});
        else run(CParamWk{});
    }
    for (float f : {kInf, kNaN}) {
        for (int id : {TECH_ACV, TECH_SHACV}) {
            SCOPED_TRACE(f);
            CParamWk r;
            r.m_iTechnique = id;
            r.m_fFrequency = f;
            r.CheckParameters();
            EXPECT_TRUE(std::isnan(f) ? std::isnan(r.m_fFrequency) : r.m_fFrequency == f);
            EXPECT_EQ(r.m_fPulsePeriod, 0.2f);
            EveryFieldFinite(r, "m_fFrequency");
        }
    }
}

// Chronopotentiometry: a current time shorter than two intervals halves the interval to half
// that time, the cathodic time first.
TEST(AnalyzerRecords, ChronopotentiometryIntervalHalving)
{
    struct Case {
        float cathodic, anodic, interval, want;
    };
    const Case cases[] = {
        {0.01f, 100.0f, 0.1f, 0.005f}, // cathodic only
        {0.01f, 0.004f, 0.1f, 0.002f}, // then the anodic time on the halved interval
        {1.0f, 1.0f, 0.5f, 0.5f},      // two intervals fit: kept
        {0.0f, 0.0f, 0.0f, 0.0f},      // 0 / 0 is no quotient: kept
    };
    for (const Case& c : cases) {
        CParamWk r;
        r.m_iTechnique = TECH_CP;
        r.m_fStepTime[0] = c.cathodic;
        r.m_fStepTime[1] = c.anodic;
        r.m_fSampleInterval = c.interval;
        r.m_fLowE = 1.0f;
        r.m_fHighE = -1.0f;
        r.CheckParameters();
        EXPECT_EQ(r.m_fSampleInterval, c.want);
        EXPECT_EQ(r.m_fHighE, 1.0f);
        EXPECT_EQ(r.m_fLowE, -1.0f);
    }
}

// Special step functions: only generation A limits the cycles by the sampled steps; the first
// generation takes the window from Init E and Final E as for any other id.
TEST(AnalyzerRecords, SpecialStepsOnlyInGenerationA)
{
    auto fill = [](auto& r) {
        r.m_iTechnique = TECH_SSTEP;
        r.m_fCycles = 1e6f;
        r.m_fStepTime = {0.005f, 1.0f, 0.0f, 2.0f, 0.5f, 0.3f};
        r.m_fSweepScanRate = {0.0f, 0.5f, 0.0f, 0.1f, 0.0f, 0.3f};
        r.m_fInitE = 0.3f;
        r.m_fFinalE = -0.1f;
    };
    ParamCheckEnvironment env;
    env.dataLength = 1048576;
    CParamWkA a;
    fill(a);
    a.CheckParameters(env);
    EXPECT_EQ(a.m_fCycles, float(1048576 / 3));
    EXPECT_EQ(a.m_fStepTime[0], 0.0f);
    EXPECT_EQ(a.m_fSweepScanRate[1], 0.5f);
    EXPECT_EQ(a.m_fSweepScanRate[3], 0.1f);
    EXPECT_EQ(a.m_fSweepScanRate[5], static_cast<float>(static_cast<double>(0.3f) - 0.005));
    EXPECT_EQ(a.m_fHighE, 0.3f);
    EXPECT_EQ(a.m_fLowE, -0.1f);

    CParamWk w;
    fill(w);
    w.CheckParameters(env);
    EXPECT_EQ(w.m_fCycles, 1e6f);
    EXPECT_EQ(w.m_fStepTime[0], 0.005f);
    EXPECT_EQ(w.m_fSweepScanRate[5], 0.3f);
    EXPECT_EQ(w.m_fHighE, 0.3f);
    EXPECT_EQ(w.m_fInitPolarity, 0.0f);
}

// The sweep interval: the first generation snaps to 1 mV, generation A raises a value below
// 1 mV on the 1-2-5 ladder.
TEST(AnalyzerRecords, SweepIntervalByGeneration)
{
    struct Case {
        float interval, first, second;
    };
    const Case cases[] = {
        {0.0016f, 0.002f, 0.002f}, {0.0015f, 0.001f, 0.001f}, {0.0007f, 0.001f, 0.001f}, {0.0003f, 0.0f, 0.0005f},
        {0.00015f, 0.0f, 0.0002f}, {6e-6f, 0.0f, 1e-5f},      {4e-7f, 0.0f, 4e-7f},      {-0.002f, -0.001f, -0.002f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        CParamWk w;
        w.m_iTechnique = TECH_LSV;
        w.m_fSampleInterval = c.interval;
        w.CheckParameters();
        EXPECT_EQ(w.m_fSampleInterval, c.first);
        CParamWkA a;
        a.m_iTechnique = TECH_CV;
        a.m_fSampleInterval = c.interval;
        a.CheckParameters();
        EXPECT_EQ(a.m_fSampleInterval, c.second);
    }
}

// The option rules of generation A around a confirmed edit, with the dialog stood in for.
TEST(AnalyzerRecords, GenerationAOptionRulesAfterOk)
{
    struct Case {
        int id;
        float scanRate, interval;
        int aux, adc;
        int wantAux, wantAdc;
        float wantInterval;
    };
    const Case cases[] = {
        {TECH_CV, 0.3f, 0.001f, 1, 1, 1, 0, 0.001f},       // ADC only up to 0.2 V/s
        {TECH_LSV, 0.2f, 0.0005f, 1, 1, 1, 1, 0.001f},     // auxiliary recording needs 1 mV
        {TECH_CV, 0.5000005f, 0.001f, 1, 0, 1, 0, 0.001f}, // within the wider limit after OK
        {TECH_CA, 0.1f, 0.005f, 1, 0, 0, 0, 0.005f},       // auxiliary recording from 10 ms on
        {TECH_IT, 0.1f, 0.01f, 1, 0, 1, 0, 0.01f},         {TECH_CP, 0.1f, 0.004f, 1, 0, 0, 0, 0.004f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CParamWkA r;
        r.m_iTechnique = c.id;
        const TechniqueCase* tc = CParamWkA::Table().Find(c.id);
        ASSERT_NE(tc, nullptr);
        test::BindingStandIn::answer.clear();
        for (const MemberBinding& b : tc->bindings) {
            if (b.field == "m_fScanRate") test::BindingStandIn::answer[b.member] = {c.scanRate};
            if (b.field == "m_fSampleInterval") test::BindingStandIn::answer[b.member] = {c.interval};
            if (b.field == "m_bAuxRecording") test::BindingStandIn::answer[b.member] = {double(c.aux)};
            if (b.field == "m_bHighResolutionAdc") test::BindingStandIn::answer[b.member] = {double(c.adc)};
        }
        test::BindingStandIn::result = platform::IDOK;
        std::vector<std::string> notes;
        EXPECT_EQ(RunTechniqueTable(CParamWkA::Table(), c.id, r.Fields(), test::BindingStandIn::Run, notes),
                  EditOutcome::Edited);
        EXPECT_EQ(r.m_bAuxRecording, c.wantAux);
        EXPECT_EQ(r.m_bHighResolutionAdc, c.wantAdc);
        EXPECT_EQ(r.m_fSampleInterval, c.wantInterval);
    }
}

} // namespace
} // namespace qrx
