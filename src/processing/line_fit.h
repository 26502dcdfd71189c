// Least-squares straight line through points, and the line that Analysis > Calibration Curve
// or Standard Addition found last (the plot view prints it beside their plots).
#pragma once

namespace qrx {

struct LineFit {
    float slope = 0;
    float intercept = 0;
    float correlation = 0;
};

// The line of y against x over [start, end): slope = sum dx dy / sum dx^2, intercept =
// mean y - slope mean x, correlation = sum dx dy / sqrt(sum dx^2 sum dy^2) (0 when that root
// is 0). Two points or fewer, or a range that is empty or reversed, give all zeros; a range
// whose points all share one x gives slope 0 too.
LineFit LinearRegression(const float* x, const float* y, int start, int end);

// The last calibration or standard-addition result: its line and the analyte concentration
// (0 until one was found).
struct CalibrationResult {
    float slope = 0;
    float intercept = 0;
    float correlation = 0;
    float analyteConc = 0;
};
extern CalibrationResult g_calibration;

} // namespace qrx
