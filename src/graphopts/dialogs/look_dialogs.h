// The dialogs of the plot's look: Axis Options (one axis and the look of all axes, opened by
// the plot view), Color and Legend (curve colours, legend symbols, sizes and point intervals,
// grid, background and axis colours, axis thickness and colour bar) and Font Selection (the
// fonts, sizes and colours of the six texts of the plot and the printed Y title's rotation).
//
// Every dialog edits a working copy: the caller fills the members, runs DoModal and copies
// them back on OK. Lists store their choice on every selection change; the colour and font
// "Change" buttons run the system choosers on the working copy (the colour chooser with the
// 16 custom colours, opened in full). Swatches are static controls filled with their colour.
#pragma once

#include <string>
#include <vector>

#include "document/app_settings.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "view/mouse/axis_options.h"

namespace qrx {

// ---- the lists as data ----

// "Auto", "1" .. "20": the divisions of Axis Options (the position is the stored value).
std::vector<std::string> AxisDivisionList();
// "1" .. "10": axis thickness (stored as position + 1).
std::vector<std::string> ThicknessList();
// The six grid line styles, "Point" .. "Solid Line" (the position is the stored style).
std::vector<std::string> GridStyleList();
// " 90 degree" (with its leading blank) and "270 degree": the printed Y title's rotation.
std::vector<std::string> YTitleRotationList();
// The 15 legend symbols, "Solid Line" .. "Asterisk".
std::vector<std::string> LegendSymbolList();
// "1" .. "32": symbol sizes (stored as position + 1).
std::vector<std::string> SymbolSizeList();
// "1" .. "512": the 17 point intervals (stored as the interval code, position + 1).
std::vector<std::string> PointIntervalList();
// "None", "Sparse", "Generic", "Dense": the probe image's grid density.
std::vector<std::string> GridDensityList();
// "Multi-color" .. "Mono-Blue": the six colour bars of image plots.
std::vector<std::string> ColorBarList();

// ---- Axis Options (template 1035) ----

enum AxisOptionsControl : int {
    IDD_AXIS_OPTIONS = 1035,
    IDC_AX_CURRENT_DENSITY = 530,
    IDC_AX_VS_REFERENCE = 483,
    IDC_AX_FREEZE = 253,
    IDC_AX_GRID = 245,
    IDC_AX_INVERT = 251,
    IDC_AX_TITLE_ON = 259,
    IDC_AX_REF_ELECTRODE = 484,
    IDC_AX_FREEZE_TO = 255,
    IDC_AX_FREEZE_FROM = 254,
    IDC_AX_TITLE = 260,
    IDC_AX_UNIT = 498,
    IDC_AX_SCIENTIFIC = 201,
    IDC_AX_ENGINEERING = 202,
    IDC_AX_LONG_DIVISIONS = 377,
    IDC_AX_SHORT_TICKS = 441,
    IDC_AX_AREA = 520,
    IDC_AX_GRID_STYLE = 262,
    IDC_AX_ROTATION = 378,
    IDC_AX_LABEL_FONT_CHANGE = 212,
    IDC_AX_TITLE_FONT_CHANGE = 216,
    IDC_AX_LABEL_FACE = 209,
    IDC_AX_LABEL_STYLE = 210,
    IDC_AX_LABEL_SIZE = 211,
    IDC_AX_TITLE_FACE = 213,
    IDC_AX_TITLE_STYLE = 214,
    IDC_AX_TITLE_SIZE = 215,
    IDC_AX_THICKNESS = 240,
    IDC_AX_GRID_SWATCH = 250,
    IDC_AX_AXIS_SWATCH = 252,
    IDC_AX_GRID_CHANGE = 257,
    IDC_AX_AXIS_CHANGE = 256,
    IDC_AX_LABEL_SWATCH = 234,
    IDC_AX_TITLE_SWATCH = 235,
};

platform::DialogTemplate AxisOptionsTemplate();

// The plot view fills the members of COptionXBase (one axis, and what all axes share), runs
// the dialog and stores them back unless it was cancelled.
class COptionX : public platform::Dialog, public COptionXBase {
public:
    COptionX();
    int DoModal() override { return platform::Dialog::DoModal(); }
    bool OnInitDialog() override;

