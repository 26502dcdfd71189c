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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/gdi_types.h"
#include "platform/gfx/view_surface.h"
#include "platform/ui/command.h"
#include "platform/ui/keys.h"
#include "platform/ui/ui_host.h"

namespace qrx {

class CLbDoc;
class CGraphRenderer;
class CPlot3D;
class CProcEngine;
struct ParamSet;
struct SurfacePlotInput;

// Annotations are drawn (View > Text toggles it).
extern int32_t g_bInsertTextShown;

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
    // Puts what an operation drew into the surface's image on screen.
    void ShowDrawing();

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

    // --- the text column beside the plot (view/text/) -------------------------------------
    // A line goes at logical x 8000, y = 9500 - trunc(m_nLineHeight x m_fTextLine) in the text
    // mapping (Y up, line 0 hanging from the top of the frame); each line adds 1 to the
    // float line count, gaps between groups add 0.5 or 1.5.
    int TextLineY() const;
    // Draws m_szTextLine at the next line and advances the count; in the text column (while
    // m_bFitToColumn is set) a line wider than the column is shortened in its middle to it.
    void PrintParamLine(platform::DeviceContext& dc);
    bool m_bFitToColumn = false;
    // The text column's width in logical units: from x 8000 to the text area's right end or the
    // window's, whichever comes first, less a margin.
    int ParamColumnWidth() const;
    // The Parameter font, colour and text mapping; with m_bShowParams the header and the
    // parameter lines of the displayed technique. Nothing while an X-Y plot shows.
    void DrawParameterText(platform::DeviceContext& dc);
    // Run date and time, "Tech: ", "File: ", then half a line.
    void DrawHeader(platform::DeviceContext& dc);
    // The lines of the displayed technique in its order, the compensation lines, half a line.
    void DrawParameters(platform::DeviceContext& dc);
    // Parameter line `line` (1..125) with the step or segment index it takes; a line whose
    // condition fails draws nothing and keeps the count.
    void PrintLine(platform::DeviceContext& dc, int line, int index);
    // "Mar. 5, 2018   14:03:09"; a month outside 1..12 gives neither name nor ", ".
    static std::string HeaderDateText(const ParamSet& d);
    std::string m_szTextLine;
    // The straight line of an X-Y, peak-parameter, semilog or polarization-resistance plot
    // (the last calibration's line for a standard addition) in R2_NOT, then its result lines.
    // Leaves the fit in m_fSlope, m_fIntercept, m_fCorrelation (for the polarization plot
    // m_fSlope then holds R).
    void DrawPolarizationResults(platform::DeviceContext& dc);
    // The annotations of the present plot kind whose anchor lies in the frame (edges
    // included), at their angle; nothing while an X-Y plot shows.
    void DrawInsertedTexts(platform::DeviceContext& dc);
    // Printed pages: "DataProc:  " and the labels of the present processing flags at the
    // bottom right (9850, 200), the note at the bottom left (150, 200).
    void DrawProcessingHistory(platform::DeviceContext& dc);
    // The history text of a set of processing flags ("" when none is set).
    static std::string ProcessingHistoryText(const int32_t (&flags)[18]);
    // Escapement of an annotation turned by `rotation` degrees: on screen 10 x rotation; on a
    // printed page 3600 - 10 x rotation with option 0, 10 x rotation with option 1, and -1
    // (keep the font's own angle) with any other option.
    static int AnnotationEscapement(int rotation, bool printing, int printRotationOption);
    // The result block when no X-Y or spectrum plot shows, the Result or Baseline switch is
    // on and the single plot is drawn.
    void DrawResultText(platform::DeviceContext& dc);
    // The results of the displayed data: nothing under 5 points or after a derivative, and
    // nothing for techniques without results; Tafel corrosion lines, noise statistics.
    // The display range and peak shape are restored on every way out.
    void DrawResults(platform::DeviceContext& dc);
    bool ResultsApply() const;
    // The noise statistics window [start, end): the whole record, or the frozen X range in
    // points (clamped to the record) when it holds 3 points or more and the interval is
    // positive.
    struct NoiseWindow {
        int start = 0, end = 0;
    };
    static NoiseWindow NoiseStatisticsWindow(int count, bool frozen, float from, float to, float interval);
    // The result block searches each piece with the processing engine's PeakSearch (data
    // against potential) or PeakSearchTimeBased (data against time). A test may put a search
    // of its own here that fills the engine's peak count and table; empty ones (the
    // program's) run the engine's.
    struct PeakSearchHooks {
        std::function<void(CProcEngine& engine, int start, int end)> scan;
        std::function<void(CProcEngine& engine, int start, int end)> timeBased;
    } m_peakSearch;
    // Short-circuit current, open-circuit voltage and maximum power point of a solar plot
    // (mode 2: Y is the current) or a power plot (mode 3: Y is the power, yRaw the current)
    // over the displayed points [first, last).
    struct SolarFigures {
        bool iscFound = false, vocFound = false;
        float isc = 0, voc = 0;
        float pmax = 0, pmaxCurrent = 0, pmaxE = 0;
    };
    static SolarFigures SolarCellFigures(const float* x, const float* y, const float* yRaw, int first, int last,
                                         int mode);
    // The flat-band potential of a Mott-Schottky line: where the fitted line through
    // x0 and x1 meets the X axis. False for a level line (no crossing).
    static bool FlatBandPotential(float slope, float intercept, float x0, float x1, float& ufb);
    // --- multi-plot layouts -------------------------------------------------------------
    // Rows and columns for n plots: 1 x 1, 1 x 2, 2 x 2, 2 x 3, ... up to 10 x 10 (the
    // smallest grid of the ladder that holds n). n < 1 leaves the grid and returns false;
    // n > 100 takes 10 x 10.
    bool SetParallelGrid(int n);
    // The viewport of grid cell (col from 0, row from 1 at the top) on a surface of the
    // given size: origin at the cell's lower-left corner (device units) and extent.
    struct CellViewport {
        platform::Point org;
        platform::Size ext;
    };
    // `height` is the height the rows share (less the header band); the cell's origin is
    // measured from the bottom of the surface, `surfaceHeight` (-1: the same as `height`).
    CellViewport GridCell(int col, int row, int width, int height, float scaleX, float scaleY,
                          int surfaceHeight = -1) const;
    int m_nGridRows = 1, m_nGridCols = 1;
    // Whether the stop rule of the legend box ends the list at the present line: once fewer
    // than one and a half line heights are left below it.
    static bool LegendBoxFull(int lineHeight, float textLine);

