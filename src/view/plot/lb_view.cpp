/*
 * Paints the plot view and serves its keys, cursor, clipboard and printing. A paint enters at
 * OnDraw, which first settles what needs another paint or an operation instead, then sizes the
 * surface, fills a renderer from the settings and hands over to the layout in force. Long
 * operations are queued through StartAfterPaint and run after the paint, on the surface's own
 * device context. Drawing an axis fixes the view's ranges and frame, and the pixel/value
 * conversions, mark lines and fit drawing read them, so they must come after the axes. The text
 * parts share m_fTextLine and m_nLineHeight to stack their lines.
 */
#include "view/plot/lb_view.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "document/lb_doc.h"
#include "document/secm_image.h"
#include "document/ui_mode_flags.h"
#include "platform/paths/paths.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/text/number_trim.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "plot3d/surface_plot_input.h"
#include "plot3d/plot3d.h"
#include "techniques/technique_id.h"
#include "view/plot/view_cursors.h"
#include "view/renderer/graph_renderer.h"
#include "view/renderer/settings_font.h"

namespace qrx {

using platform::DeviceContext;

namespace {

// Index ranges shorter than this are drawn with the chosen interval as it stands; ComputePointStep
// thins longer ones for some techniques.
constexpr int kMaxDrawnPoints = 64000;

// The view's commands (the program's command ids).
constexpr int kCmdFilePrint = 57607;
// Prints with the Print Setup choice as it stands; kCmdFilePrint opens the print dialog first.
constexpr int kCmdFilePrintDirect = 57608;
constexpr int kCmdFilePrintPreview = 57609;
constexpr int kCmdCopyToClipboard = 32822;
constexpr int kCmdSwitchToolbars = 32992; // the main frame re-applies its toolbars

// TECH_LSV is not counted here, so a caller that wants it too, as OnDraw does for the auxiliary
// signals, must test for it itself.
bool IsSweep(int tech) { return tech == TECH_CV || tech == TECH_SCV; }

// Exponent digits shortened as the renderer does: at most two leading zeros of the
// three-digit exponent are removed.
void ShortenExponent(std::string& s)
{
    // Works on the digits after the exponent's sign and keeps at least one: "1.5e-003" becomes
    // "1.5e-3", "2e+010" becomes "2e+10" and "1e+000" becomes "1e+0". Text without an 'e' stays as
    // it is.
    const size_t e = s.rfind('e');
    if (e == std::string::npos) return;
    size_t digits = e + 1;
    if (digits < s.size() && (s[digits] == '+' || s[digits] == '-')) ++digits;
    for (int i = 0; i < 2; ++i) {
        if (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
        else break;
    }
}

// True when the text holds no digit from 1 to 9, as in "-0.00". Text with no digits at all, such
// as "inf" or "nan", counts as zero too.
bool ReadsAsZero(const std::string& s)
{
    for (char ch : s)
        if (ch >= '1' && ch <= '9') return false;
    return true;
}

// Number of points the display arrays can hold for an index range.
int ArrayLimit(const CLbDoc& doc)
{
    // A point needs both its X and its Y, so the shorter array sets the limit; the cap keeps the
    // cast to int in range.
    const size_t n = std::min(doc.m_pXDisp.size(), doc.m_pYDisp.size());
    return int(std::min<size_t>(n, size_t(INT32_MAX)));
}

} // namespace

// The command handlers capture this, so they may only run while the view exists. g_nViewCount goes
// up here and down in the destructor, and so follows the number of living views.
CLbView::CLbView(CLbDoc& doc) : doc_(doc)
{
    ++g_nViewCount;
    OnCommand(kCmdCopyToClipboard, [this] { OnCopyToClipboard(); });
    OnCommand(kCmdFilePrint, [this] { OnFilePrint(true); });
    OnCommand(kCmdFilePrintDirect, [this] { OnFilePrint(false); });
    OnCommand(kCmdFilePrintPreview, [this] { OnFilePrintPreview(); });
    InstallContextCommands();
}

CLbView::~CLbView()
{
    // The surface's handlers capture this; they are removed so that a surface which outlives the
    // view cannot call into it.
    if (surface_) {
        surface_->SetPaintHandler(nullptr);
        surface_->SetMouseHandler(nullptr);
    }
    --g_nViewCount;
}

// Moves the view to another surface, or detaches it when given null. The old surface loses its
// handlers before the new one gets them, so only one surface at a time drives this view. The view
// does not delete either surface.
void CLbView::Attach(platform::ViewSurface* surface)
{
    if (surface_ == surface) return;
    if (surface_) {
        surface_->SetPaintHandler(nullptr);
        surface_->SetMouseHandler(nullptr);
    }
    surface_ = surface;
    if (!surface_) return;
    surface_->SetEraseBackground(true, platform::RGB(255, 255, 255));
    surface_->SetPaintHandler([this](DeviceContext& dc) { OnDraw(dc); });
    surface_->SetMouseHandler([this](const platform::MouseEvent& e) { return OnMouseMessage(e); });
    surface_->Invalidate();
}

void CLbView::Invalidate()
{
    if (surface_) surface_->Invalidate();
}

// --- Axis orientation ------------------------------------------------------------------------

int CLbView::IsXAxisReversed(const CLbDoc& doc) const
{
    // The result is the user's invert switch, flipped when the technique's own direction is
    // reversed. A TECH_CV plot against potential with g_bPotentialAxisLeft set gives 1 while
    // m_bInvertX is 0, and 0 once the user inverts it. Spectra, X-Y, peak-parameter and semilog
    // plots follow the switch alone. XPixelToValue, XValueToPixel and the renderer take the
    // direction from here, so the drawing and the mouse agree.
    const ParamSet& d = doc.m_displayedParams;
    const int sw = doc.m_bInvertX ? 1 : 0;
    if (d.m_bProcessed[15] || doc.m_bXyPlot || doc.m_bPeakParamPlot || doc.m_bSemilogPlot) return sw;
    if (!g_appSettings.g_bPotentialAxisLeft) return sw;
    const int kind = d.m_nDisplayMode;
    bool negate = false;
    switch (d.m_nTechnique) {
    case TECH_CV:
    case TECH_LSV: negate = !g_bCvTimeDisplay; break;
    case TECH_SCV:
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    case TECH_ACV:
    case TECH_SHACV:
    case TECH_HMV:
    case TECH_DNPV:
    case TECH_IMPE: negate = true; break;
    case TECH_TAFEL: negate = true; break;
    // A zero m_fIncrE leaves the axis to the user's switch alone.
    case TECH_TPA: negate = d.m_fIncrE != 0.0f; break;
    // Only the even display kinds flip, with 14 as the exception, and only while no second current
    // is present.
    case TECH_SSF: negate = d.m_bSecondI == 0 && kind % 2 == 0 && kind != 14; break;
    case TECH_SISECM:
        negate = !g_bCvTimeDisplay &&
                 ((kind == 0 && d.m_nScanDirection == 0) || (kind == 1 && SelectionIndex(d.m_nChannelShown) == 0));
        break;
    case TECH_FTACV: negate = kind != 15; break;
    default: break;
    }
    return negate ? !sw : sw;
}

// Same scheme as for X: the user's switch, flipped when the technique calls for it. The techniques
// listed first follow the switch alone; those that reach the end flip when g_bCurrentAxisUp is 0.
int CLbView::IsYAxisReversed(const CLbDoc& doc) const
{
    const ParamSet& d = doc.m_displayedParams;
    const int sw = doc.m_bInvertY ? 1 : 0;
    if (d.m_bProcessed[15] || doc.m_bXyPlot || doc.m_bPeakParamPlot || doc.m_bSemilogPlot) return sw;
    const int tech = d.m_nTechnique;
    switch (tech) {
    case TECH_TAFEL:
    case TECH_CC:
    case TECH_IMP:
    case TECH_IMPT:
    case TECH_SECM:
    case TECH_IMPE:
    case TECH_STEP:
    case TECH_SSTEP:
    case TECH_SPC:
    case TECH_SWG:
    case TECH_SONIC:
    case TECH_LVDT:
    case TECH_ZCCC: return sw;
    case TECH_PAC:
    case TECH_PSC: {
        if (d.m_nTechOption1 || d.m_nTechOption2) return sw;
        // The option word belongs to the channel on display: m_nTechOption4 for the second
        // current, m_nTechOption3 otherwise.
        const int word = (d.m_bSecondI && d.m_nChannelShown == 1) ? d.m_nTechOption4 : d.m_nTechOption3;
        // Compares two truth values, so the axis flips when the word and g_bCurrentAxisUp are both
        // set or both clear. A word of 1 with the flag at 1 flips; a word of 1 with the flag at 0
        // does not.
        const bool both = (word != 0) == (g_appSettings.g_bCurrentAxisUp != 0);
        return both ? !sw : sw;
    }
    default: break;
    }
    if (tech > 43) return sw;
    return g_appSettings.g_bCurrentAxisUp == 0 ? !sw : sw;
}

// --- Point thinning --------------------------------------------------------------------------

int CLbView::PointIntervalStep(int choice)
{
    // The choice counts from 1: choice 3 gives every 4th point and choice 17 every 512th. A choice
    // outside 1 to 17 draws every point. The steps are not in rising order at the end, where 500
    // comes before 512.
    static constexpr int kLadder[17] = {1, 2, 4, 5, 8, 10, 16, 20, 32, 50, 64, 100, 128, 200, 256, 500, 512};
    return choice >= 1 && choice <= 17 ? kLadder[choice - 1] : 1;
}

// Gives the index step for DrawCurve, at least 1. The user's interval is the start; it is only
// raised when a long range of one of the listed techniques would still draw too many points.
int CLbView::ComputePointStep() const
{
    const ParamSet& d = doc_.m_displayedParams;
    const ParamSet& p = doc_.m_presentParams;
    int step = PointIntervalStep(doc_.m_nCurveInterval[0]);
    // Subtracted in 64 bits, since the two indices come from data and their difference might not
    // fit an int.
    long long n = (long long)d.m_nLastIndex - d.m_nFirstIndex;
    if (n < kMaxDrawnPoints) return step;
    bool thin = false;
    switch (p.m_nTechnique) {
    case TECH_CV:
        thin = true;
        if (!g_bCvTimeDisplay && p.m_fSampleInterval > 0 && std::isfinite(p.m_fSampleInterval)) {
            // Against potential, the sweeps of a CV lie over one another, so what counts is the
            // number of sample positions across the potential window. From -1 to 1 V at 0.001 V
            // that is about 2000, and a long multi-cycle file is then not thinned. An interval or
            // span that makes no sense leaves the index count in force.
            const double span = (double(p.m_fHighE) - p.m_fLowE) / p.m_fSampleInterval;
            if (std::isfinite(span) && span >= 0 && span <= 1e12) {
                n = platform::TruncHeld<long long>(span);
                if (n <= kMaxDrawnPoints) thin = false;
            }
        }
        break;
    case TECH_CA:
    case TECH_CC:
    case TECH_IT:
    case TECH_CP:
    case TECH_STEP:
    case TECH_ECN: thin = true; break;
    default: break;
    }
    // With 200000 points and a step of 1, the count exceeds 64000 and the step becomes 200000 /
    // 64000 = 3. The division rounds down, so the points drawn can somewhat exceed the limit: here
    // about 66667.
    if (thin && n / step > kMaxDrawnPoints) step = int(std::min<long long>(n / kMaxDrawnPoints, INT32_MAX));
    return std::max(step, 1);
}

// --- Number text -----------------------------------------------------------------------------

const std::string& CLbView::FormatValue(float xf)
{
    // The result is a reference to m_szNumberText, which FormatFixed and FormatExp also write. A
    // caller that needs two texts at once must copy the first before asking for the second.
    const double x = xf;
    const double ax = std::fabs(x);
    if (ax == 0) {
        m_szNumberText = "0";
        return m_szNumberText;
    }
    // Very small, large and non-finite values take the exponent form. The limits sit just off
    // 0.001 and 1000, so that a value with a little rounding error around them still gets plain
    // digits.
    if (ax < 0.000999 || ax > 1000.0001 || !std::isfinite(x)) {
        m_szNumberText = platform::Format("%.3e", x);
        const size_t e = m_szNumberText.rfind('e');
        if (e != std::string::npos) {
            std::string mant = m_szNumberText.substr(0, e);
            const std::string exp = m_szNumberText.substr(e);
            int removed = 0;
            // Only the mantissa loses zeros. 1500 prints as "1.500e+03", loses two zeros and ends
            // as "1.5e+3"; 2000 loses all three decimals, then the bare point, and ends as "2e+3".
            while (removed < 3 && !mant.empty() && mant.back() == '0') {
                mant.pop_back();
                ++removed;
            }
            if (removed == 3 && !mant.empty() && mant.back() == '.') mant.pop_back();
            m_szNumberText = mant + exp;
            ShortenExponent(m_szNumberText);
        }
    } else if (std::fabs(x - std::trunc(x)) < 0.0001 || ax >= 99.9999) {
        // Values just above a whole number in size, and those from about 100 up, get no decimals:
        // 3.00004 reads "3" and 250.7 reads "251".
        m_szNumberText = platform::Format("%.0f", x);
    } else {
        // The smaller the value, the more decimals, so that the leading digits survive; the zeros
        // at the end are then cut. 0.00512 prints as "0.005120" and ends as "0.00512"; 0.25 prints
        // as "0.2500" and ends as "0.25".
        const char* fmt = ax < 0.009999  ? "%.6f"
                          : ax < 0.09999 ? "%.5f"
                          : ax < 0.9999  ? "%.4f"
                          : ax < 9.9999  ? "%.3f"
                                         : "%.1f";
        m_szNumberText = platform::Format(fmt, x);
        while (m_szNumberText.size() > 2 && m_szNumberText.back() == '0') m_szNumberText.pop_back();
    }
    // A non-finite value arrives here as text without an exponent and is shown as "0" as well.
    if (ReadsAsZero(m_szNumberText)) m_szNumberText = "0";
    return m_szNumberText;
}

// A digit count outside 0 to 5 gives six decimals. The text lives in m_szNumberText until the next
// formatting call.
const std::string& CLbView::FormatFixed(float x, int digits)
{
    static const char* const kFormats[] = {"%.0f", "%.1f", "%.2f", "%.3f", "%.4f", "%.5f"};
    m_szNumberText = platform::Format(digits >= 0 && digits <= 5 ? kFormats[digits] : "%.6f", double(x));
    return m_szNumberText;
}

// Like FormatFixed, in exponent form with the exponent shortened: 1234.5 with 2 digits prints as
// "1.23e+03" and becomes "1.23e+3".
const std::string& CLbView::FormatExp(float x, int digits)
{
    static const char* const kFormats[] = {"%.0e", "%.1e", "%.2e", "%.3e", "%.4e", "%.5e"};
    m_szNumberText = platform::Format(digits >= 0 && digits <= 5 ? kFormats[digits] : "%.6e", double(x));
    ShortenExponent(m_szNumberText);
    return m_szNumberText;
}

// --- Keys, cursor, background, size, updates ----------------------------------------------

void CLbView::OnKeyDown(const platform::KeyEvent& key)
{
    CLbDoc& doc = doc_;
    const int scan = key.scanCode;
    // The circuit editor gets every key before the early return below, even while a CV fit runs.
    if (m_circuit.storeKey) m_circuit.storeKey(scan);
    // A running CV fit takes the keyboard for itself: Esc asks it to stop, and other keys do
    // nothing more. DrawSinglePlot starts no new fit while that stop request is still set.
    if (doc.m_bCvFitRunning) {
        if (scan == platform::kScanEsc) doc.m_cvFit.m_bStopRequest = 1;
        return;
    }
    if (g_bSimToolbarShown) {
        if (!g_bImpFitRunning) {
            // These keys change what the circuit editor shows, so they need a redraw. While an
            // impedance fit runs they are ignored here, and only Esc causes an update.
            if (scan == platform::kScanDel || scan == platform::kScanRight || scan == platform::kScanLeft ||
                scan == platform::kScanUp || scan == platform::kScanDown)
                doc.UpdateAllViews();
        } else if (scan == platform::kScanEsc) {
            doc.UpdateAllViews();
        }
    }
    // Up and Down step the drawn 3-D plot's axis assignment at its next draw.
    if (InPlot3DState() && m_plot3D.plot) {
        // Cleared on every key, so that a request left from an earlier Up or Down cannot act on a
        // later key.
        m_plot3D.plot->m_bPermuteRequest = 0;
        if (scan == platform::kScanUp || scan == platform::kScanDown) {
            m_plot3D.plot->m_bPermuteRequest = 1;
            doc.UpdateAllViews();
        }
    }
}

// Returns 1 when the view has set the cursor and 0 when it leaves the choice to the caller. The
// circuit editor comes first, with its placing cursor ahead of the fit cursor, so a part being
// moved keeps its own pointer during a fit.
int CLbView::OnSetCursor()
{
    if (g_bSimToolbarShown) {
        if (m_circuit.placingOrMoving && m_circuit.placingOrMoving())
            platform::SetCursorImage(ViewCursorImage(kCursorCircuitPlace));
        else if (g_bImpFitRunning) platform::SetCursorImage(ViewCursorImage(kCursorCircuitFit));
        else platform::SetCursor(platform::CursorShape::Arrow);
        return 1;
    }
    if (!m_bCustomCursor) return 0;
    const int tech = doc_.m_presentParams.m_nTechnique;
    const int mode = doc_.m_nPlotKind;
    if ((tech == TECH_SECM && mode == 8) || InPlot3DState()) platform::SetCursorImage(ViewCursorImage(kCursorRotate));
    else platform::SetCursor(platform::CursorShape::None);
    return 1;
}

// While the interactive 3-D plot exists, background erasing is switched off so that it does not
// wipe that plot; otherwise the surface erases to white. The call also sets the surface's erase
// mode, so OnUpdate and OnDraw use it when that state changes.
int CLbView::OnEraseBkgnd()
{
    const bool built = m_vtkZplot.isBuilt && m_vtkZplot.isBuilt();
    if (surface_) surface_->SetEraseBackground(!built, platform::RGB(255, 255, 255));
    return built ? 1 : 0;
}

void CLbView::OnSize(int cx, int cy)
{
    if (m_vtkZplot.isBuilt && m_vtkZplot.isBuilt() && m_vtkZplot.resize) m_vtkZplot.resize(cx, cy);
}

// Brings the interactive 3-D plot in line with the document, then asks for a paint. The erase mode
// is set after setActive because it depends on whether the plot now exists.
void CLbView::OnUpdate()
{
    const bool wanted = doc_.m_bVtkZplotActive != 0;
    const bool built = m_vtkZplot.isBuilt && m_vtkZplot.isBuilt();
    if (built != wanted && m_vtkZplot.setActive) {
        m_vtkZplot.setActive(wanted);
        OnEraseBkgnd();
    }
    // Asked again rather than taken from `built`, because setActive may just have created or
    // removed the plot.
    if (m_vtkZplot.isBuilt && m_vtkZplot.isBuilt() && m_vtkZplot.synchronise) m_vtkZplot.synchronise();
    Invalidate();
}

// --- Value transforms and mark lines --------------------------------------------------------

float CLbView::XPixelToValue(int x) const
{
    // Works in the frame's logical units, not in window dots. With the frame from 2000 to 9500 and
    // a range of 0 to 1, x = 5750 is 3750 / 7500 = 0.5 along the axis. A reversed axis counts down
    // from the maximum. A frame of no width returns the minimum instead of dividing by zero.
    const int w = m_nFrameRight - m_nFrameLeft;
    if (w == 0) return m_fXMin;
    const float span = (m_fXMax - m_fXMin) * float(x - m_nFrameLeft);
    return IsXAxisReversed(doc_) ? m_fXMax - span / float(w) : m_fXMin + span / float(w);
}

// The vertical counterpart of XPixelToValue. Logical y grows upward, so the bottom edge holds the
// minimum unless the axis is reversed.
float CLbView::YPixelToValue(int y) const
{
    const int h = m_nFrameTop - m_nFrameBottom;
    if (h == 0) return m_fYMin;
    const float span = (m_fYMax - m_fYMin) * float(y - m_nFrameBottom);
    return IsYAxisReversed(doc_) ? m_fYMax - span / float(h) : m_fYMin + span / float(h);
}

namespace {

// Offset in logical units of `v` along an axis of `units` logical units over [lo, hi],
// truncated toward zero; kept inside the int range for values far outside the axis.
int AxisOffset(int units, float v, float lo, float hi)
{
    // A range of no width, or one that is not finite, gives offset 0, which puts the value on the
    // edge the axis starts from.
    const float range = hi - lo;
    if (range == 0 || !std::isfinite(range)) return 0;
    const double d = double(float(units) * (v - lo) / range);
    if (std::isnan(d)) return 0;
    // The callers add a frame edge to this offset, and 1e9 leaves room for that within an int. The
    // result may lie outside the frame; callers that need it inside clamp it themselves.
    return platform::TruncHeld<int>(std::clamp(d, -1e9, 1e9));
}

} // namespace

// Inverse of XPixelToValue, up to the truncation. With the frame from 2000 to 9500 and a range of
// 0 to 1, the value 0.25 has the offset 1875: it lands at 3875, or at 7625 on a reversed axis.
int CLbView::XValueToPixel(float x) const
{
    const int d = AxisOffset(m_nFrameRight - m_nFrameLeft, x, m_fXMin, m_fXMax);
    return IsXAxisReversed(doc_) ? m_nFrameRight - d : m_nFrameLeft + d;
}

int CLbView::YValueToPixel(float y) const
{
    const int d = AxisOffset(m_nFrameTop - m_nFrameBottom, y, m_fYMin, m_fYMax);
    return IsYAxisReversed(doc_) ? m_nFrameTop - d : m_nFrameBottom + d;
}

// Stores one end of a mark line, pulled into the frame. m_nClickCount chooses the line: 1 fills
// m_ptClick[2] and [3], 2 fills [4] and [5], and another count stores nothing. The call with end
// set must come second, since it moves the count on to the next line.
void CLbView::StoreMarkPoint(float x, float y, int end)
{
    int index;
    if (m_nClickCount == 1) index = 2;
    else if (m_nClickCount == 2) index = 4;
    else return; // no mark line left to fill
    if (end) ++index;
    const int lx =
        std::clamp(XValueToPixel(x), std::min(m_nFrameLeft, m_nFrameRight), std::max(m_nFrameLeft, m_nFrameRight));
    const int ly =
        std::clamp(YValueToPixel(y), std::min(m_nFrameBottom, m_nFrameTop), std::max(m_nFrameBottom, m_nFrameTop));
    m_ptClick[index] = {lx, ly};
    if (end) ++m_nClickCount;
}

// Writes the second line's slots whatever m_nClickCount says, and leaves the count alone. A point
// outside the frame is stored as (0, 0) instead of being pulled to the edge as StoreMarkPoint
// does, so (0, 0) means not visible.
void CLbView::StoreMarkPointIfVisible(float x, float y, int end)
{
    const int lx = XValueToPixel(x);
    const int ly = YValueToPixel(y);
    const bool visible = lx >= m_nFrameLeft && lx <= m_nFrameRight && ly >= m_nFrameBottom && ly <= m_nFrameTop;
    m_ptClick[end ? 5 : 4] = visible ? platform::Point{lx, ly} : platform::Point{0, 0};
}

// Stores the line of m_fSlope and m_fIntercept between the outermost of three X values, cut to the
// visible ranges. The caller sets slope, intercept and m_nClickCount beforehand, because
// StoreMarkPoint picks the slots from the count.
void CLbView::ClipFitLine(float a, float b, float c)
{
    float lo = std::min({a, b, c});
    float hi = std::max({a, b, c});
    const float xLo = std::min(m_fXMin, m_fXMax), xHi = std::max(m_fXMin, m_fXMax);
    const float yLo = std::min(m_fYMin, m_fYMax), yHi = std::max(m_fYMin, m_fYMax);
    lo = std::clamp(lo, xLo, xHi);
    hi = std::clamp(hi, xLo, xHi);
    const float slope = m_fSlope, intercept = m_fIntercept;
    if (!std::isfinite(slope) || !std::isfinite(intercept)) return;
    // Moves an end along the line to where it meets the Y limit it passed. A level line
    // never meets that limit: it lies wholly outside the range, and no line is stored.
    const auto clip = [&](float& x, float& y) {
        const float limit = y > yHi ? yHi : y < yLo ? yLo : y;
        if (limit == y) return true;
        if (slope == 0) return false;
        // With slope 2, intercept 0 and a Y range of 0 to 10, an end at x = 10 has y = 20; it
        // moves to y = 10 at x = 5, so the line keeps its slope when it is cut.
        x = (limit - intercept) / slope;
        y = limit;
        return true;
    };
    float yA = slope * lo + intercept;
    float yC = slope * hi + intercept;
    // Both ends are settled before either is stored, so a line that cannot be shown leaves the
    // slots and the click count untouched.
    if (!clip(lo, yA) || !clip(hi, yC)) return;
    StoreMarkPoint(lo, yA, 0);
    StoreMarkPoint(hi, yC, 1);
}

// --- Messages, clipboard, printing -----------------------------------------------------------

void CLbView::ShowViewMessage(int n)
{
    static const char* const kTexts[] = {
        "",
        "The print orientation should be landscape.\nPlease use Print Setup command to set it properly.",
        "Reverse step does not exist.",
        "Selection has to be either above or below 0 on the Y axis.",
        "No axis operation is taken for the range selected.",
    };
    // A number outside 1 to 4 still beeps and opens the box, with an empty text.
    platform::Beep();
    platform::MessageBox(n >= 1 && n <= 4 ? kTexts[n] : "", "Error", platform::MbButtons::Ok,
                         platform::MbIcon::Warning);
}

// Copies what the surface shows now. True means copied or too small to copy; false means there is
// no surface, or the copy failed and the error was shown.
bool CLbView::CopyNow()
{
    if (!surface_) return false;
    const platform::Size size = surface_->ClientSize();
    if (size.cx < 2 || size.cy < 2) return true; // nothing to copy
    if (surface_->CopyToClipboard()) return true;
    doc_.ShowError(4);
    return false;
}

void CLbView::OnCopyToClipboard()
{
    if (doc_.m_bRunning || g_bCircuitEditorMode) {
        // A run draws its live plot into the view: what is on screen is copied at once.
        CopyNow();
        return;
    }
    // The copy waits for a full paint. The flag tells OnDraw to queue CopyNow at its end, and
    // tells DrawSinglePlotTexts to leave the CV fit labels out of the picture.
    m_bClipboardCopyPending = 1;
    doc_.UpdateAllViews();
    Invalidate();
}

void CLbView::OnFilePrint(bool showDialog)
{
    // Every print starts from the choice of File > Print Setup.
    platform::PrintSettings settings = platform::PrinterSetup();
    // Print Multiple Files into PDF files: each file of the series gets a file of its own,
    // the first name chosen numbered for the files after it.
    std::vector<std::string>& written = doc_.m_printSeriesOutputs;
    // The names already used are kept in the document, since each file of the series comes through
    // here in a call of its own. With one name written, the next suggestion is the first name
    // numbered 2.
    const bool series = doc_.m_bPrintingFiles != 0;
    if (series && !written.empty())
        settings.outputFile = platform::NumberedFileName(written.front(), int(written.size()) + 1);
    if (showDialog && !platform::ShowPrintDialog(settings)) {
        // A cancelled print ends a series of printed files as well.
        doc_.m_bPrintContinue = 0;
        return;
    }
    if (series && !settings.outputFile.empty()) {
        const std::string chosen = settings.outputFile;
        // The name may have been chosen again in the dialog, so numbers are tried from the next
        // position in the series until one gives a name not yet in the list. Without this, a later
        // file could replace an earlier one.
        for (int n = int(written.size()) + 1;
             std::find(written.begin(), written.end(), settings.outputFile) != written.end(); ++n)
            settings.outputFile = platform::NumberedFileName(chosen, n);
        written.push_back(settings.outputFile);
    }
    platform::PrintDocument(
        settings, [this](platform::PrintTarget& target, const platform::PrintSettings&) { return PrintPage(target); });
    // The end of printing: the next paint has the main frame show its toolbars again.
    m_bPrinting = 0;
    // OnDraw picks this up at the next paint; the preview sends the command at once instead.
    g_bReapplyToolbars = 1;
}

void CLbView::OnFilePrintPreview()
{
    platform::ShowPrintPreview(
        platform::PrinterSetup(),
        [this](platform::PrintTarget& target, const platform::PrintSettings&) { return PrintPage(target); });
    m_bPrinting = 0;
    if (m_sendToMainFrame) m_sendToMainFrame(kCmdSwitchToolbars);
}

bool CLbView::PrintPage(platform::PrintTarget& target)
{
    std::unique_ptr<DeviceContext> dc = platform::CreatePrinterDC(target.NativePrinter());
    if (!dc) return false;
    m_bPrinting = 1;
    // A page must be wider than it is high to count as landscape; a square one counts as portrait,
    // and OnDraw then shows a message instead of the plot.
    m_bLandscape = target.PageWidthDots() > target.PageHeightDots() ? 1 : 0;
    // m_bPrinting is set only around this call, because it switches sizes, options and texts to
    // their paper form and keeps the paint from starting a run or a fit.
    OnDraw(*dc);
    m_bPrinting = 0;
    return true;
}

// --- The paint -------------------------------------------------------------------------------

void CLbView::StartAfterPaint(PaintOperation op, bool updateAfter)
{
    // Queues an operation for after the present paint. The weak pointer to alive_ expires with the
    // view, so the callback tests it before it touches self. Without a surface there is nothing to
    // queue on, and the request is dropped.
    if (!surface_) return;
    std::weak_ptr<int> alive = alive_;
    CLbView* self = this;
    surface_->RequestDeferred([self, alive, op, updateAfter] {
        if (alive.expired() || !self->surface_) return; // the view closed meanwhile
        CLbDoc& doc = self->doc_;
        {
            // The inner block gives the device context back before the drawing is shown and the
            // views are updated.
            std::unique_ptr<DeviceContext> dc = self->surface_->GetDC();
            if (!dc) return;
            switch (op) {
            case PaintOperation::Run: doc.ExecuteRun(*dc); break;
            case PaintOperation::CvSimulation: doc.RunCvSimulation(*dc); break;
            case PaintOperation::CvFit: doc.RunCvFit(*dc); break;
            case PaintOperation::CvMechanism: doc.EditCvMechanism(*dc); break;
            }
        }
        // Asked again because the view may have been closed or detached while the operation ran.
        if (alive.expired() || !self->surface_) return;
        self->surface_->ShowDrawing();
        if (updateAfter) doc.UpdateAllViews();
    });
}

void CLbView::DrawCircuitEditor(DeviceContext& dc)
{
    if (!m_circuit.paint) return;
    const platform::Size size = surface_ ? surface_->ClientSize() : platform::Size{g_nPlotWidth, g_nPlotHeight};
    const platform::Rect client{0, 0, size.cx, size.cy};
    // A page, or a view without a window, is painted at once into the given context. On a window
    // the drawing is queued and goes into the surface's own image instead.
    if (m_bPrinting || !surface_) {
        m_circuit.paint(dc, client, m_bPrinting != 0);
        return;
    }
    if (!m_bCircuitKeepsImage) {
        m_bCircuitKeepsImage = true;
        // The editor's picture stays in the image between passes, so automatic erasing would make
        // it flicker or vanish. OnDraw switches erasing back on when the editor is left.
        surface_->SetEraseBackground(false);
    }
    // Paints that arrive before the queued pass has run are covered by that one pass.
    if (m_bCircuitPassQueued) return;
    m_bCircuitPassQueued = true;
    std::weak_ptr<int> alive = alive_;
    CLbView* self = this;
    surface_->RequestDeferred([self, alive] {
        if (alive.expired()) return;
        // Cleared before the drawing, so that a paint asked for by the editor itself can queue the
        // next pass.
        self->m_bCircuitPassQueued = false;
        if (!self->surface_ || !self->m_circuit.paint) return;
        {
            std::unique_ptr<DeviceContext> pass = self->surface_->GetDC();
            if (!pass) return;
            const platform::Size now = self->surface_->ClientSize();
            // With erasing off, the pass has to clear the old picture itself.
            pass->FillSolidRect(0, 0, now.cx, now.cy, platform::RGB(255, 255, 255));
            self->m_circuit.paint(*pass, platform::Rect{0, 0, now.cx, now.cy}, false);
        }
        if (alive.expired() || !self->surface_) return;
        self->surface_->ShowDrawing();
    });
}

void CLbView::ShowDrawing()
{
    if (surface_) surface_->ShowDrawing();
}

// The order of the tests matters: each early return hands the paint to another drawer, to a
// running operation or to a fresh update, and only a paint that passes them all draws the plot.
// Requests are handled before the data is looked at, because a run may start with no points to
// show.
void CLbView::OnDraw(DeviceContext& dc)
{
    CLbDoc& doc = doc_;
    const ParamSet& p = doc.m_presentParams;
    const ParamSet& d = doc.m_displayedParams;
    m_lastPaint = PaintInfo{};

    // The interactive three-dimensional plot draws itself in its own window; a printer
    // page gets its picture.
    if (m_vtkZplot.isBuilt && m_vtkZplot.isBuilt()) {
        if (dc.IsPrinting() && m_vtkZplot.printInto) m_vtkZplot.printInto(dc);
        return;
    }
    // Printing or its preview ended: the main frame shows the toolbar of the present mode.
    if (g_bReapplyToolbars) {
        // The flag stays set when the command can be sent, and is cleared here only when there is
        // no main frame to send it to.
        if (m_sendToMainFrame) m_sendToMainFrame(kCmdSwitchToolbars);
        else g_bReapplyToolbars = 0;
    }

    // A change of technique or of the circuit editor only asks for a fresh update, so that
    // the frames follow the technique before the plot is drawn.
    if (p.m_nTechnique != m_nLastTechnique || doc.m_bCircuitEditorOn != m_bLastCircuitEditor) {
        // The new values are stored before the update is asked for; otherwise the next paint would
        // find the same change and ask again without end.
        m_nLastTechnique = p.m_nTechnique;
        m_bLastCircuitEditor = doc.m_bCircuitEditorOn;
        doc.UpdateAllViews();
        Invalidate();
        if (p.m_nTechnique == TECH_IMP && doc.m_bCircuitEditorOn && doc.m_stateHooks.mechanism)
            doc.m_stateHooks.mechanism();
        return;
    }
    g_nCurrentTechnique = p.m_nTechnique;
    g_bSimToolbarShown = doc.m_bCircuitEditorOn;

    // The run engine sizes its live plot from the view.
    if (surface_) {
        const platform::Size client = surface_->ClientSize();
        g_nPlotWidth = client.cx;
        g_nPlotHeight = client.cy;
    }
    // Assumes that a print series may go on; the portrait check below takes this back.
    doc.m_bPrintContinue = 1;

    if (m_bPrinting && !m_bLandscape) {
        ShowViewMessage(1);
        doc.m_bPrintContinue = 0;
        m_bPrinting = 0;
        return;
    }
    // The impedance circuit editor draws itself instead of a plot.
    if (p.m_nTechnique == TECH_IMP && doc.m_bCircuitEditorOn) {
        // A request to edit the CV mechanism is dropped while the editor is shown, so it does not
        // come up later when the user leaves it.
        g_bCvMechanismRequest = 0;
        DrawCircuitEditor(dc);
        return;
    }
    if (m_bCircuitKeepsImage) {
        // Back from the editor: paints erase again, this one by hand.
        m_bCircuitKeepsImage = false;
        OnEraseBkgnd();
        if (surface_ && !m_bPrinting) {
            const platform::Size size = surface_->ClientSize();
            dc.FillSolidRect(0, 0, size.cx, size.cy, platform::RGB(255, 255, 255));
        }
    }

    // Requests: the operation runs right after this paint, on the view's image; a paint
    // that arrives while it runs only asks the operation to redraw its live plot.
    // A printer page or a view without a window starts nothing; it only draws.
    const bool canStart = surface_ != nullptr && !m_bPrinting;
    if (g_bCvMechanismRequest && canStart) {
        g_bCvMechanismRequest = 0;
        StartAfterPaint(PaintOperation::CvMechanism, true);
    }
    // A run has three cases. If it is not started and cannot start, there is nothing to do here.
    // If it can start, it is queued once. If it has started, it is asked to redraw itself. In each
    // case the paint goes on to the plot only when g_bAllChannels is set.
    if (doc.m_bRunning && !doc.m_bCvSimRequested) {
        if (!doc.m_bRunStarted && !canStart) {
            if (!g_bAllChannels) return;
        } else if (!doc.m_bRunStarted) {
            // Set before the run is queued, so that another paint arriving in between asks for a
            // redraw and does not start a second run.
            doc.m_bRunStarted = 1;
            StartAfterPaint(PaintOperation::Run, false);
            ++m_nRequestsStarted;
        } else {
            g_bRedrawRequest = 1;
        }
        if (!g_bAllChannels) return;
    }
    if (doc.m_bCvSimRequested) {
        if (!canStart) return;
        // Same pattern as for the run: the first paint queues the simulation and later ones only
        // ask it to redraw. The paint always ends here, so the stored data is not drawn over the
        // simulation.
        if (!doc.m_bCvSimStarted) {
            doc.m_bCvSimStarted = 1;
            StartAfterPaint(PaintOperation::CvSimulation, false);
            ++m_nRequestsStarted;
        } else {
            g_bRedrawRequest = 1;
        }
        return;
    }
    // New data: one fresh update brings the real paint.
    if (!doc.m_bPlotReady) {
        // Set before the update, so that the paint this causes gets past the test.
        doc.m_bPlotReady = 1;
        doc.UpdateAllViews();
        Invalidate();
        return;
    }

    if (d.m_nPointCount < 1 && d.m_nPointCount2 < 1 && d.m_nPointCount3 < 1 && !g_bAllChannels) {
        // Nothing to draw; a pending copy takes the empty window as it is.
        if (m_bClipboardCopyPending && surface_) {
            m_bClipboardCopyPending = 0;
            surface_->RequestDeferred([this] { CopyNow(); });
        }
        return;
    }

    // Surface.
    if (m_bPrinting) {
        m_nClientWidth = dc.GetDeviceCaps(platform::HORZRES);
        m_nClientHeight = dc.GetDeviceCaps(platform::VERTRES);
        m_bShowBaseline = g_appSettings.g_bPrintBaseline;
        m_bShowHeader = g_appSettings.g_bPrintHeader;
        m_bShowAxis = g_appSettings.g_bPrintAxis;
        m_bShowParams = g_appSettings.g_bPrintParams;
        m_bShowResults = g_appSettings.g_bPrintResults;
        m_nFontScale = 20;
    } else {
        const platform::Size size = surface_ ? surface_->ClientSize() : platform::Size{g_nPlotWidth, g_nPlotHeight};
        // A window this small draws nothing. Returning here also keeps the aspect ratio below from
        // dividing by zero.
        if (size.cx < 10 || size.cy < 10) return;
        m_nClientWidth = size.cx;
        m_nClientHeight = size.cy;
        m_fAspect = float(m_nClientWidth) / float(m_nClientHeight);
        m_bShowBaseline = g_appSettings.g_bShowBaseline;
        m_bShowHeader = g_appSettings.g_bShowHeader;
        m_bShowAxis = g_appSettings.g_bShowAxis;
        m_bShowParams = g_appSettings.g_bShowParams;
        m_bShowResults = g_appSettings.g_bShowResults;
        m_nFontScale = 25;
    }
    if (m_nClientWidth < 10 || m_nClientHeight < 10) return;

    // The origin is the lower left corner in device units, so logical y can grow upward. The frame
    // values are starting values; DrawSinglePlot replaces them with what the renderer has drawn.
    m_ptPlotOrg = {0, m_nClientHeight};
    m_szPlotExt = {m_nClientWidth, m_nClientHeight};
    m_nFrameLeft = m_nFrameBottom = 2000;
    m_nFrameRight = m_nFrameTop = 9500;
    // Every paint starts without mark lines, because their points belong to the frame and ranges
    // of the paint before.
    m_bManualResultValid = m_nClickCount = m_nSemicircleClicks = 0;
    m_fTextLine = 0.0f;
    m_nMoveCount = m_bCursorMarkDrawn = 0;

    // Puts back the mapping, fonts and drawing mode that the layouts change, among them the
    // inverting mode that DrawTafelLines leaves on. The pens are deleted before the restore.
    const int savedDC = dc.SaveDC();
    {
        CGraphRenderer r;
        r.m_nFontScale = m_nFontScale;
        FillRendererOptions(r);
        const int step = ComputePointStep();
        // Must follow FillRendererOptions, which would otherwise set the plot kind back to the
        // display mode. It comes before SetAxisTitles, so the titles are made for the channel
        // shown.
        if (IsSweep(d.m_nTechnique) || d.m_nTechnique == TECH_LSV)
            if (p.m_bAuxSignal || p.m_bQcm) r.m_nPlotKind = SelectionIndex(d.m_nChannelShown);
        r.SetAxisTitles();
        r.CreatePens(&dc);
        r.SetPlotMapping(&dc, 0, m_nClientHeight, m_nClientWidth, m_nClientHeight);
        r.FillBackground(&dc);

        m_lastPaint.layout = doc.m_nPlotMode;
        // Any mode other than 1 to 4 draws the single plot and is reported as layout 0.
        switch (doc.m_nPlotMode) {
        case 1: DrawOverlayPlot(dc, r, step); break;
        case 2: DrawParallelPlot(dc, r, step); break;
        case 3: DrawStackedPanels(dc, r, step); break;
        case 4:
            if (doc.m_bChannelsOverlaid) DrawChannelsOverlaid(dc, r);
            else DrawChannelGrid(dc, r, step);
            break;
        default:
            m_lastPaint.layout = 0;
            DrawSinglePlot(dc, r, step);
            break;
        }
        r.DeletePens(&dc);
    }
    dc.RestoreDC(savedDC);

    // A Fourier spectrum made without Override is shown for this one paint: the display goes
    // back to the present data, which the next paint draws.
    if (doc.m_bFtShown) {
        doc.m_bFtShown = 0;
        if (!doc.m_bFtOverride) {
            doc.m_displayedParams.m_bProcessed[15] = 0;
            doc.PrepareDisplayData();
        }
    }

    if (m_bClipboardCopyPending && surface_) {
        // The copy is taken once the paint has put the whole picture into the image.
        m_bClipboardCopyPending = 0;
        surface_->RequestDeferred([this] { CopyNow(); });
    }
}

// Copies the state of the document and the settings into a fresh renderer. It must run before the
// pens and titles are made from these fields. Curve fields start with slot 0; SwitchCurveSlot
// changes them for each further curve.
void CLbView::FillRendererOptions(CGraphRenderer& r)
{
    const CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const ParamSet& p = doc.m_presentParams;
    const CAppSettings& s = g_appSettings;

    r.m_bPenUp = true;
    r.m_bPrinting = m_bPrinting != 0;
    r.m_bDrawAxes = m_bShowAxis != 0;
    r.m_bXReversed = IsXAxisReversed(doc) != 0;
    r.m_bYReversed = IsYAxisReversed(doc) != 0;
    r.m_bGridX = s.g_bXGrid != 0;
    r.m_bGridY = s.g_bYGrid != 0;
    // On these derived plots the axes no longer show the technique's own quantities, so the titles
    // held in the displayed set are used whether or not the user switched them on.
    const bool forcedTitles = doc.m_bXyPlot || doc.m_bPeakParamPlot || doc.m_bSemilogPlot;
    r.m_bUserXTitle = forcedTitles || d.m_bUserTitleX;
    r.m_bUserYTitle = forcedTitles || d.m_bUserTitleY;
    r.m_bFourier = d.m_bProcessed[15] != 0;
    r.m_bXYPlot = doc.m_bXyPlot != 0;
    r.m_bShowReference = s.g_bEvsRefElectrode != 0;
    r.m_bCurrentDensity = d.m_bCurrentDensity != 0;
    r.m_bShowCurrent = d.m_bSecondI != 0;
    r.m_bShowVoltage = d.m_bAuxSignal != 0;
    r.m_bQcm = d.m_bQcm != 0;
    r.m_bDerivative1 = d.m_bProcessed[1] != 0;
    r.m_bDerivative2 = d.m_bProcessed[2] != 0;
    r.m_bDerivative3 = d.m_bProcessed[3] != 0;
    r.m_bDerivative4 = d.m_bProcessed[4] != 0;
    r.m_bDerivative5 = d.m_bProcessed[5] != 0;
    r.m_bIntegral = d.m_bProcessed[6] != 0;
    r.m_bSemiIntegral = d.m_bProcessed[7] != 0;
    r.m_bSemiDerivative = d.m_bProcessed[8] != 0;
    r.m_nXAxisLabelMode = s.g_nXAxisLabelStyle;
    r.m_nYAxisLabelMode = s.g_nYAxisLabelStyle;
    r.m_bSweepAgainstTime = g_bCvTimeDisplay != 0;

    r.m_nTechnique = d.m_nTechnique;
    r.m_nPlotKind = d.m_nDisplayMode;
    // For this technique the plot kind carries the scan direction in display mode 0 and the
    // channel selection in mode 1; other modes keep the display mode set just above.
    if (p.m_nTechnique == TECH_SISECM) {
        if (d.m_nDisplayMode == 0) r.m_nPlotKind = p.m_nScanDirection;
        else if (d.m_nDisplayMode == 1) r.m_nPlotKind = SelectionIndex(p.m_nChannelShown);
    }
    r.m_nPlotSubKind = SelectionIndex(doc.m_nPlotKind2);
    r.m_nGridStyle = s.g_nGridLine;
    r.m_nAxisWidth = s.g_nAxisThickness;
    r.m_nPrintYTitleDir = s.g_nYTitleRotation;
    r.m_nColorMap = s.g_nColorBar;
    r.m_nCurveStyle = r.m_bFourier ? 0 : s.g_nCurveLegend[0];
    r.m_nCurveWidth = std::max(s.g_nCurveSize[0], 1);
    r.m_crCurve = s.g_clrCurve[0];
    r.m_nFtXMode = d.m_nSpectrumOpt[0];
    r.m_nFtYMode = d.m_nSpectrumOpt[1];
    r.m_nFtPart = d.m_nSpectrumOpt[2];
    r.m_nImageKind = d.m_nSecmMode;
    r.m_nEcnMode = d.m_nEcnMode;
    r.m_crBackground = s.g_clrBackground;
    r.m_crGrid = s.g_clrGrid;
    r.m_crAxis = s.g_clrAxis;
    r.m_crLabel = s.g_clrFont[0];
    r.m_crTitle = s.g_clrFont[1];
    r.m_lfLabel = ToLogFont(s.g_fontGraph[0]);
    r.m_lfTitle = ToLogFont(s.g_fontGraph[1]);
    r.m_nXDivisions = d.m_nLongDivX;
    r.m_nXMinorDivisions = d.m_nShortTicksX;
    r.m_nYDivisions = d.m_nLongDivY;
    r.m_nYMinorDivisions = d.m_nShortTicksY;
    r.m_strXTitleUser = d.m_strTitleX;
    r.m_strXUnitUser = d.m_strUnitX;
    r.m_strYTitleUser = d.m_strTitleY;
    r.m_strYUnitUser = d.m_strUnitY;
    r.m_strReference = d.m_strRefElectrode;
}

void CLbView::SwitchCurveSlot(DeviceContext& dc, CGraphRenderer& r, int slot)
{
    r.EndPolyline(&dc); // in the pen of the curve it ends
    // Wraps any number into the ten slots, negative ones included: 12 becomes 2 and -1 becomes 9.
    slot = ((slot % 10) + 10) % 10;
    m_nSlot = slot;
    m_lastPaint.slotsUsed = std::max(m_lastPaint.slotsUsed, slot + 1);
    r.m_crCurve = g_appSettings.g_clrCurve[slot];
    r.m_nCurveStyle = r.m_bFourier ? 0 : g_appSettings.g_nCurveLegend[slot];
    r.m_nCurveWidth = std::max(g_appSettings.g_nCurveSize[slot], 1);
    // The axes belong to the plot and not to a curve, so they are not drawn again for a further
    // slot. Lifting the pen keeps the new curve from being joined to the old one.
    r.m_bDrawAxes = false;
    r.m_bPenUp = true;
    r.UpdateCurvePens(&dc);
    r.PrepareCurveStyle(&dc);
}

// Texts are placed on a grid of 10000 by 10000 over the text area, with y growing upward because
// the extent is negative. Across a text area 800 dots wide, x = 8250 lies 660 dots from its left.
// The extents are held at 1 or more, so the mapping never collapses.
void CLbView::SelectTextMapping(DeviceContext& dc) const
{
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(m_ptTextOrg.x, m_ptTextOrg.y);
    dc.SetViewportExt(std::max(m_szTextExt.cx, 1), -std::max(m_szTextExt.cy, 1));
}

// Draws the indices from first up to but not including last, every step-th one, and breaks or
// recolours the line as the rule says. With SegmentRule::None it does neither, and the caller
// switches slots itself. The polyline is ended on return.
void CLbView::DrawCurve(DeviceContext& dc, CGraphRenderer& r, int first, int last, int limit, int step,
                        SegmentRule rule, bool allowBars)
{
    CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const float* X = doc.m_pXDisp.data();
    const float* Y = doc.m_pYDisp.data();
    // Indices that a file or a setting may give beyond the arrays are never read.
    first = std::max(first, 0);
    last = std::min(last, limit);
    const int end = last;
    const int c = m_nCurveBase;
    const int tech = d.m_nTechnique;
    const int kind = d.m_nDisplayMode;
    const bool bars = allowBars && (d.m_bProcessed[15] || (tech == TECH_FTACV && kind == 11));
    const int pointsPerStep = d.m_nPointsPerSegment;
    const double steps = std::isfinite(d.m_fSegments) ? double(d.m_fSegments) : 0.0;
    // The index is 64 bits wide so that adding a large step cannot overflow. The adjustment at the
    // foot of the loop adds the last point: with 0 to 10 and a step of 4 it draws 0, 4, 8, then
    // sets i to 5 so that the step lands on 9.
    for (long long i = first; i < end; i += step) {
        const int k = int(i);
        if (rule == SegmentRule::Multi) {
            // Every plot of a multi-plot layout keeps its one colour: curves of a data set
            // only start a new polyline; the chronopotentiogram's cycles still alternate.
            if (tech == TECH_CA || tech == TECH_CC) {
                // With 100 points per step and 2 steps, the pen lifts at 0 and 100 but not at 200,
                // which lies beyond the last step.
                if (pointsPerStep > 0 && k % pointsPerStep == 0 && double(k / pointsPerStep) < steps) r.m_bPenUp = true;
            } else if ((tech == TECH_CP || tech == TECH_ICHRG) && kind == 6 && doc.m_bDispCpOption) {
            } else if ((tech == TECH_CP || tech == TECH_ICHRG) && (kind == 4 || kind == 5) && k >= 1 &&
                       X[k] < X[k - 1] / 2) {
                // Time falling below half of the previous value means that a new cycle has begun:
                // 10 followed by 0.1 does, 10 followed by 9.9 does not. Taking 1 minus the slot
                // swaps between 0 and 1.
                SwitchCurveSlot(dc, r, 1 - m_nSlot);
            } else if (c > 0 && (k == c || k == 2 * c || k == 3 * c)) {
                // Data sets lie one after another in the display arrays, each m_nCurveBase points
                // long. The pen lifts where the second, third and fourth begin, so the end of one
                // is not joined to the start of the next.
                r.m_bPenUp = true;
            }
        } else if (rule == SegmentRule::Single) {
            bool defaultRule = true;
            if (tech == TECH_CV) {
                // A CV is left as one curve here; its second channel is drawn by a separate call
                // from DrawSinglePlot.
                defaultRule = false;
            } else if (tech == TECH_CA || tech == TECH_CC) {
                // Each step of the displayed step count is its own polyline.
                if (pointsPerStep > 0 && k % pointsPerStep == 0 && double(k / pointsPerStep) < steps) r.m_bPenUp = true;
            } else if (tech == TECH_CP || tech == TECH_ICHRG) {
                if (kind == 6 && doc.m_bDispCpOption) {
                    defaultRule = false; // all cycles in one colour
                } else if ((kind == 4 || kind == 5) && k >= 1 && X[k] < X[k - 1] / 2) {
                    // The time axis starts again: the next cycle in the other colour.
                    SwitchCurveSlot(dc, r, 1 - m_nSlot);
                    defaultRule = false;
                }
            }
            if (defaultRule && c > 0 && (k == c || k == 2 * c || k == 3 * c)) SwitchCurveSlot(dc, r, m_nSlot + 1);
        }
        if (bars) {
            r.m_bPenUp = true;
            // Each bar is a line of its own from the base to the value. The base is zero when the
            // axis reaches below it, and the lower limit when the range lies wholly at or above
            // zero or the spectrum's Y option is 1. The top is cut at the upper limit.
            const float base = (r.m_fYMin >= 0 || d.m_nSpectrumOpt[1] == 1) ? r.m_fYMin : 0.0f;
            r.PlotPoint(&dc, X[k], base);
            r.PlotPoint(&dc, X[k], std::min(Y[k], r.m_fYMax));
            ++m_lastPaint.curvePoints;
        } else {
            // The CV fit sizes its own drawing from the view; while it runs it draws the
            // points itself.
            doc.m_cvFit.m_nViewWidth = g_nPlotWidth;
            doc.m_cvFit.m_nViewHeight = g_nPlotHeight;
            if (!doc.m_bCvFitRunning) {
                r.PlotPoint(&dc, X[k], Y[k]);
                ++m_lastPaint.curvePoints;
            }
        }
        // The last point of the range is always drawn.
        if (i + step >= last && i + step < (long long)last + step - 1) i = (long long)last - step - 1;
    }
    r.EndPolyline(&dc);
}

// The technique comes from the present set but the display mode from the displayed set, so both
// must agree before the 3-D plot replaces the curves.
bool CLbView::InPlot3DState() const
{
    return doc_.m_presentParams.m_nTechnique == TECH_IMP && doc_.m_displayedParams.m_nDisplayMode == 14 &&
           !g_bCircuitEditorMode;
}

// Copies the impedance spectrum into the 3-D plot and reports whether there is a curve to draw.
// Each curve takes X and two rows of Y. False also covers a missing plot object, so DrawSinglePlot
// may use the plot after a true result.
bool CLbView::LoadPlot3DData()
{
    CPlot3D* plot = m_plot3D.plot.get();
    if (!plot) return false;
    const CLbDoc& doc = doc_;
    const long long c = doc.m_displayedParams.m_nPointCount;
    const long long xSize = (long long)doc.m_pXRaw.size(), ySize = (long long)doc.m_pYRaw.size();
    // The test below reads X[c / 4], so that index has to lie inside the array.
    if (c <= 0 || c / 4 >= xSize) return false;
    const float* X = doc.m_pXRaw.data();
    const float* Y = doc.m_pYRaw.data();
    // The X values must differ between the first point and the one a quarter of the way in. With
    // fewer than 4 points both are the same point, so such a short spectrum is refused too.
    if (X[0] == X[c / 4]) return false;
    // A curve holds at most kMaxPoints points: longer spectra are cut there. Row r of the
    // impedance data starts at r x c; a row that does not lie inside the array is not read.
    const long long n = std::min<long long>({c, CPlot3D::kMaxPoints, xSize});
    // With c = 50 and 100 Y values, row 1 ends exactly at 100 and fits, while row 3 would need
    // 200. Checking the higher row of a pair covers the lower one as well.
    const auto rowFits = [&](int row) { return (long long)row * c + n <= ySize; };
    plot->m_nCurves = 0;
    if (rowFits(1)) {
        for (long long i = 0; i < n; ++i) {
            const float zr = Y[i], zi = Y[c + i];
            plot->m_data[0][0][i] = X[i];
            plot->m_data[0][1][i] = zr;
            plot->m_data[0][2][i] = zi;
            // One point with both parts different from zero is enough to count the curve; rows of
            // zeros do not count.
            if (zr != 0 && zi != 0) plot->m_nCurves = 1;
        }
    }
    if (plot->m_nCurves == 1 && rowFits(3)) {
        bool second = false;
        for (long long i = 0; i < n; ++i) {
            const float zr = Y[2 * c + i], zi = Y[3 * c + i];
            plot->m_data[1][0][i] = X[i];
            plot->m_data[1][1][i] = zr;
            plot->m_data[1][2][i] = zi;
            if (zr != 0 && zi != 0) second = true;
        }
        if (second) plot->m_nCurves = 2;
    }
    // Another file shows all its points. So does a spectrum of another length under the same
    // name (a new run in an unsaved document), whose old range would show stale points.
    if (plot->m_strFileName != doc.m_strDataFileName || plot->m_nPoints != int(n)) {
        // A file with the same name and length keeps m_nFirst and m_nLast, so a range already
        // chosen survives repaints.
        plot->m_strFileName = doc.m_strDataFileName;
        plot->m_nPoints = int(n);
        plot->m_nFirst = 0;
        plot->m_nLast = int(n);
    }
    plot->m_bHasData = plot->m_nCurves > 0 ? 1 : 0;
    return plot->m_nCurves > 0;
}

bool CLbView::ShowsSurfacePlot() const
{
    return doc_.m_presentParams.m_nTechnique == TECH_SECM && doc_.m_nPlotKind == 8;
}

namespace {

// The surface plot's display options and where the document keeps them, one row each.
struct SurfaceOptionRow {
    // field returns a reference into the input, so that one loop can assign every option; home
    // reads the matching value from the document as an int. A new option needs only a new row.
    int& (*field)(SurfacePlotInput&);
    int (*home)(const CLbDoc&);
};
const SurfaceOptionRow kSurfaceOptionRows[] = {
    // The image kind chooses the value title; the probe data selection its sub-kind.
    {[](SurfacePlotInput& in) -> int& { return in.dataKind; },
     [](const CLbDoc& d) { return int(d.m_displayedParams.m_nSecmMode); }},
    {[](SurfacePlotInput& in) -> int& { return in.currentKind; },
     [](const CLbDoc& d) { return int(d.m_displayedParams.m_nReservedD[0]); }},
    {[](SurfacePlotInput& in) -> int& { return in.impQuantity; },
     [](const CLbDoc& d) { return int(d.m_displayedParams.m_nReservedD[0]); }},
    {[](SurfacePlotInput& in) -> int& { return in.invert[0]; }, [](const CLbDoc& d) { return int(d.m_bInvertX); }},
    {[](SurfacePlotInput& in) -> int& { return in.invert[1]; }, [](const CLbDoc& d) { return int(d.m_bInvertY); }},
    {[](SurfacePlotInput& in) -> int& { return in.invert[2]; }, [](const CLbDoc& d) { return int(d.m_bInvert3); }},
    {[](SurfacePlotInput& in) -> int& { return in.color; }, [](const CLbDoc& d) { return int(d.m_b3dColor); }},
    // The six "Color Bar" entries are the six palettes.
    {[](SurfacePlotInput& in) -> int& { return in.palette; }, [](const CLbDoc& d) { return int(d.m_nSecmColorBar); }},
    {[](SurfacePlotInput& in) -> int& { return in.gridDivisions; },
     [](const CLbDoc& d) { return int(d.m_nProbeGridDensity); }},
    {[](SurfacePlotInput& in) -> int& { return in.orientation; },
     [](const CLbDoc& d) { return int(d.m_nSecm3DOrientation); }},
    {[](SurfacePlotInput& in) -> int& { return in.wireFrame; },
     [](const CLbDoc& d) { return int(d.m_bSecm3DWireFrame); }},
};

} // namespace

// Builds the whole input of the surface plot, image and options included, and hands it over
// through the load hook. DrawSinglePlot calls it before each draw, so a changed option shows at
// the next paint.
void CLbView::SetPlot3DAxisTitles()
{
    if (!m_surfacePlot.load) return;
    const CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    SurfacePlotInput in;
    in.printing = m_bPrinting != 0;
    in.window = {0, 0, m_nClientWidth, m_nClientHeight};
    for (const SurfaceOptionRow& row : kSurfaceOptionRows) row.field(in) = row.home(doc);
    in.step = d.m_fIncrDist;
    in.xExtent = d.m_fXDistance;
    in.yExtent = d.m_fYDistance;
    std::vector<float> image1, image2;
    // Fills two grids from the raw data; only the first goes to the surface plot.
    SecmImageGrids(d, doc.m_pYRaw, d.m_nPointCount, image1, image2);
    in.image = image1;
    m_surfacePlot.load(in);
}

// Draws one plot with its texts. The viewport comes first, then a 3-D plot if one applies, or else
// the ranges, the axes, the curves, the fitted lines and the texts. The axes may change the ranges
// and frame, so nothing placed by value may be drawn before them.
void CLbView::DrawSinglePlot(DeviceContext& dc, CGraphRenderer& r, int step)
{
    CLbDoc& doc = doc_;
    ParamSet& p = doc.m_presentParams;
    const ParamSet& d = doc.m_displayedParams;
    const std::string& header = d.m_strHeader;
    const bool headerShown = m_bShowHeader && !header.empty();

    SetSinglePlotViewport(dc, r, headerShown);

    // The surface plot of a probe image takes the place of the image, on screen and on paper.
    if (ShowsSurfacePlot() && m_surfacePlot.draw) {
        SetPlot3DAxisTitles();
        // The outside drawing may change the mapping and pens; restoring them lets the texts land
        // where the viewport put them.
        const int saved = dc.SaveDC();
        m_surfacePlot.draw(dc);
        dc.RestoreDC(saved);
        m_lastPaint.drewPlot = true;
        DrawSinglePlotTexts(dc, r, headerShown);
        return;
    }

    // The drawn three-dimensional impedance plot takes the place of the curves.
    if (InPlot3DState()) {
        // Without usable data the plot area stays empty, and the texts are left out as well.
        if (!LoadPlot3DData() || !m_plot3D.draw) return;
        m_plot3D.plot->m_rcWindow = {0, 0, m_nClientWidth, m_nClientHeight};
        m_plot3D.plot->m_bPrinting = m_bPrinting;
        if (!m_plot3D.draw(dc)) return;
        m_lastPaint.drewPlot = true;
        DrawSinglePlotTexts(dc, r, headerShown);
        return;
    }

    const int limit = ArrayLimit(doc);
    // File indices are brought inside the arrays, with last never below first, so the range may be
    // empty but not backward.
    const int first = std::clamp(d.m_nFirstIndex, 0, limit);
    const int last = std::clamp(d.m_nLastIndex, first, limit);
    m_nCurveBase = std::max(d.m_nPointCount, 0);
    const int c = m_nCurveBase;
    const bool twoChannels = IsSweep(d.m_nTechnique) && d.m_nChannelShown == 2 && !d.m_bProcessed[15];
    // The second channel follows the first after c points: with c = 1000, the range 0 to 1000 has
    // its partner at 1000 to 2000. The sum is made in 64 bits and cut to the arrays.
    const int secondFirst = int(std::min<long long>((long long)c + first, limit));
    const int secondLast = int(std::min<long long>((long long)c + last, limit));

    // Ranges.
    doc.ComputeYRange(first, last);
    if (twoChannels && secondLast > secondFirst) {
        // ComputeYRange leaves its result in the present set's freeze ranges, and the second call
        // overwrites the first. The first result is kept here and the two are joined, so that both
        // channels fit in the axes.
        const float x0 = p.m_fFreezeX[0], x1 = p.m_fFreezeX[1];
        const float y0 = p.m_fFreezeY[0], y1 = p.m_fFreezeY[1];
        doc.ComputeYRange(secondFirst, secondLast);
        p.m_fFreezeX[0] = std::min(x0, p.m_fFreezeX[0]);
        p.m_fFreezeX[1] = std::max(x1, p.m_fFreezeX[1]);
        p.m_fFreezeY[0] = std::min(y0, p.m_fFreezeY[0]);
        p.m_fFreezeY[1] = std::max(y1, p.m_fFreezeY[1]);
    }
    // While zoomed, the view keeps the ranges set by the zoom box or the axis drag.
    if (!doc.m_bZoomed) {
        m_fXMin = p.m_fFreezeX[0];
        m_fXMax = p.m_fFreezeX[1];
        m_fYMin = p.m_fFreezeY[0];
        m_fYMax = p.m_fFreezeY[1];
    }
    r.m_fXMin = m_fXMin;
    r.m_fXMax = m_fXMax;
    r.m_fYMin = m_fYMin;
    r.m_fYMax = m_fYMax;
    r.DrawXAxis(&dc);
    r.DrawYAxis(&dc);
    // The renderer may adjust the ranges and frame while drawing the axes. They are read back so
    // that the mouse conversions, mark lines and fit use what is really on display.
    m_fXMin = r.m_fXMin;
    m_fXMax = r.m_fXMax;
    m_fYMin = r.m_fYMin;
    m_fYMax = r.m_fYMax;
    m_nFrameLeft = r.m_nFrameLeft;
    m_nFrameRight = r.m_nFrameRight;
    m_nFrameBottom = r.m_nFrameBottom;
    m_nFrameTop = r.m_nFrameTop;
    // The adjusted ranges go back to the document only when not zoomed; a zoom must not replace
    // the full ranges it will later return to.
    if (!doc.m_bZoomed) {
        p.m_fFreezeX[0] = m_fXMin;
        p.m_fFreezeX[1] = m_fXMax;
        p.m_fFreezeY[0] = m_fYMin;
        p.m_fFreezeY[1] = m_fYMax;
    }
    // A requested CV fit gets the plot's scale and window and runs right after this paint.
    CLbDoc::CvFitState& fit = doc.m_cvFit;
    if (p.m_nTechnique == TECH_CV && fit.m_bRequest && !fit.m_bStopRequest && surface_ && !m_bPrinting) {
        // Cleared before the update is asked for, so that the next paint does not queue the fit a
        // second time.
        fit.m_bRequest = 0;
        fit.m_bHeaderShown = headerShown ? 1 : 0;
        // dx is the minimum less the maximum, so m_fScaleX is negative for an ordinary range: -0.5
        // to 0.5 across 7500 units gives -7500. It measures from the maximum at the left edge, the
        // same way DrawCvFitLabels places its values.
        const float dx = m_fXMin - m_fXMax, dy = m_fYMax - m_fYMin;
        fit.m_fScaleX = dx != 0 ? float(m_nFrameRight - m_nFrameLeft) / dx : 0.0f;
        fit.m_fScaleY = dy != 0 ? float(m_nFrameTop - m_nFrameBottom) / dy : 0.0f;
        fit.m_fWindowXMax = m_fXMax;
        fit.m_fWindowXMin = m_fXMin;
        // The same mapping in the form the fit draws with, whichever way the axes run.
        const bool xReversed = IsXAxisReversed(doc) != 0, yReversed = IsYAxisReversed(doc) != 0;
        // Here the ends are named by their place on the screen, so the scales carry the sign of
        // the axis direction. Equal ends give scale 0 instead of a division by zero.
        fit.m_fPlotLeftE = xReversed ? m_fXMax : m_fXMin;
        fit.m_fPlotRightE = xReversed ? m_fXMin : m_fXMax;
        fit.m_fPlotBottomI = yReversed ? m_fYMax : m_fYMin;
        const float topI = yReversed ? m_fYMin : m_fYMax;
        fit.m_fPlotXScale = fit.m_fPlotRightE != fit.m_fPlotLeftE
                                ? float(m_nFrameRight - m_nFrameLeft) / (fit.m_fPlotRightE - fit.m_fPlotLeftE)
                                : 0.0f;
        fit.m_fPlotYScale =
            topI != fit.m_fPlotBottomI ? float(m_nFrameTop - m_nFrameBottom) / (topI - fit.m_fPlotBottomI) : 0.0f;
        fit.m_nPlotOrgX = m_ptPlotOrg.x;
        fit.m_nPlotOrgY = m_ptPlotOrg.y;
        fit.m_nPlotExtX = m_szPlotExt.cx;
        fit.m_nPlotExtY = m_szPlotExt.cy;
        doc.UpdateAllViews();
        StartAfterPaint(PaintOperation::CvFit, false);
        ++m_nRequestsStarted;
        dc.SetTextColor(platform::RGB(0, 0, 0));
        dc.SetTextAlign(platform::TA_LEFT);
    }

    // Curves.
    SwitchCurveSlot(dc, r, 0);
    // The second channel shown alone keeps slot 1's colour and style, the same as when both are
    // shown. It also leaves m_nSlot above 0, which brings up the legend.
    if (IsSweep(d.m_nTechnique) && d.m_nChannelShown == 1) SwitchCurveSlot(dc, r, 1);
    if (twoChannels) {
        DrawCurve(dc, r, first, last, limit, step, SegmentRule::None);
        SwitchCurveSlot(dc, r, m_nSlot + 1);
        DrawCurve(dc, r, secondFirst, secondLast, limit, step, SegmentRule::None);
    } else {
        DrawCurve(dc, r, first, last, limit, step, SegmentRule::Single);
        DrawCvFitCurve(dc, r, last, limit, step);
    }
    m_lastPaint.drewPlot = true;

    // The fitted line and its results: on the X-Y, peak-parameter and semilog plots when
    // their "Linear Curve Fitting" is ticked, always on the polarization resistance,
    // calibration and standard addition plots.
    if ((doc.m_bXyPlot && (doc.m_bXyLineFit || doc.m_bCalibrationPlot || doc.m_bStdAdditionPlot)) ||
        (doc.m_bPeakParamPlot && doc.m_bPeakParamLineFit) || (doc.m_bSemilogPlot && doc.m_bSemilogLineFit) ||
        doc.m_bSpecialPlot)
        DrawPolarizationResults(dc);

    // Comes after the curves because it leaves the inverting pen mode on.
    DrawTafelLines(dc);
    DrawSinglePlotTexts(dc, r, headerShown);
}

// Sets the plot area and the text area. Header and side texts take 5% of the height and 20% of the
// width; the user's scales then shrink the plot within the rest. A window of 1000 by 800 with both
// and scales of 1 gives a plot of 800 by 760 from the lower left corner, and a text area of about
// the full window.
void CLbView::SetSinglePlotViewport(DeviceContext& dc, CGraphRenderer& r, bool headerShown)
{
    double W = m_nClientWidth, H = m_nClientHeight;
    if (headerShown) H *= 0.95;
    if (m_bShowParams || m_bShowResults) W *= 0.8;
    // A scale outside 0 to 1, or of 0, counts as 1, so a bad setting cannot make the plot vanish
    // or leave the window.
    const double sx = g_appSettings.g_fXScale > 0 && g_appSettings.g_fXScale <= 1 ? g_appSettings.g_fXScale : 1.0;
    const double sy = g_appSettings.g_fYScale > 0 && g_appSettings.g_fYScale <= 1 ? g_appSettings.g_fYScale : 1.0;
    m_ptPlotOrg = {platform::TruncHeld<int>(W * (1 - sx) / 2),
                   platform::TruncHeld<int>(m_nClientHeight - H * (1 - sy) / 2)};
    m_szPlotExt = {platform::TruncHeld<int>(W * sx), platform::TruncHeld<int>(H * sy)};
    m_ptTextOrg = m_ptPlotOrg;
    m_szTextExt = m_szPlotExt;
    if (headerShown) m_szTextExt.cy = platform::TruncHeld<int>(m_szPlotExt.cy / 0.95);
    if (m_bShowParams || m_bShowResults || doc_.m_bResultsShown)
        m_szTextExt.cx = platform::TruncHeld<int>(m_szPlotExt.cx / 0.8);
    r.SetPlotMapping(&dc, m_ptPlotOrg.x, m_ptPlotOrg.y, m_szPlotExt.cx, m_szPlotExt.cy);
}

// Draws the result of a finished fit over the measured curve. While the fit runs, it draws itself
// and this does nothing.
void CLbView::DrawCvFitCurve(DeviceContext& dc, CGraphRenderer& r, int last, int limit, int step)
{
    CLbDoc& doc = doc_;
    if (doc.m_presentParams.m_nTechnique != TECH_CV || doc.m_bCvFitRunning || !CvFitShown()) return;
    // The fitted curve follows the data in the display arrays: its first point is only
    // moved to when it starts somewhere new, then the fitted points are drawn in the fit pen.
    const int start = doc.m_presentParams.m_nPointCount;
    if (start >= 1 && start < limit) {
        const float* X = doc.m_pXDisp.data();
        const float* Y = doc.m_pYDisp.data();
        g_nPointDrawMode = (X[start] != X[start - 1] && Y[start] != Y[start - 1]) ? 1 : 0;
        r.PlotPoint(&dc, X[start], Y[start]);
    }
    g_nPointDrawMode = 2;
    // The fitted points lie behind the measured ones, up to twice the last index or the end of the
    // arrays. With last = 1000 and 2000 points held, it draws 1001 to 1999.
    const long long fitEnd = std::min<long long>(2LL * last, limit);
    DrawCurve(dc, r, last + 1, int(fitEnd), limit, step, SegmentRule::None);
    if (!(doc.m_bZoomMode && doc.m_bZoomed && !m_bDragging) && doc.m_cvFit.drawFitRangeMarkers)
        doc.m_cvFit.drawFitRangeMarkers(dc);
    // The mode is shared by whatever is plotted next, so it is put back to ordinary drawing.
    g_nPointDrawMode = 0;
}

// A fit result counts only with an error from 0 up to 1e40; a NaN fails both comparisons and hides
// the curve and its labels.
bool CLbView::CvFitShown() const
{
    const CLbDoc& doc = doc_;
    return doc.m_bCvFitCurve && doc.m_dCvFitError >= 0 && doc.m_dCvFitError < 1e40;
}

// Draws one straight line per analysed branch, from E0 to the farther end of the stretch used. The
// line runs through the shared mark slots, so it is clamped to the frame like other mark lines.
void CLbView::DrawTafelLines(DeviceContext& dc)
{
    CLbDoc& doc = doc_;
    if (doc.m_presentParams.m_nTechnique != TECH_TAFEL || !doc.m_bTafelAnalysis) return;
    dc.SetROP2(platform::R2_NOT); // for the rest of the paint
    const size_t size = doc.m_pXRaw.size();
    const auto rawX = [&](int index, float& x) {
        if (index < 0 || size_t(index) >= size) return false;
        x = doc.m_pXRaw[size_t(index)];
        return true;
    };
    float e0 = 0;
    if (!rawX(doc.m_nTafelIndex[0], e0)) return;
    // Branch 1 anodic (indices 1, 2; the end farther above E0), 0 cathodic (3, 4; below).
    for (int branch : {1, 0}) {
        const int i1 = doc.m_nTafelIndex[branch ? 1 : 3], i2 = doc.m_nTafelIndex[branch ? 2 : 4];
        // Both indices at 0 mean that this branch has no line.
        if (i1 == 0 && i2 == 0) continue;
        float a = 0, b = 0;
        if (!rawX(i1, a) || !rawX(i2, b)) continue;
        const float e = branch ? std::max(a, b) : std::min(a, b);
        const float slope = doc.m_fTafelSlope[branch], intercept = doc.m_fTafelIntercept[branch];
        // Makes StoreMarkPoint use slots 2 and 3 for each branch; the call with end set has moved
        // the count on.
        m_nClickCount = 1;
        StoreMarkPoint(e0, intercept, 0);
        // The intercept is the value at E0 and not at zero potential. With E0 = 0.1, slope 5 and
        // intercept -6, the end at 0.3 is -6 + 0.2 x 5 = -5.
        StoreMarkPoint(e, intercept + (e - e0) * slope, 1);
        if (m_ptClick[2].y != 0 && m_ptClick[3].y != 0) {
            dc.MoveTo(m_ptClick[2].x, m_ptClick[2].y);
            dc.LineTo(m_ptClick[3].x, m_ptClick[3].y);
        }
        // The slots were only borrowed and are emptied, so the branch lines do not stay behind as
        // mark lines.
        m_ptClick[2] = m_ptClick[3] = {0, 0};
    }
}

// Writes the texts around the plot in an order that matters, since the legend and other texts move
// the shared line counter down. The parameters and results of the experiment appear only on a
// plain plot, not on derived or special ones.
void CLbView::DrawSinglePlotTexts(DeviceContext& dc, CGraphRenderer& r, bool headerShown)
{
    CLbDoc& doc = doc_;
    const ParamSet& p = doc.m_presentParams;
    const ParamSet& d = doc.m_displayedParams;

    platform::Font headerFont, resultsFont;
    r.CreateScaledFont(headerFont, ToLogFont(g_appSettings.g_fontGraph[2]));
    r.CreateScaledFont(resultsFont, ToLogFont(g_appSettings.g_fontGraph[4]));
    const platform::Font oldFont = dc.SelectObject(headerFont);
    if (headerShown) DrawHeaderOverPlot(dc, d.m_strHeader);
    const bool plainPlot = !doc.m_bResultsShown && !doc.m_bPointModifyMode && !doc.m_bXyPlot && !doc.m_bPeakParamPlot &&
                           !doc.m_bSemilogPlot && !doc.m_bSpecialPlot;
    if (m_bShowParams && plainPlot) DrawParameterText(dc);

    if (p.m_nTechnique == TECH_SMPL && d.m_bProcessed[15]) DrawSamplingSpectrumLine(dc);

    // Legend of the curve slots.
    if (m_nSlot > 0 && !d.m_bAuxSignal && !p.m_bQcm) {
        dc.SelectObject(resultsFont);
        DrawLegend(dc, r);
    }
    if (m_bShowResults && plainPlot) DrawResultText(dc);
    if (g_bInsertTextShown && doc.m_textLabels.count > 0) DrawInsertedTexts(dc);
    if (m_bPrinting) DrawProcessingHistory(dc);
    // The fit labels are left out of a picture that is meant for the clipboard.
    if (!m_bClipboardCopyPending) DrawCvFitLabels(dc);
    // The fonts made here end with this method, so the earlier font is selected again before they
    // go.
    dc.SelectObject(oldFont);
}

void CLbView::DrawCvFitLabels(DeviceContext& dc)
{
    CLbDoc& doc = doc_;
    if (doc.m_presentParams.m_nTechnique != TECH_CV || !CvFitShown()) return;
    const CLbDoc::CvFitState& fit = doc.m_cvFit;
    // The fit wrote these texts in Arial 10 pt; a paint shows them the same, whatever the
    // graph's text fonts are.
    const platform::Font fitFont = platform::PointSizeFont(dc, 10, "Arial");
    const platform::Font oldFont = dc.SelectObject(fitFont);
    dc.SetTextAlign(platform::TA_CENTER);
    dc.SetTextColor(platform::RGB(127, 127, 255));
    const int y = fit.m_bHeaderShown ? 9500 : 10000;
    // Uses the window stored when the fit was requested, not the axis now on display. The span is
    // the minimum less the maximum, which places the maximum at the left.
    const double span = double(fit.m_fWindowXMin) - fit.m_fWindowXMax;
    if (span != 0 && std::isfinite(span)) {
        const double k = 5800.0 / span;
        for (float limit : fit.m_fFitLimit) {
            std::string value = platform::Format("%.3f", double(limit));
            // Every trailing zero goes here (up to eight), then the point: "0.200" -> "0.2".
            for (int k = 0; k < 8 && value.size() > 1 && value.back() == '0'; ++k) platform::TrimTrailingZeros(value);
            if (value.size() > 1 && value.back() == '.') platform::TrimTrailingZeros(value);
            const double x = (double(limit) - fit.m_fWindowXMax) * k;
            // A limit too far away to convert to an int is skipped, and the other limits are still
            // labelled.
            if (!std::isfinite(x) || std::fabs(x) > 1e9) continue;
            dc.TextOut(platform::TruncHeld<int>(x) + m_nFrameLeft - 300, y, value + "V");
        }
    }
    dc.SetTextAlign(platform::TA_LEFT);
    dc.SetTextColor(doc.m_crText);
    std::string error = platform::Format("FitError=%6.4g", doc.m_dCvFitError);
    platform::TrimExponent(error);
    dc.SetBkMode(platform::OPAQUE);
    dc.TextOut(0, 1350, error);
    if (fit.drawElapsedTime) fit.drawElapsedTime(dc);
    if (oldFont.IsValid()) dc.SelectObject(oldFont);
}

// Writes the line for the spectrum bin in which the set frequency appears. A frequency above half
// the sampling rate shows up mirrored in the spectrum, so the bin is worked out from the folded
// value.
void CLbView::DrawSamplingSpectrumLine(DeviceContext& dc)
{
    const CLbDoc& doc = doc_;
    const ParamSet& p = doc.m_presentParams;
    const double interval = p.m_fSampleInterval;
    const double F = p.m_fFrequency;
    const double N = doc.m_nSmplPoints;
    if (!(interval > 0) || !std::isfinite(interval) || !std::isfinite(F) || F < 0 || !(N > 0)) return;
    double f = 1.0 / interval;
    long long m = 1;
    // Doubles the rate until it reaches the set frequency, and counts the factor in m. The bound
    // on m ends the loop for absurd frequencies.
    while (F > f && m < (1LL << 40)) {
        f *= 2;
        m *= 2;
    }
    const double bin = f / N;
    // With an interval of 0.001, 1000 points and 1500 Hz, the rate doubles to 2000 and m is 2. A
    // bin is then 2 Hz wide, 1500 folds to 500, that is bin 250, and the index is 250 x 2 = 500. A
    // frequency of 300 Hz stays below half the rate and gives index 300.
    const double at = F < f / 2 ? F / bin : (f - F) / bin;
    if (!std::isfinite(at) || at < 0 || at > 1e12) return;
    const long long index = platform::TruncHeld<long long>(at + 0.5) * m;
    const long long b = std::max(p.m_nPointCount, 0);
    const size_t size = std::min(doc.m_pXRaw.size(), doc.m_pYRaw.size());
    if (index < 0 || index + 2 * b >= (long long)size) return; // the phase rows must exist
    const float* X = doc.m_pXRaw.data();
    const float* Y = doc.m_pYRaw.data();
    // The two parts needed for the phase lie one and two rows of b points behind the amplitude;
    // the result is in degrees.
    const double phase = -std::atan2(double(Y[index + 2 * b]), double(Y[index + b])) * 180.0 / 3.1415927;
    const std::string text =
        platform::Format("Freq=%.1f  Total=%.4e  Phase=%.1f ", double(X[index]), double(Y[index]), phase);
    dc.TextOut(100, 3 * m_nLineHeight, text);
}

// Names each curve slot in use beside a sample of its line. The labels depend on technique,
// display kind and channel, and the first matching rule wins, so the general rule for a second
// current stands last.
void CLbView::DrawLegend(DeviceContext& dc, CGraphRenderer& r)
{
    const ParamSet& d = doc_.m_displayedParams;
    const int tech = d.m_nTechnique;
    const int kind = d.m_nDisplayMode;
    const int chan = SelectionIndex(d.m_nChannelShown);
    // Labels by technique; a slot that no rule names keeps its last label.
    const char* labels[4] = {nullptr, nullptr, nullptr, nullptr};
    bool skipFirst = false;
    if (tech == TECH_SWV && kind == 4) {
        labels[0] = "Forward", labels[1] = "Reverse";
    } else if (tech == TECH_SWV && kind == 5) {
        labels[0] = "Difference", labels[1] = "Forward", labels[2] = "Reverse";
    } else if (tech == TECH_SWV && kind == 6) {
        labels[0] = "Sum", labels[1] = "Forward", labels[2] = "Reverse";
    } else if (tech == TECH_IMP && (kind == 4 || kind == 7)) {
        labels[0] = "Z\"", labels[1] = "Z'";
    } else if (tech == TECH_DDPA && (chan == 1 || chan == 2)) {
        labels[0] = "Current 1", labels[1] = "Current 2", labels[2] = "Current 3", labels[3] = "Current 4";
    } else if (tech == TECH_SSTEP && kind == 1) {
        // The single-curve kinds of this technique leave out slot 0's line, and the label goes to
        // slot 1.
        skipFirst = true, labels[1] = "Current 2";
    } else if (tech == TECH_SSTEP && kind == 2) {
        skipFirst = true, labels[1] = "Current 3";
    } else if (tech == TECH_SSTEP && kind == 3) {
        labels[0] = "Current 1", labels[1] = "Current 2", labels[2] = "Current 3";
    } else if (d.m_bSecondI && (chan == 1 || chan == 2)) {
        labels[0] = "Current 1", labels[1] = "Current 2";
    }
    for (int j = 0; j < 4; ++j)
        if (labels[j]) m_strLegend[j] = labels[j];

    // The mapping is chosen before the font is measured, because the line height must be in the
    // same logical units as the text positions.
    SelectTextMapping(dc);
    platform::TextMetrics tm;
    dc.GetTextMetrics(&tm);
    m_nLineHeight = std::max(tm.tmHeight + tm.tmExternalLeading, 1);
    dc.SetBkMode(platform::TRANSPARENT);
    dc.SetTextAlign(platform::TA_LEFT);
    for (int j = 0; j <= m_nSlot && j < 10; ++j) {
        if (j == 0 && skipFirst) continue;
        DrawLegendSample(dc, r, j);
        dc.SetTextColor(g_appSettings.g_clrCurve[j]);
        dc.TextOut(8250, platform::TruncHeld<int>(9500 - m_nLineHeight * m_fTextLine), m_strLegend[j]);
        m_fTextLine += 1.0f;
    }
    // Leaves one empty line before the next text in the column.
    m_fTextLine += 1.0f;
}

// Draws a marker or a short line in the slot's style, half a line below the text's top so that it
// sits beside the middle of the words. It overwrites the renderer's curve fields, so the legend
// has to come after the curves.
void CLbView::DrawLegendSample(DeviceContext& dc, CGraphRenderer& r, int slot)
{
    const int style = r.m_bFourier ? 0 : g_appSettings.g_nCurveLegend[slot];
    r.m_crCurve = g_appSettings.g_clrCurve[slot];
    r.m_nCurveStyle = style;
    // Markers get a fixed width of 4 and lines a width of 1, whatever the curve's own size is, so
    // that samples fit within a text line.
    r.m_nCurveWidth = style != kStylePolyline ? 4 : 1;
    r.m_bPenUp = true;
    r.UpdateCurvePens(&dc);
    r.PrepareCurveStyle(&dc);
    const int y = platform::TruncHeld<int>(9500 - m_nLineHeight * (m_fTextLine + 0.5f));
    if (style != kStylePolyline) {
        r.DrawPointAt(&dc, 8100, y);
    } else {
        // The pen is up, so the first point only starts the line and the second draws it, 200
        // units long.
        r.DrawPointAt(&dc, 8000, y);
        r.DrawPointAt(&dc, 8200, y);
    }
}

} // namespace qrx
