// The dialogs of the Graphics plots of several files and of derived quantities:
//   CXYPlot  "X-Y Plot" (262): typed or pasted X-Y pairs with titles, units, header and note,
//            kept in ".xy" files (files/xy_file.h) and drawn alone, overlaid or in parallel;
//   CFileList "Manage Overlay Files" / "Manage Parallel Files" (859): one file list of the
//            document, the present data first and fixed;
//   CIpV     "Peak Parameters Plot" (160), CSemilog "Current-Potential Semilog Plot" (236),
//            CPolarR "Polarization Resistance Plot" (360): the settings of the derived plots.
//
// Each dialog edits members that its command fills before DoModal and reads after OK.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog.h"

namespace qrx {

// ---- X-Y Plot ----

enum XyPlotControl : int {
    IDD_XY_PLOT = 262,
    IDC_XY_LINE_FIT = 450,
    IDC_XY_HEADER = 269,
    IDC_XY_NOTE = 281,
    IDC_XY_XTITLE = 260,
    IDC_XY_XUNIT = 498,
    IDC_XY_YUNIT = 499,
    IDC_XY_DATA = 349,
    IDC_XY_YTITLE = 262,
    IDC_XY_READ = 380,
    IDC_XY_SAVE = 381,
    IDC_XY_OVERLAY = 529,
    IDC_XY_PLOT = 530,
    IDC_XY_PARALLEL = 531,
};

// The most characters each field takes: titles 60, units 20, header and note 255 (what an
// ".xy" file keeps of them), the data text 4095.
inline constexpr size_t kXyTitleChars = 60;
inline constexpr size_t kXyUnitChars = 20;
inline constexpr size_t kXyHeaderChars = 255;
inline constexpr size_t kXyDataChars = 4095;

// One line of the data text: nothing (an empty line), one pair, or not a pair.
enum class XyLineKind { Empty, Pair, Error };
// The separator is the first comma; when there is none or it stands first, the first tab;
// then the first blank. Each side keeps only the characters of a number ("0".."9", ".", "-",
// "+", "e", "E"); the number ends where another character follows its first kept one, so
// "1,2,3" is the pair (1, 2). A side without a number character, or a value beyond the
// float range, makes the line an error.
XyLineKind ParseXyLine(std::string_view line, float& x, float& y);

platform::DialogTemplate XyPlotTemplate();

class CXYPlot : public platform::Dialog {
public:
    CXYPlot();

    // Exchanged fields (the document's X-Y texts and line-fit flag).
    int m_bLineFit = 0;
    std::string m_strHeader, m_strNote, m_strXTitle, m_strXUnit, m_strYUnit, m_strData, m_strYTitle;
    // Given by the command.
    std::string m_strInitialFolder;
    int m_nFileId = 62080;
    // State.
    int m_nVersion = 100; // of the last file read
    int m_nLine = 0;      // line of the data text being parsed, from 1
    int m_nPointCount = 0;
    std::vector<float> m_x, m_y; // the pairs parsed or read (m_nPointCount of them)
    int m_bPlotRequested = 0, m_bOverlay = 0, m_bParallel = 0;
    std::string m_strLine; // the line parsed last (named by error 1)

    // 1 when every line parsed (the pairs in m_x, m_y); 0 after error 1 on the failing line,
    // with the pairs of the lines before it kept.
    int ParseDataText(const std::string& text);
    // 1 for an empty line or a pair (appended); 0 after error 1.
    int ParseLine(const std::string& line);
    // Beeps and shows the code's text, caption "XY Plot Error": 1 (the line in error), 2 "No
    // data found.", 3 "Present data not available.", 7 "Not a xy data file.", 8 "File must
    // have a .xy extension.", 9 "File exists, please select from list directory.".
    void ShowError(int code);

    void OnRead();
    void OnSave();
    void OnPlotButton(int overlay, int parallel, bool parseAlways);

private:
    // The data text of edit 349 as the buttons take it (at most 4095 characters).
    std::string DataText();
};

// ---- Manage Overlay / Manage Parallel ----

enum FileListControl : int {
    IDD_FILE_LIST = 859,
    IDC_FL_LIST = 275,
    IDC_FL_REMOVE = 1716,
    IDC_FL_UP = 1718,
    IDC_FL_DOWN = 1719,
    IDC_FL_ADD = 1720,
};

platform::DialogTemplate FileListTemplate();

class CFileList : public platform::Dialog {
public:
    CFileList();
    bool OnInitDialog() override;

    // Entry 0 is the document's title (the present data), then the list's paths.
    std::vector<std::string> m_files;
    int m_nListKind = 2;            // 0 overlay, 1 parallel
    std::string m_strInitialFolder; // where Add's file dialog opens
    int m_nHorizontalExtent = 0;    // pixels: the longest entry

    void UpdateHorizontalExtent();
    void OnSelChangeList();
    std::vector<int> GetSelectedIndexes();
    void OnRemove();
    void MoveSelected(bool up);
    void OnAdd();
};

// ---- Peak Parameters Plot, Semilog Plot, Polarization Resistance Plot ----

enum DerivedPlotControl : int {
    IDD_PEAK_PARAMETERS = 160,
    IDD_SEMILOG = 236,
    IDD_POLARIZATION = 360,
    IDC_DP_LINE_FIT = 450,
    IDC_DP_FROM = 349,
    IDC_DP_TO = 350,
    IDC_DP_TYPE = 201, // radio group 201..205
    IDC_DP_TWO_ES = 452,
    IDC_DP_SELECT_FILES = 501,
};

// The plot types of the peak parameter plot: radio caption, axis titles and units.
struct PeakPlotType {
    const char* radio;
    const char* xTitle;
    const char* xUnit;
    const char* yTitle;
    const char* yUnit;
};
extern const std::array<PeakPlotType, 5> kPeakPlotTypes;

platform::DialogTemplate PeakParametersTemplate();
platform::DialogTemplate SemilogTemplate();
platform::DialogTemplate PolarizationTemplate();

class CIpV : public platform::Dialog {
public:
    // A failed check is reported and the dialog stays open (it never closes on invalid
    // values).
    CIpV();
    bool OnInitDialog() override;
    // "Select Files": the data files to analyse; Cancel keeps an earlier choice.
    void OnSelectFiles();

    int m_bLineFit = 0;
    float m_fEFrom = 0, m_fETo = 0;
    int m_nPlotType = 0;
    int m_bTwoEs = 0;
    int m_nFileCount = 0;
    std::string m_strInitialFolder;
    std::vector<std::string> m_files; // the chosen files, full paths, in the dialog's order
};

class CSemilog : public platform::Dialog {
public:
    CSemilog();
    int m_bLineFit = 0;
    float m_fEFrom = 0, m_fETo = 0;
};

class CPolarR : public platform::Dialog {
public:
    CPolarR();
    // The zero-current potential is offered to the millivolt ("0.000" when none was found).
    bool OnInitDialog() override;
    float m_fZeroCurrentE = 0;
    float m_fWindow = 0;
};

} // namespace qrx
