// The series Sm generation C record (the scanning-probe record's previous generation): its
// technique switch against the class table typed a second time by hand, its edits in the real
// dialogs, its warnings, its checks' worked cases, and a differential run against the record
// in use where the two generations' checks agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "link/protocol_constants.h"
#include "platform/scripted/scripted_host.h"
#include "record_table_checks.h"
#include "series/params/param_sm_c_cases.h"
#include "series/params/series_records.h"
#include "techniques/param_edit_driver.h"
#include "techniques/param_sm_c.h"
#include "techniques/param_sm_d.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

// ---- the class table

struct ClassRow {
    int id;
    // Names the field that chooses between several classes of one technique. When it is empty,
    // Edit sets only the technique.
    std::string selector;
    // For the selector m_nModel this is the model's number, looked up from the name in the file;
    // for other selectors it is the number as written.
    int value;
    std::string className;
};

// Reads the hand-typed table into rows. GoogleTest's ASSERT macros cannot be used in a function
// that returns a value, so a bad line is reported as a failure and skipped, and reading goes on. A
// missing file gives no rows, which the caller's row count catches as well.
std::vector<ClassRow> ReadClassCsv()
{
    std::ifstream in(std::string(QRX_RECORD_TABLES_DIR) + "/param_sm_c_table.csv");
    EXPECT_TRUE(in.good());
    std::vector<ClassRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with # are notes in the table, not rows.
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> c = test::SplitCsvLine(line);
        if (c.size() != 4) {
            ADD_FAILURE() << "bad line " << line;
            continue;
        }
        // The model is named, as everywhere outside the model table; other selectors are flags.
        int value = 0;
        if (c[1] == "m_nModel") {
            const InstrumentModel* model = FindModelByName(c[2]);
            if (model == nullptr) {
                ADD_FAILURE() << "unknown model in " << line;
                continue;
            }
            value = model->number;
        } else {
            // std::stoi throws on text that is not a number, an empty column included, so a row
            // needs a number here even if its selector is empty.
            value = std::stoi(c[2]);
        }
        rows.push_back({std::stoi(c[0]), c[1], value, c[3]});
    }
    return rows;
}

// Stands in for the dialog runner: it notes which class the record asked for and opens nothing.
// The list is static because Run is handed over as a plain function, with no object to write to.
struct ClassRecorder {
    static inline std::vector<std::string> classes;
    static int Run(const std::string& className, MemberBag&, std::vector<std::string>&)
    {
        classes.push_back(className);
        // Answering Cancel makes Edit return 0, which sets a technique that opened a dialog apart
        // from one without a case, where Edit returns 1.
        return platform::IDCANCEL;
    }
};

// Tests of which class is opened, not of what the dialog does. Each test runs with ClassRecorder
// as the runner and reads the names it collected.
class ParamSmCSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list outlives a test because it is static, so names left by an earlier test must go
        // first.
        ClassRecorder::classes.clear();
        SetRecordDialogRunner(ClassRecorder::Run);
    }
    // TearDown also runs after a failed ASSERT, so the default runner comes back for the tests
    // that need real dialogs.
    void TearDown() override { SetRecordDialogRunner(nullptr); }

    // Makes a new record for each call, so no selector from one row is still set in the next. The
    // field list refers to the record inside the handle, so what is set through it is what Edit
    // sees.
    static int Edit(int technique, const std::string& selector, int value)
    {
        std::unique_ptr<SeriesRecordHandle> h = FindSeriesRecord("SmC")->make();
        const FieldList f = h->Fields();
        f.Set("m_nTechnique", technique);
        if (!selector.empty()) f.Set(selector, value);
        return h->Edit();
    }
};

TEST_F(ParamSmCSwitch, OpensTheClassOfEveryCaseOfItsTable)
{
    const std::vector<ClassRow> rows = ReadClassCsv();
    // Pins the size of the table, so that a row lost from the file, or a file that cannot be read,
    // does not pass unnoticed.
    EXPECT_EQ(rows.size(), 83u);
    std::set<int> ids;
    for (const ClassRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.id) + " " + row.selector + "=" + std::to_string(row.value));
        // A technique with several classes has several rows. The set keeps each number once, and
        // the count at the end shows that the 83 rows cover 40 techniques.
        ids.insert(row.id);
        ClassRecorder::classes.clear();
        EXPECT_EQ(Edit(row.id, row.selector, row.value), 0);
        // Exactly one class per edit. This has to be an ASSERT, as the next line reads the first
        // element and an empty list would have none.
        ASSERT_EQ(ClassRecorder::classes.size(), 1u);
        EXPECT_EQ(ClassRecorder::classes[0], row.className);
    }
    EXPECT_EQ(ids.size(), 40u);
}

