// The fit's progress in the plot view: the measured and the simulated curve, the fitting
// window's markers and labels, the error line and the elapsed time; the number texts.
#include "sim/cv/cv_fit_engine.h"

namespace qrx {

// Stand-ins until the progress display is written.
void CCvFitEngine::DrawCurves(platform::DeviceContext&) {}
void CCvFitEngine::DrawFitRangeLabels(platform::DeviceContext&, int) {}
void CCvFitEngine::DrawElapsedTime(platform::DeviceContext&, int) {}
void CCvFitEngine::DrawFitRangeMarkers(platform::DeviceContext&) {}
void CCvFitEngine::EraseFitRangeMarkers(platform::DeviceContext&) {}
int CCvFitEngine::TrimTrailingZeros(std::string& text) { return static_cast<int>(text.size()); }
int CCvFitEngine::TrimExponent(std::string& text) { return static_cast<int>(text.size()); }

} // namespace qrx
