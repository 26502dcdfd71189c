// View > Data Information through the scripted host: the fields it shows for the present
// data, the history list that cannot be changed, the refusals; and the channel assignment
// dialog's radio group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/dialogs/data_file_dialogs.h"
#include "link/protocol_constants.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

using platform::DialogScript;

// The texts of the fields as the dialog shows them.
struct Shown {
    // Every text starts empty and is filled only from inside a dialog, so a Shown whose dialog
    // never came up holds empty strings and empty lists.
    std::string fileName, source, model, date, time, rom, program, serial, header, note;
    std::vector<std::string> history;
    std::vector<int> selected;
};

// Each test gets its own host and document. The host is installed in SetUp, before a test body
// issues a command, so the dialogs that command opens go to the scripted host.
class DataInformation : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }

    // Runs View > Data Information on the document and reads the dialog once it is up.
    // `during` acts on the open dialog before it is read.
    Shown Open(const std::function<void(platform::Dialog&)>& during = {})
    {
        // The reading step captures this local by reference. That works because the script runs
        // inside OnDataInformation, while this frame is still alive.
        Shown s;
        DialogScript script(kDataInfoDialogId);
        // Steps run in the order they are added, so the reading step below sees the dialog as
        // `during` left it. The test for an empty function is needed because calling one would
        // throw.
        if (during) script.Do(during);
        script.Do([&s](platform::Dialog& d) {
            s.fileName = d.GetItemText(kIdInfoFileName);
            s.source = d.GetItemText(kIdInfoSource);
            s.model = d.GetItemText(kIdInfoModel);
            s.date = d.GetItemText(kIdInfoDate);
            s.time = d.GetItemText(kIdInfoTime);
            s.rom = d.GetItemText(kIdInfoRomVersion);
            s.program = d.GetItemText(kIdInfoProgramVersion);
            s.serial = d.GetItemText(kIdInfoSerialNumber);
            s.header = d.GetItemText(kIdInfoHeader);
            s.note = d.GetItemText(kIdInfoNote);
            platform::Control list = d.Item(kIdInfoHistory);
            for (int i = 0; i < list.GetCount(); ++i) s.history.push_back(list.GetItemText(i));
            s.selected = list.GetSelectedIndices();
        });
        script.Ok();
        // The script has to be queued before the command is issued: the command runs the dialog to
        // its end, and by the time it returns the texts have been copied out.
        host_.QueueDialog(script);
        doc_.OnDataInformation();
        return s;
    }

    platform::ScriptedHost host_;
    CLbDoc doc_;
};

TEST_F(DataInformation, ShowsWhereThePresentDataComeFrom)
{
    // A reference, not a copy: the check after the dialog has closed reads the document's own
    // parameters and would notice a change made by the dialog.
    ParamSet& p = doc_.m_presentParams;
    doc_.m_strDataFileName = "cv1.bin";
    p.m_strHeader = "Header line";
    p.m_strNote = "A note";
    p.m_strSerialNumber = "SN 4711";
    // Single-digit values on purpose: the day is shown without padding ("7-Mar-2024"), while hour,
    // minute and second are padded to two digits ("09 : 05 : 00").
    p.m_nRunYear = 2024, p.m_nRunMonth = 3, p.m_nRunDay = 7;
    p.m_nRunHour = 9, p.m_nRunMinute = 5, p.m_nRunSecond = 0;
    p.m_nDataModel = kModelNumberWk60;
    p.m_nModelSuffix = 2;
    // Version words hold a hundred times the version, so 310 reads as 3.10 and 1804 as 18.04.
    p.m_nRomVersion = 310;
    p.m_nProgramVersion = 1804;
    p.m_bSourceExperiment = 1;
    const Shown s = Open();
    // Asserted rather than expected, since the next line indexes the first dialog.
    ASSERT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_EQ(host_.Dialogs()[0].caption, "Data Information");
    EXPECT_EQ(s.fileName, "cv1.bin");
    EXPECT_EQ(s.source, "Experiment");
    EXPECT_EQ(s.model, "QRX" + std::to_string(kModelNumberWk60) + "B");
    EXPECT_EQ(s.date, "7-Mar-2024");
    EXPECT_EQ(s.time, "09 : 05 : 00");
    EXPECT_EQ(s.rom, "3.10");
    EXPECT_EQ(s.program, "18.04");
    EXPECT_EQ(s.serial, "SN 4711");
    EXPECT_EQ(s.header, "Header line");
    EXPECT_EQ(s.note, "A note");
    // Nothing of the present data changed.
    EXPECT_EQ(p.m_nModelSuffix, 2);
    EXPECT_EQ(doc_.m_strDataFileName, "cv1.bin");
}