TEST_F(ParamSmCSwitch, IdsWithoutACaseAndOtherProbeModelsOpenNothingAndGiveOne)
{
    // Nothing opens, so there is nothing to cancel and the edit counts as accepted, which is why
    // the result is 1 and not 0.
    for (int id : {30, 31, 35, 36, 43, 45, 99, -1}) {
        ClassRecorder::classes.clear();
        EXPECT_EQ(Edit(id, "", 0), 1) << id;
        EXPECT_TRUE(ClassRecorder::classes.empty()) << id;
    }
    for (int id : {TECH_SECM, TECH_PAC, TECH_PSC}) {
        ClassRecorder::classes.clear();
        // These three techniques choose their class by model. A model without probe forms must
        // fall through to the same result as an unknown technique.
        EXPECT_EQ(Edit(id, "m_nModel", kModelNumberWk00), 1) << id;
        EXPECT_TRUE(ClassRecorder::classes.empty()) << id;
    }
}

// A fresh record is set up for the first probe model (the command-line case pins the rest).
TEST(ParamSmCFresh, ModelIsTheFirstProbeModel) { EXPECT_EQ(CParamSmC{}.m_nModel, kModelNumberSm00); }

TEST(ParamSmCHandle, EditWithoutAWindowEndsAsCancel)
{
    // The default runner opens the class itself; with no window to show it in, it is cancelled.
    SetRecordDialogRunner(nullptr);
    for (int technique : {TECH_CV, TECH_PSA}) {
        std::unique_ptr<SeriesRecordHandle> h = FindSeriesRecord("SmC")->make();
        h->SetTechnique(technique);
        EXPECT_EQ(h->Edit(), 0) << technique;
    }
}

// ---- edits in the real dialogs

// Every ranged edit typed at its minimum, so that OK passes whatever the record held.
void TypeMinimums(Dialog& d)
{
    for (const platform::Binding& b : d.GetBindings().List()) {
        // Edits without a range keep what the dialog put there. The minimum is read only past this
        // check, because an unranged binding has none to give.
        if (!b.HasRange()) continue;
        std::ostringstream text;
        // Nine significant digits are enough to tell any two floats apart. With the stream's usual
        // six, a minimum could be rounded to a number just below itself and OK would refuse it.
        text.precision(9);
        // The cast writes a whole-number minimum in plain digits. As a floating-point number,
        // 1000000000 would come out as 1e+09 at this precision.
        if (b.kind == platform::BindKind::Int) text << (long long)*b.min;
        else text << *b.min;
        d.SetItemText(b.controlId, text.str());
    }
}

// Runs EditParameters on the record itself against scripted dialogs. Each test queues its script
// first and then edits, since the call does not return until the dialog has closed.
class ParamSmCEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        InstallParamSmCDialogCases();
    }
    ScriptedHost host_;
};

TEST_F(ParamSmCEdit, StrippingCurrentIsShownAndKeptAsItsMagnitudeEvenOnCancel)
{
    CParamSmC r;
    r.m_nTechnique = TECH_PSA;
    r.m_fCurrent = -0.001f;
    // The box already shows the value without its sign, and Cancel leaves 0.001 in the record. So
    // the sign is dropped in the record before the dialog opens, not in the dialog's copy.
    host_.QueueDialog(DialogScript(517).Do([](Dialog& d) { EXPECT_EQ(d.GetItemText(458), "0.001"); }).Cancel());
    EXPECT_EQ(r.EditParameters(), 0);
    EXPECT_EQ(r.m_fCurrent, 0.001f);
}

TEST_F(ParamSmCEdit, SecondScanCurveFormOpensAtOneKilohertz)
{
    CParamSmC r;
    r.m_nTechnique = TECH_PSC;
    r.m_nModel = kModelNumberSm20;
    r.m_fFrequency = 100.0f;
    // The record holds 100 but the form shows 1000, so the frequency is replaced on the way in.
    host_.QueueDialog(DialogScript(734).Do([](Dialog& d) { EXPECT_EQ(d.GetItemText(157), "1000"); }).Cancel());
    EXPECT_EQ(r.EditParameters(), 0);
}

