// Graphics > Peak Definition: the peak options every peak search uses and the report options
// that choose which peak results are printed. EditPeakDefinition works on a plain record, so
// it needs no document: data against potential get "Peak Definition" for a potential scan
// (CPeakGE, 221: peak shape, report options, search range), data against time the one for
// time-based data (CPeakIt, 222: report options, half-width limits, current threshold,
// polarity).
#pragma once

#include <array>
#include <string>

#include "platform/ui/dialog.h"

namespace qrx {

inline constexpr int IDD_PEAK_DEFINITION_SCAN = 221;
inline constexpr int IDD_PEAK_DEFINITION_TIME = 222;
inline constexpr int IDC_PEAK_GAUSSIAN = 201;
inline constexpr int IDC_PEAK_DIFFUSIVE = 202;
inline constexpr int IDC_PEAK_SIGMOIDAL = 203;
inline constexpr int IDC_PEAK_MIN_WIDTH = 288;
inline constexpr int IDC_PEAK_MAX_WIDTH = 289;
inline constexpr int IDC_PEAK_REPORT_POTENTIAL = 290;
inline constexpr int IDC_PEAK_REPORT_CURRENT = 291;
inline constexpr int IDC_PEAK_REPORT_AREA = 292;
inline constexpr int IDC_PEAK_REPORT_HALF = 293;
inline constexpr int IDC_PEAK_THRESHOLD = 377;
inline constexpr int IDC_PEAK_POLARITY = 441;

// The options one edit works on, filled from the document and written back.
struct PeakDefinition {
    int reportArea = 1;      // g_bReportPeakArea
    int reportPotential = 1; // g_bReportPeakPotential
    int reportHalfPeak = 0;  // g_bReportHalfPeak
    int reportCurrent = 1;   // g_bReportPeakCurrent
    int technique = 0;
    int method = 0;          // 0 Gaussian, 1 Diffusive, 2 Sigmoidal
    int thresholdIndex = 0;  // 0..27 in the threshold list
    int polarity = 0;        // 0 "Reduction", 1 "Oxidation"
    float minWidth = 0.5f;   // search range (V) or minimum half peak width (s)
    float maxWidth = 100.0f; // maximum half peak width (s)
    float threshold = 1e-9f; // peak current threshold (A)
    float incrE = 0.0f;      // the potential increment of the data, read only
};

// The 28 thresholds of dialog 222: 1, 5, 2 steps of each decade from 1e-3 A down to 1e-12 A.
inline constexpr int kPeakThresholdCount = 28;
const std::array<const char*, kPeakThresholdCount>& PeakThresholdTexts();
// Entry k as a current in A (the nearest single-precision value to its text).
float PeakThresholdValue(int index);

platform::DialogTemplate PeakScanDialogTemplate();
platform::DialogTemplate PeakTimeDialogTemplate();

// Dialog 221: the peak shape by its three radio buttons, four report options and the search
// range (0.01 to 2 V).
class CPeakGE : public platform::Dialog {
public:
    CPeakGE();
    bool OnInitDialog() override;

    int m_nMethod = 0;
    int m_bReportPotential = 0, m_bReportHalfPeak = 0, m_bReportCurrent = 0, m_bReportArea = 0;
    float m_fRange = 0.5f;
};

// Dialog 222: four report options, the half-width limits (0.001 to 1000 s), the threshold
// list and the polarity list.
class CPeakIt : public platform::Dialog {
public:
    CPeakIt();
    bool OnInitDialog() override;

    int m_bReportPotential = 0, m_bReportHalfPeak = 0, m_bReportCurrent = 0, m_bReportArea = 0;
    float m_fMinWidth = 0.5f, m_fMaxWidth = 100.0f;
    int m_nThresholdIndex = 0;
    int m_nPolarity = 0;
};

// Opens the dialog of the record's kind of data; 1 when the user confirmed and the record
// was updated, 0 on Cancel (record unchanged). Time-based data: a maximum below the minimum
// swaps the two, then the maximum becomes at least 1.1 times the minimum, and the threshold
// takes the value of its list entry (an index outside the list keeps the value).
int EditPeakDefinition(PeakDefinition& def);

} // namespace qrx
