// The seven graph options dialogs ("Graph Options"), one per family of techniques. All share
// one block of controls (screen and printer elements, grids and inversion, freezes, titles,
// scales, cursor lock, electrode area, current density, reference electrode, header and note);
// each adds the controls of its techniques: segments, the data lists, the phase, the 3-D
// options of the impedance plot or of the probe image.
//
// A dialog only holds values: CGraphOptionsData::ShowDialog sets its members before DoModal and
// reads them after OK. The exchange validates in this order: check boxes, electrode area,
// segments, header, note, (phase,) reference electrode, the X group (freeze to, freeze from,
// scale, title, unit), the Y group, (the Z group, Z scale, overlay delay,) then the lists that
// are read on OK. A failing field keeps the dialog open with the framework's message.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"

namespace qrx {

// Control ids of the shared block.
enum GraphOptionsControl : int {
    IDC_GO_SHOW_AXIS = 241,
    IDC_GO_SHOW_HEADER = 242,
    IDC_GO_SHOW_PARAMS = 243,
    IDC_GO_SHOW_RESULTS = 244,
    IDC_GO_XGRID = 245,
    IDC_GO_PRINT_AXIS = 246,
    IDC_GO_PRINT_HEADER = 247,
    IDC_GO_PRINT_PARAMS = 248,
    IDC_GO_PRINT_RESULTS = 249,
    IDC_GO_YGRID = 250,
    IDC_GO_XINVERT = 251,
    IDC_GO_YINVERT = 252,
    IDC_GO_XFREEZE = 253,
    IDC_GO_XFREEZE_FROM = 254,
    IDC_GO_XFREEZE_TO = 255,
    IDC_GO_YFREEZE = 256,
    IDC_GO_YFREEZE_FROM = 257,
    IDC_GO_YFREEZE_TO = 258,
    IDC_GO_XTITLE_ON = 259,
    IDC_GO_XTITLE = 260,
    IDC_GO_YTITLE_ON = 261,
    IDC_GO_YTITLE = 262,
    IDC_GO_XSCALE = 263,
    IDC_GO_YSCALE = 264,
    IDC_GO_SHOW_BASELINE = 267,
    IDC_GO_PRINT_BASELINE = 268,
    IDC_GO_HEADER = 269,
    IDC_GO_NOTE = 281,
    IDC_GO_EVS_REF = 483,
    IDC_GO_REF_ELECTRODE = 484,
    IDC_GO_XUNIT = 498,
    IDC_GO_YUNIT = 499,
    IDC_GO_AREA = 520,
    IDC_GO_CURRENT_DENSITY = 530,
    IDC_GO_YFREEZE_RUN = 1678,
    IDC_GO_LOCK = 201,
    IDC_GO_FREE = 202,
    // technique controls
    IDC_GO_FIRST_SEGMENT = 273,
    IDC_GO_LAST_SEGMENT = 274,
    IDC_GO_PHASE = 273,
    IDC_GO_DATA = 266,
    IDC_GO_DATA2 = 270,
    IDC_GO_APPLY_OVERLAY = 450,
    IDC_GO_CV_TIME = 1528,
    IDC_GO_PROJECTIONS = 1626,
    IDC_GO_NYQUIST = 1627,
    IDC_GO_BODE = 1628,
    // probe dialog
    IDC_GO_ZFREEZE = 1050,
    IDC_GO_ZFREEZE_FROM = 1051,
    IDC_GO_ZFREEZE_TO = 1052,
    IDC_GO_ZINVERT = 1064,
    IDC_GO_OVERLAY_DELAY = 1261,
    IDC_GO_3D_COLOR = 1605,
    IDC_GO_3D_GRIDLINES = 1606,
    IDC_GO_3D_YSCALE = 1607,
    IDC_GO_3D_TRIANGULATE = 1608,
    IDC_GO_3D_SMOOTHING = 1609,
    IDC_GO_3D_GLASSES = 1610,
    IDC_GO_3D_ZSCALE = 1611,
    IDC_GO_3D_AXES = 1612,
    IDC_GO_ZDATA_CURRENT = 201,
    IDC_GO_ZDATA_DISTANCE = 202,
};

// The values of the shared block.
struct GraphOptionsBlock {
    int m_bShowHeader = 0, m_bShowAxis = 0, m_bShowBaseline = 0, m_bShowParams = 0, m_bShowResults = 0;
    int m_bPrintHeader = 0, m_bPrintAxis = 0, m_bPrintBaseline = 0, m_bPrintParams = 0, m_bPrintResults = 0;
    int m_bXGrid = 0, m_bYGrid = 0, m_bInvertX = 0, m_bInvertY = 0;
    int m_bFreezeX = 0, m_bFreezeY = 0, m_bYFreezeDuringRun = 0;
    float m_fXFreezeFrom = 0, m_fXFreezeTo = 0, m_fYFreezeFrom = 0, m_fYFreezeTo = 0;
    int m_bXTitleOn = 0, m_bYTitleOn = 0;
    std::string m_strXTitle, m_strXUnit, m_strYTitle, m_strYUnit;
    float m_fXScale = 0, m_fYScale = 0;
    int m_bCursorLock = 0; // 1 Lock, 0 Free
    float m_fElectrodeArea = 0;
    int m_bCurrentDensity = 0;
    int m_bEvsRefElectrode = 0;
    std::string m_strRefElectrode, m_strHeader, m_strNote;
};

// Text lengths of the shared block.
inline constexpr size_t kGoTitleChars = 60;
inline constexpr size_t kGoUnitChars = 10;
inline constexpr size_t kGoRefElectrodeChars = 32;
inline constexpr size_t kGoHeaderChars = 120;
inline constexpr size_t kGoNoteChars = 256;

// Base of the seven dialogs: the shared block's members and handlers.
class CGraphOptionsDlg : public platform::Dialog, public GraphOptionsBlock {
public:
    bool OnInitDialog() override;

protected:
    CGraphOptionsDlg(platform::DialogTemplate tmpl, bool probe);
    // Exchange pieces of the shared block, bound by each dialog in its order.
    void BindChecks();
    void BindArea();
    void BindHeaderNote();
    void BindRefElectrode();
    void BindXGroup();
    void BindYGroup(bool unitBeforeTitle);
    // Fills list `id` and selects `position` (none when outside the list).
    void FillList(int id, const std::vector<std::string>& items, int position);

private:
    bool probe_;
};

// ---- sweep techniques ----

// Cyclic and staircase voltammetry with a single current (template 176).
class COptionCV : public CGraphOptionsDlg {
public:
    COptionCV();
    int m_nFirstSegment = 0, m_nLastSegment = 0;
    int m_bApplyToOverlay = 0, m_bCvTimeDisplay = 0;
};

// Cyclic and staircase voltammetry with further channels or signals; linear sweep always
// (template 177). Its Data list edits the channel selection.
class COptCV2 : public CGraphOptionsDlg {
public:
    COptCV2();
    bool OnInitDialog() override;
    int m_nFirstSegment = 0, m_nLastSegment = 0;
    int m_bApplyToOverlay = 0, m_bCvTimeDisplay = 0;
    int m_nChannelSel = 0;
    // in only
    int m_bVoltageChannel = 0, m_bQcmData = 0, m_bQcmResistance = 0, m_bSingleSweep = 0;
};

// Tafel plots (template 179); segments up to 999.
class COptTafel : public CGraphOptionsDlg {
public:
    COptTafel();
    bool OnInitDialog() override;
    int m_nFirstSegment = 0, m_nLastSegment = 0;
    int m_nDataSel = 0;
};

// ---- other techniques ----

// Most techniques (template 175): the Data list built per technique, the Data 2 list and the
// 3-D options of the impedance plot.
class COptionCC : public CGraphOptionsDlg {
public:
    COptionCC();
    bool OnInitDialog() override;
    int m_nSel = 0;       // data or channel selection (the caller decides which)
    int m_nDataSel2 = 0;  // read back from list 270 on OK (-1: none)
    int m_nZplotType = 0; // read back on OK: 0 Nyquist, 1 Bode, -1 none
    int m_bProjectionsOnly = 0;
    // in only
    int m_nTechnique = 0, m_bTwoChannels = 0, m_bVoltageChannel = 0, m_bQcmData = 0, m_bQcmResistance = 0;
    int m_bAppendedRecord = 0, m_nProbeDataKind = 0, m_nNoiseDataKind = 0, m_nAppendedPoints = 0;
};

// A.C. voltammetry (template 174): Data, Data 2 (the channel) and the phase.
class COptionAC : public CGraphOptionsDlg {
public:
    COptionAC();
    bool OnInitDialog() override;
    int m_nDataSel = 0;
    int m_nChannelSel = 0; // read back from list 270 on OK (-1: none)
    float m_fPhase = 0;
    // in only
    int m_nTechnique = 0, m_bTwoChannels = 0, m_bQcmData = 0;
};

// The shared block alone (template 178).
class COptionGE : public CGraphOptionsDlg {
public:
    COptionGE();
};

// Probe images (template 326): no cursor lock, reference electrode or Y freeze during run;
// the Z group, the overlay delay, the interactive 3-D options and the Z data.
class COptionSECM : public CGraphOptionsDlg {
public:
    COptionSECM();
    bool OnInitDialog() override;
    int m_nDataSel = 0, m_nProbeDataSel = 0;
    int m_bFreezeZ = 0;
    float m_fZFreezeFrom = 0, m_fZFreezeTo = 0;
    int m_bInvertZ = 0;
    float m_fOverlayDelay = 0;
    int m_b3dColor = 0, m_b3dYScale = 0, m_b3dGridlines = 0, m_b3dTriangulate = 0, m_b3dSmoothing = 0, m_b3dGlasses = 0;
    float m_f3dZScale = 0;
    int m_n3dAxes = 0;
    int m_nZData = 0; // 0 Current, 1 Distance
    // in only
    int m_bTwoChannels = 0, m_nProbeDataKind = 0;
};

// ---- the lists as data ----

// Entries of COptionCC's Data list for a technique and the data's switches, and whether a
// selection above 2 becomes 0 when the dialog opens.
struct CcDataList {
    std::vector<std::string> entries;
    bool clampAbove2 = false;
};
CcDataList OptionCCDataList(int technique, bool twoChannels, bool voltageChannel, bool qcmData, bool qcmResistance,
                            bool appendedRecord, int probeDataKind, int noiseDataKind, int appendedPoints);
// Entries of COptionCC's Data 2 list.
std::vector<std::string> OptionCCData2List(int technique, bool voltageChannel);
// Whether COptionCC's Data list shows the values 10 and 11 at positions 6 and 7.
bool OptionCCMapsSecondSignal(int technique, bool twoChannels, bool voltageChannel);
// List position of a stored selection value and the value a position stores.
int OptionCCPositionOfValue(int value, bool mapped);
int OptionCCValueOfPosition(int position, bool mapped);

std::vector<std::string> OptCV2DataList(bool singleSweep, bool voltageChannel, bool qcmData, bool qcmResistance);
std::vector<std::string> OptTafelDataList();
std::vector<std::string> OptionACDataList(int technique, bool qcmData);
std::vector<std::string> OptionACData2List(int technique, bool twoChannels);
std::vector<std::string> OptionSECMPlotList();
std::vector<std::string> OptionSECMDataList(int probeDataKind, bool twoChannels);
std::vector<std::string> OptionSECMAxesList();

} // namespace qrx