TEST_F(ParamSmCEdit, FirstImagingFormShowsImpedanceAsItsThirdModeBothWays)
{
    for (bool ok : {true, false}) {
        CParamSmC r;
        r.m_nTechnique = TECH_SECM;
        r.m_nSecmMode = 3;
        r.m_fXDistance = r.m_fYDistance = 100.0f;
        r.m_fIncrDist = 10.0f;
        r.m_fIncrTime = 0.1f;
        r.m_fFrequency = 1000.0f;
        DialogScript s(731);
        // The radio position counts from zero, so mode 3 appears as position 2, the third button.
        // It is read before the minimums are typed, while the form still shows what the record
        // gave it.
        s.Do([](Dialog& d) { EXPECT_EQ(d.GetRadioIndex(203), 2); }).Do(TypeMinimums);
        host_.QueueDialog(ok ? s.Ok() : s.Cancel());
        EXPECT_EQ(r.EditParameters(), ok ? 1 : 0) << host_.LastMessageText();
        // The mode must be 3 again after either button. If only OK turned the position back into a
        // mode, a cancelled edit could leave the record in another mode.
        EXPECT_EQ(r.m_nSecmMode, 3);
    }
}

TEST_F(ParamSmCEdit, FourierPointsPerSineWithoutAnEntryStayAfterOk)
{
    CParamSmC r;
    r.m_nTechnique = TECH_FTACV;
    // This technique keeps its points per sine in m_fRunTime. The test relies on the default of
    // 400 matching no list entry, so that is made sure of first.
    ASSERT_EQ(r.m_fRunTime, 400.0f);
    r.m_fFrequency = 10.0f;
    // A position of -1 means that nothing is selected. OK must then leave the field alone instead
    // of storing a value for a choice nobody made.
    host_.QueueDialog(DialogScript(784).Do([](Dialog& d) { EXPECT_EQ(d.Item(1630).GetCurSel(), -1); }).Ok());
    EXPECT_EQ(r.EditParameters(), 1) << host_.LastMessageText();
    EXPECT_EQ(r.m_fRunTime, 400.0f);
}

TEST_F(ParamSmCEdit, ScalesDuringRunAreAListPositionCountedFromZero)
{
    CParamSmC r;
    r.m_nTechnique = TECH_IT;
    // The stored number is the list position plus one: the default 3 shows as position 2, and
    // choosing position 0 stores 1.
    host_.QueueDialog(
        DialogScript(644).Do([](Dialog& d) { EXPECT_EQ(d.Item(377).GetCurSel(), 2); }).Select(377, 0).Ok());
    EXPECT_EQ(r.EditParameters(), 1) << host_.LastMessageText();
    EXPECT_EQ(r.m_nScalesDuringRun, 1);
}

TEST_F(ParamSmCEdit, SegmentsGoInTruncatedAndComeBackWhole)
{
    CParamSmC r;
    r.m_nTechnique = TECH_SCV;
    r.m_fSegments = 2.9f;
    // 2.9 is cut to 2, not rounded to 3. After OK the record holds the whole number, so the
    // fraction is gone even though nobody typed in the box.
    host_.QueueDialog(DialogScript(649).Do([](Dialog& d) { EXPECT_EQ(d.GetItemText(128), "2"); }).Ok());
    EXPECT_EQ(r.EditParameters(), 1) << host_.LastMessageText();
    EXPECT_EQ(r.m_fSegments, 2.0f);
    EXPECT_EQ(r.m_fCycles, 2.0f);
}

TEST_F(ParamSmCEdit, TwoChannelLinearSweepKeepsTheAutoSensitivityTheUserChecks)
{
    CParamSmC r;
    r.m_nTechnique = TECH_LSV;
    r.m_bTwoChannel = 1;
    r.m_fScanRate = 0.007f;
    r.m_fSampleInterval = 0.001f;
    r.m_bAutoSens = 1;
    // The flag is 1 in the record but the box opens unchecked, so it was cleared on the way in.
    // Checking it again must last: the record may not clear it a second time after OK.
    host_.QueueDialog(DialogScript(720).Do([](Dialog& d) { EXPECT_EQ(d.Item(523).GetCheck(), 0); }).Check(523).Ok());
    EXPECT_EQ(r.EditParameters(), 1) << host_.LastMessageText();
    EXPECT_EQ(r.m_bAutoSens, 1);
}

