// The Insert Text dialog: template, data exchange and the font buttons.
#include "view/mouse/insert_text_dialog.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_host.h"
#include "view/mouse/font_chooser.h"

namespace qrx {

using platform::ControlKind;
using platform::MakeControl;

platform::DialogTemplate InsertTextDialogTemplate()
{
    using namespace platform;
    DialogTemplate t;
    t.id = IDD_INSERT_TEXT;
    t.caption = "Insert Text";
    t.width = 260;
    t.height = 150;
    const unsigned tab = kStyleTabStop;
    t.controls = {
        MakeControl(-1, ControlKind::Static, "&Text:", {8, 10, 30, 8}),
        MakeControl(IDC_INSTEXT_TEXT, ControlKind::Edit, "", {40, 8, 150, 12}, tab | kStyleGroup),
        MakeControl(-1, ControlKind::Static, "&X:", {8, 28, 30, 8}),
        MakeControl(IDC_INSTEXT_X, ControlKind::Edit, "", {40, 26, 60, 12}, tab),
        MakeControl(-1, ControlKind::Static, "&Y:", {108, 28, 20, 8}),
        MakeControl(IDC_INSTEXT_Y, ControlKind::Edit, "", {130, 26, 60, 12}, tab),
        MakeControl(-1, ControlKind::Static, "&Rotation:", {8, 46, 32, 8}),
        MakeControl(IDC_INSTEXT_ROTATION, ControlKind::Edit, "", {40, 44, 40, 12}, tab),
        MakeControl(IDC_INSTEXT_SHOWN, ControlKind::CheckBox, "Text Display Enabled", {100, 45, 100, 10}, tab),
        MakeControl(-1, ControlKind::GroupBox, "Font", {8, 62, 182, 80}),
        MakeControl(-1, ControlKind::Static, "Font:", {14, 76, 30, 8}),
        MakeControl(IDC_INSTEXT_FACE, ControlKind::Edit, "", {50, 74, 134, 12}, kStyleReadOnly),
        MakeControl(-1, ControlKind::Static, "Style:", {14, 92, 30, 8}),
        MakeControl(IDC_INSTEXT_STYLE, ControlKind::Edit, "", {50, 90, 80, 12}, kStyleReadOnly),
        MakeControl(-1, ControlKind::Static, "Size:", {136, 92, 18, 8}),
        MakeControl(IDC_INSTEXT_SIZE, ControlKind::Edit, "", {156, 90, 28, 12}, kStyleReadOnly),
        MakeControl(-1, ControlKind::Static, "Colour:", {14, 108, 30, 8}),
        MakeControl(IDC_INSTEXT_SWATCH, ControlKind::Static, "", {50, 106, 40, 12}),
        MakeControl(IDC_INSTEXT_CHANGE, ControlKind::PushButton, "&Change", {14, 124, 50, 14}, tab),
        MakeControl(IDC_INSTEXT_MONOCHROME, ControlKind::PushButton, "&Monochrome", {70, 124, 56, 14}, tab),
        MakeControl(IDC_INSTEXT_DEFAULT, ControlKind::PushButton, "&Default", {132, 124, 50, 14}, tab),
        MakeControl(IDOK, ControlKind::PushButton, "OK", {202, 8, 50, 14}, tab | kStyleDefault),
        MakeControl(IDCANCEL, ControlKind::PushButton, "Cancel", {202, 26, 50, 14}, tab),
        MakeControl(IDC_INSTEXT_ERASE, ControlKind::PushButton, "&Erase", {202, 44, 50, 14}, tab),
        MakeControl(ID_HELP, ControlKind::PushButton, "&Help", {202, 62, 50, 14}, tab),
    };
    for (auto& c : t.controls)
        if (c.id == IDC_INSTEXT_FACE || c.id == IDC_INSTEXT_STYLE || c.id == IDC_INSTEXT_SIZE) c.enabled = false;
    return t;
}

CInstext::CInstext() : platform::Dialog(InsertTextDialogTemplate())
{
    Bind()
        .Text(IDC_INSTEXT_TEXT, &m_strText, 100)
        .Float(IDC_INSTEXT_Y, &m_fY)
        .Float(IDC_INSTEXT_X, &m_fX)
        .Int(IDC_INSTEXT_ROTATION, &m_nRotation, 0, 360)
        .Check(IDC_INSTEXT_SHOWN, &m_bDisplayEnabled);
    OnCommand(IDC_INSTEXT_DEFAULT, [this] { OnDefault(); });
    OnCommand(IDC_INSTEXT_MONOCHROME, [this] { OnMonochrome(); });
    OnCommand(IDC_INSTEXT_ERASE, [this] { OnErase(); });
    OnCommand(IDC_INSTEXT_CHANGE, [this] { OnChange(); });
}

bool CInstext::OnInitDialog()
{
    const bool focus = platform::Dialog::OnInitDialog();
    m_cf = FontDialogSetup{};
    m_cf.font = &m_lf;
    m_cf.color = m_crColor;
    UpdateFontTexts();
    // The swatch shows the colour from the start.
    PaintColorSwatch();
    m_bSwatchPainted = 1;
    return focus;
}

std::string CInstext::StyleText(const LogFontRecord& lf) { return FontStyleName(lf); }

std::string CInstext::SizeText(int size) { return std::to_string(size); }

void CInstext::UpdateFontTexts()
{
    m_cf.font = &m_lf;
    m_cf.color = m_crColor;
    m_strFace = m_lf.FaceName();
    m_strStyle = StyleText(m_lf);
    m_strSize = SizeText(m_nSize);
    SetItemText(IDC_INSTEXT_FACE, m_strFace);
    SetItemText(IDC_INSTEXT_STYLE, m_strStyle);
    SetItemText(IDC_INSTEXT_SIZE, m_strSize);
}

void CInstext::PaintColorSwatch() { Item(IDC_INSTEXT_SWATCH).SetFillColor(m_crColor); }

void CInstext::OnDefault()
{
    LogFontRecord lf;
    lf.lfHeight = -10;
    lf.lfWeight = 400;
    lf.lfOutPrecision = 3;  // stroke precision
    lf.lfClipPrecision = 2; // stroke clipping
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = 34; // variable pitch, Swiss
    lf.SetFaceName("Arial Narrow");
    m_lf = lf;
    m_nSize = 6;
    m_crColor = 0x00800080; // purple
    UpdateFontTexts();
    PaintColorSwatch();
}

void CInstext::OnMonochrome()
{
    m_crColor = 0;
    UpdateFontTexts();
    PaintColorSwatch();
}

void CInstext::OnErase()
{
    // Whatever was typed and not yet taken goes too.
    m_strText.clear();
    UpdateData(false);
}

void CInstext::OnChange()
{
    m_cf.font = &m_lf;
    m_cf.color = m_crColor;
    if (ChooseSettingsFont(m_lf, m_crColor, m_nSize)) UpdateFontTexts();
    PaintColorSwatch();
}

} // namespace qrx
