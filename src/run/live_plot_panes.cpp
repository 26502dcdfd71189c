// The live plot's panes, axis directions, marker switches and the preparation of the
// renderer before a run's first point.
#include <algorithm>

#include "document/app_settings.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"
#include "view/renderer/settings_font.h"

namespace qrx {

namespace {

// Techniques whose X axis is a potential axis.
bool IsPotentialAxisTechnique(int t)
{
    switch (t) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_SCV:
    case TECH_TAFEL:
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    case TECH_ACV:
    case TECH_SHACV:
    case TECH_HMV:
    case TECH_DNPV:
    case TECH_IMPE:
    case TECH_SISECM:
    case TECH_FTACV: return true;
    default: return false;
    }
}

// Techniques whose Y axis is a current axis.
bool IsCurrentAxisTechnique(int t)
{
    switch (t) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_SCV:
    case TECH_CA:
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    case TECH_ACV:
    case TECH_SHACV:
    case TECH_IT:
    case TECH_BE:
    case TECH_HMV:
    case TECH_CP:
    case TECH_PSA:
    case TECH_IMPT:
    case TECH_DPA:
    case TECH_TPA:
    case TECH_DDPA:
    case TECH_CPCR:
    case TECH_DNPV:
    case TECH_OCPT:
    case TECH_IMPE:
    case TECH_ISTEP:
    case TECH_IPAD:
    case TECH_FTACV: return true;
    default: return false;
    }
}

// Techniques that use stacked rows, whose texts keep their size in squeezed rows.
bool IsRowTechnique(int t)
{
    return t == TECH_IT || t == TECH_DPA || t == TECH_TPA || t == TECH_DDPA || t == TECH_IPAD;
}

enum class Column { Full, Left, Right };

} // namespace

// ---- axis directions and markers ----------------------------------------------------------

int CRunEngine::GetXAxisReversal() const
{
    const int t = m_nTechnique;
    const bool potentialAxis =
        IsPotentialAxisTechnique(t) || (t == TECH_TPA && m_fIncrE != 0.0f) || (t == TECH_SSF && m_bSsfStepSegment != 1);
    const int invert = m_bInvertX ? 1 : 0;
    if (potentialAxis && m_bPotAxisLeft) return 1 - invert;
    return invert;
}

int CRunEngine::GetYAxisReversal() const
{
    const int invert = m_bInvertY ? 1 : 0;
    if (IsCurrentAxisTechnique(m_nTechnique) && !m_bCurrentAxisUp) return 1 - invert;
    return invert;
}

void CRunEngine::UseCurve1Markers(platform::DeviceContext* dc)
{
    m_plot.m_nCurveStyle = kStyleCircle;
    m_plot.m_nCurveWidth = 5;
    m_plot.m_crCurve = m_crCurve1;
    if (!dc) return;
    m_plot.UpdateCurvePens(dc);
    m_plot.PrepareCurveStyle(dc);
}

void CRunEngine::UseCurve2Markers(platform::DeviceContext* dc)
{
    m_plot.m_nCurveStyle = kStyleFilledCircle;
    m_plot.m_nCurveWidth = 5;
    m_plot.m_crCurve = m_crCurve2;
    if (!dc) return;
    m_plot.UpdateCurvePens(dc);
    m_plot.PrepareCurveStyle(dc);
}

// ---- panes -----------------------------------------------------------------------------------

void CRunEngine::SelectWholeArea(platform::DeviceContext* dc)
{
    const int W = m_nClientWidth, H = m_nClientHeight;
    m_plot.m_nDeviceWidth = W;
    m_plot.m_nDeviceHeight = H;
    if (!dc) return;
    dc->SetMapMode(platform::MM_ANISOTROPIC);
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(10000, 10000);
    dc->SetViewportOrg(0, H);
    dc->SetViewportExt(std::max(W, 1), -std::max(H, 1));
}

void CRunEngine::SetPaneViewport(platform::DeviceContext* dc, int ox, int oy, int ex, int ey, int pane)
{
    if (dc) {
        dc->SetMapMode(platform::MM_ANISOTROPIC);
        dc->SetWindowOrg(0, 0);
        dc->SetWindowExt(10000, 10000);
        dc->SetViewportOrg(ox, oy);
        // The context refuses a zero extent; the empty pane keeps one device unit instead
        // of the previous pane's size.
        dc->SetViewportExt(std::max(ex, 1), -std::max(ey, 1));
    }
    m_plot.m_nDeviceWidth = ex;
    m_plot.m_nDeviceHeight = ey;
    m_plot.m_bXReversed = GetXAxisReversal() != 0;
    m_plot.m_bYReversed = GetYAxisReversal() != 0;
    if (pane >= 0 && pane < 6) {
        m_plot.m_fYMin = m_fPaneYMin[pane];
        m_plot.m_fYMax = m_fPaneYMax[pane];
    }
}