TEST_F(ParamSmCEdit, NewPatternFlagSaysHowThePatternDialogClosed)
{
    for (int button : {1335, platform::IDOK}) {
        CParamSmC r;
        r.m_nTechnique = TECH_SPC;
        r.m_fXDistance = r.m_fYDistance = 100.0f;
        r.m_fIncrDist = 10.0f;
        // The flag starts as the opposite of what is expected, so a record that never wrote it
        // would fail. Both buttons count as accepting the dialog, and only this flag tells them
        // apart.
        r.m_bNewPattern = button == 1335 ? 0 : 1;
        host_.QueueDialog(DialogScript(740).Click(button));
        EXPECT_EQ(r.EditParameters(), 1) << button << " " << host_.LastMessageText();
        EXPECT_EQ(r.m_bNewPattern, button == 1335 ? 1 : 0);
    }
}

TEST_F(ParamSmCEdit, RecordInUseKeepsItsTiltRatiosThroughTheSecondImagingForm)
{
    CParamSmD r;
    r.m_nTechnique = TECH_SECM;
    r.m_nModel = kModelNumberSm10;
    r.m_fXTilt = 0.1f;
    // The stored ratio 0.1 has to appear unchanged in the tilt box, with no conversion to another
    // unit.
    host_.QueueDialog(DialogScript(732).Do([](Dialog& d) { EXPECT_EQ(d.GetItemText(1710), "0.1"); }).Cancel());
    // SetUp put in the dialog cases of generation C. This test edits the record in use, so that
    // record's editor has to be installed before EditParameters is called.
    InstallTechniqueParamEditor();
    EXPECT_EQ(r.EditParameters(), 0);
}

// ---- warnings

TEST(ParamSmCWarnings, EachNumberBeepsAndShowsItsText)
{
    // Typed a second time; 17 spelt "Increment".
    const std::vector<std::pair<int, std::string>> cases{
        {1, "Maximum 100 V/s for two channel measurements. Automatically changed to 100 V/s."},
        {4, "Distance can not be zero.\nPlease readjust distance."},
        {5, ""},
        {12, "Minimum 2e-5 sec sample interval for two channel measurements. Automatically changed to 2e-5 sec."},
        {15, "The max freq for galvanostatic impedance is 1000 Hz. Automatically changed to 1000 Hz."},
        {16, "No galvanostatic impedance mode is available. \nAutomatically changed to single frequency potentiostat "
             "mode."},
        {17, "(Increment distance / increment time) should not exceed maximum motor moving speed (3000um/s). "
             "Automatically increase the increment time."},
        {18, ""},
        {19, ""},
        {20, "Too many data points. Automatically increase the sample interval."},
        {21, ""},
        {0, ""},
    };
    ScriptedHost host;
    host.Install();
    CParamSmC r;
    // The host counts beeps from the start of the test, so the expected total grows by one per
    // call. Numbers with an empty text still beep and show a box, as the check after each call
    // requires.
    int beeps = 0;
    for (const auto& [index, text] : cases) {
        r.ShowAdjustMessage(index);
        ++beeps;
        EXPECT_EQ(host.Beeps(), beeps) << index;
        ASSERT_FALSE(host.MessageBoxes().empty());
        EXPECT_EQ(host.MessageBoxes().back().request.caption, "Warning") << index;
        EXPECT_EQ(host.MessageBoxes().back().request.text, text) << index;
    }
}

// ---- checks: the worked cases not on the command line

struct CheckCase {
    // Shown when the case fails. For one case it also decides whether a message is expected, so
    // that name has to match the text compared in the loop below.
    const char* what;
    // Changes a fresh record; fields it leaves alone keep their defaults, the technique among them
    // in the cyclic voltammetry cases.
    std::function<void(CParamSmC&)> set;
    std::function<void(const CParamSmC&)> expect;
};

