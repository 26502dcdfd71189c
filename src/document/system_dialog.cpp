// The "System Setup" dialog (template 701): the template, the data exchange, the click
// handlers of the conventions and the line frequency, Set Com Port with its detection, OK and
// Cancel with the port they put back, and the ADC calibration.
#include "document/system_dialog.h"

#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/instrument_search.h"
#include "link/test_sm_d.h"
#include "platform/ui/message_box.h"

namespace qrx {

namespace {

using platform::ControlKind;
using platform::ControlTemplate;

SystemPortServices* g_systemPortServices = nullptr;

ControlTemplate Make(int id, ControlKind kind, std::string caption, platform::DluRect rect, unsigned style)
{
    ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.caption = std::move(caption);
    c.rect = rect;
    c.style = style;
    return c;
}

ControlTemplate Group(const char* caption, platform::DluRect rect)
{
    return Make(-1, ControlKind::GroupBox, caption, rect, platform::kStyleNone);
}

ControlTemplate Radio(int id, const char* caption, platform::DluRect rect, bool first)
{
    return Make(id, ControlKind::RadioButton, caption, rect,
                platform::kStyleTabStop | (first ? platform::kStyleGroup : platform::kStyleNone));
}

ControlTemplate Check(int id, const char* caption, platform::DluRect rect)
{
    return Make(id, ControlKind::CheckBox, caption, rect, platform::kStyleTabStop | platform::kStyleGroup);
}

ControlTemplate Button(int id, const char* caption, platform::DluRect rect, unsigned extra = platform::kStyleNone)
{
    return Make(id, ControlKind::PushButton, caption, rect, platform::kStyleTabStop | extra);
}

const char* const kComPortCaptions[12] = {"Com &1", "Com &2", "Com &3", "Com &4",  "Com &5", "Com &6",
                                          "Com &7", "Com &8", "Com &9", "Com 1&0", "Com 11", "Com 12"};
const char* const kDataLengthItems[7] = {"256K", "512K", "1024K", "2048K", "4096K", "8192K", "16384K"};

} // namespace

void SetSystemPortServices(SystemPortServices* services) { g_systemPortServices = services; }
SystemPortServices* GetSystemPortServices() { return g_systemPortServices; }

// ---- the document's own port operations -------------------------------------------------------

bool DocumentPortServices::IsAutoScanEnabled()
{
    AutoScanOption* option = GetAutoScanOption();
    return option && option->IsAutoScanEnabled();
}

void DocumentPortServices::SetAutoScanEnabled(bool enabled)
{
    if (AutoScanOption* option = GetAutoScanOption()) option->SetAutoScanEnabled(enabled);
}

void DocumentPortServices::DetectInstrumentNow(int force, int showErrors)
{
    const bool remembered = IsAutoScanEnabled();
    SetAutoScanEnabled(true);
    g_bSkipNextPortOpen = 0;
    doc_.AutoDetectInstrument(force, showErrors);
    SetAutoScanEnabled(remembered);
}

int DocumentPortServices::ReopenComPort()
{
    g_bSkipNextPortOpen = 0;
    return doc_.OpenComPort();
}

// ---- the template -----------------------------------------------------------------------------

platform::DialogTemplate SystemDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = kSystemDialogId;
    t.caption = "System Setup";
    t.width = 344;
    t.height = 248;
    auto& c = t.controls;
    c.push_back(Group("Communication Port", {7, 7, 120, 88}));
    for (int i = 0; i < 12; ++i)
        c.push_back(
            Radio(kIdComPort1 + i, kComPortCaptions[i], {14 + (i / 6) * 56, 19 + (i % 6) * 12, 50, 10}, i == 0));
    c.push_back(Check(kIdAutoDetect, "Au&tomatically detect Com port", {7, 99, 124, 10}));
    c.push_back(Button(kIdSetComPort, "&Set Com Port", {7, 113, 70, 14}));

    c.push_back(Group("Potential Axis", {134, 7, 100, 38}));
    c.push_back(Radio(kIdPotentialLeft, "Positive &Left", {141, 18, 88, 10}, true));
    c.push_back(Radio(kIdPotentialRight, "Positive &Right", {141, 30, 88, 10}, false));
    c.push_back(Group("Current Axis", {134, 49, 100, 38}));
    c.push_back(Radio(kIdCurrentUp, "Positive &Up", {141, 60, 88, 10}, true));
    c.push_back(Radio(kIdCurrentDown, "Positive &Down", {141, 72, 88, 10}, false));
    c.push_back(Group("Current Polarity", {134, 91, 100, 38}));
    c.push_back(Radio(kIdCathodicPositive, "&Cathodic Positive", {141, 102, 88, 10}, true));
    c.push_back(Radio(kIdAnodicPositive, "&Anodic Positive", {141, 114, 88, 10}, false));

