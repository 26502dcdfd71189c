// The "Hardware Test" dialog (template 814) of the hardware test object: the template, the
// data exchange with its accepted ranges and the button handlers. No command of the program
// shows it; the handlers run when a caller does, and tests drive them headless.
#include <algorithm>
#include <cmath>

#include "link/calibration_values.h"
#include "link/instr_command_code.h"
#include "link/memory_handshake.h"
#include "link/test_sm_d.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"

namespace qrx {

namespace {

using platform::ControlKind;
using platform::ControlTemplate;

// Control ids of the dialog.
enum : int {
    // The values follow no order, but each is used once. The two radio groups run consecutively,
    // 201 to 203 and 204 to 207, and BindDialog names just the first id of each.
    kIdE1 = 531,
    kIdEBias = 1395,
    kIdE2 = 522,
    kIdIBias = 1394,
    kIdIrComp = 1396,
    kIdRde = 1397,
    kIdPiezoX = 362,
    kIdPiezoY = 363,
    kIdPiezoZ = 364,
    kIdPiezoU = 365,
    kIdModel = 476,
    kIdPotentiostat = 201,
    kIdBipotentiostat = 202,
    kIdGalvanostat = 203,
    kIdOffset = 1322,
    kIdVolt = 1323,
    kIdCcPotential = 1366,
    kIdCcTime = 1367,
    kIdExternalCell = 1513,
    kIdDiagnose = 1408,
    kIdPotentialFilter = 1522,
    kIdRc1 = 1425,
    kIdSignal1 = 1426,
    kIdRc2 = 1427,
    kIdSignal2 = 1428,
    kIdSens1 = 321,
    kIdGain1 = 1378,
    kIdGain1b = 1524,
    kIdGain1c = 1525,
    kIdSens2 = 510,
    kIdGain2 = 1527,
    kIdGain2b = 1528,
    kIdGain2c = 1529,
    kIdERange = 1523,
    kIdSineAmp = 154,
    kIdSineFreq = 157,
    kIdComPort = 1526,
    kIdDacFullScale = 1676,
    kIdDacOffset = 1670,
    kIdDacIBias = 204,
    kIdDacE2 = 205,
    kIdDacEBias = 206,
    kIdDacRde = 207,
    kIdRef = 1683,
    kIdEGain1 = 1530,
    kIdEGain2 = 1531,
    kIdEGain3 = 1532,
    kIdScanModel = 1694,
    kIdTimes = 353,
    kIdDelay = 354,
    kIdSetDacs = 459,
    kIdSetPiezo = 462,
    kIdReadAdcs = 460,
    kIdSetFilters = 1319,
    kIdSetSens1 = 464,
    kIdSetSens2 = 465,
    kIdSetESens = 466,
    kIdSetCell = 1315,
    kIdCellOn = 330,
    kIdCellOff = 331,
    kIdSetComPort = 1598,
    kIdReadOffset = 1674,
    kIdAdjustOffset = 1565,
    kIdReadFs = 1675,
    kIdAdjustFs = 1677,
    kIdCcTest = 1365,
    kIdStop = 1368,
    kIdSetSine = 1393,
    kIdRepetitiveTest = 1763,
    kIdAdcOffset = 1371,
    kIdMonostable = 1682,
    kIdFindModel = 1065,
    kIdClosedLoop = 1374,
    kIdMotor85 = 1334,
    kIdMotor56 = 1335,
    kIdSelfTest = 463,
    kIdTestCh2 = 1548,
    // The four reading fields of the ADC box ("i 1:", "i 2:", "REF:", "EXT:").
    kIdReading1 = 1801,
    kIdReading2 = 1802,
    kIdReading3 = 1803,
    kIdReading4 = 1804,
};

// Entry k shows m_readingTexts[k], so this order must match the order in which OnReadAdcs fills
// the texts.
constexpr int kReadingIds[4] = {kIdReading1, kIdReading2, kIdReading3, kIdReading4};
// Volts per step of the offset adjustment. The sign is negative: a positive offset in the field
// gives a negative step count.
constexpr double kOffsetStepVolts = -0.00003813;
// Volts per step of the full-scale adjustment, applied to the distance of the entered value from
// 10 V.
constexpr double kFullScaleStepVolts = 0.00015259;
// Upper bound on the link attempts of one Find Model, however long the model table is.
constexpr int kMaxModelTries = 500;
constexpr uint32_t kClosedLoopAnswerMs = 1000;

ControlTemplate Make(int id, ControlKind kind, const char* caption, platform::DluRect rect, unsigned style,
                     std::vector<std::string> items = {})
{
    ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.caption = caption;
    c.rect = rect;
    c.style = style;
    c.items = std::move(items);
    return c;
}

// Captions "0" to count - 1, so the text of a list entry equals the index that ComboIndex stores:
// Numbers(3) gives "0", "1", "2".
std::vector<std::string> Numbers(int count)
{
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back(std::to_string(i));
    return items;
}

// Lays the template out in boxes; each box is a column of rows (label and field, a button,
// check boxes and radios).
class Layout {
public:
    // Keeps a reference and appends straight to the template, which must therefore outlive the
    // layout.
    explicit Layout(platform::DialogTemplate& t) : t_(t) {}
    // Starts a box at a fixed place and ends the one before it. Rows start 6 units in and 11 down,
    // and the usable width loses 6 on both sides: a box 104 wide has rows 92 wide.
    void Box(const char* caption, int x, int y, int width)
    {
        Close();
        // An index rather than a pointer, because later push_back calls may move the controls in
        // memory. The height is 0 until Close() knows how many rows came in.
        box_ = t_.controls.size();
        t_.controls.push_back(Make(-1, ControlKind::GroupBox, caption, {x, y, width, 0}, platform::kStyleNone));
        x_ = x + 6;
        y_ = y + 11;
        w_ = width - 12;
    }
    // Adds the label just before its control and shares the row between them. In a 92-unit row an
    // edit field takes 42 at the right, a gap takes 2 and the label gets the remaining 48.
    void Field(int id, const char* label, ControlKind kind = ControlKind::Edit, std::vector<std::string> items = {})
    {
        const int fieldWidth = kind == ControlKind::Edit ? 42 : 46;
        t_.controls.push_back(
            Make(-1, ControlKind::Static, label, {x_, y_ + 2, w_ - fieldWidth - 2, 8}, platform::kStyleNone));
        t_.controls.push_back(
            Make(id, kind, "", {x_ + w_ - fieldWidth, y_, fieldWidth, 12}, platform::kStyleTabStop, std::move(items)));
        y_ += 15;
    }
    void Button(int id, const char* caption, bool enabled = true)
    {
        ControlTemplate c = Make(id, ControlKind::PushButton, caption, {x_, y_, w_, 14}, platform::kStyleTabStop);
        c.enabled = enabled;
        t_.controls.push_back(c);
        y_ += 17;
    }
    void Check(int id, const char* caption)
    {
        t_.controls.push_back(Make(id, ControlKind::CheckBox, caption, {x_, y_, w_, 10}, platform::kStyleTabStop));
        y_ += 13;
    }
    // The group style on the first radio separates one set of choices from the next; passing true
    // for a later one would split the set.
    void Radio(int id, const char* caption, bool first)
    {
        const unsigned style = platform::kStyleTabStop | (first ? platform::kStyleGroup : platform::kStyleNone);
        t_.controls.push_back(Make(id, ControlKind::RadioButton, caption, {x_, y_, w_, 10}, style));
        y_ += 13;
    }
    // Gives the open box its height from the rows added since Box(), plus a margin of 2, and
    // remembers the lowest edge so far.
    void Close()
    {
        // Makes the call harmless when no box is open, as on the first Box() of a template.
        if (box_ == npos) return;
        t_.controls[box_].rect.height = y_ + 2 - t_.controls[box_].rect.y;
        bottom_ = std::max(bottom_, y_ + 2);
        box_ = npos;
    }
    // Counts closed boxes alone, so the last box needs an explicit Close() before this is asked.
    int Bottom() const { return bottom_; }

private:
    static constexpr size_t npos = static_cast<size_t>(-1);
    platform::DialogTemplate& t_;
    size_t box_ = npos;
    int x_ = 0, y_ = 0, w_ = 0, bottom_ = 0;
};

} // namespace

// Builds six columns of boxes, each 104 wide with a gap of 6, and puts OK and Cancel below the
// deepest one. Rows flow by themselves inside a box, but the top of each box is typed in by hand.
platform::DialogTemplate HardwareTestDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = kHardwareTestDialogId;
    t.caption = "Hardware Test";
    Layout l(t);
    const int w = 104;
    int x = 7;

