// The microbalance series records: their technique tables against the transcriptions beside
// this file, every binding both ways, every case on its real dialog, the scale and the checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "platform/scripted/scripted_host.h"
#include "record_table_checks.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/param_qz.h"
#include "series/params/param_qz_a.h"
#include "support/recording_message_box_host.h"
#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::ScriptedHost;
using test::MemberValue;

// The build passes the directory in as a string literal. Held as a std::string, it can be joined
// to each file name with +.
const std::string kTables = QRX_RECORD_TABLES_DIR;

// GoogleTest builds a fresh fixture for each test, so dialogs queued in one scripted host do not
// carry over to the next test. There is no TearDown here: a test that swaps the record dialog
// runner must put the default one back itself.
class QzRecord : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    ScriptedHost host_;
};

TEST_F(QzRecord, TablesMatchTheirTranscriptions)
{
    test::ExpectTableMatchesCsv(CParamQz::Table(), kTables + "/param_qz_table.csv");
    test::ExpectTableMatchesCsv(CParamQzA::Table(), kTables + "/param_qz_a_table.csv");
    // A case dropped from both a table and its transcription would leave the two equal, so the
    // number of cases is pinned on its own.
    EXPECT_EQ(CParamQz::Table().cases.size(), 29u);
    EXPECT_EQ(CParamQzA::Table().cases.size(), 29u);
}

TEST_F(QzRecord, EveryBindingCarriesBothWays)
{
    test::ExpectEveryBindingCarriesBothWays<CParamQz>();
    test::ExpectEveryBindingCarriesBothWays<CParamQzA>();
}

TEST_F(QzRecord, EveryCaseOpensItsDialog)
{
    test::ExpectEveryCaseOpensItsTemplate<CParamQz>(host_);
    test::ExpectEveryCaseOpensItsTemplate<CParamQzA>(host_);
}

// Index k is m x 10^-(floor(k/3) + 1) with m = 1, 0.5, 0.2, and the ladder takes each list value
// back to its own index.
TEST_F(QzRecord, ScaleIsTheOneTwoFiveLadder)
{
    const double mantissa[] = {1.0, 0.5, 0.2};
    // Worked for k = 4: mantissa[1] is 0.5 and 4 / 3 is 1, so the value is 0.5 x 10^-2 = 0.005.
    // The last index, 33, has mantissa 1 and exponent -12, which gives 1e-12.
    for (int k = 0; k < 34; ++k) {
        SCOPED_TRACE(k);
        const float expected = static_cast<float>(mantissa[k % 3] * std::pow(10.0, -(k / 3 + 1)));
        CParamQz r;
        r.m_iTechnique = 24; // no dialog
        r.m_iSensIndex = k;
        // With no dialog to open, EditParameters returns 1 and still turns the index into its
        // value, so the scale can be tested without queuing a script.
        EXPECT_EQ(r.EditParameters(), 1);
        EXPECT_FLOAT_EQ(r.m_fSensitivity, expected);
        // The index is spoilt first, so that SetSensitivityIndex has to find k from the value
        // alone. Left at k, it would pass even if the method did nothing.
        r.m_iSensIndex = -5;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, k);
    }
    // 34 is the first index past the scale and -1 lies before it. The value 3e-3 falls between the
    // ladder's 2e-3 and 5e-3, so it survives only if it is neither looked up nor rounded.
    for (int outside : {34, 40, -1}) {
        CParamQz r;
        r.m_iTechnique = 24;
        r.m_iSensIndex = outside;
        r.m_fSensitivity = 3e-3f;
        r.EditParameters();
        EXPECT_EQ(r.m_fSensitivity, 3e-3f);
    }
    struct Case {
        float given;
        int index;
        float value;
    };
    // A value goes up to the next ladder value: 0.07 lies between 0.05 and 0.1 and becomes 0.1,
    // and 3e-6 becomes 5e-6 at index 13. Anything above the top, such as 2.0, is held at index 0.
    // A tiny excess does not count as a step: 0.05001 stays at 0.05 instead of going up to 0.1.
    const Case cases[] = {{0.07f, 0, 0.1f}, {0.05f, 1, 0.05f},    {3e-6f, 13, 5e-6f},
                          {2.0f, 0, 0.1f},  {0.05001f, 1, 0.05f}, {6e-13f, 33, 1e-12f}};
    for (const Case& c : cases) {
        CParamQz r;
        r.m_fSensitivity = c.given;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, c.index) << c.given;
        EXPECT_EQ(r.m_fSensitivity, c.value) << c.given;
    }
    // Values with no place on the ladder leave the index as it was. 5e-13 would be the step after
    // 1e-12, so it is already out of range, while 6e-13 above still goes up to 1e-12. NaN compares
    // false with every limit and must end here too.
    for (float none : {0.0f, 5e-13f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        CParamQz r;
        r.m_iSensIndex = 7;
        r.m_fSensitivity = none;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, 7);
    }
}