    c.push_back(Group("Com Port Speed", {241, 7, 96, 38}));
    c.push_back(Radio(kIdSpeedStandard, "Standard", {248, 18, 84, 10}, true));
    c.push_back(Radio(kIdSpeedFast, "Fast", {248, 30, 84, 10}, false));
    c.push_back(Group("Line Frequency", {241, 49, 96, 38}));
    c.push_back(Radio(kIdLine60Hz, "60 Hz", {248, 60, 84, 10}, true));
    c.push_back(Radio(kIdLine50Hz, "50 Hz", {248, 72, 84, 10}, false));
    c.push_back(Group("Windows", {241, 91, 96, 38}));
    c.push_back(Radio(kIdWindowsEnglish, "English", {248, 102, 84, 10}, true));
    c.push_back(Radio(kIdWindowsOriental, "Oriental", {248, 114, 84, 10}, false));

    c.push_back(Make(-1, ControlKind::Static, "Data Length:", {134, 139, 46, 8}, platform::kStyleNone));
    c.push_back(Make(kIdDataLength, ControlKind::DropList, "", {182, 137, 52, 12},
                     platform::kStyleTabStop | platform::kStyleGroup | platform::kStyleVScroll));
    c.push_back(Button(kIdAdcCalibration, "ADC Calibration", {241, 136, 96, 14}));

    c.push_back(Check(kIdSaveRetrieve, "Save retrieve data during run", {7, 162, 160, 10}));
    c.push_back(Check(kIdAutoSave, "Auto data save after run", {7, 176, 160, 10}));
    c.push_back(Check(kIdOverrideWarning, "Present Data Override Warning", {7, 190, 160, 10}));
    c.push_back(Check(kIdSaveText, "Save Text File As Well", {175, 162, 160, 10}));
    c.push_back(Check(kIdCheckComIdle, "Check Com port while idling", {175, 176, 160, 10}));

    c.push_back(Button(platform::IDOK, "OK", {175, 227, 50, 14}, platform::kStyleDefault | platform::kStyleGroup));
    c.push_back(Button(platform::IDCANCEL, "Cancel", {231, 227, 50, 14}));
    c.push_back(Button(platform::ID_HELP, "&Help", {287, 227, 50, 14}));
    return t;
}

// ---- the dialog -------------------------------------------------------------------------------

CSystem2::CSystem2(SystemPortServices& services)
    : platform::Dialog(SystemDialogTemplate()), m_nInitialComPort(g_nComPort), m_bInitialFastComPort(g_bFastComPort),
      services_(services)
{
    Bind()
        .Check(kIdOverrideWarning, &m_bOverrideWarning)
        .Check(kIdSaveRetrieve, &m_bSaveRetrieveData)
        .Radio(kIdComPort1, &m_nComPortIndex)
        .Radio(kIdWindowsEnglish, &m_nWindowsIndex)
        .ComboIndex(kIdDataLength, &m_nDataLengthIndex)
        .Check(kIdSaveText, &m_bSaveTextAsWell)
        .Radio(kIdSpeedStandard, &m_nSpeedIndex)
        .Check(kIdCheckComIdle, &m_bCheckComWhenIdle)
        .Check(kIdAutoDetect, &m_bAutoDetect)
        .Check(kIdAutoSave, &m_bAutoSaveAfterRun);
    OnCommand(kIdCathodicPositive, [this] { OnCathodicPositive(); });
    OnCommand(kIdAnodicPositive, [this] { OnAnodicPositive(); });
    OnCommand(kIdPotentialLeft, [this] { OnPotentialPositiveLeft(); });
    OnCommand(kIdPotentialRight, [this] { OnPotentialPositiveRight(); });
    OnCommand(kIdCurrentUp, [this] { OnCurrentPositiveUp(); });
    OnCommand(kIdCurrentDown, [this] { OnCurrentPositiveDown(); });
    OnCommand(kIdLine60Hz, [this] { OnLineFrequency60(); });
    OnCommand(kIdLine50Hz, [this] { OnLineFrequency50(); });
    OnCommand(kIdSetComPort, [this] { OnSetComPort(); });
    OnCommand(kIdAdcCalibration, [this] { OnAdcCalibration(); });
    OnCommand(kIdAutoDetect, [this] { OnAutoDetect(); });
}

bool CSystem2::OnInitDialog()
{
    const bool focus = platform::Dialog::OnInitDialog();
    CheckRadioButton(kIdCathodicPositive, kIdAnodicPositive,
                     m_bCathodicPositive ? kIdCathodicPositive : kIdAnodicPositive);
    CheckRadioButton(kIdPotentialLeft, kIdPotentialRight, m_bPotentialAxisLeft ? kIdPotentialLeft : kIdPotentialRight);
    CheckRadioButton(kIdCurrentUp, kIdCurrentDown, m_bCurrentAxisUp ? kIdCurrentUp : kIdCurrentDown);
    CheckRadioButton(kIdLine60Hz, kIdLine50Hz, m_nLineFrequency == 60 ? kIdLine60Hz : kIdLine50Hz);
    platform::Control list = Item(kIdDataLength);
    list.ResetContent();
    for (const char* item : kDataLengthItems) list.AddString(item);
    list.SetCurSel(m_nDataLengthIndex);
    EnablePortButtons();
    return focus;
}

