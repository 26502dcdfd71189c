// File > Text File Format (the dialog on the text format options, its checks and the
// battery-test rule) and File > List Data File (one data file listed on the screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "document/app_settings.h"
#include "document/config_file.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/dialogs/text_form_dialog.h"
#include "files/text/list_data.h"
#include "platform/scripted/scripted_host.h"
#include "support/small_cv.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using platform::DialogScript;

// The twenty options as the dialog lists them: control, the setting that keeps it, the
// value the program starts with, and two further values to show and to enter.
struct OptionCase {
    int id;
    // A pointer to member lets one row address the same option in the global settings, in a fresh
    // CAppSettings and in a copy read back from the configuration bytes.
    int32_t CAppSettings::*setting;
    // For a check box these are 0 or 1, for the radio group the index of the button, and for the
    // other fields the number shown as text. Entered values must pass the dialog's range checks,
    // since the round trip expects OK to close it without a message.
    int32_t initial, shown, entered;
    bool check; // a check box (the separator is a radio group, the rest are integer fields)
};
// Some rows depend on each other. 1631 stays 0 in both columns, because the battery test would
// force the entered interval of 5000 back to 1 and raise a message. 1756 stays 1 in both, because
// with it off the dialog replaces the From and To values of 273 and 274 by the whole data set.
const OptionCase kOptions[] = {
    {287, &CAppSettings::g_bTextMemo, 1, 0, 1, true},
    {288, &CAppSettings::g_bTextParameters, 1, 0, 1, true},
    {289, &CAppSettings::g_bTextResults, 1, 1, 0, true},
    {290, &CAppSettings::g_bTextNumericData, 1, 0, 1, true},
    {201, &CAppSettings::g_nTextSeparator, 0, 2, 3, false},
    {541, &CAppSettings::g_nTextSigFigures, 4, 7, 10, false},
    {1055, &CAppSettings::g_nTextPointInterval, 1, 20, 5000, false},
    {1110, &CAppSettings::g_bTextDigiSim, 0, 1, 0, true},
    {1054, &CAppSettings::g_bTextExcel3D, 0, 1, 0, true},
    {1049, &CAppSettings::g_bTextSpmHeader, 0, 0, 1, true},
    {1631, &CAppSettings::g_bTextBatteryCp, 0, 0, 0, true},
    {1742, &CAppSettings::g_nTextCompareWithPrevious, 0, 12, 500, false},
    {1194, &CAppSettings::g_bText3ColumnImpedance, 0, 1, 0, true},
    {1604, &CAppSettings::g_bTextSegmentSeparator, 0, 0, 1, true},
    {1756, &CAppSettings::g_bTextSelectedSegments, 0, 1, 1, true},
    {273, &CAppSettings::g_nTextSegmentFrom, 1, 3, 2, false},
    {274, &CAppSettings::g_nTextSegmentTo, 1, 7, 1000000, false},
    {1554, &CAppSettings::g_bTextCharge, 0, 1, 0, true},
    {1695, &CAppSettings::g_bTextChargeResetEverySegment, 0, 0, 1, true},
    {1603, &CAppSettings::g_bTextTime, 0, 1, 0, true},
};

