// The plot view: the one view of a data document. Its paint draws the displayed data set as a
// two-dimensional plot (axes, titles, curves in the configured colours and point styles, the
// header line and the curve legend) through a CGraphRenderer pass on the view surface's DC.
// The view also copies its picture to the clipboard and prints it.
//
// Coordinates: every paint uses MM_ANISOTROPIC with a 10000 x 10000 window and Y up. The plot
// maps 0..10000 onto its viewport (m_ptPlotOrg is the lower-left corner in device units,
// m_szPlotExt its size) and the data frame spans 2000..9500 inside it; the text column (legend)
// uses the second mapping m_ptTextOrg / m_szTextExt, widened by the right-hand column and
// heightened by the header band.
#pragma once

#include <string>

#include "platform/gfx/device_context.h"
#include "platform/gfx/gdi_types.h"
#include "platform/gfx/view_surface.h"
#include "platform/ui/command.h"
#include "platform/ui/ui_host.h"

namespace qrx {

class CLbDoc;
class CGraphRenderer;

class CLbView : public platform::CommandTarget {
public:
    explicit CLbView(CLbDoc& doc);
    ~CLbView() override;
    CLbView(const CLbView&) = delete;
    CLbView& operator=(const CLbView&) = delete;

    CLbDoc* GetDocument() const { return &doc_; }

    // Takes over the child window's drawing surface (nullptr: none, nothing drawn).
    void Attach(platform::ViewSurface* surface);
    platform::ViewSurface* Surface() const { return surface_; }
    // Asks for a repaint (the document's "update all views").
    void Invalidate();

    // The paint, on the surface's DC or a printer DC.
    void OnDraw(platform::DeviceContext& dc);

    // 1 when the axis runs from its maximum to its minimum.
    int IsXAxisReversed(const CLbDoc& doc) const;
    int IsYAxisReversed(const CLbDoc& doc) const;

    // Point-interval choice 1..17 to the step between drawn points (1 for any other choice).
    static int PointIntervalStep(int choice);
    // The step of this paint: the slot-0 choice, thinned so that long runs of the
    // long-running techniques draw about 64000 points per curve.
    int ComputePointStep() const;

    // The view's number texts; each stays valid until the next call of any of the three.
    const std::string& FormatValue(float x);
    const std::string& FormatFixed(float x, int digits);
    const std::string& FormatExp(float x, int digits);

    // Graphics > Copy to Clipboard: while idle the copy is made after the next paint,
    // while a run goes on at once.
    void OnCopyToClipboard();
    // File > Print (with the print dialog), Print direct (without) and Print Preview.
    void OnFilePrint(bool showDialog);
    void OnFilePrintPreview();
    bool DrawPrintPage(platform::PrintTarget& target);
    // Message n of the view in a warning box ("Error").
    static void ShowViewMessage(int n);

    // --- members shared by the paint and the later mouse and text parts -----------------
    int m_bPrinting = 0;
    int m_bLandscape = 1;
    int m_bShowBaseline = 0, m_bShowHeader = 0, m_bShowAxis = 1, m_bShowParams = 0,
        m_bShowResults = 0;
    int m_nLineHeight = 8;
    int m_nFontScale = 25;
    int m_nClientWidth = 600, m_nClientHeight = 400;
    platform::Point m_ptPlotOrg{2000, 2000};
    platform::Size m_szPlotExt{7500, 7500};
    platform::Point m_ptTextOrg{2000, 2000};
    platform::Size m_szTextExt{7500, 7500};
    int m_nFrameLeft = 2000, m_nFrameRight = 9500, m_nFrameBottom = 2000, m_nFrameTop = 9500;
    int m_bManualResultValid = 0;
    int m_nClickCount = 0;
    int m_nSemicircleClicks = 0;
    int m_nMoveCount = 0;
    int m_bCursorMarkDrawn = 0;
    float m_fTextLine = 0.0f;
    float m_fXMin = -0.1f, m_fXMax = 0.1f, m_fYMin = -1e-6f, m_fYMax = 1e-6f;
    float m_fAspect = 1.0f;
    std::string m_szNumberText;
    // A clipboard copy waits for the end of the next paint.
    int m_bClipboardCopyPending = 0;

    // What the last paint drew, for the status of the window and for tests.
    struct PaintInfo {
        bool drewPlot = false;     // axes and curves were drawn
        int curvePoints = 0;       // points handed to the renderer
        int slotsUsed = 0;         // curve slots used (1 for a single-colour curve)
    } m_lastPaint;

private:
    // The single plot of the present data.
    void DrawSinglePlot(platform::DeviceContext& dc, CGraphRenderer& r, int step);
    void FillRendererOptions(CGraphRenderer& r);
    void SwitchCurveSlot(platform::DeviceContext& dc, CGraphRenderer& r, int slot);
    // One curve over [first, last) with the end snap; `segmentRule` applies the single-plot
    // segment rule (slot changes, pen lifts).
    void DrawCurve(platform::DeviceContext& dc, CGraphRenderer& r, int first, int last, int limit,
                   int step, bool segmentRule);
    void DrawLegend(platform::DeviceContext& dc, CGraphRenderer& r);
    void SelectTextMapping(platform::DeviceContext& dc) const;
    bool CopyNow();

    CLbDoc& doc_;
    platform::ViewSurface* surface_ = nullptr;
    // The technique and circuit-editor flag seen by the last paint (a change asks for a
    // fresh update before anything is drawn).
    int m_nLastTechnique = 0;
    int m_bLastCircuitEditor = 0;
    int m_nSlot = 0;               // current curve slot of the paint in progress
    int m_nCurveBase = 0;          // points per curve of the displayed set
    std::string m_strLegend[10];   // legend labels (kept across paints, as the rule says)
};

} // namespace qrx