    struct HistoryLabel {
        int flag;
        const char* label;
    };
    static const HistoryLabel kHistoryLabels[17];

    // Graphics > Copy to Clipboard: while idle the copy is made after the next paint,
    // while a run goes on at once.
    void OnCopyToClipboard();
    // File > Print (with the print dialog), Print direct (without) and Print Preview.
    void OnFilePrint(bool showDialog);
    void OnFilePrintPreview();
    // Message n of the view in a warning box ("Error").
    static void ShowViewMessage(int n);

    // --- keys, cursor, background, size, updates ------------------------------------------
    // A key pressed in the view: Esc stops a running CV fit (and nothing else); the circuit
    // editor's keys (Del and the arrows; Esc during a circuit fit) and the Up and Down keys
    // of the drawn three-dimensional plot ask for a redraw that acts on them.
    void OnKeyDown(const platform::KeyEvent& key);
    // Sets the view's cursor; 1 when it chose one, 0 when the default cursor applies.
    int OnSetCursor();
    // Whether a paint erases the background (not while the interactive 3-D plot shows).
    int OnEraseBkgnd();
    // A new client size: the interactive 3-D plot follows it.
    void OnSize(int cx, int cy);
    // The document changed: the interactive 3-D plot is switched to what the document asks
    // and kept in step, and the view is redrawn.
    void OnUpdate();

    // --- conversions between logical plot units and data values -------------------------
    // They use the frame (m_nFrameLeft..m_nFrameRight, m_nFrameBottom..m_nFrameTop) and the
    // axis ranges of the last paint; a reversed axis runs from its maximum at the left or
    // bottom edge. Values outside the axis range give points outside the frame (no clamping).
    float XPixelToValue(int x) const;
    float YPixelToValue(int y) const;
    int XValueToPixel(float x) const;
    int YValueToPixel(float y) const;