namespace {

// The half pane: left or right of the client area with the range of its block words.
struct HalfPane {
    int ox, oy, ex, ey;
};

HalfPane HalfPlace(int W, int H, bool right)
{
    HalfPane p;
    const int margin = platform::TruncHeld<int>(0.05 * W);
    p.ox = right ? W / 2 + margin : margin;
    p.oy = H - platform::TruncHeld<int>(0.05 * H);
    p.ex = platform::TruncHeld<int>(W / 2 * 0.9);
    p.ey = platform::TruncHeld<int>(0.9 * H);
    return p;
}

// The vertical place of stacked row `row` (1..3) for `rows` rows; false when the row does not
// exist and nothing is to change.
bool RowPlace(int row, int rows, int H, int* oy, int* ey)
{
    const int bottomMargin = platform::TruncHeld<int>(0.02 * H);
    if (row == 1) {
        if (rows != 2 && rows != 3) return false;
        *oy = H - bottomMargin;
        *ey = platform::TruncHeld<int>((rows == 2 ? 0.48 : 0.32) * H);
        return true;
    }
    if (row == 2) {
        if (rows == 2) {
            *oy = H - platform::TruncHeld<int>(H / 2 + 0.02 * H);
            *ey = platform::TruncHeld<int>(0.48 * H);
        } else if (rows == 3) {
            *oy = H - platform::TruncHeld<int>(H / 3 + 0.02 * H);
            *ey = platform::TruncHeld<int>(0.32 * H);
        } else {
            *oy = 0; // an empty pane at the top edge
            *ey = 0;
        }
        return true;
    }
    *oy = H - platform::TruncHeld<int>(2 * H / 3 + 0.02 * H);
    *ey = platform::TruncHeld<int>(0.32 * H);
    return true;
}

} // namespace

static void SelectHalf(CRunEngine& e, platform::DeviceContext* dc, bool right)
{
    const HalfPane p = HalfPlace(e.m_nClientWidth, e.m_nClientHeight, right);
    e.SetPaneViewport(dc, p.ox, p.oy, p.ex, p.ey, -1);
    const int w = right ? 90 : 86;
    e.m_plot.m_fXMin = e.m_block.F(w);
    e.m_plot.m_fXMax = e.m_block.F(w + 1);
    e.m_plot.m_fYMin = e.m_block.F(w + 2);
    e.m_plot.m_fYMax = e.m_block.F(w + 3);
}

static void SelectRow(CRunEngine& e, platform::DeviceContext* dc, Column column, int row)
{
    const int W = e.m_nClientWidth, H = e.m_nClientHeight;
    int oy = 0, ey = 0;
    if (!RowPlace(row, e.m_block.I(179), H, &oy, &ey)) return;
    int ox = 0, ex = W;
    if (column == Column::Left) {
        ox = platform::TruncHeld<int>(0.025 * W);
        ex = platform::TruncHeld<int>(W / 2 * 0.9);
    } else if (column == Column::Right) {
        ox = platform::TruncHeld<int>(W / 2 + 0.025 * W);
        ex = platform::TruncHeld<int>(W / 2 * 0.9);
    }
    const int pane = (column == Column::Right ? 3 : 0) + row - 1;
    e.SetPaneViewport(dc, ox, oy, ex, ey, pane);
}

void CRunEngine::SelectLeftPane(platform::DeviceContext* dc) { SelectHalf(*this, dc, false); }
void CRunEngine::SelectRightPane(platform::DeviceContext* dc) { SelectHalf(*this, dc, true); }
void CRunEngine::SelectPaneRow1(platform::DeviceContext* dc) { SelectRow(*this, dc, Column::Full, 1); }
void CRunEngine::SelectPaneRow2(platform::DeviceContext* dc) { SelectRow(*this, dc, Column::Full, 2); }
void CRunEngine::SelectPaneRow3(platform::DeviceContext* dc) { SelectRow(*this, dc, Column::Full, 3); }
void CRunEngine::SelectLeftPaneRow1(platform::DeviceContext* dc) { SelectRow(*this, dc, Column::Left, 1); }
void CRunEngine::SelectLeftPaneRow2(platform::DeviceContext* dc) { SelectRow(*this, dc, Column::Left, 2); }
void CRunEngine::SelectLeftPaneRow3(platform::DeviceContext* dc) { SelectRow(*this, dc, Column::Left, 3); }
void CRunEngine::SelectRightPaneRow1(platform::DeviceContext* dc) { SelectRow(*this, dc, Column::Right, 1); }
void CRunEngine::SelectRightPaneRow2(platform::DeviceContext* dc) { SelectRow(*this, dc, Column::Right, 2); }
void CRunEngine::SelectRightPaneRow3(platform::DeviceContext* dc) { SelectRow(*this, dc, Column::Right, 3); }