    // Seven fields and a button end this box at 7 + 11 + 7 * 15 + 17 + 2 = 142. The box below
    // starts at 160, so one more field fits before its position has to move.
    l.Box("DACs", x, 7, w);
    l.Field(kIdE1, "E &1:");
    l.Field(kIdEBias, "&E Bias");
    l.Field(kIdE2, "E &2");
    l.Field(kIdIBias, "i &Bias :");
    l.Field(kIdIrComp, "&iR C:");
    l.Field(kIdRde, "&RDE");
    l.Field(kIdERange, "E1 Range:", ControlKind::DropList, Numbers(6));
    l.Button(kIdSetDacs, "Se&t");
    l.Box("Piezo", x, 160, w);
    l.Field(kIdPiezoX, "X:");
    l.Field(kIdPiezoY, "Y:");
    l.Field(kIdPiezoZ, "Z:");
    l.Field(kIdPiezoU, "U:");
    l.Button(kIdSetPiezo, "Se&t");
    l.Button(kIdClosedLoop, "Closed Loop");

    x += w + 6;
    l.Box("Sens 1", x, 7, w);
    // Left without entries here; OnInitDialog fills this list.
    l.Field(kIdSens1, "&Sens:", ControlKind::DropList);
    l.Field(kIdGain1, "&Gain:", ControlKind::DropList, Numbers(2));
    l.Field(kIdGain1b, "G&ain 1:", ControlKind::DropList, Numbers(2));
    l.Field(kIdGain1c, "Gai&n 2:", ControlKind::DropList, Numbers(2));
    l.Button(kIdSetSens1, "S&et");
    l.Box("Sens 2", x, 106, w);
    l.Field(kIdSens2, "&Sens:", ControlKind::DropList, Numbers(13));
    l.Field(kIdGain2, "&Gain:", ControlKind::DropList, Numbers(2));
    l.Field(kIdGain2b, "Gain 1:", ControlKind::DropList, Numbers(2));
    l.Field(kIdGain2c, "Gain 2:", ControlKind::DropList, Numbers(2));
    l.Button(kIdSetSens2, "S&et");
    l.Box("E Sens", x, 205, w);
    l.Field(kIdEGain1, "&Gain:", ControlKind::DropList, Numbers(2));
    l.Field(kIdEGain2, "Gain 1:", ControlKind::DropList, Numbers(2));
    l.Field(kIdEGain3, "Gain 2:", ControlKind::DropList, Numbers(2));
    l.Button(kIdSetESens, "S&et");