    // The logical point of (x, y), clamped into the frame, becomes the start (end 0) or the
    // end (end 1) of the next mark line: points 2 and 3 while m_nClickCount is 1, points 4
    // and 5 while it is 2; storing an end raises m_nClickCount. Other counts store nothing.
    void StoreMarkPoint(float x, float y, int end);
    // The same point without clamping: stored as point 4 (start) or 5 (end) when it lies in
    // the frame, edges included, else (0, 0) is stored there. The count is left alone.
    void StoreMarkPointIfVisible(float x, float y, int end);
    // The fitted line (m_fSlope, m_fIntercept) from the smallest to the largest of a, b, c,
    // clipped to the axis ranges, stored as the next mark line. A level line that lies
    // outside the Y range stores nothing.
    void ClipFitLine(float a, float b, float c);

    // --- mouse (view/mouse/) ---------------------------------------------------------------
    // Every mouse message of the surface (Attach installs this); true when it was dealt
    // with here (a right release answered false raises the context menu).
    bool OnMouseMessage(const platform::MouseEvent& event);
    void OnLButtonDown(unsigned keys, platform::Point client);
    void OnMouseMove(unsigned keys, platform::Point client);
    void OnLButtonUp(unsigned keys, platform::Point client);
    void OnLButtonDblClk(unsigned keys, platform::Point client);
    // The right button: true when the message is swallowed (no default handling).
    bool OnRButtonDblClk(unsigned keys, platform::Point client);
    bool OnRButtonDown(unsigned keys, platform::Point client);
    bool OnRButtonUp(unsigned keys, platform::Point client);
    // Always 1.
    int OnMouseWheel(unsigned keys, int delta, platform::Point client);

    // A client point in logical plot units (the plot mapping of the last paint).
    platform::Point ClientToLogical(platform::Point client) const;
    // Maps a DC like the plot of the paint: MM_ANISOTROPIC, 10000 x 10000, Y up.
    void MapPlot(platform::DeviceContext& dc) const;
    // The frame without its right and top edges.
    bool IsInFrame(platform::Point lp) const;
    // The axis bands of the double click and the context menu: sets m_bOverXAxis and
    // m_bOverYAxis; returns 1 for the X band, 2 for the Y band, 0 for neither.
    int HitTestAxes(platform::Point lp);
    // The axis bands of the mouse move (with their sizing cursors).
    void TrackAxisBands(platform::Point lp);
    // Index of the displayed point nearest to the X value v over the displayed range
    // (the last displayed point when none lies on the other side of v); -1 without points.
    int NearestPointIndex(float v) const;

    // The readout text of the values under the pointer (empty when the displayed
    // combination has no format). F is the frequency of the locked impedance point.
    std::string ReadoutText(float x, float y, float f);

    // The context menu (WM_CONTEXTMENU): `screen` in screen pixels, (-1, -1) from the key.
    void OnContextMenu(platform::Point screen);
    bool IsContextMenuBlocked() const;
    // Builds the sub-menu the state asks for (empty: none); m_nMenuHelpId follows it.
    platform::Menu BuildContextMenu(platform::Point screen);
    // Context commands 33120..33124.
    void OnContextHelp();
    void OnAxisOptions();
    void OnRescaleAxis();
    void OnInsertText();
    void OnExitCursorLock();
    // The Axis Options dialog for the X (1) or Y (2) axis; any other value does nothing.
    void EditAxisOptions(int axis);

