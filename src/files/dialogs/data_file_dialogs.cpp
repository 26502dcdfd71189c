// The "Data Information" dialog (template 145) and the "Data File Channel Assignment" dialog
// (template 804): templates first, then each class's handlers.
#include "files/dialogs/data_file_dialogs.h"

#include <string>
#include <utility>

#include "platform/text/format.h"
#include "platform/ui/command.h"

namespace qrx {

namespace {

using platform::ControlKind;
using platform::MakeControl;

// Builds two dialogs as lists of controls and turns the raw numbers and flags of the first into
// display texts. CDataInfo expects its members to be filled before it is shown; OnInitDialog then
// writes them one way into the controls, and nothing is read back. The history list hangs on the
// shared table kHistory, whose order gives the rows and whose option words give the places in
// m_bProcessed. CChan instead binds its radio group to a member, so the choice travels both ways.
constexpr unsigned kTab = platform::kStyleTabStop;
constexpr unsigned kGroup = platform::kStyleGroup;

// In list order; the semi-integral and semi-derivative, and the Fourier spectra and the two
// math operations, are listed apart from the order of their option words.
constexpr std::array<HistoryItem, kHistoryItemCount> kHistory = {{
    {"Smoothing", 8},
    {"1st Derivative", 9},
    {"2nd Derivative", 10},
    {"3rd Derivative", 11},
    {"4th Derivative", 12},
    {"5th Derivative", 13},
    {"Integration", 14},
    {"Semi-Derivative", 16},
    {"Semi-Integral", 15},
    {"Interpolation", 17},
    {"Baseline Correction", 18},
    {"Data Point Removing", 19},
    {"Data Point Modifying", 20},
    {"Bkgnd Subtraction", 21},
    {"Signal Averaging", 22},
    {"X Math Operation", 24},
    {"Y Math Operation", 25},
    {"Fourier Spectra", 23},
}};

// Subtracted from an option word to get its place in m_bProcessed: words 8 to 25 become indexes 0
// to 17, which just fill the array.
constexpr int kFirstHistoryOption = 8;

// The hyphens belong to the texts, so DateText can join day, month and year without adding
// separators.
constexpr const char* kMonthTexts[12] = {"-Jan-", "-Feb-", "-Mar-", "-Apr-", "-May-", "-Jun-",
                                         "-Jul-", "-Aug-", "-Sep-", "-Oct-", "-Nov-", "-Dec-"};

} // namespace

const std::array<HistoryItem, kHistoryItemCount>& HistoryItems() { return kHistory; }

// ---- "Data Information" ---------------------------------------------------------------------

platform::DialogTemplate DataInfoDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = kDataInfoDialogId;
    t.caption = "Data Information";
    t.width = 272;
    t.height = 304;
    auto& c = t.controls;
    // The enabled state is set on the finished control, before it is moved into the list. Controls
    // keep the order of these calls.
    auto add = [&c](int id, ControlKind kind, std::string caption, platform::DluRect r, unsigned style,
                    bool enabled = true) {
        platform::ControlTemplate ct = MakeControl(id, kind, std::move(caption), r, style);
        ct.enabled = enabled;
        c.push_back(std::move(ct));
    };
    // Labels share the id -1 because no handler addresses them. They sit 2 units below the given
    // y, which centres the text beside a field 12 units high.
    auto label = [&add](const char* caption, int x, int y, int w) {
        add(-1, ControlKind::Static, caption, {x, y + 2, w, 9}, platform::kStyleNone);
    };
    // Every field only displays: it is disabled. The history list shows all its items at once.
    auto field = [&add](int id, int x, int y, int w, int h = 12, unsigned style = platform::kStyleNone) {
        add(id, ControlKind::Edit, "", {x, y, w, h}, kTab | platform::kStyleReadOnly | style, false);
    };