    x += w + 6;
    l.Box("Filter Setting", x, 7, w);
    l.Field(kIdPotentialFilter, "E:", ControlKind::DropList, Numbers(8));
    l.Field(kIdRc1, "1st RC:", ControlKind::DropList, Numbers(8));
    l.Field(kIdSignal1, "1st Sig:", ControlKind::DropList, Numbers(8));
    l.Field(kIdRc2, "2nd RC:", ControlKind::DropList, Numbers(8));
    l.Field(kIdSignal2, "2nd Sig:", ControlKind::DropList, Numbers(8));
    l.Button(kIdSetFilters, "Set");
    l.Box("Cell", x, 121, w);
    // The position in the group is the value of m_nCellMode: 0 potentiostat, 1 bipotentiostat, 2
    // galvanostat. OnSetCell and OnCellOn test these numbers, so the order matters.
    l.Radio(kIdPotentiostat, "&Potentiostat", true);
    l.Radio(kIdBipotentiostat, "&Bipotentiostat", false);
    l.Radio(kIdGalvanostat, "G&alvanostat", false);
    l.Button(kIdSetCell, "Set");
    l.Button(kIdCellOn, "O&n");
    l.Button(kIdCellOff, "O&ff");
    l.Check(kIdExternalCell, "External Cell");

    x += w + 6;
    l.Box("ADC", x, 7, w);
    l.Check(kIdOffset, "Offset");
    l.Check(kIdVolt, "Volt");
    // The four reading fields have no binding in BindDialog. OnReadAdcs writes their text
    // directly.
    l.Field(kIdReading1, "i 1:");
    l.Field(kIdReading2, "i 2:");
    l.Field(kIdReading3, "REF:");
    l.Field(kIdReading4, "EXT:");
    l.Button(kIdReadAdcs, "&Read");
    l.Button(kIdAdcOffset, "ADC Offset");
    l.Box("CC Test", x, 160, w);
    l.Field(kIdCcPotential, "E1:");
    l.Field(kIdCcTime, "Time:");
    l.Button(kIdCcTest, "Test");
    l.Button(kIdStop, "Stop");

    x += w + 6;
    l.Box("DAC Adjust", x, 7, w);
    // Starts a new radio group. The position, 0 to 3, becomes m_nDacSel, which is both the DAC
    // number sent to the instrument and an index into the adjustment arrays.
    l.Radio(kIdDacIBias, "i Bias", true);
    l.Radio(kIdDacE2, "E2", false);
    l.Radio(kIdDacEBias, "E Bias", false);
    l.Radio(kIdDacRde, "RDE", false);
    l.Field(kIdDacOffset, "Offset:");
    l.Field(kIdDacFullScale, "FS:");
    l.Field(kIdRef, "Ref: ");
    l.Button(kIdReadOffset, "Read Offset");
    l.Button(kIdAdjustOffset, "Adjust Offset");
    l.Button(kIdReadFs, "Read FS");
    l.Button(kIdAdjustFs, "Adjust FS");
    l.Box("Sine Wave", x, 226, w);
    l.Field(kIdSineAmp, "Amp:");
    l.Field(kIdSineFreq, "Freq:");
    l.Button(kIdSetSine, "Set");