TEST(ParamSmCChecks, WorkedCases)
{
    const std::vector<CheckCase> cases{
        {"potentials and quiet time",
         [](CParamSmC& r) {
             r.m_nTechnique = TECH_CA;
             r.m_fInitE = 0.1234f;
             r.m_fHighE = 0.5f;
             r.m_fLowE = -0.1236f;
             // Quiet time is cut to a tenth, so 2.05 gives 2.0. The next case's 2.095 lies just
             // short of a tenth and goes up to 2.1.
             r.m_fQuietTime = 2.05f;
         },
         [](const CParamSmC& r) {
             EXPECT_EQ(r.m_fInitE, 0.123f);
             EXPECT_EQ(r.m_fLowE, -0.124f);
             EXPECT_EQ(r.m_fQuietTime, 2.0f);
         }},
        {"quiet time up by a tenth", [](CParamSmC& r) { r.m_fQuietTime = 2.095f; },
         [](const CParamSmC& r) { EXPECT_EQ(r.m_fQuietTime, 2.1f); }},
        {"CV start above the window",
         [](CParamSmC& r) {
             r.m_fInitE = 0.5f;
             r.m_fHighE = 0.2f;
             r.m_fLowE = -0.3f;
             // The start of 0.5 lies above the high limit of 0.2, so the scan can only go down
             // first and the polarity turns from 1 to 0. The limits themselves are not widened to
             // take in the start.
             r.m_fInitPolarity = 1;
         },
         [](const CParamSmC& r) {
             EXPECT_EQ(r.m_fInitPolarity, 0.0f);
             EXPECT_EQ(r.m_fHighE, 0.2f);
             EXPECT_EQ(r.m_fLowE, -0.3f);
         }},
        {"CV final near the high vertex",
         [](CParamSmC& r) {
             r.m_bEnableFinalE = 1;
             r.m_fHighE = 0.5f;
             r.m_fLowE = -0.5f;
             r.m_fInitPolarity = 1;
             r.m_fSegments = r.m_fCycles = 2;
             // The final potential is only 5 mV from the high limit, and with polarity 1 the first
             // segment already ends there. One segment is therefore enough, and the separate final
             // potential is switched off.
             r.m_fFinalE = 0.495f;
         },
         [](const CParamSmC& r) {
             EXPECT_EQ(r.m_fSegments, 1.0f);
             EXPECT_EQ(r.m_fCycles, 1.0f);
             EXPECT_EQ(r.m_bEnableFinalE, 0);
         }},
        {"LSV window",
         [](CParamSmC& r) {
             r.m_nTechnique = TECH_LSV;
             r.m_fInitE = 0.4f;
             r.m_fFinalE = -0.1f;
         },
         [](const CParamSmC& r) {
             // A linear sweep has no limits of its own: they come from its two ends, the larger as
             // high and the smaller as low. Going from 0.4 down to -0.1 also sets the polarity to
             // 0.
             EXPECT_EQ(r.m_fHighE, 0.4f);
             EXPECT_EQ(r.m_fLowE, -0.1f);
             EXPECT_EQ(r.m_fInitPolarity, 0.0f);
         }},
        {"CV interval 0.3 mV, no warning at any scan rate", [](CParamSmC& r) { r.m_fSampleInterval = 0.0003f; },
         [](const CParamSmC& r) { EXPECT_EQ(r.m_fSampleInterval, 0.0005f); }},
        {"CV interval 4.2 mV", [](CParamSmC& r) { r.m_fSampleInterval = 0.0042f; },
         [](const CParamSmC& r) { EXPECT_EQ(r.m_fSampleInterval, 0.004f); }},
        {"CV interval 1.5 mV", [](CParamSmC& r) { r.m_fSampleInterval = 0.0015f; },
         [](const CParamSmC& r) { EXPECT_EQ(r.m_fSampleInterval, 0.001f); }},
        {"CV interval 0.4 uV", [](CParamSmC& r) { r.m_fSampleInterval = 4e-7f; },
         [](const CParamSmC& r) { EXPECT_EQ(r.m_fSampleInterval, 4e-7f); }},
        {"CA width 12.345 s",
         [](CParamSmC& r) {
             r.m_nTechnique = TECH_CA;
             // Longer widths are kept more coarsely: 12.345 is cut to a tenth of a second, 12.3,
             // and 150.7 in the next case to a whole second, 150.
             r.m_fPulseWidth = 12.345f;
         },
         [](const CParamSmC& r) { EXPECT_EQ(r.m_fPulseWidth, 12.3f); }},
        {"CA width 150.7 s",
         [](CParamSmC& r) {
             r.m_nTechnique = TECH_CA;
             r.m_fPulseWidth = 150.7f;
         },
         [](const CParamSmC& r) { EXPECT_EQ(r.m_fPulseWidth, 150.0f); }},
        {"SCV increment 0.7 mV",
         [](CParamSmC& r) {
             r.m_nTechnique = TECH_SCV;
             r.m_fIncrE = 0.0007f;
         },
         [](const CParamSmC& r) { EXPECT_EQ(r.m_fIncrE, 0.0005f); }},
        {"DPV period below pulse, sample and 2.5 ms",
         [](CParamSmC& r) {
             r.m_nTechnique = TECH_DPV;
             r.m_fPulseWidth = 0.05f;
             r.m_fPulsePeriod = 0.1f;
             r.m_fSampleWidth = 0.049f;
         },
         [](const CParamSmC& r) { EXPECT_FLOAT_EQ(r.m_fPulsePeriod, 0.1015f); }},
        {"i-t interval a tenth of the run",
         [](CParamSmC& r) {
             r.m_nTechnique = TECH_IT;
             r.m_fRunTime = 100.0f;
             r.m_fSampleInterval = 20.0f;
         },
         [](const CParamSmC& r) { EXPECT_EQ(r.m_fSampleInterval, 10.0f); }},
        {"SSF with the second electrode",
         [](CParamSmC& r) {
             r.m_nTechnique = TECH_SSF;
             r.m_bE2On = 1;
             r.m_fSweepRate[3] = 7.0f;
             r.m_fRunTime = 0.0001f;
         },
         [](const CParamSmC& r) {
             // With the second electrode on, the rate of 7 is held to 5 and the 0.0001 in
             // m_fRunTime is raised to 0.0002. Neither change shows a message.
             EXPECT_EQ(r.m_fSweepRate[3], 5.0f);
             EXPECT_EQ(r.m_fRunTime, 0.0002f);
         }},
        {"PSC potentiometry with i2",
         [](CParamSmC& r) {
             r.m_nTechnique = TECH_PSC;
             r.m_fXDistance = 10.0f;
             r.m_nSecmMode = 1;
             r.m_bI2On = 1;
             r.m_bE2On = 1;
         },
         [](const CParamSmC& r) {
             // Mode 1 has no second channel, so both of its flags are cleared together. This is
             // the one case in the list that shows a message box.
             EXPECT_EQ(r.m_bI2On, 0);
             EXPECT_EQ(r.m_bE2On, 0);
         }},
        {"grid and speed skip a zero increment",
         [](CParamSmC& r) {
             r.m_nTechnique = TECH_SECM;
             r.m_fXDistance = 1000.0f;
             // Grid size and motor speed are quotients with these increments below the line. At
             // zero there is nothing to compute, so the checks must leave both fields alone and
             // show no warning.
             r.m_fIncrDist = 0.0f;
             r.m_fIncrTime = 0.0f;
         },
         [](const CParamSmC& r) {
             EXPECT_EQ(r.m_fIncrDist, 0.0f);
             EXPECT_EQ(r.m_fIncrTime, 0.0f);
         }},
    };
    ScriptedHost host;
    host.Install();
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        CParamSmC r;
        c.set(r);
        // The host collects boxes over all cases, so each case is judged by how many it adds to
        // this count.
        const std::size_t boxes = host.MessageBoxes().size();
        r.CheckParameters(ParamCheckEnvironment{});
        c.expect(r);
        if (std::strcmp(c.what, "PSC potentiometry with i2") == 0) {
            // Stops here if no box was added, because the next line would otherwise read a box
            // that is not there.
            ASSERT_EQ(host.MessageBoxes().size(), boxes + 1);
            EXPECT_EQ(host.MessageBoxes().back().request.text, "No 2nd channel available for potentiometric mode.");
        } else {
            EXPECT_EQ(host.MessageBoxes().size(), boxes);
        }
    }
}