    label("Filename:", 8, 8, 44);
    field(kIdInfoFileName, 54, 8, 210);
    label("Source:", 8, 24, 44);
    field(kIdInfoSource, 54, 24, 76);
    label("Model:", 140, 24, 40);
    field(kIdInfoModel, 184, 24, 80);
    label("Date:", 8, 40, 44);
    field(kIdInfoDate, 54, 40, 76);
    label("Time:", 140, 40, 40);
    field(kIdInfoTime, 184, 40, 80);
    label("ROM Vers:", 8, 56, 44);
    field(kIdInfoRomVersion, 54, 56, 76);
    label("Prog Vers:", 140, 56, 40);
    field(kIdInfoProgramVersion, 184, 56, 80);
    label("Serial #: ", 8, 72, 44);
    field(kIdInfoSerialNumber, 54, 72, 210);

    label("Data Proc Performed:", 8, 88, 120);
    // Extended selection is what lets several rows be marked at once, one for each operation done.
    add(kIdInfoHistory, ControlKind::ListBox, "", {8, 100, 140, 152},
        kTab | platform::kStyleExtendedSel | platform::kStyleVScroll, false);
    add(kIdInfoEraseNote, ControlKind::CheckBox, "Erase Note After Run", {156, 100, 108, 10},
        kTab | platform::kStyleHidden, false);

    label("Header:", 8, 262, 44);
    field(kIdInfoHeader, 54, 262, 210);
    label("Note:", 8, 278, 44);
    field(kIdInfoNote, 54, 278, 210, 20, platform::kStyleMultiline | platform::kStyleVScroll);

    // There is no Cancel button, since the dialog has no edits to discard.
    add(platform::IDOK, ControlKind::PushButton, "OK", {156, 218, 108, 14}, kTab | kGroup | platform::kStyleDefault);
    add(platform::ID_HELP, ControlKind::PushButton, "&Help", {156, 238, 108, 14}, kTab);
    return t;
}

CDataInfo::CDataInfo() : platform::Dialog(DataInfoDialogTemplate())
{
    // Both notifications lead to the same handler, so neither kind of click can leave a selection
    // that differs from the recorded history.
    OnChange(kIdInfoHistory, [this] { OnHistorySelChange(); });
    OnDoubleClick(kIdInfoHistory, [this] { OnHistorySelChange(); });
}

// Later tests overwrite earlier ones. With experiment, internal dummy and fit all set, the text
// goes from "Experiment" to "Int Dummy" and ends as "Exp_Fit". A fit flag alone, or no flag at
// all, gives an empty text.
std::string CDataInfo::SourceText() const
{
    // Tested in this order; the last that matches names the source.
    std::string source;
    if (m_bExperiment) source = "Experiment";
    if (m_bExperiment && m_bInternalDummy) source = "Int Dummy";
    if (m_bSimulation) source = "Simulation";
    if (m_bExperiment && m_bFit) source = "Exp_Fit";
    if (m_bSimulation && m_bFit) source = "Sim_Fit";
    return source;
}

std::string CDataInfo::ModelText() const
{
    static constexpr const char* kLetters[] = {"", "A", "B", "C", "D", "E", "F"};
    // The range check protects the table index; suffix 0 and values outside 0 to 6 add no letter.
    // Model 600 with suffix 3 gives "QRX600C".
    const char* letter = m_nModelSuffix >= 0 && m_nModelSuffix <= 6 ? kLetters[m_nModelSuffix] : "";
    return platform::Format("QRX%d%s", m_nModel, letter);
}

std::string CDataInfo::DateText() const
{
    std::string date = std::to_string(m_nDay);
    // Months count from 1 and the table from 0, so day 5, month 3, year 2024 gives "5-Mar-2024". A
    // month outside 1 to 12 is left out rather than used as an index.
    if (m_nMonth >= 1 && m_nMonth <= 12) date += kMonthTexts[m_nMonth - 1];
    return date + std::to_string(m_nYear);
}