    // --- mouse analysis modes and annotations (view/mouse/) -----------------------------
    // Fits the data between the marks with the mouse fit object and stores the results in
    // the view: 1 when a result was stored, 0 when the fit refused (with its message).
    int FitManualResult();
    // The circle through the data values of clicks 3, 4 and 5: centre, radius, crossings of
    // Y = 0 (both 0 when the circle does not reach it) and top. False (nothing stored) when
    // the clicks define no circle (collinear, or the first two share their X).
    bool ComputeSemicircle();
    // Corrects the displayed current by the line (line 1) or the level (line 0) whose ends
    // are m_fZoomX, m_fZoomY; with the baseline override the raw current too.
    void ApplyMouseBaseline(int line);
    // The whole edit of an annotation at a logical point: the Insert Text dialog for the
    // annotation within 200 units (of the present plot kind) or a new one.
    void InsertTextAt(int x, int y);
    // The raw value of impedance data behind a displayed Y value of the present plot kind
    // (curve: m_nModifyCurve); false where the plot kind has no inverse.
    static bool ImpedanceRawFromDisplayed(int plotKind, int curve, float value, float& raw);
    float m_fCircleX = 0, m_fCircleY = 0, m_fCircleR = 0, m_fCircleX1 = 0, m_fCircleX2 = 0, m_fCircleTop = 0;
    int m_nModifyIndex = 0;
    // The fit of the marked region: empty (the program's), the mouse fit object's own
    // FitMarkedRegion runs; a test may put one of its own here. 1 when results were stored.
    std::function<int(class CMousePeakFit& fit)> m_mouseFit;

    // The router the chosen menu commands go through and whose update handlers grey the
    // items (the application connects the main frame's); without one the view's own
    // commands run and all items show enabled.
    platform::CommandRouter* m_pCommandRouter = nullptr;
    // Shows the help page of a context id (the main frame's help; default: the platform's).
    std::function<void(uint32_t contextId)> m_showHelpContext;
    // Places a text at a logical point of the plot (the annotations connect it).
    std::function<void(platform::Point lp)> m_insertTextAt;

    // The three-dimensional plots and the circuit editor take their own mouse input; their
    // subsystems connect these (each may be empty).
    struct MouseHooks {
        // The surface plot: a press or double-click point (device), a move (true: the view
        // changed), a wheel step (true: changed).
        std::function<void(platform::Point device)> surfacePress;
        std::function<void(platform::Point device)> surfaceSelect;
        std::function<bool(platform::Point device, bool leftHeld)> surfaceMove;
        std::function<bool(int delta)> surfaceWheel;
        // The drawn impedance 3-D plot: press, move and double click (the device point moved
        // by (16, 16); a move answers true when it turned the plot), wheel.
        std::function<void(platform::Point device)> plot3DPress;
        std::function<bool(platform::Point device, bool leftHeld)> plot3DMove;
        std::function<void(platform::Point device)> plot3DDblClk;
        std::function<void(int delta)> plot3DWheel;
        // The circuit editor: notice 0 press, 1 release, 2 move, 3 double click; true when
        // the views should be updated.
        std::function<bool(int notice, platform::Point device)> circuitNotice;
    } m_mouseHooks;

    int m_bMouseCaptured = 0;
    int m_bOverXAxis = 0, m_bOverYAxis = 0;
    int m_bCursorInFrame = 0;
    // The moving end of a rubber band, and the centre of the cursor cross on screen.
    platform::Point m_ptDown{};
    int m_nDragX = 0, m_nDragY = 0;
    float m_fZoomX[2] = {}, m_fZoomY[2] = {};
    int m_nReadoutLength = 0;
    int m_nMenuHelpId = 0;
    platform::Point m_ptInsertText{};

    // --- members shared by the paint and the mouse and text parts -----------------------
    int m_bPrinting = 0;
    int m_bLandscape = 1;
    int m_bShowBaseline = 0, m_bShowHeader = 0, m_bShowAxis = 1, m_bShowParams = 0, m_bShowResults = 0;
    int m_nLineHeight = 8;
    int m_nFontScale = 25;
    int m_nClientWidth = 600, m_nClientHeight = 400;
    platform::Point m_ptPlotOrg{2000, 2000};
    platform::Size m_szPlotExt{7500, 7500};
    platform::Point m_ptTextOrg{2000, 2000};
    platform::Size m_szTextExt{7500, 7500};
    int m_nFrameLeft = 2000, m_nFrameRight = 9500, m_nFrameBottom = 2000, m_nFrameTop = 9500;
    int m_bManualResultValid = 0;
    // Logical points clicked in the current mouse mode; mark lines are 0-1, 2-3 and 4-5.
    platform::Point m_ptClick[6] = {};
    int m_nClickCount = 0;
    int m_nSemicircleClicks = 0;
    int m_nMoveCount = 0;
    int m_bCursorMarkDrawn = 0;
    float m_fTextLine = 0.0f;
    float m_fXMin = -0.1f, m_fXMax = 0.1f, m_fYMin = -1e-6f, m_fYMax = 1e-6f;
    float m_fAspect = 1.0f;
    // The last straight-line fit of the mouse modes.
    float m_fSlope = 0.0f, m_fIntercept = 0.0f, m_fCorrelation = 0.0f;
    // The last peak the result block or a mouse mode measured: position, half-peak position,
    // half-peak width, height and area.
    float m_fPeakX = 0.0f, m_fPeakX2 = 0.0f, m_fPeakWidth = 0.0f, m_fPeakHeight = 0.0f, m_fPeakArea = 0.0f;
    std::string m_szNumberText;
    // A clipboard copy waits for the end of the next paint.
    int m_bClipboardCopyPending = 0;

