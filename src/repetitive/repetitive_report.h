// The result report of a repetitive series: one line per saved data file of the series, read
// back from the file (never from the data in memory), with the file name, the run's date and
// time and the peak search or straight-line results that its technique calls for. Written as
// base + "Rep.txt", tab-separated, each line ending in CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrx {

class CDataFileRec;
class CProcEngine;
class CLbDoc;

// The report options of the Repetitive Runs dialog (program-wide, not stored, initially 0):
// peak shape 0 by technique, 1 Gaussian, 2 diffusive, 3 sigmoidal; data type 0 the current,
// 1 its semi-derivative, 2 its first derivative.
extern int32_t g_nRepPeakShape;
extern int32_t g_nRepDataType;

// What the evaluation of one data set takes besides the data set.
struct RepReportSettings {
    int peakShapeOption = 0; // g_nRepPeakShape
    int dataType = 0;        // g_nRepDataType
    int cathodicPositive = 1;
    int peakPolarity = 1;
    float minHalfWidth = 0.5f; // the search range (V) or the smallest half width (s)
    float maxHalfWidth = 100.0f;
    float threshold = 1e-9f; // A
};

// The date and time fields of a line: "Jan. 5, 2026\t09:03:07\t" (a month outside 1..12
// gives only the day and the year, with nothing between them).
std::string RepetitiveReportDate(int year, int month, int day, int hour, int minute, int second);

// The results of one data set, each field followed by a tab: slope, intercept and
// correlation per step of chronoamperometry and chronocoulometry; charges and currents of
// bulk electrolysis; otherwise the peaks of every pass (every sweep segment of CV, the
// difference, forward and reverse currents of SWV). Points that are not finite numbers are
// left out of a line fit, ranges are held within the data, and a peak with a value that is
// not finite is left out. `engine` is reused between data sets.
std::string RepetitiveReportResults(const CDataFileRec& rec, const RepReportSettings& s, CProcEngine& engine);

// Writes base + "Rep.txt" over the data files base + n + ".bin" for the runs n given, in that
// order. A file that cannot be read ends the report with the lines so far. Shows "Can not
// open file for write." when the report cannot be written. True when every line was written.
bool RepetitiveRunReport(const CLbDoc& doc, const std::string& base, const std::vector<int>& runs);

} // namespace qrx