std::string CDataInfo::TimeText() const
{
    // The precision in "%2.2d" pads with zeros: 9, 5 and 7 give "09 : 05 : 07".
    return platform::Format("%2.2d : %2.2d : %2.2d", m_nHour, m_nMinute, m_nSecond);
}

std::string CDataInfo::RomVersionText() const
{
    // The version is held in hundredths: 201 shows as "2.01", while 200 and below leave the field
    // empty.
    return m_nRomVersion > 200 ? platform::Format("%.2f", m_nRomVersion / 100.0) : std::string();
}

std::string CDataInfo::ProgramVersionText() const
{
    // Also in hundredths, but with a higher threshold: 1234 shows as "12.34", and 1000 still
    // leaves the field empty.
    return m_nProgramVersion > 1000 ? platform::Format("%.2f", m_nProgramVersion / 100.0) : std::string();
}

bool CDataInfo::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    SetItemText(kIdInfoFileName, m_strFileName);
    SetItemText(kIdInfoSource, SourceText());
    SetItemText(kIdInfoModel, ModelText());
    SetItemText(kIdInfoDate, DateText());
    SetItemText(kIdInfoTime, TimeText());
    SetItemText(kIdInfoRomVersion, RomVersionText());
    SetItemText(kIdInfoProgramVersion, ProgramVersionText());
    SetItemText(kIdInfoSerialNumber, m_strSerialNumber);
    SetItemText(kIdInfoHeader, m_strHeader);
    SetItemText(kIdInfoNote, m_strNote);
    platform::Control list = Item(kIdInfoHistory);
    list.ResetContent();
    // Rows are added in table order, because ShowProcessingHistory takes row i to be kHistory[i].
    // They must exist before it can select them.
    for (const HistoryItem& h : kHistory) list.AddString(h.text);
    ShowProcessingHistory();
    return true;
}

void CDataInfo::ShowProcessingHistory()
{
    platform::Control list = Item(kIdInfoHistory);
    // Each row is set or cleared explicitly, so a selection left by a click is undone as well. The
    // row goes through its option word, not straight to the array: row 7, "Semi-Derivative", has
    // word 16 and so reads m_bProcessed[8].
    for (int i = 0; i < kHistoryItemCount; ++i)
        list.SetSelected(i, m_bProcessed[kHistory[size_t(i)].optionWord - kFirstHistoryOption] != 0);
}

void CDataInfo::OnHistorySelChange() { ShowProcessingHistory(); }

// ---- "Data File Channel Assignment" -------------------------------------------------------

platform::DialogTemplate ChanDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = kChanDialogId;
    t.caption = "Data File Channel Assignment";
    t.width = 176;
    t.height = 128;
    auto& c = t.controls;
    c.push_back(MakeControl(-1, ControlKind::GroupBox, "Channel", {8, 6, 100, 114}, platform::kStyleNone));
    // The ids must run on from kIdChannel1 without gaps, as the group is bound by its first id
    // alone. Only the first button carries the group style; the eighth gets id 208 and y 102,
    // still inside the box.
    for (int k = 0; k < kChannelCount; ++k)
        c.push_back(MakeControl(kIdChannel1 + k, ControlKind::RadioButton, "Channel " + std::to_string(k + 1),
                                {18, 18 + 12 * k, 80, 10}, kTab | (k == 0 ? kGroup : platform::kStyleNone)));
    // The group style here ends the radio group, so OK does not count as part of it.
    c.push_back(MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {116, 10, 52, 14},
                            kTab | kGroup | platform::kStyleDefault));
    c.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {116, 30, 52, 14}, kTab));
    c.push_back(MakeControl(platform::ID_HELP, ControlKind::PushButton, "&Help", {116, 50, 52, 14}, kTab));
    return t;
}

// The binding stores the position in the group, not the control id: "Channel 3" is index 2.
CChan::CChan() : platform::Dialog(ChanDialogTemplate()) { Bind().Radio(kIdChannel1, &m_nChannelIndex); }

} // namespace qrx
