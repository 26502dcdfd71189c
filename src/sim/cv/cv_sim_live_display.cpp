// The live display of a CV simulation (see cv_sim_live_display.h).
#include "sim/cv/cv_sim_live_display.h"

#include <cmath>
#include <string>

#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "sim/cv/cv_simulator.h"

namespace qrx {

namespace {

// Shortest pause between two on-screen updates of the image: drawing goes on every step,
// showing it that often would cost more than the simulation.
constexpr uint32_t kShowIntervalMs = 30;

int Trunc(double v) { return platform::TruncHeld<int>(v); }

} // namespace

CvSimLiveDisplay::CvSimLiveDisplay(DeviceContext& dc, const CvSimDisplaySettings& settings,
                                   std::function<platform::Size()> plotSize, std::function<void()> show)
    : dc_(dc), s_(settings), plotSize_(std::move(plotSize)), show_(std::move(show))
{}

std::string CvSimLiveDisplay::ReadoutText(int surface, int segment, double e, double i)
{
    return platform::Format(surface ? "Seg = %ld, E = %+.3fV  i = %+.3eA " : "Seg = %ld  E = %+.3fV  i = %+.3eA ",
                            static_cast<long>(segment + 1), e, i);
}

int CvSimLiveDisplay::IsXReversed() const
{
    if ((m_nTechnique == 0 || m_nTechnique == 1) && s_.potentialAxisLeft) return s_.invertX ? 0 : 1;
    return s_.invertX ? 1 : 0;
}

int CvSimLiveDisplay::IsYReversed() const
{
    if ((m_nTechnique != 0 && m_nTechnique != 1) || s_.currentAxisUp) return s_.invertY ? 1 : 0;
    return s_.invertY ? 0 : 1;
}

float CvSimLiveDisplay::Wrap(float y) const
{
    const double ymax = m_renderer.m_fYMax, ymin = m_renderer.m_fYMin;
    const double span = ymax - ymin;
    if (!(span > 0.0) || !std::isfinite(y)) return y;
    double v = y;
    if (v > ymax) v -= (Trunc((v - ymax) / span) + 1) * span;
    else if (v < ymin) v += (Trunc((ymin - v) / span) + 1) * span;
    return static_cast<float>(v);
}

void CvSimLiveDisplay::MapWhole() { m_renderer.SetPlotMapping(&dc_, 0, m_nHeight, m_nWidth, m_nHeight); }

void CvSimLiveDisplay::SetupCurrentPane()
{
    if (m_bShowProfiles) {
        m_renderer.SetPlotMapping(&dc_, Trunc(0.05 * m_nWidth), m_nHeight - Trunc(0.05 * m_nHeight),
                                  Trunc(m_nWidth / 2 * 0.9), Trunc(0.9 * m_nHeight));
    } else {
        MapWhole();
    }
    m_renderer.m_fXMin = m_fCurXMin;
    m_renderer.m_fXMax = m_fCurXMax;
    m_renderer.m_fYMin = m_fCurYMin;
    m_renderer.m_fYMax = m_fCurYMax;
    m_renderer.m_bXReversed = IsXReversed() != 0;
    m_renderer.m_bYReversed = IsYReversed() != 0;
}

void CvSimLiveDisplay::SetupProfilePane()
{
    m_renderer.SetPlotMapping(&dc_, Trunc(m_nWidth / 2 + Trunc(0.05 * m_nWidth)), m_nHeight - Trunc(0.05 * m_nHeight),
                              Trunc(m_nWidth / 2 * 0.9), Trunc(0.9 * m_nHeight));
    m_renderer.m_fXMin = m_fProfXMin;
    m_renderer.m_fXMax = m_fProfXMax;
    m_renderer.m_fYMin = m_fProfYMin;
    m_renderer.m_fYMax = m_fProfYMax;
    m_renderer.m_bXReversed = false;
    m_renderer.m_bYReversed = false;
}

void CvSimLiveDisplay::UseCurrentPen()
{
    m_renderer.m_crCurve = s_.curve[0];
    m_renderer.m_nCurveStyle = kStylePixel;
    m_renderer.m_bDrawAxes = false;
    m_renderer.UpdateCurvePens(&dc_);
    m_renderer.PrepareCurveStyle(&dc_);
}

// Axes of the current pane on the present mapping; the rounded ranges become the pane's.
void CvSimLiveDisplay::DrawCurrentAxes()
{
    CGraphRenderer& r = m_renderer;
    r.m_bGridX = s_.gridX != 0;
    r.m_bGridY = s_.gridY != 0;
    r.m_bConcProfile = false;
    r.SetAxisTitles();
    r.m_fXMin = m_fCurXMin;
    r.m_fXMax = m_fCurXMax;
    r.m_fYMin = -m_fFullScale;
    r.m_fYMax = m_fFullScale;
    r.m_bXReversed = IsXReversed() != 0;
    r.m_bYReversed = IsYReversed() != 0;
    r.m_bDrawAxes = true;
    r.DrawXAxis(&dc_);
    r.DrawYAxis(&dc_);
    m_fCurXMin = r.m_fXMin;
    m_fCurXMax = r.m_fXMax;
    m_fCurYMin = r.m_fYMin;
    m_fCurYMax = r.m_fYMax;
}

void CvSimLiveDisplay::DrawProfileAxes()
{
    CGraphRenderer& r = m_renderer;
    r.m_bGridX = false;
    r.m_bGridY = false;
    r.m_bConcProfile = true;
    r.SetAxisTitles();
    r.m_fXMin = 0.0f;
    r.m_fXMax = s_.distRange;
    r.m_fYMin = 0.0f;
    r.m_fYMax = s_.concRange;
    r.m_bXReversed = false;
    r.m_bYReversed = false;
    r.m_bDrawAxes = true;
    r.DrawXAxis(&dc_);
    r.DrawYAxis(&dc_);
    m_fProfXMin = r.m_fXMin;
    m_fProfXMax = r.m_fXMax;
    m_fProfYMin = r.m_fYMin;
    m_fProfYMax = r.m_fYMax;
}

void CvSimLiveDisplay::DrawLegend(const CCvSimulator& sim)
{
    m_renderer.SetPlotMapping(&dc_, m_nWidth / 2, m_nHeight, m_nWidth / 2, m_nHeight);
    dc_.SelectObject(readoutFont_);
    dc_.SetTextColor(s_.curve[0]);
    dc_.SetTextAlign(platform::TA_LEFT);
    dc_.TextOut(4000, m_nTextLine, "Species:");
    // The letters are spaced in character widths of this half's own units, which are twice
    // as fine as those of the whole area: measured there, they would overlap the caption.
    platform::TextMetrics tm;
    dc_.GetTextMetrics(&tm);
    m_nLegendCharWidth = tm.tmAveCharWidth;
    const double c = m_nLegendCharWidth;
    for (int s = 1; s <= sim.m_nSpecies && s <= kMaxSpecies; ++s) {
        dc_.SetTextColor(s_.curve[s]);
        dc_.TextOut(Trunc(8 * c + 4000 + 1.5 * c * s), m_nTextLine, std::string(1, sim.m_szSpecies[s]));
    }
    dc_.SetTextColor(s_.readout);
}

void CvSimLiveDisplay::Begin(const CCvSimulator& sim)
{
    const platform::Size size = plotSize_ ? plotSize_() : platform::Size{640, 480};
    m_nWidth = size.cx > 0 ? size.cx : 1;
    m_nHeight = size.cy > 0 ? size.cy : 1;
    m_bShowProfiles = sim.m_bShowProfiles ? 1 : 0;
    m_nTechnique = sim.m_nTechnique;
    m_fFullScale = 1e-15f;
    m_fCurXMin = sim.m_fLowE;
    m_fCurXMax = sim.m_fHighE;
    m_fCurYMin = -m_fFullScale;
    m_fCurYMax = m_fFullScale;
    m_nProfileInterval = Trunc(0.0101 / sim.m_fStep);
    if (m_nProfileInterval < 1) m_nProfileInterval = 1;
    m_nProfileCountdown = m_nProfileInterval;

    // 1. The whole area and the readout font.
    MapWhole();
    CGraphRenderer& r = m_renderer;
    r.m_nFontScale = 25;
    r.CreateScaledFont(readoutFont_, s_.liveFont);
    oldFont_ = dc_.SelectObject(readoutFont_);
    platform::TextMetrics tm;
    dc_.GetTextMetrics(&tm);
    m_nTextLine = tm.tmHeight + 3 * tm.tmExternalLeading;
    m_nAveCharWidth = tm.tmAveCharWidth;

    // 2. Renderer settings.
    r.m_nTechnique = sim.m_nTechnique;
    r.m_bNoSweepTimeTitle = true;
    r.m_bGridX = s_.gridX != 0;
    r.m_bGridY = s_.gridY != 0;
    r.m_nXDivisions = 0;
    r.m_nYDivisions = 0;
    r.m_nAxisWidth = s_.axisWidth;
    r.m_nXAxisLabelMode = s_.xLabelMode;
    r.m_nYAxisLabelMode = s_.yLabelMode;
    r.m_crBackground = s_.background;
    r.m_crGrid = s_.grid;
    r.m_crAxis = s_.axis;
    r.m_crLabel = s_.label;
    r.m_crTitle = s_.title;
    r.m_crCurve = s_.curve[0];
    r.m_lfLabel = s_.labelFont;
    r.m_lfTitle = s_.titleFont;
    r.m_lfText = s_.liveFont;
    r.m_nCurveStyle = kStylePixel;
    r.m_nGridStyle = s_.gridStyle;
    r.m_bDimensionless = sim.m_bDimensionless != 0;
    r.m_bConcProfile = false;
    r.SetAxisTitles();
    r.CreatePens(&dc_);
    r.FillBackground(&dc_);

    if (m_bShowProfiles) {
        // 3. Current pane left, profile pane right, the legend over the right half.
        SetupCurrentPane();
        DrawCurrentAxes();
        SetupProfilePane();
        DrawProfileAxes();
        DrawLegend(sim);
    } else {
        // 4. One pane over the whole area.
        MapWhole();
        DrawCurrentAxes();
    }
    // 5. The readout's colour.
    dc_.SetTextColor(s_.readout);
    UseCurrentPen();
    ShowNow(true);
}

void CvSimLiveDisplay::DrawProfiles(const CCvSimulator& sim)
{
    ++m_nProfileDraws;
    SetupProfilePane();
    CGraphRenderer& r = m_renderer;
    r.DrawFrameBox(&dc_);
    // Profiles are lines: a pixel per box would show a surface species as two dots.
    r.m_nCurveStyle = kStylePolyline;
    r.m_bDrawAxes = false;
    for (int s = 1; s <= sim.m_nSpecies && s <= kMaxSpecies; ++s) {
        r.m_crCurve = s_.curve[s];
        r.UpdateCurvePens(&dc_);
        r.PrepareCurveStyle(&dc_);
        r.m_bPenUp = true;
        if (sim.m_bSurface) {
            const float c = static_cast<float>(sim.Conc(0, s));
            r.PlotPoint(&dc_, 0.0f, c);
            r.PlotPoint(&dc_, 1.0f, c);
        } else {
            const int boxes = sim.m_nBoxes;
            const double far = boxes > 0 && boxes < kMaxBoxes ? sim.m_dBoxPos[boxes] : 0.0;
            if (!(far > 0.0)) continue;
            for (int g = 1; g <= boxes; ++g)
                r.PlotPoint(&dc_, static_cast<float>(sim.m_dBoxPos[g] / far), static_cast<float>(sim.Conc(g, s)));
        }
    }
    UseCurrentPen();
}

void CvSimLiveDisplay::ReplotPoints(const CCvSimulator& sim, int count)
{
    UseCurrentPen();
    const int n = std::min<int>(count, static_cast<int>(std::min(sim.m_pE.size(), sim.m_pI.size())));
    for (int k = 0; k < n; ++k) m_renderer.PlotPoint(&dc_, sim.m_pE[size_t(k)], Wrap(sim.m_pI[size_t(k)]));
}

void CvSimLiveDisplay::AutoScaleCurrent(const CCvSimulator& sim, double i, int count)
{
    if (std::fabs(i) < 1.00001 * static_cast<double>(m_fFullScale)) return;
    double m = std::fabs(i);
    if (!std::isfinite(m) || m <= 0.0) return;
    int k = 0;
    while (m > 10.0001) {
        m /= 10.0;
        ++k;
    }
    while (m < 0.999999) {
        m *= 10.0;
        --k;
    }
    m = m > 4.99 ? 10.0 : (m < 1.99 ? 2.0 : 5.0);
    m_fFullScale = static_cast<float>(m * std::pow(10.0, k));
    ++m_nRescales;

    if (m_bShowProfiles) SetupCurrentPane();
    else MapWhole();
    m_renderer.FillBackground(&dc_);
    DrawCurrentAxes();
    ReplotPoints(sim, count);
}

void CvSimLiveDisplay::Step(const CCvSimulator& sim, int point, int segment, double e, double i, bool /*profiles*/)
{
    // 1. The profile pane about every 10 mV of sweep.
    if (m_bShowProfiles) {
        if (--m_nProfileCountdown <= 0) {
            m_nProfileCountdown = m_nProfileInterval;
            DrawProfiles(sim);
        }
        SetupCurrentPane();
    }
    // 2. The current axis follows the current.
    AutoScaleCurrent(sim, i, point + 1);
    // 3. The point, wrapped into the axis.
    if (m_bShowProfiles) SetupCurrentPane();
    else {
        MapWhole();
        m_renderer.m_fXMin = m_fCurXMin;
        m_renderer.m_fXMax = m_fCurXMax;
        m_renderer.m_fYMin = m_fCurYMin;
        m_renderer.m_fYMax = m_fCurYMax;
    }
    m_renderer.PlotPoint(&dc_, static_cast<float>(e), Wrap(static_cast<float>(i)));
    // 4. The readout over the whole area; its trailing blanks cover a longer one before.
    MapWhole();
    dc_.SelectObject(readoutFont_);
    dc_.SetTextColor(s_.readout);
    dc_.SetTextAlign(platform::TA_LEFT);
    dc_.SetBkMode(platform::OPAQUE);
    dc_.SetBkColor(s_.background);
    dc_.TextOut(100, m_nTextLine, ReadoutText(sim.m_bSurface, segment, e, i));
    dc_.SetBkMode(platform::TRANSPARENT);
    ShowNow(false);
}

void CvSimLiveDisplay::Redraw(const CCvSimulator& sim)
{
    ++m_nFullRedraws;
    const platform::Size size = plotSize_ ? plotSize_() : platform::Size{m_nWidth, m_nHeight};
    if (size.cx > 0) m_nWidth = size.cx;
    if (size.cy > 0) m_nHeight = size.cy;
    MapWhole();
    m_renderer.FillBackground(&dc_);
    if (m_bShowProfiles) {
        SetupProfilePane();
        DrawProfileAxes();
        DrawLegend(sim);
        SetupCurrentPane();
    }
    DrawCurrentAxes();
    ReplotPoints(sim, sim.m_nPoints);
    ShowNow(true);
}

void CvSimLiveDisplay::End(const CCvSimulator& /*sim*/)
{
    m_renderer.DeletePens(&dc_);
    dc_.SelectObject(oldFont_);
    ShowNow(true);
}

void CvSimLiveDisplay::ShowNow(bool force)
{
    if (!show_) return;
    const uint32_t now = platform::GetClock().TickCount();
    if (!force && now - lastShow_ < kShowIntervalMs) return;
    lastShow_ = now;
    show_();
}

} // namespace qrx
