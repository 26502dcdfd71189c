// The multi-plot layouts of the paint: the present data with the selected files overlaid in
// one plot (1), side by side in a grid (2), the two stacked panels of a two-curve display (3)
// and the channels of a multichannel run in a grid or in one plot (4).
//
// The selected files are loaded one after the other into the document's displayed set and
// display arrays while the paint goes on (CLbDoc::LoadOverlayFile); every layout leaves the
// present data on display and the selection ready to be taken again by the next paint.
#include <algorithm>
#include <cmath>
#include <vector>

#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/ui_host.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"
#include "view/renderer/graph_renderer.h"
#include "view/renderer/settings_font.h"

namespace qrx {

using platform::DeviceContext;

namespace {

// Number of points the display arrays can hold for an index range.
int ArrayLimit(const CLbDoc& doc)
{
    // Both arrays are read with the same index, so the shorter one sets the limit.
    const size_t n = std::min(doc.m_pXDisp.size(), doc.m_pYDisp.size());
    // The size is capped before the cast, so a huge array cannot turn into a negative int limit.
    return int(std::min<size_t>(n, size_t(INT32_MAX)));
}

double ScaleX()
{
    // A fraction in (0, 1] is used as it stands. Zero, a negative value, a value above 1 and NaN
    // all fail the test and give the full size, so a plot extent neither vanishes nor outgrows its
    // area.
    const float s = g_appSettings.g_fXScale;
    return s > 0 && s <= 1 ? s : 1.0;
}

double ScaleY()
{
    const float s = g_appSettings.g_fYScale;
    return s > 0 && s <= 1 ? s : 1.0;
}

// The name of a path after its last folder separator.
std::string FileNameOf(const std::string& path)
{
    // A path without a slash is returned whole and one that ends in a slash gives an empty name:
    // "data/run1" gives "run1". A backslash does not count as a separator.
    const size_t sep = path.find_last_of('/');
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The displayed index range, inside the arrays.
struct IndexRange {
    int first = 0, last = 0;
};

// The range is half-open: the copies in these layouts stop before last. The lower bound for last
// is the first index already clamped, so stored indices 50 and 20 give 50 to 50, an empty range,
// never a reversed one. It has to be taken again after each load, because the load changes the
// displayed set.
IndexRange DisplayedRange(const CLbDoc& doc)
{
    const int limit = ArrayLimit(doc);
    const ParamSet& d = doc.m_displayedParams;
    IndexRange range;
    range.first = std::clamp(d.m_nFirstIndex, 0, limit);
    range.last = std::clamp(d.m_nLastIndex, range.first, limit);
    return range;
}

// An X-Y plot keeps its points, counts and texts in the displayed set and arrays, which the
// files loaded meanwhile overwrite: they are kept aside and put back after the layout.
class SavedXyPlot {
public:
    // Must be built before the first overlay file is loaded. For a plot of another kind it copies
    // nothing, and the layouts call PrepareDisplayData instead.
    explicit SavedXyPlot(CLbDoc& doc) : doc_(doc), active_(doc.m_bXyPlot != 0)
    {
        if (!active_) return;
        set_ = doc.m_displayedParams;
        // The copy runs from index 0 up to the end of the displayed range, not from its first
        // index, so Restore can write the points back at the same positions.
        const size_t n = size_t(DisplayedRange(doc).last);
        x_.assign(doc.m_pXDisp.begin(), doc.m_pXDisp.begin() + std::min(n, doc.m_pXDisp.size()));
        y_.assign(doc.m_pYDisp.begin(), doc.m_pYDisp.begin() + std::min(n, doc.m_pYDisp.size()));
    }
    bool Active() const { return active_; }
    // Puts back the whole displayed set and the kept points. std::copy does not check the target,
    // so the display arrays must still be at least as long as the kept part. Points behind that
    // part stay as the last load left them.
    void Restore()
    {
        if (!active_) return;
        doc_.m_displayedParams = set_;
        std::copy(x_.begin(), x_.end(), doc_.m_pXDisp.begin());
        std::copy(y_.begin(), y_.end(), doc_.m_pYDisp.begin());
    }

private:
    CLbDoc& doc_;
    // Taken once at construction, so a later change of the document's X-Y flag cannot make Restore
    // skip its work or write back a set that was never kept.
    bool active_;
    ParamSet set_;
    std::vector<float> x_, y_;
};

} // namespace

// --- shared pieces ---------------------------------------------------------------------------

void CLbView::DrawAxesOver(DeviceContext& dc, CGraphRenderer& r, float x0, float x1, float y0, float y1)
{
    // The range goes in through the renderer's members, because DrawXAxis and DrawYAxis take no
    // limits as arguments and may round the ones they find there.
    r.m_fXMin = x0;
    r.m_fXMax = x1;
    r.m_fYMin = y0;
    r.m_fYMax = y1;
    r.m_bDrawAxes = m_bShowAxis != 0; // the curves of an earlier plot switched them off
    r.DrawXAxis(&dc);
    r.DrawYAxis(&dc);
    // The range and frame edges are read back only after both axes are drawn.
    // DrawAxesOverFrozenRange stores this range, and the header functions place their text by
    // these frame edges, so a header drawn before the axes would use the edges of an earlier plot.
    m_fXMin = r.m_fXMin;
    m_fXMax = r.m_fXMax;
    m_fYMin = r.m_fYMin;
    m_fYMax = r.m_fYMax;
    m_nFrameLeft = r.m_nFrameLeft;
    m_nFrameRight = r.m_nFrameRight;
    m_nFrameBottom = r.m_nFrameBottom;
    m_nFrameTop = r.m_nFrameTop;
    ++m_lastPaint.cells;
}

// Without zoom the range travels from the frozen values to the axes and, rounded, back into the
// frozen values, so the caller must have computed the Y range first. With zoom the view's present
// range is drawn and the set is neither read nor written, which keeps the full range for the time
// after the zoom.
void CLbView::DrawAxesOverFrozenRange(DeviceContext& dc, CGraphRenderer& r, ParamSet& p, bool zoomed)
{
    if (!zoomed) {
        m_fXMin = p.m_fFreezeX[0];
        m_fXMax = p.m_fFreezeX[1];
        m_fYMin = p.m_fFreezeY[0];
        m_fYMax = p.m_fFreezeY[1];
    }
    DrawAxesOver(dc, r, m_fXMin, m_fXMax, m_fYMin, m_fYMax);
    if (!zoomed) { // the rounded axis ends become the frozen range
        p.m_fFreezeX[0] = m_fXMin;
        p.m_fFreezeX[1] = m_fXMax;
        p.m_fFreezeY[0] = m_fYMin;
        p.m_fFreezeY[1] = m_fYMax;
    }
}

// The position is in the units of whatever mapping is current, and the font is the one selected,
// so the caller sets both. The centred alignment stays on the device afterwards; BeginLegendBox
// sets it back to left.
void CLbView::DrawCentredHeaderText(DeviceContext& dc, int x, int y, const std::string& text)
{
    dc.SetBkMode(platform::TRANSPARENT);
    dc.SetTextColor(g_appSettings.g_clrFont[2]);
    dc.SetTextAlign(platform::TA_CENTER);
    dc.TextOut(x, y, text);
}

// Maps the plot's width and the text area's height to 10000 units each, with y growing upwards, so
// adding 500 to the frame top lies above the frame. The text is centred on the frame, not on the
// window: edges at 1500 and 9500 put it at 5500. Needs the frame edges from an earlier
// DrawAxesOver.
void CLbView::DrawHeaderOverPlot(DeviceContext& dc, const std::string& header)
{
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(m_ptPlotOrg.x, m_ptTextOrg.y);
    // The lower bound of 1 keeps the extent from becoming zero in a collapsed window, and the
    // minus sign turns the y axis upwards from the origin.
    dc.SetViewportExt(std::max(m_szPlotExt.cx, 1), -std::max(m_szTextExt.cy, 1));
    DrawCentredHeaderText(dc, (m_nFrameLeft + m_nFrameRight) / 2, m_nFrameTop + 500, header);
}

// Here the 10000 units span the whole client area, so x = 5000 is its middle whatever the grid
// looks like. The height still follows the frame top of the cell whose axes were drawn last.
void CLbView::DrawHeaderOverSurface(DeviceContext& dc, const std::string& header)
{
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(0, m_nClientHeight);
    dc.SetViewportExt(std::max(m_nClientWidth, 1), -std::max(m_nClientHeight, 1));
    DrawCentredHeaderText(dc, 5000, m_nFrameTop + 500, header);
}

// The caller selects the legend font first, and the text mapping is set before the metrics are
// read, since they are returned in logical units of that mapping. The line counter is not reset,
// so the entries go on from the line where it stands.
void CLbView::BeginLegendBox(DeviceContext& dc)
{
    SelectTextMapping(dc);
    platform::TextMetrics tm;
    dc.GetTextMetrics(&tm);
    m_nLineHeight = std::max(tm.tmHeight + tm.tmExternalLeading, 1);
    dc.SetBkMode(platform::TRANSPARENT);
    dc.SetTextAlign(platform::TA_LEFT);
}

// Writes one line, then tells whether another fits. The entry itself is drawn without a test, so a
// caller must stop when false comes back.
bool CLbView::LegendBoxEntry(DeviceContext& dc, CGraphRenderer& r, int slot, const std::string& text)
{
    // The second remainder brings negative slots into the table too: -3 gives 7, and 23 gives 3.
    slot = ((slot % 10) + 10) % 10;
    DrawLegendSample(dc, r, slot);
    dc.SetTextColor(g_appSettings.g_clrCurve[slot]);
    dc.TextOut(8250, platform::TruncHeld<int>(9500 - m_nLineHeight * m_fTextLine), text);
    m_fTextLine += 1.0f;
    ++m_lastPaint.legendEntries;
    return !LegendBoxFull(m_nLineHeight, m_fTextLine);
}

void CLbView::CopyChannelToDisplay(int channel, int first, int last)
{
    if (channel < 2 || channel > kChannelCount) return; // channel 1 is the array as prepared
    const ZeroedFloatArray& values = doc_.m_channels[channel - 1].m_pY;
    ZeroedFloatArray& y = doc_.m_pYDisp;
    // The end is held to the shorter of the two arrays, and a negative last counts as 0, so
    // nothing is copied. With last at 500 and 300 values in the channel the copy ends at index
    // 299, and the display array keeps its earlier values from 300 on.
    const int end = int(std::min<size_t>({size_t(std::max(last, 0)), values.size(), y.size()}));
    for (int i = std::max(first, 0); i < end; ++i) y[size_t(i)] = values[size_t(i)];
}

// --- overlay (1) -----------------------------------------------------------------------------

void CLbView::DrawOverlayPlot(DeviceContext& dc, CGraphRenderer& r, int step)
{
    CLbDoc& doc = doc_;
    ParamSet& p = doc.m_presentParams;
    // This is a reference, not a copy: after each load it shows the loaded file's set, and the
    // point count and range read through it are that file's.
    const ParamSet& d = doc.m_displayedParams;
    const int limit = ArrayLimit(doc);
    {
        const bool headerShown = m_bShowHeader && !d.m_strHeader.empty();
        platform::WaitCursor wait;
        SetSinglePlotViewport(dc, r, headerShown);
    }

    SavedXyPlot xy(doc);
    // The points of an X-Y plot exist in the display arrays alone, so preparing the arrays from
    // the data is left out for it.
    if (!xy.Active()) doc.PrepareDisplayData();
    IndexRange range = DisplayedRange(doc);
    // Has to come before the axes, which take their Y limits from the frozen range of the present
    // set when no zoom is on.
    doc.ComputeYRange(range.first, range.last);
    DrawAxesOverFrozenRange(dc, r, p, doc.m_bZoomed != 0);

    // The present data, then every selected file in the next slot (slots cycle with period
    // ten, slot 0 being the present data), each with its slot's point interval.
    SwitchCurveSlot(dc, r, 0);
    m_nCurveBase = std::max(d.m_nPointCount, 0);
    DrawCurve(dc, r, range.first, range.last, limit, step, SegmentRule::Multi);
    m_lastPaint.drewPlot = true;

    doc.m_nSelNext = 0; // the selection is taken again from its start
    const int files = std::max(doc.m_nSelFileCount, 0);
    for (int j = 0; j < files; ++j) {
        int loaded = 0;
        {
            platform::WaitCursor wait;
            loaded = doc.LoadOverlayFile();
        }
        // A file that does not load still uses up its slot, because the slot follows from its
        // place in the selection. If the second of three files fails, the third keeps slot 3, the
        // same slot the legend gives it.
        if (!loaded) continue;
        doc.AddToOverlayList();
        // The ninth file gets slot 9 and the tenth gets slot 0, which it shares with the present
        // data.
        const int slot = (j + 1) % 10;
        SwitchCurveSlot(dc, r, slot);
        range = DisplayedRange(doc);
        m_nCurveBase = std::max(d.m_nPointCount, 0);
        DrawCurve(dc, r, range.first, range.last, limit, PointIntervalStep(doc.m_nCurveInterval[slot]),
                  SegmentRule::Multi, false);
        ++m_lastPaint.filesDrawn;
        m_lastPaint.fileSlots.push_back(slot);
    }

    // The restore comes after the commit, so an X-Y plot ends with the set and points kept aside.
    // Both come before the text column, which reads the header through the displayed set that the
    // loads have overwritten.
    if (p.m_nPointCount > 0) doc.CommitSetupToData();
    xy.Restore();

    // The text column of the present data.
    platform::Font headerFont, resultsFont;
    r.CreateScaledFont(headerFont, ToLogFont(g_appSettings.g_fontGraph[2]));
    r.CreateScaledFont(resultsFont, ToLogFont(g_appSettings.g_fontGraph[4]));
    const platform::Font oldFont = dc.SelectObject(headerFont);
    if (m_bShowHeader && !d.m_strHeader.empty()) DrawHeaderOverPlot(dc, d.m_strHeader);
    if (m_bShowParams) DrawParameterText(dc);
    if (m_bShowResults) DrawResultText(dc);
    if (g_bInsertTextShown && doc.m_textLabels.count > 0) DrawInsertedTexts(dc);
    // Loading the files has moved this position on; the legend walks the same selection again and
    // must begin with the first name.
    doc.m_nSelNext = 0;

    // The legend box: the present data, then every selected file by name.
    if (m_bShowResults) {
        dc.SelectObject(resultsFont);
        BeginLegendBox(dc);
        const std::string title = doc.m_strDataFileName.empty() ? doc.GetTitle() : doc.m_strDataFileName;
        bool room = LegendBoxEntry(dc, r, 0, title);
        // The loop ends with the selection or with the room in the box. Names are taken whether or
        // not the file could be drawn, so name and slot stay in step with the curves.
        for (int j = 0; j < files && room; ++j) {
            doc.PopNextSelectedFile();
            room = LegendBoxEntry(dc, r, (j + 1) % 10, FileNameOf(doc.m_strSelFile));
        }
    }
    if (m_bPrinting) DrawProcessingHistory(dc);
    // The legend may have stopped halfway through the selection, so the position is set back once
    // more for the next paint.
    doc.m_nSelNext = 0;
    // The previous font goes back before the local fonts go out of scope, so the device is not
    // left with one of them selected.
    dc.SelectObject(oldFont);
}

// --- parallel (2) ----------------------------------------------------------------------------

void CLbView::DrawParallelPlot(DeviceContext& dc, CGraphRenderer& r, int step)
{
    CLbDoc& doc = doc_;
    ParamSet& p = doc.m_presentParams;
    const ParamSet& d = doc.m_displayedParams;
    const int limit = ArrayLimit(doc);
    // A copy, because loading a file replaces the displayed set, and the header drawn at the end
    // must be that of the present data.
    const std::string header = d.m_strHeader;
    const bool headerShown = m_bShowHeader && !header.empty();

    // The present data and at most 99 files: a 10 x 10 grid at most.
    const int W = m_nClientWidth;
    // The header takes a strip of 5 percent off the height shared by the cells: 800 pixels leave
    // 760.
    const int H = headerShown ? platform::TruncHeld<int>(m_nClientHeight * 0.95) : m_nClientHeight;
    // The limited count is written back to the document, so the loop, the grid and the document
    // agree on it.
    doc.m_nSelFileCount = std::clamp(doc.m_nSelFileCount, 0, 99);
    const int files = doc.m_nSelFileCount;
    SetParallelGrid(files + 1);
    const float sx = float(ScaleX()), sy = float(ScaleY());
    int col = 0, row = 1;
    // Captures col and row by reference, so each call takes the cell nextCell has moved to. Plot
    // and text mapping get the same rectangle, as the file name is written inside the cell.
    const auto selectCell = [&] {
        const CellViewport cell = GridCell(col, row, W, H, sx, sy, m_nClientHeight);
        m_ptPlotOrg = m_ptTextOrg = cell.org;
        m_szPlotExt = m_szTextExt = cell.ext;
        r.SetPlotMapping(&dc, cell.org.x, cell.org.y, cell.ext.cx, cell.ext.cy);
    };
    // Columns count from 0 and rows from 1. With three columns the cells run (0,1), (1,1), (2,1),
    // (0,2).
    const auto nextCell = [&] {
        if (++col >= m_nGridCols) col = 0, ++row;
    };

    platform::Font headerFont;
    r.CreateScaledFont(headerFont, ToLogFont(g_appSettings.g_fontGraph[2]));
    const platform::Font oldFont = dc.SelectObject(headerFont);

    // The present data, top left, over their own full range.
    {
        platform::WaitCursor wait;
        selectCell();
    }
    SavedXyPlot xy(doc);
    if (!xy.Active()) doc.PrepareDisplayData();
    IndexRange range = DisplayedRange(doc);
    doc.ComputeYRange(range.first, range.last);
    // The axes are drawn directly, not through DrawAxesOverFrozenRange: the zoom is not consulted
    // here, and the rounded ends are not written back to the present set.
    DrawAxesOver(dc, r, p.m_fFreezeX[0], p.m_fFreezeX[1], p.m_fFreezeY[0], p.m_fFreezeY[1]);
    if (m_bShowHeader) {
        dc.SelectObject(headerFont);
        const std::string title = doc.m_strDataFileName.empty() ? doc.GetTitle() : doc.m_strDataFileName;
        DrawCentredHeaderText(dc, 5755, m_nFrameTop + 750, title);
    }
    SwitchCurveSlot(dc, r, 0);
    m_nCurveBase = std::max(d.m_nPointCount, 0);
    DrawCurve(dc, r, range.first, range.last, limit, step, SegmentRule::Multi);
    m_lastPaint.drewPlot = true;
    nextCell();

    // Each file in the next cell with its own titles, plot kind and range; a file that does
    // not load leaves its cell empty.
    doc.m_nSelNext = 0;
    for (int j = 0; j < files; ++j) {
        platform::WaitCursor wait;
        selectCell();
        if (doc.LoadOverlayFile()) {
            doc.AddToParallelList();
            FillRendererOptions(r); // the file's own words, slot 0 and the axis directions
            r.SetAxisTitles();
            SwitchCurveSlot(dc, r, 0);
            if (r.m_bFourier) r.m_nCurveWidth = 1;
            range = DisplayedRange(doc);
            doc.ComputeOverlayYRange(range.first, range.last);
            // The limits come from the displayed set, which now belongs to the file, so each cell
            // has its own scale.
            DrawAxesOver(dc, r, d.m_fFreezeX[0], d.m_fFreezeX[1], d.m_fFreezeY[0], d.m_fFreezeY[1]);
            if (m_bShowHeader) {
                dc.SelectObject(headerFont);
                DrawCentredHeaderText(dc, 5755, m_nFrameTop + 750, FileNameOf(doc.m_strSelFile));
            }
            m_nCurveBase = std::max(d.m_nPointCount, 0);
            DrawCurve(dc, r, range.first, range.last, limit, step, SegmentRule::Multi);
            ++m_lastPaint.filesDrawn;
        }
        // Outside the test on purpose: the step is taken for a failed load too, so later files
        // keep their places in the grid.
        nextCell();
    }

    if (p.m_nPointCount > 0) doc.CommitSetupToData();
    xy.Restore();
    FillRendererOptions(r); // the present data's words again
    dc.SelectObject(headerFont);
    if (headerShown) DrawHeaderOverSurface(dc, header);
    doc.m_nSelNext = 0;
    dc.SelectObject(oldFont);
}

// --- stacked panels (3) ----------------------------------------------------------------------

void CLbView::DrawStackedPanels(DeviceContext& dc, CGraphRenderer& r, int step)
{
    CLbDoc& doc = doc_;
    ParamSet& p = doc.m_presentParams;
    const ParamSet& d = doc.m_displayedParams;
    const int limit = ArrayLimit(doc);
    const bool headerShown = m_bShowHeader && !d.m_strHeader.empty();
    double W = m_nClientWidth, H = m_nClientHeight;
    if (headerShown) H *= 0.95;
    // The text column takes a fifth of the width. A surface of 1000 by 800 with header and text
    // leaves 800 by 760 for the two panels.
    if (m_bShowParams || m_bShowResults) W *= 0.8;
    const double sx = ScaleX(), sy = ScaleY();
    // The part of the width not used by the scale is split evenly: a width of 800 at scale 0.9
    // gives a margin of 40 and a panel 720 wide.
    const int orgX = platform::TruncHeld<int>(W * (1 - sx) / 2);
    const platform::Size ext{platform::TruncHeld<int>(W * sx), platform::TruncHeld<int>(H / 2 * sy * 0.95)};

    // Upper panel: the first curve.
    r.m_nPane = 3;
    // The two panel origins lie half the usable height apart. With a client height of 800, a
    // usable height of 760 and scale 1, they are at 420 and 800, and each panel is 361 high, which
    // leaves a gap between them.
    r.SetPlotMapping(&dc, orgX, platform::TruncHeld<int>(m_nClientHeight - H * (1 - sy) / 4 - H / 2), ext.cx, ext.cy);
    doc.PrepareDisplayData();
    IndexRange range = DisplayedRange(doc);
    doc.ComputeYRange(range.first, range.last);
    const int tech = d.m_nTechnique;
    const int chan = SelectionIndex(d.m_nChannelShown);
    // Techniques 0 to 2 take the kind from the channel shown, and TECH_IMP takes 0 here and 1 in
    // the lower panel. The rest use the display mode, except that TECH_ECN also changes to 1
    // below.
    r.m_nPlotKind = tech >= 0 && tech <= 2 ? chan : tech == TECH_IMP ? 0 : d.m_nDisplayMode;
    if (tech == TECH_CP && d.m_nDisplayMode == 11) r.m_bShowCurrent = false;
    // These signals are switched off for the first curve and set from the displayed set for the
    // second. The flags must be in place before SetAxisTitles is called for the panel.
    r.m_bShowVoltage = false;
    r.m_bQcm = false;
    r.SetAxisTitles();
    DrawAxesOver(dc, r, p.m_fFreezeX[0], p.m_fFreezeX[1], p.m_fFreezeY[0], p.m_fFreezeY[1]);
    SwitchCurveSlot(dc, r, 0);
    m_nCurveBase = std::max(d.m_nPointCount, 0);
    DrawCurve(dc, r, range.first, range.last, limit, step, SegmentRule::Multi);
    m_lastPaint.drewPlot = true;

    // Lower panel: the second curve behind the first, over its own range.
    r.SetPlotMapping(&dc, orgX, platform::TruncHeld<int>(m_nClientHeight - H * (1 - sy) / 4), ext.cx, ext.cy);
    // The second curve starts one point count after the first in the same arrays. With 1000
    // points, range 0 to 1000 and a limit of 2000 it covers 1000 to 2000. The sum is made in long
    // long so it cannot overflow before it is held to the limit; arrays too short for a second
    // curve give an empty range.
    const long long c = std::max(d.m_nPointCount, 0);
    const int first2 = int(std::min<long long>(c + range.first, limit));
    const int last2 = int(std::min<long long>(c + range.last, limit));
    r.m_nPlotKind = tech >= 0 && tech <= 2 ? chan : (tech == TECH_IMP || tech == TECH_ECN) ? 1 : d.m_nDisplayMode;
    if (tech == TECH_CP && d.m_nDisplayMode == 11) r.m_bShowCurrent = doc.m_bAuxCurrentControl != 0;
    r.m_bShowVoltage = d.m_bAuxSignal != 0;
    r.m_bQcm = d.m_bQcm != 0;
    r.SetAxisTitles();
    r.m_bXReversed = IsXAxisReversed(doc) != 0;
    // The lower panel's range is read from the displayed set, while the upper panel used the
    // present set's.
    doc.ComputeOverlayYRange(first2, last2);
    DrawAxesOver(dc, r, d.m_fFreezeX[0], d.m_fFreezeX[1], d.m_fFreezeY[0], d.m_fFreezeY[1]);
    SwitchCurveSlot(dc, r, 0);
    r.m_bPenUp = true;
    DrawCurve(dc, r, first2, last2, limit, step, SegmentRule::None);
    // The renderer is the caller's and is used again below for the whole surface, so the pane
    // setting must not stay behind.
    r.m_nPane = 0;

    if (p.m_nPointCount > 0) doc.CommitSetupToData();
    // The header line and the text column use the single plot's mappings for this surface.
    const platform::Point plotOrg = m_ptPlotOrg;
    const platform::Size plotExt = m_szPlotExt;
    SetSinglePlotViewport(dc, r, headerShown);
    platform::Font headerFont;
    r.CreateScaledFont(headerFont, ToLogFont(g_appSettings.g_fontGraph[2]));
    const platform::Font oldFont = dc.SelectObject(headerFont);
    if (m_bShowHeader && !d.m_strHeader.empty()) DrawHeaderOverPlot(dc, d.m_strHeader);
    if (m_bShowParams) {
        m_ptTextOrg = {0, m_nClientHeight};
        m_szTextExt = {m_nClientWidth, m_nClientHeight};
        DrawParameterText(dc);
    }
    if (d.m_nTechnique == TECH_ECN) DrawResults(dc);
    dc.SelectObject(oldFont);
    m_ptPlotOrg = plotOrg;
    m_szPlotExt = plotExt;
}

// --- all channels (4) ------------------------------------------------------------------------

void CLbView::DrawChannelGrid(DeviceContext& dc, CGraphRenderer& r, int step)
{
    CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const int limit = ArrayLimit(doc);
    // No channel to show: nothing is laid out (the grid would have no cell).
    if (!SetParallelGrid(doc.m_nChannelPlotCount)) return;
    const std::string header = d.m_strHeader;
    const bool headerShown = m_bShowHeader && !header.empty();
    const int W = m_nClientWidth;
    const int H = headerShown ? platform::TruncHeld<int>(m_nClientHeight * 0.95) : m_nClientHeight;
    const float sx = float(ScaleX()), sy = float(ScaleY());

    doc.PrepareDisplayData();
    platform::Font headerFont;
    r.CreateScaledFont(headerFont, ToLogFont(g_appSettings.g_fontGraph[2]));
    const platform::Font oldFont = dc.SelectObject(headerFont);
    int col = 0, row = 1;
    // Cells are counted by the channels shown, not by channel number: channels 2, 5 and 7 fill the
    // first three cells. The loop also stops when the grid is full, should more channels be marked
    // than the plot count says.
    const int cells = m_nGridRows * m_nGridCols;
    int used = 0;
    for (int n = 1; n <= kChannelCount && used < cells; ++n) {
        if (!doc.m_bChannelShown[n - 1]) continue;
        platform::WaitCursor wait;
        const CellViewport cell = GridCell(col, row, W, H, sx, sy, m_nClientHeight);
        m_ptPlotOrg = m_ptTextOrg = cell.org;
        m_szPlotExt = m_szTextExt = cell.ext;
        r.SetPlotMapping(&dc, cell.org.x, cell.org.y, cell.ext.cx, cell.ext.cy);
        const IndexRange range = DisplayedRange(doc);
        // The ascending order matters: channel 1 is not copied but drawn from the prepared array,
        // so it must come before another channel is written over it.
        CopyChannelToDisplay(n, range.first, range.last);
        FillRendererOptions(r);
        r.SetAxisTitles();
        SwitchCurveSlot(dc, r, 0);
        // Computed anew for each channel after its values are in the display array, so the cells
        // have independent Y scales.
        doc.ComputeOverlayYRange(range.first, range.last);
        DrawAxesOver(dc, r, d.m_fFreezeX[0], d.m_fFreezeX[1], d.m_fFreezeY[0], d.m_fFreezeY[1]);
        if (m_bShowHeader) {
            dc.SelectObject(headerFont);
            DrawCentredHeaderText(dc, 5755, m_nFrameTop + 1000, platform::Format("CH %d ", n));
        }
        m_nCurveBase = std::max(d.m_nPointCount, 0);
        DrawCurve(dc, r, range.first, range.last, limit, step, SegmentRule::Multi);
        m_lastPaint.drewPlot = true;
        ++used;
        if (++col >= m_nGridCols) col = 0, ++row;
    }

    if (m_bPrinting) DrawProcessingHistory(dc);
    if (doc.m_presentParams.m_nPointCount > 0) doc.CommitSetupToData();
    dc.SelectObject(headerFont);
    if (headerShown) DrawHeaderOverSurface(dc, header);
    dc.SelectObject(oldFont);
}

void CLbView::DrawChannelsOverlaid(DeviceContext& dc, CGraphRenderer& r)
{
    CLbDoc& doc = doc_;
    ParamSet& p = doc.m_presentParams;
    const ParamSet& d = doc.m_displayedParams;
    const int limit = ArrayLimit(doc);
    SetSinglePlotViewport(dc, r, m_bShowHeader && !d.m_strHeader.empty());
    doc.PrepareDisplayData();
    const IndexRange range = DisplayedRange(doc);

    // The Y range over every shown channel; channel 1 (the prepared array) is kept aside
    // while the others are copied over it.
    const std::vector<float> channel1(doc.m_pYDisp.begin() + range.first, doc.m_pYDisp.begin() + range.last);
    // Writes back the displayed range only, which is also the part CopyChannelToDisplay
    // overwrites.
    const auto putBackChannel1 = [&] {
        std::copy(channel1.begin(), channel1.end(), doc.m_pYDisp.begin() + range.first);
    };
    // The limits start the wrong way round, so the first channel replaces both. Channels spanning
    // -2 to 3 and -5 to 1 give a common range of -5 to 3.
    float ymax = -1e38f, ymin = 1e38f;
    bool any = false;
    for (int n = 1; n <= kChannelCount; ++n) {
        if (!doc.m_bChannelShown[n - 1]) continue;
        if (n == 1) putBackChannel1();
        else CopyChannelToDisplay(n, range.first, range.last);
        doc.ComputeYRange(range.first, range.last);
        ymax = std::max(ymax, p.m_fFreezeY[1]);
        ymin = std::min(ymin, p.m_fFreezeY[0]);
        any = true;
    }
    putBackChannel1();
    // The common range goes into the present set, where DrawAxesOverFrozenRange looks for it. With
    // no channel shown the start values must not reach the axes, so the range of the prepared
    // array is used.
    if (any) {
        p.m_fFreezeY[1] = ymax;
        p.m_fFreezeY[0] = ymin;
    } else {
        doc.ComputeYRange(range.first, range.last);
    }
    DrawAxesOverFrozenRange(dc, r, p, doc.m_bZoomed != 0);

    m_nCurveBase = std::max(d.m_nPointCount, 0);
    for (int n = 1; n <= kChannelCount; ++n) {
        if (!doc.m_bChannelShown[n - 1]) continue;
        // The range pass and this one both change the display array, so channel 1 is put back
        // explicitly before it is drawn.
        if (n == 1) putBackChannel1();
        else CopyChannelToDisplay(n, range.first, range.last);
        // Channel 11 shares slot 0 with channel 1. The legend uses the same formula, so sample and
        // curve match.
        const int slot = (n - 1) % 10;
        SwitchCurveSlot(dc, r, slot);
        DrawCurve(dc, r, range.first, range.last, limit, PointIntervalStep(doc.m_nCurveInterval[slot]),
                  SegmentRule::Multi);
    }
    m_lastPaint.drewPlot = true;

    if (p.m_nPointCount > 0) doc.CommitSetupToData();
    platform::Font headerFont, resultsFont;
    r.CreateScaledFont(headerFont, ToLogFont(g_appSettings.g_fontGraph[2]));
    r.CreateScaledFont(resultsFont, ToLogFont(g_appSettings.g_fontGraph[4]));
    const platform::Font oldFont = dc.SelectObject(headerFont);
    // The header line is written once, over the plot (the grid's surface-wide header is not
    // repeated here).
    if (m_bShowHeader && !d.m_strHeader.empty()) DrawHeaderOverPlot(dc, d.m_strHeader);
    if (m_bShowParams) DrawParameterText(dc);
    if (m_bShowResults) {
        DrawResultText(dc);
        dc.SelectObject(resultsFont);
        BeginLegendBox(dc);
        // The stop rule is tested after every channel, shown or not.
        for (int n = 1; n <= kChannelCount; ++n) {
            if (doc.m_bChannelShown[n - 1]) LegendBoxEntry(dc, r, (n - 1) % 10, platform::Format("CH %d", n));
            // If the result text has already filled the box and channel 1 is hidden, the loop ends
            // here without a single entry.
            if (LegendBoxFull(m_nLineHeight, m_fTextLine)) break;
        }
    }
    if (m_bPrinting) DrawProcessingHistory(dc);
    if (p.m_nPointCount > 0) doc.CommitSetupToData();
    doc.m_nSelNext = 0;
    dc.SelectObject(oldFont);
}

} // namespace qrx