    x += w + 6;
    l.Box("Instrument", x, 7, w);
    l.Field(kIdModel, "Model:");
    l.Check(kIdScanModel, "Scan Model");
    l.Button(kIdFindModel, "Find &Model");
    // Entry k stands for port k + 1; OnSetComPort adds the one and limits the result to 12, so a
    // longer list needs a change there too.
    l.Field(kIdComPort, "COM:", ControlKind::DropList,
            {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10", "COM11", "COM12"});
    l.Button(kIdSetComPort, "Set ComPort");
    l.Button(kIdMonostable, "Monostable");
    l.Button(kIdMotor85, "Motor 8.5V");
    l.Button(kIdMotor56, "Motor 5.6V");
    l.Box("Self Test", x, 163, w);
    l.Check(kIdDiagnose, "Diagnose");
    l.Field(kIdTimes, "Times:");
    l.Field(kIdDelay, "Delay (s):");
    l.Button(kIdSelfTest, "Se&lf Test");
    l.Button(kIdRepetitiveTest, "Repetitive Test");
    l.Button(kIdTestCh2, "Test CH 2");
    // The last box has no following Box() to end it, and Bottom() below needs its edge.
    l.Close();

    // The last column starts at 557, so the width is 557 + 104 + 7 = 668. The deepest box, the
    // sine wave one, ends at 286, which puts the buttons at 292 and makes the dialog 313 high.
    const int width = x + w + 7;
    const int buttonsY = l.Bottom() + 6;
    t.controls.push_back(Make(platform::IDOK, ControlKind::PushButton, "OK", {width - 114, buttonsY, 50, 14},
                              platform::kStyleTabStop | platform::kStyleDefault));
    t.controls.push_back(Make(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {width - 57, buttonsY, 50, 14},
                              platform::kStyleTabStop));
    t.width = width;
    t.height = buttonsY + 21;
    return t;
}

// Connects the controls to the members and the buttons to the handlers. The handlers compute from
// the members, so they call TakeValues() first to bring in what is on the screen.
void CTestSmD::BindDialog()
{
    platform::Bindings& b = Bind();
    // Some ranges also keep the later arithmetic inside its word: a piezo value of 0 to 10 V
    // scales to 0 to 65535, and a reference of 4.99 to 5.01 V keeps the factor in OnAdjustFs
    // within 32 unsigned bits.
    b.Float(kIdE1, &m_fE1, -6.5535f, 6.5535f)
        .Float(kIdEBias, &m_fEBias, -10.0f, 10.0f)
        .Float(kIdE2, &m_fE2, -10.0f, 10.0f)
        .Float(kIdIBias, &m_fIBias, -10.0f, 10.0f)
        .Float(kIdIrComp, &m_fIrComp, 0.0f, 10.0f)
        .Float(kIdRde, &m_fRde, 0.0f, 10.0f)
        .Float(kIdPiezoX, &m_fPiezoX, 0.0f, 10.0f)
        .Float(kIdPiezoY, &m_fPiezoY, 0.0f, 10.0f)
        .Float(kIdPiezoZ, &m_fPiezoZ, 0.0f, 10.0f)
        .Float(kIdPiezoU, &m_fPiezoU, 0.0f, 10.0f)
        .Int(kIdModel, &m_nModel)
        .Radio(kIdPotentiostat, &m_nCellMode)
        .Check(kIdOffset, &m_bOffset)
        .Check(kIdVolt, &m_bVolt)
        .Float(kIdCcPotential, &m_fCcPotential, -3.276f, 3.276f)
        .Float(kIdCcTime, &m_fCcTime, 0.001f, 1000.0f)
        .Check(kIdExternalCell, &m_bExternalCell)
        .Check(kIdDiagnose, &m_bDiagnose)
        .ComboIndex(kIdPotentialFilter, &m_nPotentialFilterSel)
        .ComboIndex(kIdRc1, &m_nRc1Sel)
        .ComboIndex(kIdSignal1, &m_nSignal1Sel)
        .ComboIndex(kIdRc2, &m_nRc2Sel)
        .ComboIndex(kIdSignal2, &m_nSignal2Sel)
        .ComboIndex(kIdSens1, &m_nSens1Sel)
        .ComboIndex(kIdGain1, &m_nGain1Sel[0])
        .ComboIndex(kIdGain1b, &m_nGain1Sel[1])
        .ComboIndex(kIdGain1c, &m_nGain1Sel[2])
        .ComboIndex(kIdSens2, &m_nSens2Sel)
        .ComboIndex(kIdGain2, &m_nGain2Sel[0])
        .ComboIndex(kIdGain2b, &m_nGain2Sel[1])
        .ComboIndex(kIdGain2c, &m_nGain2Sel[2])
        .ComboIndex(kIdERange, &m_nERangeSel)
        .Float(kIdSineAmp, &m_fSineAmplitude, 0.0f, 1.0f)
        .Float(kIdSineFreq, &m_fSineFrequency, 0.00001f, 10000000.0f)
        .ComboIndex(kIdComPort, &m_nComPortSel)
        .Float(kIdDacFullScale, &m_fDacFullScale, 9.9906f, 10.0094f)
        .Float(kIdDacOffset, &m_fDacOffset, -0.00488f, 0.00488f)
        .Radio(kIdDacIBias, &m_nDacSel)
        .Float(kIdRef, &m_fRef, 4.99f, 5.01f)
        .ComboIndex(kIdEGain1, &m_nEGainSel[0])
        .ComboIndex(kIdEGain2, &m_nEGainSel[1])
        .ComboIndex(kIdEGain3, &m_nEGainSel[2])
        .Check(kIdScanModel, &m_bScanModel)
        .Int(kIdTimes, &m_nTimes, 1, 5000)
        .Float(kIdDelay, &m_fDelay, 0.0f, 10000.0f);

    OnCommand(kIdSetDacs, [this] { OnSetDacs(); });
    OnCommand(kIdSetPiezo, [this] { OnSetPiezo(); });
    OnCommand(kIdReadAdcs, [this] { OnReadAdcs(); });
    OnCommand(kIdSetFilters, [this] { OnSetFilters(); });
    OnCommand(kIdSetSens1, [this] { OnSetSens1(); });
    OnCommand(kIdSetSens2, [this] { OnSetSens2(); });
    OnCommand(kIdSetESens, [this] { OnSetESens(); });
    OnCommand(kIdSetCell, [this] { OnSetCell(); });
    OnCommand(kIdCellOn, [this] { OnCellOn(); });
    OnCommand(kIdCellOff, [this] { OnCellOff(); });
    OnCommand(kIdSetComPort, [this] { OnSetComPort(); });
    OnCommand(kIdReadOffset, [this] { OnReadOffset(); });
    OnCommand(kIdAdjustOffset, [this] { OnAdjustOffset(); });
    OnCommand(kIdReadFs, [this] { OnReadFs(); });
    OnCommand(kIdAdjustFs, [this] { OnAdjustFs(); });
    OnCommand(kIdCcTest, [this] { OnCcTest(); });
    OnCommand(kIdStop, [this] { OnStop(); });
    OnCommand(kIdSetSine, [this] { OnSetSineWave(); });
    OnCommand(kIdAdcOffset, [this] { OnAdcOffset(); });
    OnCommand(kIdMonostable, [this] { OnMonostable(); });
    OnCommand(kIdFindModel, [this] { OnFindModel(); });
    OnCommand(kIdClosedLoop, [this] { OnClosedLoop(); });
    OnCommand(kIdMotor85, [this] { OnMotor85(); });
    OnCommand(kIdMotor56, [this] { OnMotor56(); });
    OnCommand(kIdSelfTest, [this] { OnSelfTest(); });
    OnCommand(kIdRepetitiveTest, [this] { OnRepetitiveTest(); });
    OnCommand(kIdTestCh2, [this] { OnTestChannel2(); });
    // Runs on a change of the field rather than a button, so the model options follow the number
    // without a TakeValues() call.
    OnChange(kIdModel, [this] { OnModelChange(); });
}

bool CTestSmD::OnInitDialog()
{
    // The list is emptied and filled before the base class call and the final UpdateData(false),
    // so that a selection index finds its entry.
    platform::Control sens = Item(kIdSens1);
    sens.ResetContent();
    // Ten entries, "1.e-000" to "1.e-009"; the index is the negative power of ten.
    for (int k = 0; k <= 9; ++k) sens.AddString(platform::Format("1.e-%03d", k));
    const bool focus = platform::Dialog::OnInitDialog();
    // The link object has its own copy of the model number, which must agree with the dialog's
    // before the calls below.
    m_link.m_nModel = m_nModel;
    SetModelOptions();
    // Starts from a neutral scale, so a factor left by an earlier instrument or by OnReadFs does
    // not linger before the read.
    g_fDacScale = 1.0f;
    ReadDacScaleFactor();
    UpdateData(false);
    return focus;
}

// Common entry check of the handlers. It copies the controls to the members first and looks at the
// busy flag second, so a refusal because of a running test still leaves the new values in the
// members. That refusal shows no message here; callers just return.
bool CTestSmD::TakeValues(bool checkBusy)
{
    if (!UpdateData(true)) return false;
    return !(checkBusy && m_bBusy);
}

// The range goes out first, and the link flag is checked once after it; the setters that follow
// are not checked here.
void CTestSmD::OnSetDacs()
{
    if (!TakeValues()) return;
    SetERange(m_nERangeSel);
    if (!m_bLinkOk) return ShowError(1);
    SetE1(m_fE1);
    ReadDacScaleFactor();
    UpdateData(false);
    SetEBias(m_fEBias);
    SetE2(m_fE2);
    SetIBias(m_fIBias);
    SetIrComp(m_fIrComp);
    SetRde(m_fRde);
}

// SendCommand takes just a command code; the arguments travel in members such as m_nPiezoWord,
// which must be filled before the call. The other handlers work the same way.
void CTestSmD::OnSetPiezo()
{
    if (!TakeValues()) return;
    // The first press asks the instrument whether it has a closed loop, and the answer is kept.
    // After a negative one, later presses end at the check below without a message.
    if (!m_bClosedLoopChecked) {
        m_bClosedLoopChecked = 1;
        // 10 V maps to 65535 and fractions are cut: 5 V gives 32767.5, sent as 32767.
        m_nPiezoWord = {0, 0, platform::TruncHeld<int>(std::trunc(m_fPiezoX * 65535.0 / 10.0))};
        if (!SendCommand(CMD_PIEZO_CONTROL)) return ShowError(1);
        // The answer 2 means the closed loop is present; any other result of the timed read,
        // including a failed one, counts as absent.
        m_bClosedLoopPresent = m_link.ReadByteTimed(kClosedLoopAnswerMs) == 2;
        if (!m_bClosedLoopPresent) return ShowError(39);
    }
    if (!m_bClosedLoopPresent) return;
    const float volts[3] = {m_fPiezoX, m_fPiezoY, m_fPiezoZ};
    for (int axis = 0; axis < 3; ++axis) {
        // The axes X, Y and Z are addressed as 4, 5 and 6, with a 1 as the second word where the
        // probe above sent 0.
        m_nPiezoWord = {4 + axis, 1, platform::TruncHeld<int>(std::trunc(volts[axis] * 65535.0 / 10.0))};
        if (!SendCommand(CMD_PIEZO_CONTROL)) return ShowError(1);
        Sleep(100);
    }
}

// Fills the four texts in one of three ways: calibration when Offset is checked, voltages when
// Volt is checked, raw codes otherwise. Offset wins when both are checked.
void CTestSmD::OnReadAdcs()
{
    if (!TakeValues()) return;
    // Clearing first leaves a blank field for a channel that is skipped, such as i 2 on an
    // instrument without a second channel.
    for (std::string& s : m_readingTexts) s.clear();
    if (m_bOffset) {
        ReadAdcCalibration();
    } else if (m_bVolt) {
        if (!MeasureCurrent1()) return;
        m_readingTexts[0] = platform::Format("%.5fV", m_fCurrent1);
        if (!MeasurePotential()) return;
        m_readingTexts[2] = platform::Format("%.5fV", m_fPotential);
        if (m_bSecondChannel) {
            if (!MeasureCurrent2()) return;
            m_readingTexts[1] = platform::Format("%.5fV", m_fCurrent2);
        }
        if (!MeasureChannel4()) return;
        m_readingTexts[3] = platform::Format("%.5fV", m_fChannel4);
        // The measurements above move the converter's channel, so it is set back to 0 at the end.
        m_nAdcChannel = 0;
        SendCommand(CMD_SELECT_ADC_CHANNEL);
    } else {
        // Single conversions of channels 0, 2 (second channel only), 3 and 4 in hexadecimal.
        const int channels[4] = {0, 2, 3, 4};
        for (int k = 0; k < 4; ++k) {
            // The index k is the row of the reading field, not the channel number: row 1 belongs
            // to channel 2 and stays blank without a second channel.
            if (k == 1 && !m_bSecondChannel) continue;
            // One conversion, so the sum is the raw code itself; a negative value signals a failed
            // read. A code of 32768 shows as "8000H".
            const int64_t sum = ReadAdcSum(channels[k], 1);
            if (sum < 0) return ShowError(1);
            m_readingTexts[static_cast<size_t>(k)] = platform::Format("%XH", static_cast<unsigned>(sum));
        }
        m_nAdcChannel = 0;
        SendCommand(CMD_SELECT_ADC_CHANNEL);
    }
    // The fields change only here, so an early return above leaves this function's texts off the
    // screen.
    for (int k = 0; k < 4; ++k) SetItemText(kReadingIds[k], m_readingTexts[static_cast<size_t>(k)]);
}

void CTestSmD::OnSetFilters()
{
    if (!TakeValues()) return;
    m_nFilterWord = {m_nPotentialFilterSel, m_nRc1Sel, m_nSignal1Sel};
    if (!SendCommand(CMD_SET_FILTERS)) return ShowError(1);
    Sleep(3);
    if (m_bSecondChannel) {
        // The second channel's codes count from 1, so list entries 0 to 7 go out as 1 to 8, while
        // the first channel's selections go out unchanged.
        m_nFilter2Word = {m_nRc2Sel + 1, m_nSignal2Sel + 1};
        SendCommand(CMD_SET_FILTERS2);
        Sleep(3);
    }
}

void CTestSmD::OnSetSens1()
{
    if (!TakeValues()) return;
    m_nSens1Word = m_nSens1Sel;
    if (!SendCommand(CMD_SET_SENSITIVITY)) return ShowError(1);
    // The sensitivity gets 18 ms before the gain stages are sent.
    Sleep(18);
    m_nGainWord = m_nGain1Sel;
    SendCommand(CMD_SET_GAIN_STAGES);
}

void CTestSmD::OnSetSens2()
{
    if (!TakeValues()) return;
    // The model number may just have come in from its field, so the options are worked out again
    // before the second-channel flag is used.
    SetModelOptions();
    if (!m_bSecondChannel) return;
    m_nSens2Word = m_nSens2Sel;
    if (!SendCommand(CMD_SET_SENSITIVITY2)) return ShowError(1);
    Sleep(3);
    m_nGain2Word = m_nGain2Sel;
    SendCommand(CMD_SET_GAIN_STAGES2);
    Sleep(3);
}

void CTestSmD::OnSetESens()
{
    if (!TakeValues()) return;
    m_nEGainWord = m_nEGainSel;
    if (!SendCommand(CMD_SET_E_GAIN_STAGES)) return ShowError(1);
    Sleep(5);
}

void CTestSmD::OnSetCell()
{
    if (!TakeValues()) return;
    // Potentiostat and bipotentiostat both switch the galvanostat off; they differ later, in
    // OnCellOn.
    if (!SendCommand(m_nCellMode == 2 ? CMD_GALVANOSTAT_ON : CMD_GALVANOSTAT_OFF)) ShowError(1);
}

void CTestSmD::OnCellOn()
{
    if (!TakeValues()) return;
    SetModelOptions();
    if (!SendCommand(CMD_CELL_ON)) return ShowError(1);
    Sleep(10);
    // The extra switch is for bipotentiostat mode on an instrument that has a second channel.
    if (m_nCellMode == 1 && m_bSecondChannel) SetSwitch4(1);
}

void CTestSmD::OnCellOff()
{
    if (!TakeValues()) return;
    SetModelOptions();
    if (!SendCommand(CMD_CELL_OFF)) return ShowError(1);
    Sleep(6);
}

void CTestSmD::OnSetComPort()
{
    if (!TakeValues(false)) return;
    // The link flag belonged to the old port and is dropped before the new one is opened.
    g_bLinkOk = 0;
    // List entry 0 is port 1. With no selection, index -1 becomes 0 and is raised to 1.
    g_nComPort = std::clamp(m_nComPortSel + 1, 1, 12);
    if (m_link.OpenPort())
        platform::MessageBox("Serial port change successful.", "Inform", platform::MbButtons::Ok,
                             platform::MbIcon::None);
}

void CTestSmD::OnReadOffset()
{
    if (!TakeValues(false)) return;
    // For this command the memory address member carries the number of the DAC.
    m_nMemoryAddress = m_nDacSel;
    // Actions 0 and 2 put out a code to be measured, for offset and full scale; actions 1 and 3
    // send the matching adjustment.
    m_nDacAction = 0;
    // The middle of the 16-bit range, the same base that OnReadFs adds its full-scale part to.
    m_nDacValue = 32768;
    if (!SendCommand(CMD_DAC_ADJUST)) ShowError(1);
}

void CTestSmD::OnAdjustOffset()
{
    if (!TakeValues(false)) return;
    // The clamp keeps the step count in a signed byte. An offset of 0.001 V gives -26.2, cut to
    // -26, and the line below turns that into 230.
    int value = platform::TruncHeld<int>(std::clamp(std::trunc(m_fDacOffset / kOffsetStepVolts), -128.0, 127.0));
    // Two's complement in eight bits: -1 becomes 255 and -128 becomes 128.
    if (value < 0) value += 256;
    m_nDacOffsetByte[static_cast<size_t>(m_nDacSel)] = value;
    m_nMemoryAddress = m_nDacSel;
    m_nDacAction = 1;
    m_nDacValue = value;
    if (!SendCommand(CMD_DAC_ADJUST)) ShowError(1);
}

void CTestSmD::OnReadFs()
{
    if (!TakeValues(false)) return;
    // The measured reference relative to its nominal 5 V. This changes the global scale, not just
    // the code computed below.
    g_fDacScale = m_fRef / 5.0f;
    m_nMemoryAddress = m_nDacSel;
    m_nDacAction = 2;
    // With a reference of exactly 5 V the scale is 1 and the code is 32767 / 1.02564 + 32768 =
    // 64715.86, cut to 64715. A higher reference gives a lower code.
    m_nDacValue =
        platform::TruncHeld<int>(std::trunc(32767.0 / (static_cast<double>(g_fDacScale) * 1.02564) + 32768.0));
    if (!SendCommand(CMD_DAC_ADJUST)) ShowError(1);
}

// Sends the full-scale step of the chosen DAC; for the last DAC it also stores the adjustments of
// all four, so that one is meant to be done after the others.
void CTestSmD::OnAdjustFs()
{
    if (!TakeValues(false)) return;
    int value =
        platform::TruncHeld<int>(std::clamp(std::trunc((10.0 - m_fDacFullScale) / kFullScaleStepVolts), -32.0, 31.0));
    // Two's complement in six bits. An entry of 10.001 V gives -6.55 steps, cut to -6 and sent as
    // 58; 9.999 V gives 6. Entries beyond the clamp get the end step, 31 or -32.
    if (value < 0) value += 64;
    m_nDacFullScaleValue[static_cast<size_t>(m_nDacSel)] = value;
    m_nMemoryAddress = m_nDacSel;
    m_nDacAction = 3;
    m_nDacValue = value;
    if (!SendCommand(CMD_DAC_ADJUST)) return ShowError(1);
    // The memory block takes the array values as they stand, including those of DACs not adjusted
    // before this point.
    if (m_nDacSel != 3) return;
    // After the last DAC: its adjustment bytes and the reference factor into memory 128..139.
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k < 4; ++k) {
        // Keeps 255 out of the first byte of the block, at address 128; the value stored instead
        // is one step away. The other three offsets may be 255.
        const int offset = (k == 0 && m_nDacOffsetByte[k] == 255) ? 254 : m_nDacOffsetByte[k];
        bytes.push_back(static_cast<uint8_t>(offset));
        bytes.push_back(static_cast<uint8_t>(m_nDacFullScaleValue[k]));
    }
    // Fixed point with 2^31 as one: a 5 V reference gives 0x80000000. That needs the unsigned
    // type, since any factor of one or more is beyond a signed 32-bit word.
    const uint32_t factor = platform::TruncHeld<uint32_t>(std::trunc(static_cast<double>(m_fRef) / 5.0 * 2147483648.0));
    // Low byte first. These four bytes follow the eight adjustment bytes and so land at addresses
    // 136 to 139.
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(factor >> (8 * k)));
    const int step = WriteCalibrationMemory(128, bytes);
    if (step == kMemoryWriteOk) return;
    // For steps 1 to 6 the message names the failed step, and the general error 8 follows it;
    // other failures show error 8 alone.
    if (step >= 1 && step <= 6)
        platform::MessageBox(platform::Format("Error %d.", step), "Information", platform::MbButtons::Ok,
                             platform::MbIcon::None);
    ShowError(8);
}