    int m_bDragging = 0;
    // A mode cursor is active (the pointer is over the drawn 3-D plot or the probe image).
    bool m_bCustomCursor = false;

    // The impedance circuit editor, owned by its own subsystem: it keeps the scan code of
    // every key, tells whether an element is being placed or moved, and draws its pass
    // over the client rectangle (the view's image, or a printer page when printing).
    struct CircuitEditorHooks {
        std::function<void(int scanCode)> storeKey;
        std::function<bool()> placingOrMoving;
        std::function<void(platform::DeviceContext& dc, const platform::Rect& client, bool printing)> paint;
    } m_circuit;

    // Sends a command to the main frame (the application connects it).
    std::function<void(int id)> m_sendToMainFrame;

    // The interactive three-dimensional impedance plot, owned by its own subsystem: the
    // view asks whether it is built, switches it, sizes it, keeps it in step with the
    // document and lets it draw a printed page.
    struct VtkPipelineHooks {
        std::function<bool()> isBuilt;
        std::function<void(bool active)> setActive;
        std::function<void(int cx, int cy)> resize;
        std::function<void()> synchronise;
        std::function<void(platform::DeviceContext&)> printInto;
    } m_vtkZplot;

    // The drawn three-dimensional impedance plot. The application installs one plot per view
    // with its draw hook (true when it drew); without one no 3-D plot is drawn. The view fills
    // the plot's input from the document before each draw and sets its request flags from the
    // keys; the mouse reaches it through m_mouseHooks.
    struct Plot3DHolder {
        std::shared_ptr<CPlot3D> plot;
        std::function<bool(platform::DeviceContext&)> draw;
    } m_plot3D;
    // Fills the plot's input from the displayed impedance data: curve 0 from the first
    // spectrum, curve 1 from the second when there is one (at most 2600 points each; rows
    // beyond the arrays are not read), and a fresh point range for another data file or
    // another point count. False when there is no plot, no data or no frequency sweep.
    bool LoadPlot3DData();
    // The drawn 3-D impedance plot is the view's display: present technique A.C. Impedance,
    // displayed plot kind 14 and the circuit editor off everywhere (g_bCircuitEditorMode).
    bool InPlot3DState() const;

    // The drawn surface plot of a probe image, owned by its own subsystem, which installs
    // these: `load` takes the input the view gathers from the document, `draw` paints it.
    struct SurfacePlotHooks {
        std::function<void(const SurfacePlotInput&)> load;
        std::function<void(platform::DeviceContext&)> draw;
    } m_surfacePlot;
    // Loads the surface plot from the document: the printing state and window of the view,
    // the image's display options, the displayed set's step and extents and its image.
    void SetPlot3DAxisTitles();
    // The surface plot is what the single plot shows: present technique SECM and plot kind 8.
    // It takes mouse input only while the view is not printing.
    bool ShowsSurfacePlot() const;

    // Requests the paints have started (runs and simulations), for the window's status and
    // for tests.
    int m_nRequestsStarted = 0;