// The code under test works on the global g_appSettings and g_bCircuitEditorMode, so the fixture
// gives each test default settings and puts the globals back afterwards. Dialogs, file dialogs and
// message boxes go to the scripted host, where a test queues the answers before the command and
// reads the records after it.
class TextCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        // An unset or empty QRX_TEST_TMP falls back to /tmp. The next step deletes this folder
        // with its contents, so the fixed subfolder below the root keeps that deletion away from
        // everything else in the root.
        dir_ = fs::path(root && *root ? root : "/tmp") / "files" / "text_commands";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Save before the reset, or TearDown would restore the defaults instead of what was there.
        saved_ = g_appSettings;
        g_appSettings = CAppSettings();
        g_appSettings.g_strDataFolder = "/start";
        listings_.clear();
    }
    void TearDown() override
    {
        g_appSettings = saved_;
        // Set to 0 rather than restored from a saved value. The test on refused commands leaves it
        // at 1, and with that value later tests would get no dialog at all.
        g_bCircuitEditorMode = 0;
    }

    // The dialog's run of the last OnTextFileFormat.
    const platform::DialogRecord& LastDialog() const { return host_.Dialogs().back(); }

    // A CV data file of `n` points and `segments` segments, of technique `technique`.
    std::string SaveCv(const std::string& name, int n, float segments, int32_t technique = 0)
    {
        CLbDoc doc;
        // EXPECT and not ASSERT here and below: a fatal assertion returns without a value, which
        // does not compile in a function that returns a string.
        EXPECT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        test::FillSmallCv(doc, n, -0.2f, 0.6f, [](float, float e) { return 1e-6f * e; });
        // Segments and technique must be in the document before FillRecordFromDocument builds the
        // record from it; the listings later report these values from the file.
        doc.m_presentParams.m_fSegments = segments;
        doc.m_presentParams.m_nTechnique = technique;
        CDataFileRec rec;
        FillRecordFromDocument(rec, doc, "Ag/AgCl", 660);
        const fs::path path = dir_ / name;
        EXPECT_EQ(rec.SaveByName(path.string()), 1);
        return path.string();
    }

    // The values are copied out while the dialog is open, so that a test can check them once the
    // command has returned.
    struct Listing {
        std::string fileName;
        int32_t toScreen, technique, points, separator, from, to;
    };
    // Answers the next "Data List" dialog with OK after noting what it lists.
    void ExpectListing()
    {
        // Queues one answer, so a test calls this once for each listing it expects, before running
        // the command.
        host_.QueueDialog(DialogScript(kDataListDialogId)
                              .Do([this](platform::Dialog& d) {
                                  // The cast is unchecked and relies on the dialog with this id
                                  // being a CListData.
                                  const auto& l = static_cast<const CListData&>(d);
                                  listings_.push_back({l.m_strDataFile, l.m_bToScreen, l.m_iTechnique, l.m_iPointCount,
                                                       l.m_iSeparator, l.m_iSegmentFrom, l.m_iSegmentTo});
                              })
                              .Ok());
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings saved_;
    // One entry for each answered "Data List" dialog, in the order they were opened.
    std::vector<Listing> listings_;
};

// ---- Text File Format

TEST_F(TextCommands, OptionsStartAtTheirDefaultsAndRoundTripThroughDialogAndConfigFile)
{
    // Checks a newly built object and not the global, which the next loop fills with the values to
    // show.
    for (const OptionCase& o : kOptions) EXPECT_EQ(CAppSettings().*o.setting, o.initial) << o.id;
    for (const OptionCase& o : kOptions) g_appSettings.*o.setting = o.shown;

    CLbDoc doc;
    DialogScript script(kTextFormDialogId);
    // This step runs before the edits queued below it, so it sees what the dialog loaded from the
    // settings. For the separator the shown value 2 means the third button of the group that
    // starts at 201.
    script.Do([](platform::Dialog& d) {
        for (const OptionCase& o : kOptions) {
            if (o.check) EXPECT_EQ(d.Item(o.id).GetCheck(), o.shown) << o.id;
            else if (o.id == 201) EXPECT_EQ(d.GetRadioIndex(201), o.shown);
            else EXPECT_EQ(d.GetItemText(o.id), std::to_string(o.shown)) << o.id;
        }
    });
    // Buttons of the separator group have consecutive ids, so entering 3 clicks 201 + 3 = 204. The
    // other fields take the number as text.
    for (const OptionCase& o : kOptions) {
        if (o.id == 1756) continue; // its click has a handler of its own; it stays on
        if (o.check) script.Check(o.id, o.entered);
        else if (o.id == 201) script.Click(201 + o.entered);
        else script.SetText(o.id, std::to_string(o.entered));
    }
    script.Ok();
    host_.QueueDialog(script);
    doc.OnTextFileFormat();
    ASSERT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_EQ(LastDialog().caption, "Text File Format");
    EXPECT_EQ(LastDialog().result, platform::IDOK);
    EXPECT_TRUE(host_.MessageBoxes().empty());
    for (const OptionCase& o : kOptions) EXPECT_EQ(g_appSettings.*o.setting, o.entered) << o.id;

    // Kept in the configuration file; an interval above 1000 lasts until the next start.
    CAppSettings read;
    DocConfigValues docValues;
    // The round trip goes through bytes in memory, without a file. The result lands in a separate
    // object, so a value that was not written cannot be hidden by the one still in g_appSettings.
    ASSERT_EQ(ReadConfigBytes(WriteConfigBytes(g_appSettings, DocConfigValues()), read, docValues),
              CfgReadResult::Read);
    // Only the interval differs from what was entered: 5000 is above 1000 and reads back as 1.
    for (const OptionCase& o : kOptions) EXPECT_EQ(read.*o.setting, o.id == 1055 ? 1 : o.entered) << o.id;
}