// Sets fixed filters and gains, brings the potentials to zero, runs the timed step and returns to
// zero. The cell is switched on and off here just for an external cell.
void CTestSmD::OnCcTest()
{
    if (!TakeValues()) return;
    m_nFilterWord = {2, 0, 2};
    if (!SendCommand(CMD_SET_FILTERS)) return ShowError(1);
    SetE1(0.0f);
    SetEBias(0.0f);
    SetGainStages(0, 0, 0);
    if (m_bExternalCell) SendCommand(CMD_CELL_ON);
    Sleep(20);
    m_nE1Word = PotentialToE1Code(m_fCcPotential);
    SetCcTimerWords(m_fCcTime);
    // While this is set, handlers that call TakeValues() with the busy check do nothing. It is set
    // after the one early return, so each path from here on reaches the reset at the end.
    m_bBusy = 1;
    if (SendCommand(CMD_CC_TEST)) {
        const int first = WaitCcAnswer();
        // The second value is read only when the wait ended without a stop and with the link
        // intact; neither value is used further.
        if (!m_bStopRequested && m_bLinkOk) ReadRawUInt16();
        (void)first;
    }
    // The potential returns to zero before an external cell is disconnected, also when the command
    // failed or was stopped.
    SetE1(0.0f);
    if (m_bExternalCell) SendCommand(CMD_CELL_OFF);
    Sleep(20);
    platform::Beep();
    m_bBusy = 0;
    // A used stop request is cleared here so that it does not cut short the next test.
    m_bStopRequested = 0;
}