    int m_bSwatchesPainted = 0;
    ColorRef m_crWorking = 0; // the colour chooser's value while it runs
    std::string m_strLabelFace, m_strLabelStyle, m_strLabelSize;
    std::string m_strTitleFace, m_strTitleStyle, m_strTitleSize;

    void ShowFonts();
    void PaintSwatches();
    void OnGridColor();
    void OnAxisColor();
    void OnLabelFont();
    void OnTitleFont();
};

// Installs COptionX as the plot view's Axis Options dialog.
void InstallAxisOptionsDialog();

// ---- Color and Legend (template 142) ----

// Controls of one curve's row.
struct ColorRowIds {
    int swatch, change, legend, size, interval;
};
// Curves 0..9.
extern const ColorRowIds kColorRowIds[10];

enum ColorControl : int {
    IDD_COLOR = 142,
    IDC_CLR_GRID_SWATCH = 250,
    IDC_CLR_GRID_CHANGE = 251,
    IDC_CLR_GRID_STYLE = 262,
    IDC_CLR_BACK_SWATCH = 248,
    IDC_CLR_BACK_CHANGE = 249,
    IDC_CLR_AXIS_SWATCH = 252,
    IDC_CLR_AXIS_CHANGE = 253,
    IDC_CLR_THICKNESS = 240,
    IDC_CLR_COLOR_BAR = 263,
    IDC_CLR_DEFAULT = 207,
    IDC_CLR_MONOCHROME = 1193,
};

platform::DialogTemplate ColorTemplate();

class CColor : public platform::Dialog {
public:
    CColor();
    bool OnInitDialog() override;

    ColorRef m_crCurve[10] = {};
    int m_nLegend[10] = {};   // symbol 0..14
    int m_nSize[10] = {};     // 1..32
    int m_nInterval[10] = {}; // interval code 1..17
    ColorRef m_crBackground = 0, m_crGrid = 0, m_crAxis = 0;
    int m_nGridStyle = 0; // grid style 0..5, or the probe image's grid density 0..3 (SECM case)
    int m_nThickness = 1; // 1..10
    int m_nColorBar = 0;  // 0..5
    ColorRef m_crCustom[16] = {};
    int m_nTechnique = 0;     // of the present data, in only
    int m_nSecmDisplay = 0;   // the document's SECM display choice, in only
    ColorRef m_crScratch = 0; // the colour chooser's value
    int m_bSwatchesPainted = 0;

    // A probe image shown as "Interactive 3D Graphics 2": the grid row edits the grid density.
    bool IsSecmCase() const;
    void FillStyleLists();
    void FillSizeLists();
    void PickColor();
    void PaintSwatches();
    void OnDefault();
    void OnMonochrome();

private:
    void ChangeColor(ColorRef& colour);
    void SelectAll();
};

// ---- Font Selection (template 153) ----

// Controls of one text item's row.
struct FontRowIds {
    int face, style, size, swatch, change;
};
// Items 0 axis labels, 1 axis titles, 2 header, 3 parameters, 4 results, 5 numbers.
extern const FontRowIds kFontRowIds[6];
// The settings' font record of each item (the numbers use record 6: record 5 holds the
// texts drawn during a run); colours and sizes are indexed by the item itself.
extern const int kFontItemRecord[6];

enum FontControl : int {
    IDD_FONT = 153,
    IDC_FNT_ROTATION = 377,
    IDC_FNT_DEFAULT = 207,
    IDC_FNT_MONOCHROME = 1193,
};

platform::DialogTemplate FontTemplate();

class CFontDlg : public platform::Dialog {
public:
    CFontDlg();
    bool OnInitDialog() override;

    LogFontRecord m_lf[6];
    int m_nSize[6] = {}; // points
    ColorRef m_crColor[6] = {};
    int m_nRotation = 1; // 0 " 90 degree", 1 "270 degree"
    std::string m_strFace[6], m_strStyle[6], m_strSize[6];
    int m_bSwatchesPainted = 0;

    // Copies the six items and the rotation from the settings, and back.
    void TakeFrom(const CAppSettings& s);
    void GiveTo(CAppSettings& s) const;

    void ShowFonts();
    void PaintSwatches();
    void OnChangeFont(int item);
    void OnDefault();
    void OnMonochrome();
};

} // namespace qrx
