// Analysis > Calibration Curve (CCalib, dialog 378) and Analysis > Standard Addition
// (CStdadd, dialog 380): standards or additions typed in, a straight line fitted through
// them, the unknown's concentration found, the set saved and read as a ".cal" or ".sa" file
// and, on Plot, handed to the document to draw. Both dialogs share the file flows of
// CCalibDialogBase; each has its own points, fit and messages.
#pragma once

#include "processing/analysis/definition_file_dialogs.h"

#include <array>
#include <string>

#include "platform/ui/dialog.h"
#include "processing/analysis/calib_file.h"

namespace qrx {

inline constexpr int IDD_CALIBRATION_CURVE = 378;
inline constexpr int IDD_STANDARD_ADDITION = 380;
// Controls of both dialogs.
inline constexpr int IDC_CAL_CONC1 = 1165;   // 1165.. concentrations
inline constexpr int IDC_CAL_HEIGHT1 = 1172; // 1172.. peak heights (standard 6: 367)
inline constexpr int IDC_CAL_HEIGHT6 = 367;
inline constexpr int IDC_CAL_UNKNOWN_CONC = 1171;
inline constexpr int IDC_CAL_UNKNOWN_HEIGHT = 368;
inline constexpr int IDC_CAL_SLOPE = 1159;
inline constexpr int IDC_CAL_INTERCEPT = 1160;
inline constexpr int IDC_CAL_CORRELATION = 1177;
inline constexpr int IDC_CAL_HEADER = 269;
inline constexpr int IDC_CAL_NOTE = 281;
inline constexpr int IDC_CAL_XTITLE = 260;
inline constexpr int IDC_CAL_XUNIT = 498;
inline constexpr int IDC_CAL_YTITLE = 262;
inline constexpr int IDC_CAL_YUNIT = 499;
inline constexpr int IDC_CAL_READ = 380;
inline constexpr int IDC_CAL_SAVE = 381;
inline constexpr int IDC_CAL_CALCULATE = 1147;
inline constexpr int IDC_CAL_PLOT = 530;

platform::DialogTemplate CalibrationDialogTemplate();
platform::DialogTemplate StdAdditionDialogTemplate();

// What both dialogs keep: texts, the point slots as the file stores them, the reserved words
// and the file flows.
class CCalibDialogBase : public platform::Dialog {
public:
    std::string m_strHeader, m_strNote, m_strXTitle, m_strXUnit, m_strYTitle, m_strYUnit;
    int m_bLoading = 0;
    int m_bPlot = 0;
    int m_nFileId = 0;
    int m_nPoints = 0;
    std::array<float, kCalibSlots> m_fX{}, m_fY{};
    int32_t m_nReserved[4] = {1, 0, 0, 0};
    std::string m_strInitialFolder; // where the file dialogs open

    // Takes the fields into the slots and counts the points; false (nothing changed) when a
    // field does not validate.
    virtual bool GetPoints() = 0;
    // Beeps and shows the message of `code` in the dialog's own error box.
    virtual void ShowError(int code) = 0;

    // Read and Save's file dialog: this dialog's extension, folder and error box.
    DefinitionFileDialog FileDialogFor();
    void OnReadFile();
    void OnSaveFile();

protected:
    CCalibDialogBase(platform::DialogTemplate tmpl, int fileId, const char* extension);
    // The fields of the dialog from slots just read.
    virtual void SlotsToFields() = 0;
    // True when x of the first m_nPoints slots are all equal (a line cannot be fitted).
    bool AllXEqual() const;
    void BindTexts();

private:
    std::string extension_;
};

class CCalib : public CCalibDialogBase {
public:
    CCalib();

    std::array<float, 6> m_fConc{}, m_fHeight{};
    float m_fUnknownConc = 0, m_fUnknownHeight = 0;
    float m_fSlope = 0, m_fIntercept = 0, m_fCorrelation = 0;

    bool GetPoints() override;
    // The line through the first m_nPoints slots and, with a peak height of the unknown and
    // a rising line, the unknown's concentration (else 0).
    void FitLine();
    // 3 "At least 3 data points for calibration curve.", 7 "Not a calib data file.", 8 "File
    // must have a .cal extension.", 14 "Plot will not work if all the X points are equal.".
    void ShowError(int code) override;
    void OnCalculate();
    void OnPlot();

protected:
    void SlotsToFields() override;
};

class CStdadd : public CCalibDialogBase {
public:
    CStdadd();

    std::array<float, 4> m_fConc{}, m_fHeight{};
    float m_fUnknownConc = 0, m_fUnknownHeight = 0;
    float m_fSlope = 0, m_fCorrelation = 0;

    bool GetPoints() override;
    // Slope and correlation of the line held to the unknown's point (that point weighted
    // 1001 times) or, with one addition, the two-point slope; then the concentration.
    // False after an error: a first addition of concentration 0 with one addition, or a
    // slope at or below 0.
    bool FitLine();
    // 3 "At least 2 data points for standard addition.", 4 "Unknown peak height can not be
    // zero.", 5 "Slope should be greater than zero.", 6 the zero first addition, 7 "Not a
    // standard addition data file.", 8 "File must have a .sa extension.", 14 as CCalib.
    void ShowError(int code) override;
    void OnCalculate();
    void OnPlot();

protected:
    void SlotsToFields() override;

private:
    // The checks and the fit of Calculate and Plot; true when the line rises.
    bool CheckAndFit();
};

// The dialogs' contents between openings while the program runs.
struct CalibrationMemory {
    std::array<float, 6> conc{}, height{};
    float unknownConc = 0, unknownHeight = 0;
    float slope = 0, intercept = 0, correlation = 0;
    std::string header, note, xTitle, xUnit, yTitle, yUnit;
};
struct StdAdditionMemory {
    std::array<float, 4> conc{}, height{};
    float unknownConc = 0, unknownHeight = 0;
    float slope = 0, correlation = 0;
    float intercept = 0; // the line's value at zero addition, handed to the plot view
    std::string header, note, xTitle, xUnit, yTitle, yUnit;
};
extern CalibrationMemory g_calibrationMemory;
extern StdAdditionMemory g_stdAdditionMemory;

} // namespace qrx