TEST_F(DataInformation, SourceModelDateAndVersionTexts)
{
    // The rows fix the precedence of the flags. A fit is named after its experiment or simulation
    // and outranks the internal dummy (1, 1, 0, 1 gives "Exp_Fit"); a fit or a dummy flag without
    // either of those gives an empty text.
    struct Case {
        int exp, dummy, sim, fit;
        const char* source;
    } sources[] = {
        {0, 0, 0, 0, ""},           {1, 0, 0, 0, "Experiment"}, {1, 1, 0, 0, "Int Dummy"},
        {0, 0, 1, 0, "Simulation"}, {1, 0, 0, 1, "Exp_Fit"},    {0, 0, 1, 1, "Sim_Fit"},
        {0, 0, 0, 1, ""},           {0, 1, 0, 0, ""},           {1, 1, 0, 1, "Exp_Fit"},
    };
    for (const Case& c : sources) {
        CDataInfo d;
        d.m_bExperiment = c.exp, d.m_bInternalDummy = c.dummy, d.m_bSimulation = c.sim, d.m_bFit = c.fit;
        EXPECT_EQ(d.SourceText(), c.source) << c.exp << c.dummy << c.sim << c.fit;
    }
    const char* letters[] = {"", "A", "B", "C", "D", "E", "F", "", ""};
    // Paired by index with the letters above: 1 to 6 give A to F, while 0, 7 and -1 add no letter.
    // The loop bound of 9 must follow the length of both arrays.
    const int suffixes[] = {0, 1, 2, 3, 4, 5, 6, 7, -1};
    for (int i = 0; i < 9; ++i) {
        CDataInfo d;
        d.m_nModel = kModelNumberSm10;
        d.m_nModelSuffix = suffixes[i];
        EXPECT_EQ(d.ModelText(), "QRX" + std::to_string(kModelNumberSm10) + letters[i]) << suffixes[i];
    }
    EXPECT_EQ(CDataInfo().ModelText(), "QRX" + std::to_string(kModelNumberWk60)) << "the default model";

    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Months 0 and 13 lie just outside the valid range; for them day and year run together, 31 and
    // 1999 giving "311999". The day is not checked against the month, so month 2 is expected as
    // "31-Feb-1999".
    for (int m = 0; m <= 13; ++m) {
        CDataInfo d;
        d.m_nDay = 31, d.m_nMonth = m, d.m_nYear = 1999;
        const std::string expected = m >= 1 && m <= 12 ? std::string("31-") + months[m - 1] + "-1999" : "311999";
        EXPECT_EQ(d.DateText(), expected) << m;
    }
    CDataInfo t;
    t.m_nHour = 23, t.m_nMinute = 59, t.m_nSecond = 7;
    EXPECT_EQ(t.TimeText(), "23 : 59 : 07");

    // Neighbouring words pin each threshold: the ROM text is blank at 200 and appears at 201, the
    // program text is blank at 1000 and appears at 1001.
    struct Version {
        int word;
        const char* rom;
        const char* program;
    } versions[] = {{0, "", ""},
                    {200, "", ""},
                    {201, "2.01", ""},
                    {310, "3.10", ""},
                    {1000, "10.00", ""},
                    {1001, "10.01", "10.01"},
                    {1804, "18.04", "18.04"}};
    for (const Version& v : versions) {
        CDataInfo d;
        // One word goes into both fields, so each row checks the two thresholds together.
        d.m_nRomVersion = d.m_nProgramVersion = v.word;
        EXPECT_EQ(d.RomVersionText(), v.rom) << v.word;
        EXPECT_EQ(d.ProgramVersionText(), v.program) << v.word;
    }
}

TEST_F(DataInformation, TheHistoryListShowsTheOperationsDoneAndSnapsBack)
{
    // Option words 16 (semi-derivative), 23 (Fourier spectra) and 25 (Y math) set.
    doc_.m_presentParams.m_bProcessed[16 - 8] = 1;
    // The flag index is the option word less 8, which is not the row in the list: index 15 here
    // belongs to the last row, 17.
    doc_.m_presentParams.m_bProcessed[23 - 8] = 1;
    doc_.m_presentParams.m_bProcessed[25 - 8] = 1;
    const std::vector<std::string> texts = {
        "Smoothing",           "1st Derivative",      "2nd Derivative",       "3rd Derivative",    "4th Derivative",
        "5th Derivative",      "Integration",         "Semi-Derivative",      "Semi-Integral",     "Interpolation",
        "Baseline Correction", "Data Point Removing", "Data Point Modifying", "Bkgnd Subtraction", "Signal Averaging",
        "X Math Operation",    "Y Math Operation",    "Fourier Spectra"};
    // Rows of the list above, ascending. Flag 8 selects row 7, flag 17 row 16 and flag 15 row 17,
    // so the last two swap order between flags and rows.
    const std::vector<int> history = {7, 16, 17};

    Shown s = Open();
    EXPECT_EQ(s.history, texts);
    EXPECT_EQ(s.selected, history);

    // A click and a double click (with the list enabled, as a host might let it be): the
    // selection is the history again.
    s = Open([](platform::Dialog& d) {
        d.EnableItem(kIdInfoHistory, true);
        // This selection adds rows 0 and 1 and drops 16 and 17, so both kinds of change have to be
        // undone. Expecting true makes sure the click was accepted; otherwise the selection would
        // match the history without anything having been tested.
        EXPECT_TRUE(d.UserSelectItems(kIdInfoHistory, {0, 1, 7}));
    });
    EXPECT_EQ(s.selected, history);
    s = Open([](platform::Dialog& d) {
        d.EnableItem(kIdInfoHistory, true);
        EXPECT_TRUE(d.UserSelect(kIdInfoHistory, 3));
        // Row 4 is selected directly on the control, so the double click that follows meets a
        // selection that differs from the history.
        d.Item(kIdInfoHistory).SetSelected(4, true);
        EXPECT_TRUE(d.UserDoubleClick(kIdInfoHistory));
    });
    EXPECT_EQ(s.selected, history);
}