    // What the last paint drew, for the status of the window and for tests.
    struct PaintInfo {
        bool drewPlot = false;      // axes and curves were drawn
        int curvePoints = 0;        // points handed to the renderer
        int slotsUsed = 0;          // curve slots used (1 for a single-colour curve)
        int layout = 0;             // the plot mode drawn (0 single .. 4 channels)
        int cells = 0;              // plots laid out (grid cells, panels, the overlay's frame)
        int filesDrawn = 0;         // selected files loaded and drawn
        std::vector<int> fileSlots; // the slot each drawn overlay file took
        int legendEntries = 0;      // entries of the legend box
    } m_lastPaint;

private:
    // Mouse helpers (view/mouse/).
    bool PlotScreenedOut() const; // running, not ready, no points, layouts 2 and 3
    bool AnyMouseMode() const;
    void UpdateCursorReadout(platform::DeviceContext& dc, platform::Point lp);
    void DrawCross(platform::DeviceContext& dc, platform::Point centre) const;
    void DrawZoomBox(platform::DeviceContext& dc) const;
    void MoveZoomBox(platform::DeviceContext& dc, platform::Point lp);
    void CompleteZoom(platform::DeviceContext& dc, platform::Point lp);
    void CompleteAxisDrag(platform::Point lp);
    void RunMenuCommand(int id);
    // The mouse analysis modes: press, move and release in the plot mapping.
    void MarkPress(platform::DeviceContext& dc, platform::Point lp);
    void MarkMove(platform::DeviceContext& dc, platform::Point lp);
    void MarkRelease(platform::DeviceContext& dc, platform::Point lp);
    void SemicircleRelease(platform::DeviceContext& dc, platform::Point lp);
    void BaselineRelease(platform::DeviceContext& dc, platform::Point lp);
    void PointMoveDrag(platform::DeviceContext& dc, platform::Point lp);
    void PointMoveRelease(platform::DeviceContext& dc, platform::Point lp);
    void WriteManualResultTexts(platform::DeviceContext& dc);
    void ModeTextSetup(platform::DeviceContext& dc);
    void ModeTextLine(platform::DeviceContext& dc, const std::string& text);
    platform::Point ClampToFrame(platform::Point lp) const;
    platform::Point m_ptPress{};
    void InstallContextCommands();

    // The single plot of the present data.
    void DrawSinglePlot(platform::DeviceContext& dc, CGraphRenderer& r, int step);
    void FillRendererOptions(CGraphRenderer& r);
    void SwitchCurveSlot(platform::DeviceContext& dc, CGraphRenderer& r, int slot);
    // One curve over [first, last) with the end snap; `segmentRule` applies the single-plot
    // segment rule (slot changes, pen lifts).
    // Segment rules: none, the single plot's (slot changes, pen lifts), and the one all
    // multi-plot layouts use (pen lifts only, the chronopotentiogram's cycle colours).
    enum class SegmentRule { None, Single, Multi };
    void DrawCurve(platform::DeviceContext& dc, CGraphRenderer& r, int first, int last, int limit, int step,
                   SegmentRule rule, bool allowBars = true);
    void DrawLegend(platform::DeviceContext& dc, CGraphRenderer& r);
    // The sample of a curve slot (a point, or a short line) at the legend's present line.
    void DrawLegendSample(platform::DeviceContext& dc, CGraphRenderer& r, int slot);