// The choice is the user's last one, in the file and in every window: a window made after it
// (File > New reads the configuration file) keeps it, and so does the file after the windows
// close in either order.
TEST_F(TextCommands, TheLastChoiceOutlivesLaterWindows)
{
    const std::string cfg = (dir_ / "qrx.cfg").string();
    // Reads into local objects, so looking at the file does not disturb the settings the windows
    // share.
    auto separatorInFile = [&] {
        std::ifstream in(cfg, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CAppSettings read;
        DocConfigValues docValues;
        EXPECT_EQ(ReadConfigBytes(bytes, read, docValues), CfgReadResult::Read);
        return read.g_nTextSeparator;
    };
    // Does what opening a window does: name the configuration file, then read it. The document is
    // held by pointer so that the test decides when each window closes.
    auto window = [&] {
        auto doc = std::make_unique<CLbDoc>();
        doc->SetConfigPaths(cfg, "");
        doc->OpenConfiguration();
        return doc;
    };
    auto choose = [&](CLbDoc& doc, int separator) {
        host_.QueueDialog(DialogScript(kTextFormDialogId).Click(201 + separator).Ok());
        doc.OnTextFileFormat();
    };
    for (const bool firstClosesFirst : {true, false}) {
        SCOPED_TRACE(firstClosesFirst ? "the first window closes first" : "the later window closes first");
        // The first pass ends with 3 in the file and in memory. Both are reset, or the second pass
        // would start from the result it is meant to produce.
        fs::remove(cfg);
        g_appSettings.g_nTextSeparator = 0;
        auto first = window();
        choose(*first, 1); // TAB
        auto later = window();
        // The windows share g_appSettings, so the 1 was already there; the check is that opening
        // the later window did not bring back another value.
        EXPECT_EQ(g_appSettings.g_nTextSeparator, 1);
        choose(*later, 2); // Space, in the later window
        auto third = window();
        EXPECT_EQ(g_appSettings.g_nTextSeparator, 2);
        // The first window now makes the newest choice although two windows were opened after it.
        // The file must end with 3, not with the 2 chosen in the later window.
        choose(*first, 3); // Linefeed, back in the first
        // With true the order of closing is first, later, third; with false it is later, third,
        // first. In the first case the reset at the end finds an empty pointer and does nothing.
        if (firstClosesFirst) first.reset();
        later.reset();
        third.reset();
        first.reset();
        EXPECT_EQ(separatorInFile(), 3);
    }
}

TEST_F(TextCommands, TemplateCarriesTheLabelsOfTheOptions)
{
    const platform::DialogTemplate t = TextFormDialogTemplate();
    EXPECT_EQ(t.id, 261);
    EXPECT_EQ(t.caption, "Text File Format");
    EXPECT_EQ(t.width, 240);
    EXPECT_EQ(t.height, 264);
    // An ampersand marks the keyboard mnemonic and is part of the caption, so it has to match too.
    // Ids 201 to 204 are the four separator buttons, in the order of the stored values 0 to 3.
    const std::pair<int, const char*> labels[] = {
        {287, "&Memo"},
        {288, "&Parameters"},
        {289, "&Results"},
        {290, "&Numeric Data"},
        {201, "&Comma"},
        {202, "&TAB"},
        {203, "&Space"},
        {204, "&Linefeed"},
        {1110, "DigiSim Format for CV and LSV Data"},
        {1054, "Excel 3D Format for SECM Data"},
        {1049, "Nanoscope Header for SECM data"},
        {1631, "CP for Battery Test"},
        {1194, "3 column impedance data"},
        {1604, "Segment Separator"},
        {1756, "CV Selected Segments"},
        {1554, "Charge"},
        {1695, "Charge Reset Every Segment"},
        {1603, "Time"},
        {platform::IDOK, "OK"},
        {platform::IDCANCEL, "Cancel"},
    };
    for (const auto& [id, caption] : labels) {
        const platform::ControlTemplate* c = t.Find(id);
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(c, nullptr) << id;
        EXPECT_EQ(c->caption, caption) << id;
    }
    EXPECT_NE(t.Find(platform::ID_HELP), nullptr);
    // These texts are looked up by caption instead of by control id. The match is exact, including
    // the rows of dots and the trailing space after "previous point:".
    std::vector<std::string> statics;
    for (const platform::ControlTemplate& c : t.controls)
        if (c.kind == platform::ControlKind::Static || c.kind == platform::ControlKind::GroupBox)
            statics.push_back(c.caption);
    for (const char* text :
         {"X Y Separator", "Number of Significant Figures ..........",
          "Data Point Interval ...........................", "Compare with previous point: ", "From", "To"})
        EXPECT_NE(std::find(statics.begin(), statics.end(), text), statics.end()) << text;
}

TEST_F(TextCommands, FieldsAreExchangedInTheDialogsOrder)
{
    // The exchange order of the dialog, with the range of each number field (0..0: none).
    const std::array<std::array<int, 3>, 20> order = {
        {{287, 0, 0},  {290, 0, 0},    {288, 0, 0},       {289, 0, 0},       {541, 3, 10},
         {1049, 0, 0}, {1054, 0, 0},   {1055, 1, 10000},  {201, 0, 0},       {1110, 0, 0},
         {1194, 0, 0}, {1554, 0, 0},   {1604, 0, 0},      {1603, 0, 0},      {1631, 0, 0},
         {1695, 0, 0}, {1742, 0, 500}, {273, 1, 1000000}, {274, 1, 1000000}, {1756, 0, 0}}};
    const auto rows = TextFormRows();
    // Fatal, so that the loop never indexes past the end of rows.
    ASSERT_EQ(rows.size(), order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(rows[k].controlId, order[k][0]) << k;
        EXPECT_EQ(rows[k].min, order[k][1]) << k;
        EXPECT_EQ(rows[k].max, order[k][2]) << k;
    }
}

TEST_F(TextCommands, NumberFieldsAreCheckedInTheirOrderAndTheDialogStaysOpen)
{
    struct Case {
        // Control id and text, applied in this sequence, which on purpose is not always the
        // sequence of the checks.
        std::vector<std::pair<int, std::string>> typed;
        std::string message; // "" accepted
    };
    // Most refused values lie one step outside a limit: 2 and 11 for the range 3 to 10, or 501 for
    // 0 to 500. The accepted case sits on the limits and has From 1000000 above To 1, so the two
    // fields are checked separately and not against each other. With 274 and 1742 both wrong, the
    // message is about 1742, which comes earlier in the exchange order.
    const Case cases[] = {
        {{{541, "2"}}, "Enter an integer between 3 and 10."},
        {{{541, "11"}}, "Enter an integer between 3 and 10."},
        {{{541, "10"}, {1055, "10000"}, {1742, "0"}, {273, "1000000"}, {274, "1"}}, ""},
        {{{1055, "0"}}, "Enter an integer between 1 and 10000."},
        {{{1055, "10001"}}, "Enter an integer between 1 and 10000."},
        {{{1742, "501"}}, "Enter an integer between 0 and 500."},
        {{{273, "0"}}, "Enter an integer between 1 and 1000000."},
        {{{274, "1000001"}}, "Enter an integer between 1 and 1000000."},
        {{{541, "four"}}, "Enter an integer."},
        // The first field in the order of the checks is the one reported.
        {{{274, "0"}, {1742, "900"}}, "Enter an integer between 0 and 500."},
        {{{273, "x"}, {1055, "0"}}, "Enter an integer between 1 and 10000."},
    };
    for (const Case& c : cases) {
        // Each case starts from the defaults, because the accepted one stores its values. The copy
        // is taken after the selection is switched on, so it is exactly what a refused dialog must
        // leave behind.
        g_appSettings = CAppSettings();
        g_appSettings.g_bTextSelectedSegments = 1; // From and To as typed
        const CAppSettings before = g_appSettings;
        host_.ClearRecords();
        CLbDoc doc;
        DialogScript script(kTextFormDialogId);
        for (const auto& [id, text] : c.typed) script.SetText(id, text);
        script.Ok();
        // A refused OK leaves the dialog open, so the script needs a Cancel to end it. After an
        // accepted OK there is no dialog left to cancel.
        if (!c.message.empty()) script.Cancel();
        host_.QueueDialog(script);
        doc.OnTextFileFormat();
        const std::string what = c.typed.front().second;
        if (c.message.empty()) {
            EXPECT_TRUE(host_.MessageBoxes().empty()) << what;
            EXPECT_EQ(LastDialog().result, platform::IDOK) << what;
            // Written for the single accepted case of the table. Another accepted case with other
            // values would need its own expectations.
            EXPECT_EQ(g_appSettings.g_nTextSigFigures, 10);
            EXPECT_EQ(g_appSettings.g_nTextSegmentFrom, 1000000);
        } else {
            ASSERT_EQ(host_.MessageBoxes().size(), 1u) << what;
            EXPECT_EQ(host_.LastMessageText(), c.message) << what;
            // The message is shown while the form is still open, unlike the battery-test message,
            // which comes after it has closed and carries dialog id 0.
            EXPECT_EQ(host_.MessageBoxes().front().dialogId, kTextFormDialogId);
            EXPECT_EQ(LastDialog().result, platform::IDCANCEL) << what;
            EXPECT_EQ(g_appSettings, before) << what;
        }
    }
}

TEST_F(TextCommands, BatteryTestWithALargerIntervalListsEveryPointAndSaysSo)
{
    CLbDoc doc;
    // An interval of 5 is within 1 to 10000, so the field check accepts it and OK closes the
    // dialog. The battery rule acts after that and sets only the interval back to 1.
    host_.QueueDialog(DialogScript(kTextFormDialogId).Check(1631).SetText(1055, "5").SetText(541, "6").Ok());
    doc.OnTextFileFormat();
    EXPECT_EQ(g_appSettings.g_bTextBatteryCp, 1);
    EXPECT_EQ(g_appSettings.g_nTextPointInterval, 1);
    EXPECT_EQ(g_appSettings.g_nTextSigFigures, 6); // the other values as entered
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    const auto& box = host_.MessageBoxes().front();
    EXPECT_EQ(box.request.text,
              "When CP for Battery Test is selected, the Data Point Interval can not be greater than 1.");
    EXPECT_EQ(box.request.caption, "Error");
    EXPECT_EQ(box.dialogId, 0); // after the dialog closed
    EXPECT_EQ(host_.Beeps(), 1);

    // Opened again it shows 1; an interval of 1 with the battery test is no error.
    host_.ClearRecords();
    host_.QueueDialog(
        DialogScript(kTextFormDialogId).Do([](platform::Dialog& d) { EXPECT_EQ(d.GetItemText(1055), "1"); }).Ok());
    doc.OnTextFileFormat();
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(TextCommands, CancelAfterEditingChangesNothing)
{
    g_appSettings.g_nTextSigFigures = 8;
    g_appSettings.g_bTextSelectedSegments = 1;
    g_appSettings.g_nTextSegmentFrom = 3;
    g_appSettings.g_nTextSegmentTo = 5;
    const CAppSettings before = g_appSettings;
    CLbDoc doc;
    // Nine segments make the whole data set 1 to 9, different from the stored 3 to 5, so a range
    // that leaked out of the cancelled dialog would show up in the comparison.
    doc.m_presentParams.m_fSegments = 9;
    DialogScript script(kTextFormDialogId);
    for (const OptionCase& o : kOptions)
        if (o.check) script.Check(o.id, 1 - g_appSettings.*o.setting);
    script.SetText(541, "5").SetText(1055, "7").Click(203).Cancel();
    host_.QueueDialog(script);
    doc.OnTextFileFormat();
    EXPECT_EQ(g_appSettings, before);
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(TextCommands, SelectedSegmentsOffShowsTheWholeDataSet)
{
    CLbDoc doc;
    doc.m_presentParams.m_fSegments = 4.0f;
    // A stored range that differs from the whole data set of 4 segments. With the selection off,
    // the dialog must not show it.
    g_appSettings.g_nTextSegmentFrom = 2;
    g_appSettings.g_nTextSegmentTo = 3;
    auto fromTo = [](platform::Dialog& d) { return d.GetItemText(273) + ".." + d.GetItemText(274); };
    std::vector<std::string> seen;
    DialogScript script(kTextFormDialogId);
    script.Do([&](platform::Dialog& d) { seen.push_back(fromTo(d)); })
        .Check(1756, 1) // on: the fields are the user's
        .Do([&](platform::Dialog& d) { seen.push_back(fromTo(d)); })
        .SetText(273, "2")
        .SetText(274, "3")
        .Check(1756, 0) // off again: the whole data set
        .Do([&](platform::Dialog& d) {
            seen.push_back(fromTo(d));
            EXPECT_EQ(d.Item(1756).GetCheck(), 0);
        })
        .Ok();
    host_.QueueDialog(script);
    doc.OnTextFileFormat();
    // First entry: the stored 2 to 3 is replaced on opening. Second: switching the selection on
    // leaves the fields alone. Third: switching it off discards the typed 2 and 3.
    EXPECT_EQ(seen, (std::vector<std::string>{"1..4", "1..4", "1..4"}));
    EXPECT_EQ(g_appSettings.g_bTextSelectedSegments, 0);
    // OK stores the range that was shown, so the earlier 2 to 3 is gone from the settings as well.
    EXPECT_EQ(g_appSettings.g_nTextSegmentFrom, 1);
    EXPECT_EQ(g_appSettings.g_nTextSegmentTo, 4);

    // Switched on and kept: the typed range stays.
    host_.QueueDialog(DialogScript(kTextFormDialogId).Check(1756, 1).SetText(273, "2").SetText(274, "3").Ok());
    doc.OnTextFileFormat();
    EXPECT_EQ(g_appSettings.g_bTextSelectedSegments, 1);
    EXPECT_EQ(g_appSettings.g_nTextSegmentFrom, 2);
    EXPECT_EQ(g_appSettings.g_nTextSegmentTo, 3);
}

TEST_F(TextCommands, WithoutSegmentsTheDialogStillClosesWithOk)
{
    // A present set of no segments: To shows 1, which its own check accepts.
    for (const float segments : {0.0f, -3.0f, 0.5f, 2.9f, 5.0e9f}) {
        host_.ClearRecords();
        CLbDoc doc;
        doc.m_presentParams.m_fSegments = segments;
        host_.QueueDialog(DialogScript(kTextFormDialogId).Ok());
        doc.OnTextFileFormat();
        EXPECT_EQ(LastDialog().result, platform::IDOK) << segments;
        EXPECT_TRUE(host_.MessageBoxes().empty()) << segments;
        // 0, -3 and 0.5 give 1, 2.9 gives 2, and 5.0e9 gives 1000000. The upper limit is tested
        // first because converting 5.0e9 to int32_t would be undefined.
        const int32_t want = segments >= 1e6f ? 1000000 : segments >= 1.0f ? int32_t(segments) : 1;
        EXPECT_EQ(g_appSettings.g_nTextSegmentTo, want) << segments;
    }
}

TEST_F(TextCommands, RefusedWhileARunIsRequestedOrTheCircuitEditorIsActive)
{
    for (int circuit : {0, 1}) {
        CLbDoc doc;
        // Exactly one of the two conditions holds in each pass: first a requested run without the
        // circuit editor, then the editor without a run. Each is thus shown to refuse both
        // commands by itself.
        doc.m_bRunning = 1 - circuit;
        g_bCircuitEditorMode = circuit;
        doc.OnTextFileFormat();
        doc.OnListDataFile();
        // No answers were queued; the commands have to return before they open either kind of
        // dialog.
        EXPECT_TRUE(host_.Dialogs().empty());
        EXPECT_TRUE(host_.FileDialogs().empty());
    }
}

// ---- List Data File

TEST_F(TextCommands, ListDataFileShowsTheChosenFileAndKeepsTheDataFolder)
{
    const std::string file = SaveCv("run1.bin", 24, 6.0f);
    // A technique this instrument cannot run is listed all the same.
    const std::string probe = SaveCv("probe.BIN", 10, 2.0f, 23);
    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
    // A point count that neither file has (24 and 10), so that the last check can tell whether a
    // listing overwrote the present data.
    doc.m_presentParams.m_nPointCount = 3;
    g_appSettings.g_nTextSeparator = 1;
    g_appSettings.g_nTextSegmentFrom = 2;
    g_appSettings.g_nTextSegmentTo = 2;
    // Answers are used in the order they are queued, so the first command lists run1.bin and the
    // second probe.BIN.
    host_.AnswerOpenFile({file});
    host_.AnswerOpenFile({probe});
    ExpectListing();
    ExpectListing();
    doc.OnListDataFile();
    doc.OnListDataFile();

    const platform::FileDialogRequest& r = host_.FileDialogs().front().request;
    EXPECT_EQ(r.title, "List Data File");
    EXPECT_FALSE(r.multiSelect);
    EXPECT_FALSE(r.save);
    EXPECT_TRUE(r.fileMustExist);
    EXPECT_EQ(r.initialFolder, "/start");
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].patterns, "*.bin");
    // The chosen files lie in the test folder, not in /start, so an unchanged setting shows that
    // the choice did not move the data folder.
    EXPECT_EQ(g_appSettings.g_strDataFolder, "/start");
    EXPECT_TRUE(host_.MessageBoxes().empty());

    ASSERT_EQ(listings_.size(), 2u);
    EXPECT_EQ(host_.Dialogs().back().caption, "Data List");
    EXPECT_EQ(listings_[0].fileName, file);
    EXPECT_EQ(listings_[0].toScreen, 1);
    EXPECT_EQ(listings_[0].points, 24);
    EXPECT_EQ(listings_[0].separator, 1);
    // "CV Selected Segments" off: the whole file, and the next listing starts from there.
    EXPECT_EQ(listings_[0].from, 1);
    EXPECT_EQ(listings_[0].to, 6);
    EXPECT_EQ(listings_[1].technique, 23);
    EXPECT_EQ(listings_[1].points, 10);
    EXPECT_EQ(g_appSettings.g_nTextSegmentFrom, 1);
    // Left by the second listing: probe.BIN has 2 segments, so the 6 from the first file has been
    // replaced.
    EXPECT_EQ(g_appSettings.g_nTextSegmentTo, 2);
    // The present data are not touched.
    EXPECT_EQ(doc.m_presentParams.m_nPointCount, 3);
}

TEST_F(TextCommands, ListDataFileWithSelectedSegmentsKeepsTheChosenRange)
{
    const std::string file = SaveCv("run1.bin", 24, 6.0f);
    // The file has 6 segments, so without the selection the listing would show 1 to 6 instead of
    // the stored 2 to 3.
    g_appSettings.g_bTextSelectedSegments = 1;
    g_appSettings.g_nTextSegmentFrom = 2;
    g_appSettings.g_nTextSegmentTo = 3;
    CLbDoc doc;
    host_.AnswerOpenFile({file});
    ExpectListing();
    doc.OnListDataFile();
    ASSERT_EQ(listings_.size(), 1u);
    EXPECT_EQ(listings_[0].from, 2);
    EXPECT_EQ(listings_[0].to, 3);
}

TEST_F(TextCommands, ListDataFileReportsWhatItCannotList)
{
    const std::string text = (dir_ / "run1.txt").string();
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the command looks at it.
    std::ofstream(text) << "not binary";
    const std::string noExtension = (dir_ / "run1").string();
    std::ofstream(noExtension) << "x";
    fs::create_directories(dir_ / "a.bin");
    // The only dot is in the folder name, and it must not be taken for the extension of the file.
    const std::string dottedFolder = (dir_ / "a.bin" / "data").string();
    std::ofstream(dottedFolder) << "x";
    const std::string garbage = (dir_ / "garbage.bin").string();
    std::ofstream(garbage) << "this is not a data file";
    struct Case {
        std::string path;
        std::string message;
    };
    // The cases stop at successive stages. The first three fail on the extension, gone.bin has the
    // right extension but was never created, and garbage.bin opens but its content is refused.
    const Case cases[] = {
        {text, "Not a binary file."},         {noExtension, "Not a binary file."},
        {dottedFolder, "Not a binary file."}, {(dir_ / "gone.bin").string(), "Can not open file for read."},
        {garbage, "Not a proper data file."}, // the reader's own error
    };
    for (const Case& c : cases) {
        // Clears the messages of the previous case, so that the count of one below belongs to this
        // file alone.
        host_.ClearRecords();
        CLbDoc doc;
        host_.AnswerOpenFile({c.path});
        doc.OnListDataFile();
        ASSERT_EQ(host_.MessageBoxes().size(), 1u) << c.path;
        EXPECT_EQ(host_.LastMessageText(), c.message) << c.path;
        EXPECT_EQ(host_.MessageBoxes().front().request.caption, "Error") << c.path;
    }
    EXPECT_TRUE(host_.Dialogs().empty());
    // Cancel: nothing at all.
    host_.ClearRecords();
    host_.CancelFileDialog();
    CLbDoc doc;
    doc.OnListDataFile();
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

} // namespace
} // namespace qrx