TEST_F(QzRecord, DefaultsAsDescribed)
{
    CParamQz r;
    // A fresh record's index and value are not in step: index 15 stands for 1e-6 on the ladder,
    // while the value is 2.0. Which one wins depends on the method called first, as EditParameters
    // goes from index to value and SetSensitivityIndex from value to index.
    EXPECT_EQ(r.m_iSensIndex, 15);
    EXPECT_EQ(r.m_fSensitivity, 2.0f);
    EXPECT_EQ(r.m_iScalesDuringRun, 3);
    EXPECT_EQ(r.m_fBandCycles[0], 10.0f);
    EXPECT_EQ(r.m_fBandCycles[4], 1.0f);
    EXPECT_EQ(r.m_fStepTime[5], 100.0f);
    CParamQzA a;
    EXPECT_EQ(a.m_bAuxRecording, 0);
    EXPECT_EQ(a.m_iBiasCurrent, 0);
}

// The worked cases of the checks, each a record filled by hand and checked alone.
TEST_F(QzRecord, ChecksWorkedCases)
{
    struct Case {
        const char* what;
        int technique;
        // Fields are given by name and the rest keep their defaults, so a changed default can move
        // an expected value in a row that does not mention that field.
        std::vector<std::pair<const char*, double>> given;
        std::vector<std::pair<const char*, float>> expected;
    };
    // Several limits are fractions of another field. The DPV pulse width is held to half the
    // period (0.08 gives 0.04) and its sampling width to half the pulse width (0.05 gives 0.025).
    // Each DNPV pulse gets a third of the period (0.15 gives 0.05), and the i-t interval a tenth
    // of the run (400 gives 40). In "impt cycles", two cycles at 0.1 Hz last 20 s, so the interval
    // of 5 becomes 20.
    const Case cases[] = {
        {"potentials",
         TECH_CV,
         {{"m_fInitE", 0.1234}, {"m_fHighE", 0.5}, {"m_fLowE", -0.1236}},
         {{"m_fInitE", 0.123f}, {"m_fLowE", -0.124f}}},
        {"quiet time down", TECH_LSV, {{"m_fQuietTime", 2.57}}, {{"m_fQuietTime", 2.5f}}},
        {"quiet time up", TECH_LSV, {{"m_fQuietTime", 2.995}}, {{"m_fQuietTime", 3.0f}}},
        {"interval 1.6 mV", TECH_CV, {{"m_fSampleInterval", 0.0016}}, {{"m_fSampleInterval", 0.002f}}},
        {"interval 1.4 mV", TECH_CV, {{"m_fSampleInterval", 0.0014}}, {{"m_fSampleInterval", 0.001f}}},
        {"interval 1.5 mV", TECH_LSV, {{"m_fSampleInterval", 0.0015}}, {{"m_fSampleInterval", 0.001f}}},
        {"interval 0.3 mV", TECH_LSV, {{"m_fSampleInterval", 0.0003}}, {{"m_fSampleInterval", 0.0005f}}},
        {"interval 0.6 mV", TECH_CV, {{"m_fSampleInterval", 0.0006}}, {{"m_fSampleInterval", 0.001f}}},
        {"limits swapped",
         TECH_CV,
         {{"m_fInitE", 0}, {"m_fLowE", 0.5}, {"m_fHighE", -0.5}, {"m_fInitPolarity", 1}},
         {{"m_fHighE", 0.5f}, {"m_fLowE", -0.5f}, {"m_fInitPolarity", 1.0f}}},
        {"high to init",
         TECH_CV,
         {{"m_fInitE", 0.8}, {"m_fLowE", 0.5}, {"m_fHighE", -0.5}, {"m_fInitPolarity", 1}},
         {{"m_fHighE", 0.8f}, {"m_fInitPolarity", 0.0f}}},
        {"lsv window",
         TECH_LSV,
         {{"m_fInitE", 0.2}, {"m_fFinalE", -0.3}},
         {{"m_fHighE", 0.2f}, {"m_fLowE", -0.3f}, {"m_fInitPolarity", 0.0f}}},
        {"scv 0.3 mV", TECH_SCV, {{"m_fIncrE", 0.0003}}, {{"m_fIncrE", 0.0002f}}},
        {"scv 0.7 mV", TECH_SCV, {{"m_fIncrE", 0.0007}}, {{"m_fIncrE", 0.0005f}}},
        {"scv 1.5 mV", TECH_SCV, {{"m_fIncrE", 0.0015}}, {{"m_fIncrE", 0.001f}}},
        {"scv 4.5 mV", TECH_SCV, {{"m_fIncrE", 0.0045}}, {{"m_fIncrE", 0.004f}}},
        {"scv 0.12 mV", TECH_SCV, {{"m_fIncrE", 0.00012}}, {{"m_fIncrE", 0.0001f}}},
        {"width 4.7 ms", TECH_CA, {{"m_fPulseWidth", 0.0047}}, {{"m_fPulseWidth", 0.0045f}}},
        {"width 2.345 s", TECH_CC, {{"m_fPulseWidth", 2.345}}, {{"m_fPulseWidth", 2.34f}}},
        {"width 12.37 s", TECH_CA, {{"m_fPulseWidth", 12.37}}, {{"m_fPulseWidth", 12.3f}}},
        {"width 123.45 s", TECH_CC, {{"m_fPulseWidth", 123.45}}, {{"m_fPulseWidth", 123.0f}}},
        {"dpv width gives way",
         TECH_DPV,
         {{"m_fPulseWidth", 0.05}, {"m_fPulsePeriod", 0.08}, {"m_fSampleWidth", 0.01}},
         {{"m_fPulseWidth", 0.04f}, {"m_fPulsePeriod", 0.08f}}},
        {"dpv sampling width",
         TECH_DPV,
         {{"m_fPulseWidth", 0.05}, {"m_fPulsePeriod", 0.2}, {"m_fSampleWidth", 0.06}},
         {{"m_fSampleWidth", 0.025f}}},
        {"dnpv thirds",
         TECH_DNPV,
         {{"m_fPulseWidth", 0.1}, {"m_fPulseWidth2", 0.1}, {"m_fPulsePeriod", 0.15}, {"m_fSampleWidth", 0.01}},
         {{"m_fPulseWidth", 0.05f}, {"m_fPulseWidth2", 0.05f}}},
        {"i-t tenth", TECH_IT, {{"m_fRunTime", 400}, {"m_fSampleInterval", 50}}, {{"m_fSampleInterval", 40.0f}}},
        {"be",
         TECH_BE,
         {{"m_fSampleInterval", 0.123}, {"m_fPreelecTime", 2.6}},
         {{"m_fSampleInterval", 0.12f}, {"m_fPreelecTime", 3.0f}}},
        {"be hold down", TECH_BE, {{"m_fPreelecTime", 2.4}}, {{"m_fPreelecTime", 2.0f}}},
        {"hmv", TECH_HMV, {{"m_fRotationRate", 1000}, {"m_fAmplitude", 2000}}, {{"m_fAmplitude", 1000.0f}}},
        {"imp equal",
         TECH_IMP,
         {{"m_fLowFreq", 5000}, {"m_fHighFreq", 5000}},
         {{"m_fHighFreq", 100000.0f}, {"m_fLowFreq", 1000.0f}}},
        {"imp decades",
         TECH_IMP,
         {{"m_fLowFreq", 500}, {"m_fHighFreq", 3000}},
         {{"m_fHighFreq", 10000.0f}, {"m_fLowFreq", 100.0f}}},
        {"imp low",
         TECH_IMP,
         {{"m_fLowFreq", 0.05}, {"m_fHighFreq", 20}},
         {{"m_fHighFreq", 100.0f}, {"m_fLowFreq", 0.05f}}},
        {"imp kept",
         TECH_IMP,
         {{"m_fLowFreq", 1}, {"m_fHighFreq", 1005}},
         {{"m_fHighFreq", 1005.0f}, {"m_fLowFreq", 1.0f}}},
        {"impt floor",
         TECH_IMPT,
         {{"m_fFrequency", 100}, {"m_fSampleInterval", 2}, {"m_fRunTime", 30}},
         {{"m_fSampleInterval", 5.0f}, {"m_fRunTime", 50.0f}}},
        {"impt cycles",
         TECH_IMPT,
         {{"m_fFrequency", 0.1}, {"m_fBandCycles[0]", 2}, {"m_fSampleInterval", 5}, {"m_fRunTime", 1000}},
         {{"m_fSampleInterval", 20.0f}}},
        {"impt whole",
         TECH_IMPT,
         {{"m_fFrequency", 10}, {"m_fBandCycles[0]", 1}, {"m_fSampleInterval", 5.7}, {"m_fRunTime", 1000}},
         {{"m_fSampleInterval", 6.0f}}},
        {"shacv 75", TECH_SHACV, {{"m_fFrequency", 75}}, {{"m_fFrequency", 50.0f}}},
        {"shacv 300", TECH_SHACV, {{"m_fFrequency", 300}}, {{"m_fFrequency", 200.0f}}},
        {"shacv 19.99", TECH_SHACV, {{"m_fFrequency", 19.99}}, {{"m_fFrequency", 10.0f}}},
        {"shacv 0.5", TECH_SHACV, {{"m_fFrequency", 0.5}}, {{"m_fFrequency", 0.5f}}},
        {"shacv 1.5",
         TECH_SHACV,
         {{"m_fFrequency", 1.5}, {"m_fPulsePeriod", 1}},
         {{"m_fFrequency", 1.0f}, {"m_fPulsePeriod", 2.0f}}},
        {"acv kept", TECH_ACV, {{"m_fFrequency", 75}}, {{"m_fFrequency", 75.0f}}},
        {"tpa polarity",
         TECH_TPA,
         {{"m_fIncrE", 0.005}, {"m_fInitE", 0.6}, {"m_fFinalE", 0.5}, {"m_fStepE[2]", 0.2}},
         {{"m_fInitPolarity", 1.0f}}},
        {"tpa no increment",
         TECH_TPA,
         {{"m_fIncrE", 0}, {"m_fInitE", 0.6}, {"m_fFinalE", 0.5}, {"m_fStepE[2]", 0.2}},
         {{"m_fInitPolarity", 0.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CParamQz r;
        r.m_iTechnique = c.technique;
        // The list points into r, so it can be made before the checks run and still reads the
        // values they leave behind.
        const FieldList f = r.Fields();
        // A name the record does not know stops the test here. Otherwise the row would be checked
        // on default values and could pass for the wrong reason.
        for (const auto& [name, value] : c.given) ASSERT_TRUE(f.Set(name, value)) << name;
        r.CheckParameters();
        // The comparison is exact, with no tolerance: 0.1234 has to end as the very float written
        // 0.123f, not merely close to it.
        for (const auto& [name, value] : c.expected) EXPECT_EQ(static_cast<float>(f.Get(name)), value) << name;
    }
}

// Generation A checks exactly as the first generation, whatever the fields hold.
TEST_F(QzRecord, GenerationAChecksAsTheFirst)
{
    // Put in place before any check runs, so that the last line of the test can tell that neither
    // generation showed a message box in any round.
    testing_support::RecordingHost boxes;
    // The fixed seed repeats the same records on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(120);
    // The range reaches past the technique numbers at both ends, so numbers without checks of
    // their own are compared as well.
    std::uniform_int_distribution<int> technique(-2, 35);
    std::uniform_int_distribution<int> pick(0, 9);
    // Drawing the exponent instead of the value spreads the numbers evenly over the decades from
    // 1e-7 to 1e5. An even draw of values would hardly ever give a small one.
    std::uniform_real_distribution<double> exponent(-7.0, 5.0);
    const double specials[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1e30};
    // Both records stay where they are, so their field lists are made once; the second
    // generation's list begins with the first's fields in the same order.
    CParamQz first;
    CParamQzA second;
    const FieldList f = first.Fields();
    const FieldList g = second.Fields();
    // The loops below use one index for both lists, which holds only if the second list is longer
    // and, as the next line checks, starts with the same names.
    ASSERT_GT(g.Slots().size(), f.Slots().size());
    for (std::size_t i = 0; i < f.Slots().size(); ++i) ASSERT_EQ(f.Slots()[i].name, g.Slots()[i].name);
    for (int n = 0; n < 100000; ++n) {
        // Assigning a default record resets the fields in place. The addresses stay the same, so
        // the pointers in f and g remain valid, and the fields only the second record has go back
        // to their defaults.
        first = CParamQz{};
        second = CParamQzA{};
        for (std::size_t i = 0; i < f.Slots().size(); ++i) {
            const FieldSlot& s = f.Slots()[i];
            const int p = pick(rng);
            // Two draws in ten pick a special value and one in ten, p = 9, negates an ordinary
            // one. For example, p = 0 may give NaN or 1e30, p = 5 a positive power of ten, and p =
            // 9 a negative one.
            double v = p < 2 ? specials[pick(rng) % 5] : std::pow(10.0, exponent(rng));
            if (p == 9) v = -v;
            // Both records get the same number through their own slots. A slot without a real
            // pointer is a whole-number field and takes 0 to 3.
            if (s.real) *s.real = *g.Slots()[i].real = static_cast<float>(v);
            else *s.whole = *g.Slots()[i].whole = pick(rng) % 4;
        }
        // Set after the loop, because a technique number written by the loop would be limited to 0
        // to 3.
        first.m_iTechnique = second.m_iTechnique = technique(rng);
        first.CheckParameters();
        second.CheckParameters();
        for (std::size_t i = 0; i < f.Slots().size(); ++i) {
            const FieldSlot& s = f.Slots()[i];
            const FieldSlot& t = g.Slots()[i];
            if (s.real) {
                // NaN is not equal to itself, so a field that is NaN in the first record must be
                // tested for NaN in the second.
                const bool same = std::isnan(*s.real) ? std::isnan(*t.real) : *s.real == *t.real;
                ASSERT_TRUE(same) << s.name << " technique " << first.m_iTechnique;
            } else {
                ASSERT_EQ(*s.whole, *t.whole) << s.name;
            }
        }
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// The recording options, before the dialog and after OK; the stand-in dialog gives back what
// it was given.
TEST_F(QzRecord, RecordingOptionsAndTheirPrecedence)
{
    // The qcm, aux and adc columns are the flags before the edit. qcmShown is what the dialog
    // receives, and the After columns are what the record holds once it has closed.
    struct Case {
        const char* what;
        int technique;
        float scanRate, interval;
        int qcm, aux, adc;
        int dialogResult;
        int qcmShown, qcmAfter, auxAfter, adcAfter;
    };
    // At 0.1 V/s the microbalance beats the auxiliary signal, which in turn beats the converter
    // flag. At 0.3 V/s the first two are ruled out and the converter flag stays; at 0.6 V/s it
    // goes too. In chronopotentiometry the converter flag stays on beside the microbalance. The
    // cancelled row shows that ruled-out flags are cleared before the dialog and not restored.
    const Case cases[] = {
        {"cv 0.3 V/s", TECH_CV, 0.3f, 0.001f, 1, 1, 1, platform::IDOK, 0, 0, 0, 1},
        {"cv 0.6 V/s", TECH_CV, 0.6f, 0.001f, 1, 1, 1, platform::IDOK, 0, 0, 0, 0},
        {"cv 0.1 V/s", TECH_CV, 0.1f, 0.001f, 1, 1, 1, platform::IDOK, 1, 1, 0, 0},
        {"cv 0.1 V/s, no qcm", TECH_CV, 0.1f, 0.001f, 0, 1, 1, platform::IDOK, 0, 0, 1, 0},
        {"cv 0.25 V/s keeps", TECH_CV, 0.25f, 0.001f, 0, 1, 0, platform::IDOK, 0, 0, 1, 0},
        {"lsv 0.3 V/s", TECH_LSV, 0.3f, 0.001f, 1, 1, 1, platform::IDOK, 0, 0, 0, 1},
        {"ca 4 ms cancel", TECH_CA, 0.1f, 0.004f, 1, 1, 1, platform::IDCANCEL, 0, 0, 0, 1},
        {"ca 5 ms", TECH_CA, 0.1f, 0.005f, 1, 1, 1, platform::IDOK, 1, 1, 0, 0},
        {"it 3 ms", TECH_IT, 0.1f, 0.003f, 1, 1, 1, platform::IDOK, 0, 0, 0, 1},
        {"it 1 ms", TECH_IT, 0.1f, 0.001f, 1, 1, 1, platform::IDOK, 0, 0, 0, 0},
        {"cp 10 ms", TECH_CP, 0.1f, 0.01f, 1, 1, 1, platform::IDOK, 1, 1, 0, 1},
        {"ocpt 2.5 ms", TECH_OCPT, 0.1f, 0.0025f, 1, 0, 0, platform::IDOK, 0, 0, 0, 0},
        {"acv keeps", TECH_ACV, 100.0f, 0.0001f, 1, 0, 0, platform::IDOK, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CParamQzA r;
        r.m_iTechnique = c.technique;
        r.m_fScanRate = c.scanRate;
        r.m_fSampleInterval = c.interval;
        r.m_fStepTime = {1, 1, 100, 100, 100, 100};
        r.m_bQcmOn = c.qcm;
        r.m_bAuxRecording = c.aux;
        r.m_bHighResolutionAdc = c.adc;
        test::BindingStandIn::answer.clear();
        test::BindingStandIn::result = c.dialogResult;
        SetRecordDialogRunner(test::BindingStandIn::Run);
        EXPECT_EQ(r.EditParameters(), c.dialogResult == platform::IDOK ? 1 : 0);
        // Later tests need the default runner back. Only EXPECT checks come before this line, so a
        // failed one cannot skip it.
        SetRecordDialogRunner(nullptr);
        // No flag is ever -1, so a member missing from what the dialog received cannot pass for a
        // cleared flag.
        double shown = -1;
        EXPECT_TRUE(MemberValue(test::BindingStandIn::given, "m_bQcmOn", shown));
        EXPECT_EQ(shown, c.qcmShown);
        EXPECT_EQ(r.m_bQcmOn, c.qcmAfter);
        EXPECT_EQ(r.m_bAuxRecording, c.auxAfter);
        EXPECT_EQ(r.m_bHighResolutionAdc, c.adcAfter);
    }
}

TEST_F(QzRecord, MicrobalanceTechniqueSetsItsFlagOnlyOnOk)
{
    for (int result : {platform::IDOK, platform::IDCANCEL}) {
        CParamQz r;
        r.m_iTechnique = TECH_QCM;
        test::BindingStandIn::answer.clear();
        test::BindingStandIn::result = result;
        SetRecordDialogRunner(test::BindingStandIn::Run);
        r.EditParameters();
        SetRecordDialogRunner(nullptr);
        EXPECT_EQ(r.m_bQcmOn, result == platform::IDOK ? 1 : 0);
    }
}

} // namespace
} // namespace qrx
