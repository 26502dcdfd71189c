/*
 * Turns run dates into sortable second counts, finds the index range of a CV segment and a peak
 * inside a potential window, and builds the report texts. A time series passes through
 * AddTimePoint, SortByTime and SecondsFromFirst in that order, because the last one takes its zero
 * from the first element. ReportHead, ReportRow and ReportTail produce the successive parts of one
 * report from the same settings. The functions share no state and work on their arguments alone.
 */
#include "processing/analysis/data_report.h"

#include <algorithm>
#include <cmath>

#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "processing/proc_engine.h"

namespace qrx {

namespace {

// Days from 1 January of year 0 to the given date on the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, so a leap day falls at the end of its year and needs no
    // special case. 1 January of year 0 becomes the last winter of year -1, in era -1, and gives
    // -146097 + 146037 + 60 = 0.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe + 60; // 1 March of year 0 is day 60
}

std::string PadTo(std::string s, size_t width)
{
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

} // namespace

int64_t RunTimeStamp(int year, int month, int day, int hour, int minute, int second)
{
    if (month < 1 || month > 12) month = 1;
    // The day of the month counts on from the month's first day, whatever its value.
    const int64_t days = DaysFromCivil(year, month, 1) + (int64_t(day) - 1);
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

bool AddTimePoint(std::vector<TimePoint>& points, const TimePoint& p)
{
    if (points.size() >= kMaxTimePoints) return false;
    points.push_back(p);
    return true;
}

void SortByTime(std::vector<TimePoint>& points)
{
    const size_t n = points.size();
    // The gap first grows past n and is divided by 3 before each pass: for 10 points it reaches
    // 13, and the passes use 4 and then 1. The passes with wider gaps can change the order of
    // points with equal stamps.
    size_t h = 1;
    while (h <= n) h = 3 * h + 1;
    do {
        h /= 3;
        for (size_t i = h; i < n; ++i) {
            const TimePoint v = points[i];
            size_t j = i;
            while (j >= h && points[j - h].stamp > v.stamp) {
                points[j] = points[j - h];
                j -= h;
            }
            points[j] = v;
        }
    } while (h > 1);
}

std::vector<float> SecondsFromFirst(const std::vector<TimePoint>& sorted)
{
    std::vector<float> t;
    t.reserve(sorted.size());
    // The subtraction is done in 64 bits before narrowing, because a present-day stamp of about
    // 6.4e10 s would lose single seconds as a float. An empty series never reaches front().
    for (const TimePoint& p : sorted) t.push_back(float(p.stamp - sorted.front().stamp));
    return t;
}

ReportRange CvSegmentRange(int segment, float initE, float highE, float lowE, float interval, float initDirection,
                           int pointCount)
{
    ReportRange r{0, std::max(pointCount, 0), initDirection};
    if (!(interval != 0.0f) || !std::isfinite(interval)) return r;
    // x counts the points up to the first turning potential, span those of one full sweep. With x
    // = 100 and span = 300, segment 1 is [0, 100), segment 2 is [100, 400) and segment 3 is [400,
    // 700).
    const float x = initDirection != 0.0f ? (highE - initE) / interval : (initE - lowE) / interval;
    const float span = (highE - lowE) / interval;
    auto trunc = [](float v) -> int64_t {
        if (!std::isfinite(v)) return 0;
        return platform::TruncHeld<int64_t>(std::clamp(v, -2.0e9f, 2.0e9f));
    };
    int64_t start = 0, end = 0;
    if (segment <= 1) {
        end = trunc(x);
    } else {
        // The 0.001 lifts a value that float rounding left just under a whole number, so 399.9999
        // truncates to 400 and not to 399.
        start = trunc(float(segment - 2) * span + x + 0.001f);
        end = trunc(float(segment - 1) * span + x + 0.001f);
    }
    // A segment beyond the recorded points becomes empty, not inverted: with 300 points, [400,
    // 700) turns into [300, 300).
    end = std::min<int64_t>(end, r.end);
    start = std::clamp<int64_t>(start, 0, std::max<int64_t>(end, 0));
    r.start = int(start);
    r.end = int(std::max(end, start));
    // The direction is a 0 or 1 flag, so subtracting it from 1 reverses it for the even segments.
    r.direction = (segment % 2 == 0) ? 1.0f - initDirection : initDirection;
    return r;
}

int FirstPeakInWindow(const CProcEngine& e, float a, float b)
{
    const float lo = std::min(a, b), hi = std::max(a, b);
    const int n = std::clamp(e.m_nPeakCount, 0, CProcEngine::kMaxPeaks);
    for (int k = 0; k < n; ++k) {
        const float p = e.m_peakTable[0][k];
        if (p >= lo && p <= hi && e.m_peakTable[1][k] != 0.0f) return k;
    }
    return -1;
}

std::string FormatReportValue(float v) { return PadTo(platform::Format("%.4e", double(v)), 16); }

std::string ReportHead(const ReportSettings& s)
{
    std::string out = (s.header.empty() ? std::string("Data File Report") : s.header) + "\n\n";
    out += std::string(32, ' ');
    const int n = std::clamp(s.species, 1, 4);
    for (int k = 0; k < n; ++k) out += PadTo(s.sp[size_t(k)].name, 16);
    out += "\n";
    return out;
}

std::string ReportRow(const ReportSettings& s, const std::string& path, const std::array<float, 4>& peakHeights)
{
    std::string out = PadTo(path, 32) + ":  ";
    const int n = std::clamp(s.species, 1, 4);
    for (int k = 0; k < n; ++k) {
        float v = peakHeights[size_t(k)];
        // The test for 0 below sees the converted value: with slope 2e-6 and intercept 1e-6, a
        // height of 3e-6 prints as 1.0000e+00 and a height equal to the intercept prints as
        // blanks.
        if (s.concentration) v = (v - s.sp[size_t(k)].intercept) / s.sp[size_t(k)].slope;
        out += v != 0.0f ? FormatReportValue(v) : std::string(16, ' ');
    }
    out += "\n";
    return out;
}

std::string ReportTail(const ReportSettings& s)
{
    std::string out;
    // Set once the calibration block has put an empty line after the rows, so that the note adds
    // its own only when that block is absent.
    bool blank = false;
    if (s.concentration) {
        out += "\n";
        blank = true;
        const int n = std::clamp(s.species, 1, 4);
        if (n == 1) {
            out += platform::Format("Slope = %.4e\n", double(s.sp[0].slope));
            out += platform::Format("Intercept = %.4e\n", double(s.sp[0].intercept));
        } else {
            for (int k = 0; k < n; ++k) {
                out += platform::Format("Slope %d = %.4e\n", k + 1, double(s.sp[size_t(k)].slope));
                out += platform::Format("Intercept %d = %.4e\n", k + 1, double(s.sp[size_t(k)].intercept));
            }
        }
        if (!s.concUnit.empty()) out += "Concentration Unit: " + s.concUnit + "\n";
    }
    if (!s.note.empty()) {
        if (!blank) out += "\n";
        out += "Note: " + s.note + "\n";
    }
    return out;
}

float TimeDepValue(const TimeDepSettings& s, float peakHeight)
{
    return s.concentration ? (peakHeight - s.intercept) / s.slope : peakHeight;
}

std::string TimeDepReport(const TimeDepSettings& s, const std::vector<float>& times,
                          const std::vector<float>& peakHeights)
{
    std::string out = (s.header.empty() ? std::string("Time Dependence") : s.header) + "\n\n";
    out += "Time (s)        ";
    out += !s.yTitle.empty() ? s.yTitle : (s.concentration ? "Concentration" : "Current");
    if (!s.yUnit.empty()) out += "/" + s.yUnit;
    else if (!s.concentration) out += "/A";
    out += "\n";
    // Surplus entries of the longer list are left out.
    const size_t n = std::min(times.size(), peakHeights.size());
    for (size_t i = 0; i < n; ++i)
        out += FormatReportValue(times[i]) + FormatReportValue(TimeDepValue(s, peakHeights[i])) + "\n";
    bool blank = false;
    if (s.concentration) {
        out += "\n";
        blank = true;
        out += platform::Format("Slope = %.4e\n", double(s.slope));
        out += platform::Format("Intercept = %.4e\n", double(s.intercept));
    }
    if (!s.note.empty()) {
        if (!blank) out += "\n";
        out += "Note: " + s.note + "\n";
    }
    return out;
}

// An untitled current series is named Peak Current here but Current in TimeDepReport.
TimeDepPlotTexts TimeDepPlotAxis(const TimeDepSettings& s)
{
    TimeDepPlotTexts t;
    t.yTitle = !s.yTitle.empty() ? s.yTitle : (s.concentration ? "Concentration" : "Peak Current");
    if (!s.yUnit.empty()) t.yUnit = s.yUnit;
    else if (!s.concentration) t.yUnit = "A";
    else t.keepUnit = true;
    return t;
}

} // namespace qrx
