// Analysis > Time Dependence (CTimeDep, dialog 382): one peak followed through data files by
// their run times, reported as text or handed to the document as an X-Y plot; its ".td"
// definition file; and Combine, which joins numbered data files into one.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "processing/analysis/data_report.h"

namespace qrx {

inline constexpr int IDD_TIME_DEPENDENCE = 382;
inline constexpr int IDC_TD_READ = 380;
inline constexpr int IDC_TD_SAVE = 381;
inline constexpr int IDC_TD_REPORT = 1148;
inline constexpr int IDC_TD_PLOT = 530;
inline constexpr int IDC_TD_COMBINE = 1635;
inline constexpr int IDC_TD_FOLDER_BROWSE = 1230;
inline constexpr int IDC_TD_DATA_TYPE = 1162;
inline constexpr int IDC_TD_PEAK_SHAPE = 1161;
inline constexpr int IDC_TD_EP_FROM = 1133;
inline constexpr int IDC_TD_EP_TO = 1134;
inline constexpr int IDC_TD_HEADER = 269;
inline constexpr int IDC_TD_INTERCEPT = 1160;
inline constexpr int IDC_TD_NOTE = 281;
inline constexpr int IDC_TD_SLOPE = 1159;
inline constexpr int IDC_TD_YTITLE = 262;
inline constexpr int IDC_TD_YUNIT = 499;
inline constexpr int IDC_TD_REPORT_NAME = 1164;
inline constexpr int IDC_TD_CONC = 201; // radios 201 "Conc.", 202 "Current"
inline constexpr int IDC_TD_CURRENT = 202;
inline constexpr int IDC_TD_BASE_NAME = 304;
inline constexpr int IDC_TD_COMBINE_FILES = 1633;
inline constexpr int IDC_TD_ONE_POINT = 1634;

platform::DialogTemplate TimeDependenceDialogTemplate();

class CTimeDep : public platform::Dialog {
public:
    CTimeDep();

    int m_nDataType = 0;
    int m_nPeakShape = 0;
    float m_fEpFrom = 0, m_fEpTo = 0;
    std::string m_strHeader;
    float m_fCalIntercept = 0;
    std::string m_strNote;
    float m_fCalSlope = 0;
    std::string m_strYTitle, m_strYUnit, m_strReportName;
    int m_nReportDataType = 0;
    std::string m_strBaseName;
    int m_nCombineFiles = 10;
    int m_bOnePointPerFile = 1;
    int m_bLoading = 0;
    int m_bPlotRequested = 0;
    int m_nVersion = 1;
    int32_t m_nReserved = 0;
    float m_fReserved = 0;
    std::string m_strDataFolder;
    std::deque<std::string> m_selection;
    std::string m_strFilePath, m_strReportText;
    // The series: sorted by time after a run; values converted for a concentration series.
    std::vector<float> m_fTime, m_fValue;
    std::vector<float> m_fHeight; // the peak heights behind m_fValue

    // 1..5, 7, 8 as the dialog's error box ("Time Dependence Error").
    void ShowError(int code);
    void OnRead();
    void OnSave();
    void OnReport();
    void OnPlot();
    void OnCombine();
    void OnFolderBrowse();
    // The points of the chosen files (m_selection) sorted into m_fTime / m_fValue; false
    // after error 4 (the series is full).
    bool CollectSeries();
    TimeDepSettings Settings() const;

private:
    bool ChooseFiles();
    bool CheckLine();
};

struct TimeDepMemory {
    int dataType = 0, peakShape = 0, reportDataType = 0;
    float epFrom = 0, epTo = 0, slope = 0, intercept = 0;
    std::string header, note, reportName, yTitle, yUnit, baseName;
    int combineFiles = 10;
    int onePointPerFile = 1;
};
extern TimeDepMemory g_timeDepMemory;

class CLbDoc;
// Analysis > Time Dependence, with the X-Y plot of the series after Plot.
void RunTimeDependence(CLbDoc& doc);

} // namespace qrx
