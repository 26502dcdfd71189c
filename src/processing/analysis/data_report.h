// The computations behind Analysis > Data File Report and Analysis > Time Dependence that need
// no dialog: run time stamps and the time order of a series, the index range of the reported
// CV segment, the first peak inside a window, and the report texts line by line. Lines are
// ordinary growable strings, so nothing of a long path, header, note or unit is cut.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qrx {

class CProcEngine;

// Whole seconds of a run's date and time on the proleptic Gregorian calendar (day 0 is
// 1 January of year 0). A month outside 1..12 counts as January. Differences between two
// stamps are the seconds between the runs, across month, year and leap-day boundaries.
int64_t RunTimeStamp(int year, int month, int day, int hour, int minute, int second);

// One point of a time series: its run time stamp and value.
struct TimePoint {
    int64_t stamp = 0;
    float value = 0;
};

// A time series holds at most this many points.
inline constexpr size_t kMaxTimePoints = 1023;

// Appends a point; false (and nothing added) when the series is full.
bool AddTimePoint(std::vector<TimePoint>& points, const TimePoint& p);

// Orders the points by ascending stamp with a Shell sort over the gaps 1, 4, 13, 40, ...
// (h = 3h + 1); each insertion pass moves a point down past points with a strictly greater
// stamp.
void SortByTime(std::vector<TimePoint>& points);

// The times of sorted points in seconds from the earliest (the first) stamp.
std::vector<float> SecondsFromFirst(const std::vector<TimePoint>& sorted);

// The report's index range [start, end) of one data set and the scan direction of the
// reported part. For CV and SCV it is the file's first display segment s; other techniques
// give the whole curve with the initial direction.
struct ReportRange {
    int start = 0;
    int end = 0;
    float direction = 0;
};
ReportRange CvSegmentRange(int segment, float initE, float highE, float lowE, float interval, float initDirection,
                           int pointCount);

// The first row of the engine's peak table (in table order) whose potential lies in
// [min(a, b), max(a, b)] and whose height is not 0; -1 when none.
int FirstPeakInWindow(const CProcEngine& engine, float a, float b);

// "%.4e" of the value, padded with blanks to 16 characters.
std::string FormatReportValue(float v);

// The settings of one report run.
struct ReportSpecies {
    std::string name;
    float epFrom = 0, epTo = 0, slope = 0, intercept = 0;
};
struct ReportSettings {
    int species = 1; // 1..4
    std::array<ReportSpecies, 4> sp;
    bool concentration = true; // report data type 0
    std::string concUnit;
    std::string header, note;
};

// The header lines ("Data File Report" for an empty header) and the column line.
std::string ReportHead(const ReportSettings& s);
// One file's row: the path padded to 32 characters, ":  ", then per species the formatted
// value or 16 blanks when the value is exactly 0. `values` are the peak heights (absolute)
// before conversion; a concentration report converts each through its calibration line.
std::string ReportRow(const ReportSettings& s, const std::string& path, const std::array<float, 4>& peakHeights);
// The calibration block, concentration unit and note after the rows.
std::string ReportTail(const ReportSettings& s);

// Time dependence.
struct TimeDepSettings {
    bool concentration = true;
    float slope = 0, intercept = 0;
    std::string yTitle, yUnit, header, note;
};
// A series value as reported and plotted: (v - intercept) / slope for a concentration series.
float TimeDepValue(const TimeDepSettings& s, float peakHeight);
// The whole time-dependence report over sorted times and their peak heights.
std::string TimeDepReport(const TimeDepSettings& s, const std::vector<float>& times,
                          const std::vector<float>& peakHeights);

// The X-Y plot texts of a time series.
struct TimeDepPlotTexts {
    std::string yTitle;
    std::string yUnit;
    bool keepUnit = false; // a concentration series with no unit leaves the plot's unit as it was
};
TimeDepPlotTexts TimeDepPlotAxis(const TimeDepSettings& s);

} // namespace qrx