void CSystem2::OnCathodicPositive() { m_bCathodicPositive = 1, m_nPolarityIndex = 0; }
void CSystem2::OnAnodicPositive() { m_bCathodicPositive = 0, m_nPolarityIndex = 1; }
void CSystem2::OnPotentialPositiveLeft() { m_bPotentialAxisLeft = 1, m_nPotentialAxisIndex = 0; }
void CSystem2::OnPotentialPositiveRight() { m_bPotentialAxisLeft = 0, m_nPotentialAxisIndex = 1; }
void CSystem2::OnCurrentPositiveUp() { m_bCurrentAxisUp = 1, m_nCurrentAxisIndex = 0; }
void CSystem2::OnCurrentPositiveDown() { m_bCurrentAxisUp = 0, m_nCurrentAxisIndex = 1; }
void CSystem2::OnLineFrequency60() { m_nLineFrequency = 60; }
void CSystem2::OnLineFrequency50() { m_nLineFrequency = 50; }
void CSystem2::OnAutoDetect() { EnablePortButtons(); }

void CSystem2::EnablePortButtons()
{
    const bool detecting = Item(kIdAutoDetect).GetCheck() != 0;
    for (int i = 0; i < 12; ++i) EnableItem(kIdComPort1 + i, !detecting);
}

int CSystem2::DetectPortNow()
{
    services_.DetectInstrumentNow(1, 0);
    SetRadioIndex(kIdComPort1, g_nComPort - 1);
    m_link.m_nModel = m_nModel;
    m_nDetectResult = m_link.Link();
    return m_nDetectResult;
}

void CSystem2::ReadPortButtons()
{
    const int index = GetRadioIndex(kIdComPort1);
    if (index >= 0) m_nComPortIndex = index;
    if (Item(kIdSpeedStandard).GetCheck()) m_nSpeedIndex = 0;
    else if (Item(kIdSpeedFast).GetCheck()) m_nSpeedIndex = 1;
}

void CSystem2::ApplyPortSettings()
{
    g_nComPort = m_nComPortIndex + 1;
    g_bFastComPort = m_nSpeedIndex == 1 ? 1 : 0;
}

void CSystem2::RestorePortSettings()
{
    g_nComPort = m_nInitialComPort;
    g_bFastComPort = m_bInitialFastComPort;
}

int CSystem2::ReopenPort() { return services_.ReopenComPort(); }

void CSystem2::OnSetComPort()
{
    m_bSetComPortPressed = 1;
    if (Item(kIdAutoDetect).GetCheck()) {
        if (DetectPortNow()) OnOK();
        else platform::MessageBox(kCannotOpenComPort, "");
        return;
    }
    ReadPortButtons();
    const int speed = m_nSpeedIndex == 1 ? 1 : 0;
    if (m_nComPortIndex + 1 != m_nInitialComPort || !g_bLinkOk || speed != m_bInitialFastComPort) {
        g_bLinkOk = 0;
        ApplyPortSettings();
        if (!ReopenPort()) return; // the opener has said why
    }
    OnOK();
}

void CSystem2::OnOK()
{
    if (Item(kIdAutoDetect).GetCheck() && !m_nDetectResult) DetectPortNow();
    platform::Dialog::OnOK();
}

void CSystem2::OnCancel()
{
    RestorePortSettings();
    platform::Dialog::OnCancel();
}

void CSystem2::OnAdcCalibration()
{
    const platform::MbResult answer = platform::MessageBox(kAdcCalibrationWarning, "Warning",
                                                           platform::MbButtons::OkCancel, platform::MbIcon::Question);
    if (answer == platform::MbResult::Cancel) return;
    CTestSmD test;
    test.m_nModel = m_nModel;
    test.SetModelOptions();
    test.CalibrateAdc();
    m_nLinkResult = test.m_bLinkOk;
}

int CSystem2::SendCommand(int code)
{
    m_link.m_nModel = m_nModel;
    m_nLinkResult = m_link.Link();
    if (!m_nLinkResult) {
        ShowError(1);
        return 0;
    }
    bool ok = SendWord(code);
    if (code == CMD_WRITE_CALIBRATION || code == CMD_READ_CALIBRATION)
        ok = ok && SendWord(2) && SendWord(m_nAddressWord) && SendWord(m_nLengthWord);
    return ok ? 1 : (m_nLinkResult = 0);
}

bool CSystem2::SendWord(int word) { return m_link.WriteWord(static_cast<uint32_t>(word)); }
bool CSystem2::SendByte(uint8_t byte) { return m_link.WriteByte(byte); }

void CSystem2::ShowError(int code)
{
    platform::Beep();
    platform::MessageBox(code == 1 ? "Link failed." : "", "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

} // namespace qrx