    // --- multi-plot layouts (plot/lb_view_layouts.cpp) ---
    void DrawOverlayPlot(platform::DeviceContext& dc, CGraphRenderer& r, int step);
    void DrawParallelPlot(platform::DeviceContext& dc, CGraphRenderer& r, int step);
    void DrawStackedPanels(platform::DeviceContext& dc, CGraphRenderer& r, int step);
    void DrawChannelGrid(platform::DeviceContext& dc, CGraphRenderer& r, int step);
    void DrawChannelsOverlaid(platform::DeviceContext& dc, CGraphRenderer& r);
    // The plot viewport and text mapping of the single plot (the header band and the text
    // column taken off the surface); selects the plot mapping.
    void SetSinglePlotViewport(platform::DeviceContext& dc, CGraphRenderer& r, bool headerShown);
    // Draws the axes over the given ranges, then takes the rounded ranges and the frame.
    void DrawAxesOver(platform::DeviceContext& dc, CGraphRenderer& r, float x0, float x1, float y0, float y1);
    // The axes over the frozen range (the zoomed range while zoomed); unzoomed, the rounded ends
    // are frozen again.
    void DrawAxesOverFrozenRange(platform::DeviceContext& dc, CGraphRenderer& r, ParamSet& p, bool zoomed);
    // The header line centred over the plot frame (as the single plot writes it).
    void DrawHeaderOverPlot(platform::DeviceContext& dc, const std::string& header);
    // A text centred at (x, y) of the present mapping in the Header colour.
    void DrawCentredHeaderText(platform::DeviceContext& dc, int x, int y, const std::string& text);
    // The header line centred on the whole surface.
    void DrawHeaderOverSurface(platform::DeviceContext& dc, const std::string& header);
    // The legend box: text mapping and line height; then one entry per call, false once the
    // stop rule ends the list.
    void BeginLegendBox(platform::DeviceContext& dc);
    bool LegendBoxEntry(platform::DeviceContext& dc, CGraphRenderer& r, int slot, const std::string& text);
    // Copies channel n's values (2..8) over the displayed Y array in [first, last).
    void CopyChannelToDisplay(int channel, int first, int last);
    void DrawCvFitCurve(platform::DeviceContext& dc, CGraphRenderer& r, int last, int limit, int step);
    bool CvFitShown() const;
    void DrawCvFitLabels(platform::DeviceContext& dc);
    void DrawTafelLines(platform::DeviceContext& dc);
    void DrawSinglePlotTexts(platform::DeviceContext& dc, CGraphRenderer& r, bool headerShown);
    void DrawSamplingSpectrumLine(platform::DeviceContext& dc);
    void SelectTextMapping(platform::DeviceContext& dc) const;
    void PrintArgumentLine(platform::DeviceContext& dc, int line, float value);
    void DrawSubstrateAndProbe(platform::DeviceContext& dc);
    int DisplayedPointCount() const;
    void ResultLine(platform::DeviceContext& dc, const std::string& text);
    void ResultTextSetup(platform::DeviceContext& dc);
    void DrawCorrosionResults(platform::DeviceContext& dc);
    void DrawNoiseStatistics(platform::DeviceContext& dc);
    // The per-piece analysis of the result block (view/text/result_pieces.cpp).
    void DrawResultPieces(platform::DeviceContext& dc);
    // The polarization-resistance and solar lines of a linear sweep; true when the result
    // block ends after them.
    bool DrawSweepAnalysis(platform::DeviceContext& dc, CProcEngine& engine);
    void DrawPeakMarkers(platform::DeviceContext& dc, const CProcEngine& engine);
    void DrawPeakTexts(platform::DeviceContext& dc, const CProcEngine& engine);
    void DrawCvFitConstants(platform::DeviceContext& dc);
    // The fitted line m_fSlope, m_fIntercept across a, b, c in R2_NOT (drawn when both ends
    // lie on the plot).
    void DrawFittedLine(platform::DeviceContext& dc, float a, float b, float c);
    // Room for `lines` more lines above the bottom of the text area.
    bool TextRoomFor(float lines) const;
    bool CopyNow();
    // Draws the page of a print or preview job; false when the target gives no DC.
    bool PrintPage(platform::PrintTarget& target);
    // Queues `op` to run right after this paint with a DC on the surface's image, then shows
    // what it drew (and updates the views when asked).
    enum class PaintOperation { Run, CvSimulation, CvFit, CvMechanism };
    void StartAfterPaint(PaintOperation op, bool updateAfter);
    // The circuit editor's pass: on a printer page at once, on screen right after the paint
    // (one pass queued at a time), since a pass may open an element's dialog.
    void DrawCircuitEditor(platform::DeviceContext& dc);
    bool m_bCircuitPassQueued = false;
    // The editor's passes clear the image themselves, so a paint in between (an expose, a
    // grab) shows the last pass instead of an empty window.
    bool m_bCircuitKeepsImage = false;

    CLbDoc& doc_;
    platform::ViewSurface* surface_ = nullptr;
    // Queued operations hold a weak reference: they do nothing once the view is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // The technique and circuit-editor flag seen by the last paint (a change asks for a
    // fresh update before anything is drawn).
    int m_nLastTechnique = 0;
    int m_bLastCircuitEditor = 0;
    int m_nSlot = 0;             // current curve slot of the paint in progress
    int m_nCurveBase = 0;        // points per curve of the displayed set
    std::string m_strLegend[10]; // legend labels (kept across paints, as the rule says)
};

} // namespace qrx