// ---- differential: where the two generations' checks agree, they give the same record

// The shared fields of a record, as bits.
std::vector<uint32_t> SharedBits(ParamSmFields& r)
{
    std::vector<uint32_t> out;
    CParamSmC c;
    // Copies the common part into a generation C record, so that records of either generation are
    // read through one field list and come out in the same order.
    static_cast<ParamSmFields&>(c) = r;
    const FieldList fields = ParamSmCFields(c);
    for (const FieldSlot& s : fields.Slots()) {
        // This flag tells how the pattern dialog closed, which is no concern of the checks, so it
        // stays out of the comparison.
        if (s.name == "m_bNewPattern") continue;
        uint32_t bits = 0;
        // Copying the raw bits makes the comparison stricter than ==: 0 and -0 count as different,
        // and a NaN matches only the same NaN. It takes four bytes, whether the slot is real or
        // whole.
        std::memcpy(&bits, s.real ? static_cast<void*>(s.real) : static_cast<void*>(s.whole), sizeof bits);
        out.push_back(bits);
    }
    return out;
}

TEST(ParamSmCDifferential, ChecksAgreeWithTheRecordInUseOutsideTheirListedDifferences)
{
    // The techniques whose checks the two generations share. The others differ by design: the
    // sweeps' second channel and interval warnings, CA / i-t / SWV / SSF second channel, IMP
    // limits, IMPT boxes, AC amperometry, STEP (no sparse-recording skip, beep), probe speed.
    const std::vector<int> shared{TECH_SCV,   TECH_TAFEL, TECH_CC,   TECH_DPV,   TECH_NPV,  TECH_ACV,
                                  TECH_SHACV, TECH_BE,    TECH_HMV,  TECH_CP,    TECH_PSA,  TECH_DPA,
                                  TECH_TPA,   TECH_DDPA,  TECH_CPCR, TECH_DNPV,  TECH_OCPT, TECH_IMPE,
                                  TECH_ISTEP, TECH_IPAD,  TECH_SPC,  TECH_ECN,   TECH_SMPL, TECH_SISECM,
                                  TECH_LVDT,  TECH_FTACV, TECH_ZCCC, TECH_SSTEP, TECH_QCM};
    ScriptedHost host;
    host.Install();
    std::mt19937 random(1234);
    // Potentials may have either sign, while durations, widths and distances start at 0.0005, so
    // no zero interval or increment is drawn here.
    std::uniform_real_distribution<float> potential(-2.0f, 2.0f), positive(0.0005f, 50.0f);
    for (int technique : shared)
        for (int trial = 0; trial < 40; ++trial) {
            SCOPED_TRACE(std::to_string(technique) + " trial " + std::to_string(trial));
            CParamSmD d;
            d.m_nTechnique = technique;
            // Going through addresses lets one loop fill separate members. The order of the list
            // decides which random number each field gets, so adding a field changes all later
            // draws.
            for (float* f : {&d.m_fInitE, &d.m_fFinalE, &d.m_fHighE, &d.m_fLowE, &d.m_fStepE[2]})
                *f = potential(random);
            for (float* f : {&d.m_fQuietTime, &d.m_fIncrE, &d.m_fPulseWidth, &d.m_fPulseWidth2, &d.m_fSampleWidth,
                             &d.m_fPulsePeriod, &d.m_fRunTime, &d.m_fSampleInterval, &d.m_fHoldTime, &d.m_fAmplitude,
                             &d.m_fRotationRate, &d.m_fIncrDist, &d.m_fXDistance, &d.m_fYDistance, &d.m_fCycles})
                *f = positive(random);
            for (float& t : d.m_fStepTime) t = positive(random);
            // Dividing by 100 brings the sweep rates down to between 0.000005 and 0.5.
            for (float& t : d.m_fSweepRate) t = positive(random) / 100.0f;
            // Every second trial has the auxiliary recording on, so each technique is checked
            // twenty times with it and twenty times without.
            d.m_bAuxRecording = trial % 2;
            CParamSmC c;
            // The copy has to be made before d is checked, because CheckParameters changes the
            // record in place. Made later, c would start from values that had already been
            // corrected.
            static_cast<ParamSmFields&>(c) = d;
            const std::size_t before = host.MessageBoxes().size();
            d.CheckParameters(ParamCheckEnvironment{});
            // The difference between the two counts gives the boxes shown by d alone, to be
            // compared with those that c adds afterwards.
            const std::size_t afterD = host.MessageBoxes().size();
            c.CheckParameters(ParamCheckEnvironment{});
            ASSERT_EQ(SharedBits(d), SharedBits(c));
            // The same warnings by number: the grid's two are the only ones these techniques show.
            ASSERT_EQ(host.MessageBoxes().size() - afterD, afterD - before);
        }
}

} // namespace
} // namespace qrx