// ---- preparation ---------------------------------------------------------------------------

void CRunEngine::PrepareLivePlot(platform::DeviceContext* dc)
{
    CGraphRenderer& r = m_plot;
    const CAppSettings& s = g_appSettings;

    // Technique, axes drawn, directions.
    r.m_nTechnique = m_nTechnique;
    r.m_bDrawAxes = true;
    r.m_bNoSweepTimeTitle = true; // a sweep is drawn against potential while it runs
    r.m_bXReversed = GetXAxisReversal() != 0;
    r.m_bYReversed = GetYAxisReversal() != 0;

    // Ranges; block words 463 and 464 are the present Y scales of the two channels from now.
    r.m_fXMin = m_fLowE;
    r.m_fXMax = m_fHighE;
    m_block.F(463) = m_fSens;
    m_block.F(464) = m_fSens2;
    r.m_fYMin = -m_block.F(463);
    r.m_fYMax = m_block.F(463);

    // Extents and the display options of the configuration.
    SelectWholeArea(dc);
    r.m_bGridX = s.g_bXGrid != 0;
    r.m_bGridY = s.g_bYGrid != 0;
    r.m_nGridStyle = s.g_nGridLine;
    r.m_nAxisWidth = s.g_nAxisThickness;
    r.m_nXAxisLabelMode = s.g_nXAxisLabelStyle;
    r.m_nYAxisLabelMode = s.g_nYAxisLabelStyle;
    r.m_crBackground = s.g_clrBackground;
    r.m_crGrid = s.g_clrGrid;
    r.m_crAxis = s.g_clrAxis;
    r.m_crLabel = s.g_clrFont[0];
    r.m_crTitle = s.g_clrFont[1];
    r.m_crCurve = m_crCurve1;
    r.m_lfLabel = ToLogFont(s.g_fontGraph[0]);
    r.m_lfTitle = ToLogFont(s.g_fontGraph[1]);
    r.m_lfText = ToLogFont(s.g_fontGraph[5]);

    // A triple pulse run that scans the potential draws one plot against potential.
    if (m_nTechnique == TECH_TPA && m_fIncrE > 0.0005f) m_block.I(179) = 1;

    // Squeezed rows keep their texts' size.
    const int rows = m_block.I(179);
    if (IsRowTechnique(m_nTechnique) && (rows == 2 || rows == 3)) {
        r.m_lfLabel.height *= 2;
        r.m_lfLabel.width = 0;
        r.m_lfTitle.height *= 2;
        r.m_lfTitle.width = 0;
    }

    // One dot per point for the line and dot styles, else the chosen marker.
    if (m_nMarkerStyleOpt == kStylePolyline || m_nMarkerStyleOpt == kStylePixel) {
        r.m_nCurveStyle = kStylePixel;
    } else {
        r.m_nCurveStyle = m_nMarkerStyleOpt;
        r.m_nCurveWidth = std::max(m_nCurveWidthOpt, 1);
    }

    // Title selectors.
    r.m_nPlotKind = 0;
    if (m_nTechnique == TECH_BE) r.m_nPlotKind = 20;
    if (m_nTechnique == TECH_TPA) r.m_nPlotKind = m_fIncrE != 0.0f ? 1 : 0;
    if (m_block.I(175) != 0) r.m_nPlotKind = 21;
    r.m_bShowVoltage = false;
    r.m_nEcnMode = m_nNoiseMode;
    if (m_nTechnique == TECH_PSC) r.m_nImageKind = m_nProbeScanKind;
    m_nPlotChannel = 0;

    r.SetAxisTitles();
    if (dc) {
        r.CreatePens(dc);
        r.FillBackground(dc);
    }
    m_bLivePlotReady = 1;
}

void CRunEngine::ShowLivePlot(bool force)
{
    if (!m_showDrawing) return;
    const uint32_t now = platform::GetClock().TickCount();
    if (!force && now - m_dwLastShowTick < kShowIntervalMs) return;
    m_dwLastShowTick = now;
    m_showDrawing();
}

} // namespace qrx
