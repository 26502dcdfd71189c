// Analysis > Data File Report (CReport, dialog 379) with its ".rep" file and the report run
// over chosen ".bin" files, and the "Analytical Report" window (CListRep, dialog 384) that
// shows a finished report.
#pragma once

#include <array>
#include <deque>
#include <string>

#include "platform/ui/dialog.h"

namespace qrx {

inline constexpr int IDD_DATA_FILE_REPORT = 379;
inline constexpr int IDD_ANALYTICAL_REPORT = 384;
inline constexpr int IDC_REP_SPECIES[4] = {1132, 370, 380, 1123};
inline constexpr int IDC_REP_EP_FROM[4] = {1133, 371, 381, 391};
inline constexpr int IDC_REP_EP_TO[4] = {1134, 372, 382, 1124};
inline constexpr int IDC_REP_SLOPE[4] = {1135, 374, 383, 392};
inline constexpr int IDC_REP_INTERCEPT[4] = {1136, 375, 384, 393};
inline constexpr int IDC_REP_PEAK_SHAPE = 1161;
inline constexpr int IDC_REP_DATA_TYPE = 1162;
inline constexpr int IDC_REP_SPECIES_COUNT = 1155;
inline constexpr int IDC_REP_CONC_UNIT = 499;
inline constexpr int IDC_REP_REPORT_NAME = 1156;
inline constexpr int IDC_REP_CONC = 201; // radios 201 "Conc.", 202 "Current"
inline constexpr int IDC_REP_CURRENT = 202;
inline constexpr int IDC_REP_HEADER = 269;
inline constexpr int IDC_REP_NOTE = 281;
inline constexpr int IDC_REP_REPORT = 1148;
inline constexpr int IDC_REP_SAVE = 1152;
inline constexpr int IDC_REP_READ = 1153;
inline constexpr int IDC_LISTREP_TEXT = 349;

platform::DialogTemplate DataFileReportDialogTemplate();
platform::DialogTemplate AnalyticalReportDialogTemplate();

// The finished report, read only; every "\n" is shown as a line break.
class CListRep : public platform::Dialog {
public:
    CListRep();
    std::string m_strText;
    bool OnInitDialog() override;
};

class CReport : public platform::Dialog {
public:
    CReport();

    std::array<std::string, 4> m_strSpecies;
    std::array<float, 4> m_fCalIntercept{};
    int m_nSpecies = 1;
    std::string m_strReportName;
    std::array<float, 4> m_fCalSlope{};
    std::string m_strConcUnit;
    int m_nPeakShape = 0;
    std::array<float, 4> m_fEpFrom{}, m_fEpTo{};
    int m_nDataType = 0;
    std::string m_strHeader, m_strNote;
    int m_nReportDataType = 0;
    int m_bLoading = 0;
    int m_nVersion = 1;
    int m_nFileCount = 0;
    int32_t m_nReserved = 0;
    float m_fReserved = 0;
    std::string m_strDataFolder;         // the program's data folder on entry; updated by a report run
    std::string m_strFilePath;           // the data file being reported
    std::deque<std::string> m_selection; // the chosen files still to be reported
    std::string m_strReportText;

    // 1 "Slope can not be zero or negative.", 2 "Ep From and Ep To can not be the same.",
    // 3 "No data file selected.", 7 "Not a report file.", 8 "File must have a .rep extension."
    void ShowError(int code);
    void OnRead();
    void OnSave();
    void OnReport();
    // The report over the chosen files (m_selection), written to `reportPath` and kept in
    // m_strReportText; false when the file cannot be written (`error`, when given, then holds
    // the errno).
    bool RunReport(const std::string& reportPath, int* error = nullptr);
    // Takes the next chosen file into m_strFilePath; false when none is left.
    bool NextSelectedFile();
    // The folder of the first chosen file becomes the program's data folder.
    void UpdateDataFolder(const std::string& firstPath);
};

// The report settings kept between openings while the program runs (header and note are
// not kept).
struct ReportMemory {
    int species = 1, peakShape = 0, dataType = 0, reportDataType = 0;
    std::array<float, 4> epFrom{}, epTo{}, slope{}, intercept{};
    std::array<std::string, 4> names;
    std::string reportName, concUnit;
};
extern ReportMemory g_reportMemory;

class CLbDoc;
namespace platform {
class CommandTarget;
}
// Analysis > Data File Report.
void RunDataFileReport(CLbDoc& doc);
// Binds Analysis > Data File Report and Time Dependence to the document's command target.
void RegisterDocumentReportCommands(platform::CommandTarget& target, CLbDoc& doc);

} // namespace qrx