// Just raises a flag that OnCcTest looks at after its wait. There is no TakeValues() call, since
// its busy check would refuse the button during the test it has to stop.
void CTestSmD::OnStop() { m_bStopRequested = 1; }

void CTestSmD::OnSetSineWave()
{
    if (!TakeValues()) return;
    SetSineWaveWords(m_fSineAmplitude, m_fSineFrequency);
    if (!SendCommand(CMD_SET_SINE_WAVE)) ShowError(1);
}

void CTestSmD::OnAdcOffset()
{
    if (!TakeValues(false)) return;
    SetModelOptions();
    CalibrateAdc();
}

void CTestSmD::OnMonostable() { SendCommand(CMD_MONOSTABLE); }

// Tries to link with one model number after another until one works, then asks the instrument for
// its identity and shows it.
void CTestSmD::OnFindModel()
{
    if (!TakeValues()) return;
    // The current model first, then the model table in order.
    std::vector<int> candidates{m_nModel};
    for (const InstrumentModel& m : kInstrumentModels)
        if (m.number != m_nModel) candidates.push_back(m.number);
    bool found = false;
    for (size_t k = 0; k < candidates.size() && k < static_cast<size_t>(kMaxModelTries); ++k) {
        // The link object must hold the candidate before Link() is called; m_nModel follows only
        // after success.
        m_link.m_nModel = candidates[k];
        if (m_link.Link()) {
            m_nModel = candidates[k];
            found = true;
            break;
        }
        // Without Scan Model the search ends at the current model with error 1. With it, error 2
        // appears after the candidates have run out.
        if (!m_bScanModel) return ShowError(1);
    }
    if (!found) return ShowError(2);
    m_bLinkOk = 1;
    if (SendCommand(CMD_READ_INSTRUMENT_INFO)) {
        // The identity answer: 16 bytes (model number low and high first), ROM version high and
        // low, six date digits, two check bytes.
        int bytes[26];
        // The bytes are taken in strict order, and a negative result ends the whole handler, so no
        // partial identity is shown.
        for (int& b : bytes) {
            b = m_link.ReadByte();
            if (b < 0) return ShowError(1);
        }
        std::string serial;
        // Bytes 2 to 15 hold the serial number. Unprintable ones are dropped and trailing spaces
        // cut, so padding does not reach the message.
        for (int k = 2; k < 16; ++k)
            if (bytes[k] >= 32 && bytes[k] < 127) serial += static_cast<char>(bytes[k]);
        while (!serial.empty() && serial.back() == ' ') serial.pop_back();
        // Low byte first: bytes 1 and 2 mean 1 + 256 * 2 = 513.
        const double model = bytes[0] + 256.0 * bytes[1];
        platform::MessageBox(
            platform::Format("Model No.: %.0f \nSerial No.: %s\nHardware Version: %d\nFirmware Version: "
                             "%2.2d.%2.2d\nRevised Date: %2.2d/%2.2d/%2.2d\nCheck Code:  %d  %d",
                             model, serial.c_str(), bytes[16], bytes[17], bytes[18], bytes[19], bytes[20], bytes[21],
                             bytes[22], bytes[23]),
            "Inform", platform::MbButtons::Ok, platform::MbIcon::None);
    }
    // The instrument may be a different one now, so the scale is reset and read again as in
    // OnInitDialog.
    g_fDacScale = 1.0f;
    ReadDacScaleFactor();
    UpdateData(false);
}

void CTestSmD::OnClosedLoop()
{
    // There may be no positioner dialogs at all; the button then does nothing. The two motor
    // buttons below follow the same rule.
    if (PositionerDialogs* d = GetPositionerDialogs()) d->ShowClosedLoop(m_nModel);
}

void CTestSmD::OnMotor85()
{
    if (PositionerDialogs* d = GetPositionerDialogs()) d->ShowStepper85(m_nModel);
}

void CTestSmD::OnMotor56()
{
    if (PositionerDialogs* d = GetPositionerDialogs()) d->ShowStepper56(m_nModel);
}

void CTestSmD::OnModelChange()
{
    // A different instrument: the next run reads its calibration again.
    g_fAdcOffset[0] = 0.0f;
    // Reads this one field directly, so a half-typed number does not set off the range checks of
    // the whole dialog.
    const std::string text = GetItemText(kIdModel);
    char* end = nullptr;
    const long model = std::strtol(text.c_str(), &end, 10);
    // The number is taken when the whole text is one: "60x" or an empty field leaves the old model
    // in place, and the options are then worked out for that.
    if (end && *end == '\0' && !text.empty()) m_nModel = static_cast<int>(model);
    SetModelOptions();
}

} // namespace qrx