TEST_F(DataInformation, EveryFieldOnlyDisplaysAndTheCommandIsRefusedWhileBusy)
{
    // The template is examined without opening a dialog, so the final check that no dialog
    // appeared covers just the two refused commands.
    const platform::DialogTemplate t = DataInfoDialogTemplate();
    EXPECT_EQ(t.id, 145);
    for (int id : {kIdInfoFileName, kIdInfoSource, kIdInfoModel, kIdInfoDate, kIdInfoTime, kIdInfoRomVersion,
                   kIdInfoProgramVersion, kIdInfoSerialNumber, kIdInfoHistory, kIdInfoHeader, kIdInfoNote}) {
        const platform::ControlTemplate* c = t.Find(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_FALSE(c->enabled) << id;
    }
    // The erase control stays in the template but is both disabled and hidden.
    const platform::ControlTemplate* erase = t.Find(kIdInfoEraseNote);
    ASSERT_NE(erase, nullptr);
    EXPECT_FALSE(erase->enabled);
    EXPECT_TRUE(erase->style & platform::kStyleHidden);
    EXPECT_TRUE(t.Find(kIdInfoHistory)->style & platform::kStyleExtendedSel);
    std::vector<std::string> labels;
    for (const auto& c : t.controls)
        if (c.kind == platform::ControlKind::Static) labels.push_back(c.caption);
    // Compared in template order and to the letter, including the space that ends "Serial #: ".
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Filename:", "Source:", "Model:", "Date:", "Time:", "ROM Vers:", "Prog Vers:",
                                        "Serial #: ", "Data Proc Performed:", "Header:", "Note:"}));
    ASSERT_NE(t.Find(platform::IDOK), nullptr);
    ASSERT_NE(t.Find(platform::ID_HELP), nullptr);

    // The two busy states are set one at a time, so each has to refuse the command by itself.
    doc_.m_bRunning = 1;
    doc_.OnDataInformation();
    doc_.m_bRunning = 0;
    g_bCircuitEditorMode = 1;
    doc_.OnDataInformation();
    // This flag is global and outlives the fixture, so it must be cleared or later tests in the
    // same process would find the command refused.
    g_bCircuitEditorMode = 0;
    EXPECT_TRUE(host_.Dialogs().empty());
}

TEST(ChannelAssignment, TheRadioGroupCarriesTheIndexAndCancelLeavesIt)
{
    platform::ScriptedHost host;
    host.Install();
    const platform::DialogTemplate t = ChanDialogTemplate();
    EXPECT_EQ(t.id, 804);
    EXPECT_EQ(t.caption, "Data File Channel Assignment");
    for (int k = 0; k < 8; ++k) {
        const platform::ControlTemplate* c = t.Find(201 + k);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->caption, "Channel " + std::to_string(k + 1));
        // Only the first button carries the group style, which marks where the radio group starts;
        // the index counts from there, so id 201 is index 0 and id 208 is index 7.
        EXPECT_EQ((c->style & platform::kStyleGroup) != 0, k == 0);
    }
    for (int k = 0; k < 8; ++k) {
        CChan dlg;
        dlg.m_nChannelIndex = k;
        // -1 is no valid index, so a script that never ran is noticed even when k is 0.
        int shown = -1;
        // The button checked is three further on, wrapping at eight, and so never the one shown at
        // first: k = 6 checks id 202 and must return index 1.
        host.QueueDialog(DialogScript(804)
                             .Do([&shown](platform::Dialog& d) { shown = d.GetRadioIndex(201); })
                             .Check(201 + (k + 3) % 8)
                             .Ok());
        EXPECT_EQ(dlg.DoModal(), platform::IDOK);
        EXPECT_EQ(shown, k);
        EXPECT_EQ(dlg.m_nChannelIndex, (k + 3) % 8);
    }
    CChan dlg;
    EXPECT_EQ(dlg.m_nChannelIndex, 0);
    dlg.m_nChannelIndex = 5;
    // Id 202 would give index 1; cancelling must discard it and leave the 5 set before.
    host.QueueDialog(DialogScript(804).Check(202).Cancel());
    EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(dlg.m_nChannelIndex, 5);
}

} // namespace
} // namespace qrx
