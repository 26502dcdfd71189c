#include "graphopts/dialogs/look_dialogs.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/ui/command.h"
#include "platform/ui/ui_host.h"
#include "techniques/technique_id.h"
#include "view/mouse/font_chooser.h"

namespace qrx {

namespace {

using platform::ControlKind;
using platform::DialogTemplate;
using platform::MakeControl;

constexpr unsigned kTab = platform::kStyleTabStop;
constexpr unsigned kGroup = platform::kStyleGroup;

// The probe image's display choice "Interactive 3D Graphics 2".
constexpr int kSecmInteractive3d2 = 8;

// Controls in tab order, laid out in dialog units.
class Layout {
public:
    Layout(int id, std::string caption, int width, int height)
    {
        t_.id = id;
        t_.caption = std::move(caption);
        t_.width = width;
        t_.height = height;
    }
    void Add(int id, ControlKind kind, std::string caption, int x, int y, int w, int h, unsigned style = 0)
    {
        if (kind != ControlKind::Static && kind != ControlKind::GroupBox) style |= kTab;
        t_.controls.push_back(MakeControl(id, kind, std::move(caption), {x, y, w, h}, style));
    }
    void Label(const std::string& caption, int x, int y, int w)
    {
        Add(-1, ControlKind::Static, caption, x, y + 2, w, 9);
    }
    void Edit(int id, int x, int y, int w, unsigned style = 0) { Add(id, ControlKind::Edit, "", x, y, w, 12, style); }
    void Shown(int id, int x, int y, int w)
    {
        Add(id, ControlKind::Edit, "", x, y, w, 12, platform::kStyleReadOnly);
        t_.controls.back().style &= ~kTab;
        t_.controls.back().enabled = false;
    }
    void Check(int id, const std::string& caption, int x, int y, int w, unsigned style = 0)
    {
        Add(id, ControlKind::CheckBox, caption, x, y, w, 10, style);
    }
    void Swatch(int id, int x, int y) { Add(id, ControlKind::Static, "", x, y, 24, 12); }
    void Button(int id, const std::string& caption, int x, int y, int w = 36, unsigned style = 0)
    {
        Add(id, ControlKind::PushButton, caption, x, y, w, 14, style);
    }
    void List(int id, int x, int y, int w, unsigned style = 0)
    {
        Add(id, ControlKind::DropList, "", x, y, w, 12, kGroup | platform::kStyleVScroll | style);
    }
    void Group(const std::string& caption, int x, int y, int w, int h)
    {
        Add(-1, ControlKind::GroupBox, caption, x, y, w, h, kGroup);
    }
    DialogTemplate Take() { return std::move(t_); }

private:
    DialogTemplate t_;
};

std::vector<std::string> Numbers(int from, int to)
{
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
}

// Fills list `id` and selects `position` (nothing when outside the list).
void Fill(platform::Dialog& d, int id, const std::vector<std::string>& items, int position)
{
    platform::Control list = d.Item(id);
    list.SetItems(items);
    list.SetCurSel(position);
}

} // namespace

// ---------------------------------------------------------------- the lists

std::vector<std::string> AxisDivisionList()
{
    std::vector<std::string> v{"Auto"};
    for (const std::string& n : Numbers(1, 20)) v.push_back(n);
    return v;
}

std::vector<std::string> ThicknessList() { return Numbers(1, 10); }

std::vector<std::string> GridStyleList()
{
    return {"Point", "Dotted Line", "Dashed Line", "DashDot Line", "DashDotDot Line", "Solid Line"};
}

std::vector<std::string> YTitleRotationList() { return {" 90 degree", "270 degree"}; }

std::vector<std::string> LegendSymbolList()
{
    return {"Solid Line",   "Point",         "Frame Circle",  "Solid Circle",   "Frame Square",
            "Solid Square", "Frame Diamond", "Solid Diamond", "Frame Triangle", "Solid Triangle",
            "Frame Star",   "Solid Star",    "Normal Cross",  "Diagonal Cross", "Asterisk"};
}

std::vector<std::string> SymbolSizeList() { return Numbers(1, 32); }

std::vector<std::string> PointIntervalList()
{
    return {"1", "2", "4", "5", "8", "10", "16", "20", "32", "50", "64", "100", "128", "200", "256", "500", "512"};
}

std::vector<std::string> GridDensityList() { return {"None", "Sparse", "Generic", "Dense"}; }

std::vector<std::string> ColorBarList()
{
    return {"Multi-color", "Two Color", "Mono-Grey", "Mono-Red", "Mono-Green", "Mono-Blue"};
}

// ---------------------------------------------------------------- Axis Options

DialogTemplate AxisOptionsTemplate()
{
    Layout l(IDD_AXIS_OPTIONS, "Axis Options", 330, 246);
    l.Check(IDC_AX_FREEZE, "&Freeze:", 7, 8, 40, kGroup);
    l.Edit(IDC_AX_FREEZE_FROM, 50, 7, 60);
    l.Label("T&o:", 116, 7, 14);
    l.Edit(IDC_AX_FREEZE_TO, 132, 7, 60);
    l.Check(IDC_AX_TITLE_ON, "&Title:", 7, 24, 40);
    l.Edit(IDC_AX_TITLE, 50, 23, 90);
    l.Label("Unit:", 144, 23, 18);
    l.Edit(IDC_AX_UNIT, 164, 23, 28);
    l.Group("Grid and Inv", 7, 40, 80, 26);
    l.Check(IDC_AX_GRID, "&Grid", 13, 51, 30, kGroup);
    l.Check(IDC_AX_INVERT, "&Invert", 46, 51, 36);
    l.Group("Axis Label Expression", 92, 40, 112, 26);
    l.Add(IDC_AX_SCIENTIFIC, ControlKind::RadioButton, "Scientific", 98, 51, 46, 10, kGroup);
    l.Add(IDC_AX_ENGINEERING, ControlKind::RadioButton, "Engineering", 148, 51, 52, 10);
    l.Label("Long Divisions:", 7, 72, 54);
    l.List(IDC_AX_LONG_DIVISIONS, 62, 72, 36);
    l.Label("Short Ticks:", 110, 72, 44);
    l.List(IDC_AX_SHORT_TICKS, 156, 72, 36);
    l.Check(IDC_AX_CURRENT_DENSITY, "C&urrent Density", 7, 91, 68);
    l.Label("Electr&ode Area:", 84, 89, 56);
    l.Edit(IDC_AX_AREA, 142, 89, 50);
    l.Check(IDC_AX_VS_REFERENCE, "E &vs Reference Electrode", 7, 107, 104);
    l.Label("Ref. Ele&ctrode:", 7, 121, 56);
    l.Edit(IDC_AX_REF_ELECTRODE, 66, 121, 126);

    l.Group("Color and Style", 7, 139, 316, 44);
    l.Label("Grid:", 13, 150, 36);
    l.Swatch(IDC_AX_GRID_SWATCH, 52, 150);
    l.Button(IDC_AX_GRID_CHANGE, "Change", 80, 149);
    l.List(IDC_AX_GRID_STYLE, 120, 150, 80);
    l.Label("X Y Axis:", 13, 166, 36);
    l.Swatch(IDC_AX_AXIS_SWATCH, 52, 166);
    l.Button(IDC_AX_AXIS_CHANGE, "Change", 80, 165);
    l.Label("Thickness:", 120, 166, 40);
    l.List(IDC_AX_THICKNESS, 162, 166, 38);

    l.Group("Font", 7, 186, 316, 54);
    l.Label("Axis Label:", 13, 198, 42);
    l.Shown(IDC_AX_LABEL_FACE, 58, 198, 90);
    l.Shown(IDC_AX_LABEL_STYLE, 150, 198, 62);
    l.Shown(IDC_AX_LABEL_SIZE, 214, 198, 22);
    l.Swatch(IDC_AX_LABEL_SWATCH, 240, 198);
    l.Button(IDC_AX_LABEL_FONT_CHANGE, "Change", 268, 197, 48);
    l.Label("Axis Title:", 13, 220, 42);
    l.Shown(IDC_AX_TITLE_FACE, 58, 220, 90);
    l.Shown(IDC_AX_TITLE_STYLE, 150, 220, 62);
    l.Shown(IDC_AX_TITLE_SIZE, 214, 220, 22);
    l.Swatch(IDC_AX_TITLE_SWATCH, 240, 220);
    l.Button(IDC_AX_TITLE_FONT_CHANGE, "Change", 268, 219, 48);

    l.Label("Y axis Title Rotation on Printer", 208, 42, 112);
    l.List(IDC_AX_ROTATION, 208, 54, 60);
    l.Button(platform::IDOK, "OK", 266, 6, 56, platform::kStyleDefault);
    l.Button(platform::IDCANCEL, "Cancel", 266, 24, 56);
    return l.Take();
}

COptionX::COptionX() : platform::Dialog(AxisOptionsTemplate())
{
    Bind()
        .Check(IDC_AX_CURRENT_DENSITY, &m_bCurrentDensity)
        .Check(IDC_AX_VS_REFERENCE, &m_bVsReference)
        .Check(IDC_AX_FREEZE, &m_bFreeze)
        .Check(IDC_AX_GRID, &m_bGrid)
        .Check(IDC_AX_INVERT, &m_bInvert)
        .Check(IDC_AX_TITLE_ON, &m_bTitleOn)
        .Text(IDC_AX_REF_ELECTRODE, &m_strReferenceElectrode, 32)
        .Float(IDC_AX_FREEZE_TO, &m_fTo)
        .Float(IDC_AX_FREEZE_FROM, &m_fFrom)
        .Text(IDC_AX_TITLE, &m_strTitle, 60)
        .Text(IDC_AX_UNIT, &m_strUnit, 10)
        .Radio(IDC_AX_SCIENTIFIC, &m_nNumberStyle)
        .ComboIndex(IDC_AX_LONG_DIVISIONS, &m_nLongDivisions)
        .ComboIndex(IDC_AX_SHORT_TICKS, &m_nShortTicks)
        .Float(IDC_AX_AREA, &m_fElectrodeArea);
    OnCommand(IDC_AX_GRID_CHANGE, [this] { OnGridColor(); });
    OnCommand(IDC_AX_AXIS_CHANGE, [this] { OnAxisColor(); });
    OnCommand(IDC_AX_LABEL_FONT_CHANGE, [this] { OnLabelFont(); });
    OnCommand(IDC_AX_TITLE_FONT_CHANGE, [this] { OnTitleFont(); });
    OnChange(IDC_AX_GRID_STYLE, [this] { m_nGridLine = Item(IDC_AX_GRID_STYLE).GetCurSel(); });
    OnChange(IDC_AX_THICKNESS, [this] { m_nAxisThickness = Item(IDC_AX_THICKNESS).GetCurSel() + 1; });
    // The rotation is kept on every selection change, like the other lists, so that a new
    // choice cannot be lost.
    OnChange(IDC_AX_ROTATION, [this] { m_nYTitleRotation = Item(IDC_AX_ROTATION).GetCurSel(); });
}

bool COptionX::OnInitDialog()
{
    // The lists first, so that the exchange finds their entries.
    Fill(*this, IDC_AX_LONG_DIVISIONS, AxisDivisionList(), m_nLongDivisions);
    Fill(*this, IDC_AX_SHORT_TICKS, AxisDivisionList(), m_nShortTicks);
    Fill(*this, IDC_AX_THICKNESS, ThicknessList(), m_nAxisThickness - 1);
    Fill(*this, IDC_AX_GRID_STYLE, GridStyleList(), m_nGridLine);
    Fill(*this, IDC_AX_ROTATION, YTitleRotationList(), m_nYTitleRotation);
    const bool focus = platform::Dialog::OnInitDialog();
    m_nLabelSize = m_nLabelSize > 0 ? m_nLabelSize : 10;
    m_nTitleSize = m_nTitleSize > 0 ? m_nTitleSize : 10;
    ShowFonts();
    PaintSwatches();
    m_bSwatchesPainted = 1;
    return focus;
}

void COptionX::ShowFonts()
{
    m_strLabelFace = m_lfLabel.FaceName();
    m_strLabelStyle = FontStyleName(m_lfLabel);
    m_strLabelSize = std::to_string(m_nLabelSize);
    m_strTitleFace = m_lfTitle.FaceName();
    m_strTitleStyle = FontStyleName(m_lfTitle);
    m_strTitleSize = std::to_string(m_nTitleSize);
    SetItemText(IDC_AX_LABEL_FACE, m_strLabelFace);
    SetItemText(IDC_AX_LABEL_STYLE, m_strLabelStyle);
    SetItemText(IDC_AX_LABEL_SIZE, m_strLabelSize);
    SetItemText(IDC_AX_TITLE_FACE, m_strTitleFace);
    SetItemText(IDC_AX_TITLE_STYLE, m_strTitleStyle);
    SetItemText(IDC_AX_TITLE_SIZE, m_strTitleSize);
}

void COptionX::PaintSwatches()
{
    Item(IDC_AX_GRID_SWATCH).SetFillColor(m_crGrid);
    Item(IDC_AX_AXIS_SWATCH).SetFillColor(m_crAxis);
    Item(IDC_AX_LABEL_SWATCH).SetFillColor(m_crLabel);
    Item(IDC_AX_TITLE_SWATCH).SetFillColor(m_crTitle);
}

void COptionX::OnGridColor()
{
    m_crWorking = m_crGrid;
    if (platform::ChooseColor(m_crWorking, m_crCustom)) m_crGrid = m_crWorking;
    PaintSwatches();
}

void COptionX::OnAxisColor()
{
    m_crWorking = m_crAxis;
    if (platform::ChooseColor(m_crWorking, m_crCustom)) m_crAxis = m_crWorking;
    PaintSwatches();
}

void COptionX::OnLabelFont()
{
    if (ChooseSettingsFont(m_lfLabel, m_crLabel, m_nLabelSize)) ShowFonts();
    PaintSwatches();
}

void COptionX::OnTitleFont()
{
    if (ChooseSettingsFont(m_lfTitle, m_crTitle, m_nTitleSize)) ShowFonts();
    PaintSwatches();
}

void InstallAxisOptionsDialog()
{
    SetAxisOptionsDialogFactory([]() -> std::unique_ptr<COptionXBase> { return std::make_unique<COptionX>(); });
}

// ---------------------------------------------------------------- Color and Legend

const ColorRowIds kColorRowIds[10] = {
    {198, 200, 202, 203, 206}, {199, 201, 221, 233, 241}, {204, 213, 222, 231, 254}, {205, 214, 223, 232, 255},
    {242, 215, 224, 234, 256}, {243, 216, 225, 235, 257}, {244, 217, 226, 236, 258}, {245, 218, 228, 237, 259},
    {246, 219, 229, 238, 260}, {247, 220, 230, 239, 261},
};

DialogTemplate ColorTemplate()
{
    Layout l(IDD_COLOR, "Color Selection", 328, 262);
    l.Label("Color", 40, 4, 24);
    l.Label("Legend", 106, 4, 76);
    l.Label("Size", 186, 4, 30);
    l.Label("Interval", 220, 4, 36);
    for (int i = 0; i < 10; ++i) {
        const ColorRowIds& r = kColorRowIds[i];
        const int y = 16 + 16 * i;
        l.Label("Curve " + std::to_string(i) + ":", 7, y, 31);
        l.Swatch(r.swatch, 40, y);
        l.Button(r.change, "Change", 66, y - 1);
        l.List(r.legend, 106, y, 76);
        l.List(r.size, 186, y, 30);
        l.List(r.interval, 220, y, 36);
    }
    int y = 16 + 16 * 10 + 4;
    l.Label("Grid:", 7, y, 31);
    l.Swatch(IDC_CLR_GRID_SWATCH, 40, y);
    l.Button(IDC_CLR_GRID_CHANGE, "Change", 66, y - 1);
    l.List(IDC_CLR_GRID_STYLE, 106, y, 76);
    y += 16;
    l.Label("Bkgnd:", 7, y, 31);
    l.Swatch(IDC_CLR_BACK_SWATCH, 40, y);
    l.Button(IDC_CLR_BACK_CHANGE, "Change", 66, y - 1);
    y += 16;
    l.Label("X Y Axis:", 7, y, 31);
    l.Swatch(IDC_CLR_AXIS_SWATCH, 40, y);
    l.Button(IDC_CLR_AXIS_CHANGE, "Change", 66, y - 1);
    l.Label("Thickness:", 106, y, 40);
    l.List(IDC_CLR_THICKNESS, 148, y, 34);
    y += 16;
    l.Label("Color Bar:", 7, y, 36);
    l.List(IDC_CLR_COLOR_BAR, 46, y, 76);
    l.Button(platform::IDOK, "OK", 266, 6, 56, platform::kStyleDefault);
    l.Button(platform::IDCANCEL, "Cancel", 266, 24, 56);
    l.Button(platform::ID_HELP, "&Help", 266, 42, 56);
    l.Button(IDC_CLR_DEFAULT, "&Default", 266, 68, 56);
    l.Button(IDC_CLR_MONOCHROME, "&Monochrome", 266, 86, 56);
    return l.Take();
}

CColor::CColor() : platform::Dialog(ColorTemplate())
{
    for (int i = 0; i < 10; ++i) {
        const ColorRowIds& r = kColorRowIds[i];
        OnCommand(r.change, [this, i] { ChangeColor(m_crCurve[i]); });
        OnChange(r.legend, [this, i, id = r.legend] { m_nLegend[i] = Item(id).GetCurSel(); });
        OnChange(r.size, [this, i, id = r.size] { m_nSize[i] = Item(id).GetCurSel() + 1; });
        OnChange(r.interval, [this, i, id = r.interval] { m_nInterval[i] = Item(id).GetCurSel() + 1; });
    }
    OnCommand(IDC_CLR_GRID_CHANGE, [this] { ChangeColor(m_crGrid); });
    OnCommand(IDC_CLR_BACK_CHANGE, [this] { ChangeColor(m_crBackground); });
    OnCommand(IDC_CLR_AXIS_CHANGE, [this] { ChangeColor(m_crAxis); });
    OnChange(IDC_CLR_GRID_STYLE, [this] { m_nGridStyle = Item(IDC_CLR_GRID_STYLE).GetCurSel(); });
    OnChange(IDC_CLR_COLOR_BAR, [this] { m_nColorBar = Item(IDC_CLR_COLOR_BAR).GetCurSel(); });
    OnChange(IDC_CLR_THICKNESS, [this] { m_nThickness = Item(IDC_CLR_THICKNESS).GetCurSel() + 1; });
    OnCommand(IDC_CLR_DEFAULT, [this] { OnDefault(); });
    OnCommand(IDC_CLR_MONOCHROME, [this] { OnMonochrome(); });
}

bool CColor::IsSecmCase() const { return m_nTechnique == TECH_SECM && m_nSecmDisplay == kSecmInteractive3d2; }

bool CColor::OnInitDialog()
{
    const bool focus = platform::Dialog::OnInitDialog();
    FillStyleLists();
    FillSizeLists();
    PaintSwatches();
    m_bSwatchesPainted = 1;
    return focus;
}

void CColor::FillStyleLists()
{
    for (int i = 0; i < 10; ++i) Fill(*this, kColorRowIds[i].legend, LegendSymbolList(), m_nLegend[i]);
    Fill(*this, IDC_CLR_GRID_STYLE, IsSecmCase() ? GridDensityList() : GridStyleList(), m_nGridStyle);
    Fill(*this, IDC_CLR_COLOR_BAR, ColorBarList(), m_nColorBar);
}

void CColor::FillSizeLists()
{
    for (int i = 0; i < 10; ++i) {
        Fill(*this, kColorRowIds[i].size, SymbolSizeList(), m_nSize[i] - 1);
        Fill(*this, kColorRowIds[i].interval, PointIntervalList(), m_nInterval[i] - 1);
    }
    Fill(*this, IDC_CLR_THICKNESS, ThicknessList(), m_nThickness - 1);
}

void CColor::PickColor()
{
    ColorRef chosen = m_crScratch;
    if (platform::ChooseColor(chosen, m_crCustom)) m_crScratch = chosen;
}

void CColor::ChangeColor(ColorRef& colour)
{
    m_crScratch = colour;
    PickColor();
    colour = m_crScratch;
    PaintSwatches();
}

void CColor::PaintSwatches()
{
    for (int i = 0; i < 10; ++i) Item(kColorRowIds[i].swatch).SetFillColor(m_crCurve[i]);
    Item(IDC_CLR_BACK_SWATCH).SetFillColor(m_crBackground);
    Item(IDC_CLR_GRID_SWATCH).SetFillColor(m_crGrid);
    Item(IDC_CLR_AXIS_SWATCH).SetFillColor(m_crAxis);
}

void CColor::SelectAll()
{
    for (int i = 0; i < 10; ++i) {
        Item(kColorRowIds[i].legend).SetCurSel(m_nLegend[i]);
        Item(kColorRowIds[i].size).SetCurSel(m_nSize[i] - 1);
        Item(kColorRowIds[i].interval).SetCurSel(m_nInterval[i] - 1);
    }
    Item(IDC_CLR_GRID_STYLE).SetCurSel(m_nGridStyle);
    Item(IDC_CLR_COLOR_BAR).SetCurSel(m_nColorBar);
    Item(IDC_CLR_THICKNESS).SetCurSel(m_nThickness - 1);
}

void CColor::OnDefault()
{
    const CAppSettings defaults;
    m_crBackground = defaults.g_clrBackground;
    m_crGrid = defaults.g_clrGrid;
    m_crAxis = defaults.g_clrAxis;
    for (int i = 0; i < 10; ++i) {
        m_crCurve[i] = defaults.g_clrCurve[i];
        m_nLegend[i] = 0;
        m_nSize[i] = 1;
        m_nInterval[i] = 1;
    }
    if (IsSecmCase()) {
        m_nGridStyle = 1; // "Sparse"
        m_nColorBar = 0;  // "Multi-color"
    } else {
        m_nGridStyle = 0; // "Point"; the colour bar stays
    }
    m_nThickness = 1;
    // The lists keep their entries; only the selections move.
    SelectAll();
    PaintSwatches();
}

void CColor::OnMonochrome()
{
    m_crBackground = Rgb(255, 255, 255);
    m_crGrid = m_crAxis = Rgb(0, 0, 0);
    for (ColorRef& c : m_crCurve) c = Rgb(0, 0, 0);
    PaintSwatches();
}

// ---------------------------------------------------------------- Font Selection

const FontRowIds kFontRowIds[6] = {
    {209, 210, 211, 234, 212}, {213, 214, 215, 235, 216}, {217, 218, 219, 236, 220},
    {221, 222, 223, 237, 224}, {225, 226, 227, 238, 228}, {229, 230, 231, 239, 232},
};

const int kFontItemRecord[6] = {0, 1, 2, 3, 4, 6};

DialogTemplate FontTemplate()
{
    static const char* const kRows[6] = {
        "Axis Label:", "Axis Title:", "Header:", "Parameter:", "Results:", "Numerical:"};
    Layout l(IDD_FONT, "Font Selection", 372, 150);
    l.Label("Font", 58, 4, 88);
    l.Label("Style", 150, 4, 60);
    l.Label("Size", 214, 4, 22);
    l.Label("Color", 240, 4, 24);
    for (int i = 0; i < 6; ++i) {
        const FontRowIds& r = kFontRowIds[i];
        const int y = 16 + 18 * i;
        l.Label(kRows[i], 7, y, 48);
        l.Shown(r.face, 58, y, 88);
        l.Shown(r.style, 150, y, 60);
        l.Shown(r.size, 214, y, 22);
        l.Swatch(r.swatch, 240, y);
        l.Button(r.change, "Change", 268, y - 1, 40);
    }
    l.Label("Y axis Title Rotation on Printer", 7, 130, 114);
    l.List(IDC_FNT_ROTATION, 124, 130, 60, platform::kStyleSort);
    l.Button(platform::IDOK, "OK", 314, 6, 52, platform::kStyleDefault);
    l.Button(platform::IDCANCEL, "Cancel", 314, 24, 52);
    l.Button(platform::ID_HELP, "&Help", 314, 42, 52);
    l.Button(IDC_FNT_DEFAULT, "&Default", 314, 68, 52);
    l.Button(IDC_FNT_MONOCHROME, "&Monochrome", 314, 86, 52);
    return l.Take();
}

CFontDlg::CFontDlg() : platform::Dialog(FontTemplate())
{
    for (int i = 0; i < 6; ++i) OnCommand(kFontRowIds[i].change, [this, i] { OnChangeFont(i); });
    OnChange(IDC_FNT_ROTATION, [this] { m_nRotation = Item(IDC_FNT_ROTATION).GetCurSel(); });
    OnCommand(IDC_FNT_DEFAULT, [this] { OnDefault(); });
    OnCommand(IDC_FNT_MONOCHROME, [this] { OnMonochrome(); });
}

void CFontDlg::TakeFrom(const CAppSettings& s)
{
    for (int i = 0; i < 6; ++i) {
        m_lf[i] = s.g_fontGraph[kFontItemRecord[i]];
        m_nSize[i] = s.g_nFontSize[i];
        m_crColor[i] = s.g_clrFont[i];
    }
    m_nRotation = s.g_nYTitleRotation;
}

void CFontDlg::GiveTo(CAppSettings& s) const
{
    for (int i = 0; i < 6; ++i) {
        s.g_fontGraph[kFontItemRecord[i]] = m_lf[i];
        s.g_nFontSize[i] = m_nSize[i];
        s.g_clrFont[i] = m_crColor[i];
    }
    s.g_nYTitleRotation = m_nRotation;
}

bool CFontDlg::OnInitDialog()
{
    const bool focus = platform::Dialog::OnInitDialog();
    // The sorted list keeps " 90 degree" first by its leading blank.
    Item(IDC_FNT_ROTATION).SetItems(YTitleRotationList());
    ShowFonts();
    Item(IDC_FNT_ROTATION).SetCurSel(m_nRotation);
    PaintSwatches();
    m_bSwatchesPainted = 1;
    return focus;
}

void CFontDlg::ShowFonts()
{
    for (int i = 0; i < 6; ++i) {
        m_strFace[i] = m_lf[i].FaceName();
        m_strStyle[i] = FontStyleName(m_lf[i]);
        m_strSize[i] = std::to_string(m_nSize[i]);
        SetItemText(kFontRowIds[i].face, m_strFace[i]);
        SetItemText(kFontRowIds[i].style, m_strStyle[i]);
        SetItemText(kFontRowIds[i].size, m_strSize[i]);
    }
}

void CFontDlg::PaintSwatches()
{
    for (int i = 0; i < 6; ++i) Item(kFontRowIds[i].swatch).SetFillColor(m_crColor[i]);
}

void CFontDlg::OnChangeFont(int item)
{
    if (item < 0 || item >= 6) return;
    if (ChooseSettingsFont(m_lf[item], m_crColor[item], m_nSize[item])) ShowFonts();
    PaintSwatches();
}

void CFontDlg::OnDefault()
{
    const CAppSettings defaults;
    const int rotation = m_nRotation;
    TakeFrom(defaults);
    m_nRotation = rotation;
    ShowFonts();
    PaintSwatches();
}

void CFontDlg::OnMonochrome()
{
    for (ColorRef& c : m_crColor) c = Rgb(0, 0, 0);
    ShowFonts();
    PaintSwatches();
}

} // namespace qrx
