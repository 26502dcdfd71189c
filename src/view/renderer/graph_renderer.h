// One drawing pass of a two-dimensional plot. The plot view (for every paint), the run
// engine's live display and the CV simulator build a CGraphRenderer on the stack, fill its
// public options, and run the pass:
//
//   SetAxisTitles; CreatePens; FillBackground; DrawXAxis; DrawYAxis;
//   per curve: set colour / style / width, clear m_bDrawAxes, set m_bPenUp,
//              UpdateCurvePens, PrepareCurveStyle, PlotPoint for every point;
//   the caller's own text; DeletePens.
//
// Everything is drawn in logical units: the caller maps 0..10000 on both axes onto its area
// with MM_ANISOTROPIC and Y up (SetPlotMapping does this), and the data frame spans
// 2000..9500 unless the caller moves it. The axis operations replace the ranges by the
// rounded ("nice") ranges whose ends fall on tick marks, so points are plotted after the
// axes of their plot.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/gdi_types.h"

namespace qrx {

using platform::COLORREF;
using platform::DeviceContext;

// Program-wide point mode of DrawPointAt, set by the plot view while it draws the fitted CV
// curve over the data: 0 ordinary, 1 only move the current position, 2 draw in the fit pen.
extern int g_nPointDrawMode;

// Point styles of a curve (the values of m_nCurveStyle).
enum PointStyle : int {
    kStylePolyline = 0,
    kStylePixel = 1,
    kStyleCircle = 2,
    kStyleFilledCircle = 3,
    kStyleSquare = 4,
    kStyleFilledSquare = 5,
    kStyleDiamond = 6,
    kStyleFilledDiamond = 7,
    kStyleTriangle = 8,
    kStyleFilledTriangle = 9,
    kStyleStar = 10,
    kStyleFilledStar = 11,
    kStylePlus = 12,
    kStyleCross = 13,
    kStyleAsterisk = 14,
};

// Colour maps of the scan images.
enum ColorMap : int {
    kColorMapSpectrum = 0,
    kColorMapTerrain = 1,
    kColorMapGrey = 2,
    kColorMapRed = 3,
    kColorMapGreen = 4,
    kColorMapBlue = 5,
};

class CGraphRenderer {
public:
    CGraphRenderer();
    ~CGraphRenderer() = default;
    CGraphRenderer(const CGraphRenderer&) = delete;
    CGraphRenderer& operator=(const CGraphRenderer&) = delete;

    // Puts the DC into the plot mapping: MM_ANISOTROPIC, window 10000 x 10000 with Y up,
    // mapped onto the device rectangle whose lower-left corner is (orgX, orgY) and whose
    // size is width x height; the device size is kept for square markers and text metrics.
    void SetPlotMapping(DeviceContext* dc, int orgX, int orgY, int width, int height);

    // --- The pass --------------------------------------------------------------------------
    void SetAxisTitles();
    void CreatePens(DeviceContext* dc);
    void FillBackground(DeviceContext* dc);
    void DrawFrameBox(DeviceContext* dc);
    void DrawXAxis(DeviceContext* dc);
    void DrawYAxis(DeviceContext* dc);
    void UpdateCurvePens(DeviceContext* dc);
    void PrepareCurveStyle(DeviceContext* dc);
    void PlotPoint(DeviceContext* dc, float x, float y);
    void DrawPointAt(DeviceContext* dc, int x, int y);
    // Ends the line curve being drawn. One of three or more points that all fell on one device
    // position (a pure resistor's Nyquist plot) drew lines of no length, which show nothing:
    // a circle in the curve pen marks that position instead.
    void EndPolyline(DeviceContext* dc);
    void DeletePens(DeviceContext* dc);
    // Makes `font` from `lf` with its height and width times m_nFontScale.
    void CreateScaledFont(platform::Font& font, const platform::LogFont& lf);

    // --- Scan images -----------------------------------------------------------------------
    void DrawImageScale(DeviceContext* dc);
    void DrawImageCell(DeviceContext* dc, int ix, int iy, float value);
    // m_crWork becomes the colour of scale step 0..1279 in the map m_nColorMap. A step off
    // the scale takes the colour of the nearer end; an unknown map leaves m_crWork as it is.
    void ColorMapColor(int step);
    void SetPenColor(DeviceContext* dc);
    void SetFillColor(DeviceContext* dc);

    // --- Oblique box view of a scan line ---------------------------------------------------
    // Three axes, each in one role of the box: across (left to right along the front), depth
    // (from the back face, fraction 0, to the front face, fraction 1) and up. m_nPlotKind
    // picks which of X, Y and the value takes which role:
    //   2 (and any kind outside 3..7): X across, Y depth, value up
    //   3: Y, X, value   4: X, value, Y   5: value, X, Y   6: Y, value, X   7: value, Y, X
    //
    // Draws the box in the axis pen: the front face from (2000, 2000) to
    // (2000 + 5000 / (W / H), 7000), square on the device; the back face 0.8 of its size with
    // its lower-left corner half the front width to the right and 2500 up (kept in
    // m_nBoxBackLeft .. m_nBoxBackTop); the four edges between them. Sets the titles (X and
    // Y in um, the value by image kind; the user's where the m_bUser*Title flags say so),
    // fills m_fBoxRange with the ranges in role order (the smaller of the X and Y ranges is
    // widened to the larger when one of its ends is 0, so both keep one scale; the value
    // range runs from its maximum when m_bZReversed is set), and draws 20 divisions on the
    // front bottom edge (across), the right bottom edge (depth) and the front left edge
    // (up), labelled at every other division, with the three titles. Ends with the text
    // state DrawYAxis leaves. Needs the objects of CreatePens.
    void DrawImageBox3D(DeviceContext* dc);
    // m_ptProjected becomes the logical point of (across, depth, up) in the box that
    // DrawImageBox3D drew (coordinates in role order, fractions of m_fBoxRange; a role with
    // an empty or non-finite range counts as fraction 0).
    void ProjectBoxPoint(float across, float depth, float up);
    // Draws the first `count` values of m_afLine as one polyline in the curve colour: along
    // X (direction 0) at row `line`, or along Y (direction 1) at column `line`, positions
    // being grid indexes times m_fScanStep with the signs of m_fScanX and m_fScanY, the roles
    // chosen by m_nPlotKind. Values that are not finite break the line; the count is kept
    // within m_afLine.
    void DrawScanLine3D(DeviceContext* dc, int line, int direction, int count);

    // --- Axis arithmetic -------------------------------------------------------------------
    float DecadeScale(float value, int mode);
    int ChooseTickStep(float span);
    int RoundUpToNiceCount(float value, float step);
    float RoundUpStep(float step);
    void SetUnitPrefix(float a, float b);

    // --- Number text (the text stays valid until the next call) ----------------------------
    const std::string& FormatValue(float x);
    const std::string& FormatFixed(float x, int digits);
    const std::string& FormatExp(float x, int digits);

    // --- Options the caller sets -----------------------------------------------------------
    bool m_bPenUp = true;
    bool m_bNoSweepTimeTitle = false;
    bool m_bPrinting = false;
    bool m_bDrawAxes = true;
    bool m_bXReversed = false;
    bool m_bYReversed = false;
    bool m_bZReversed = false;
    bool m_bGridX = true;
    bool m_bGridY = true;
    bool m_bUserXTitle = false;
    bool m_bUserYTitle = false;
    bool m_bUserZTitle = false;
    bool m_bFourier = false;
    bool m_bXYPlot = false;
    bool m_bConcProfile = false;
    bool m_bDimensionless = false;
    bool m_bShowReference = false;
    bool m_bCurrentDensity = false;
    bool m_bShowCurrent = false;
    bool m_bShowVoltage = false;
    bool m_bQcm = false;
    bool m_bPotentialPane = false;
    bool m_bNegativeCurrent = false;
    bool m_bDerivative1 = false;
    bool m_bDerivative2 = false;
    bool m_bDerivative3 = false;
    bool m_bDerivative4 = false;
    bool m_bDerivative5 = false;
    bool m_bIntegral = false;
    bool m_bSemiIntegral = false;
    bool m_bSemiDerivative = false;

    // Program-wide display conventions, copied in by the caller from the settings: the
    // axis label modes (0 scale factor, 1 unit prefix) and "sweeps plotted against time".
    int m_nXAxisLabelMode = 0;
    int m_nYAxisLabelMode = 0;
    bool m_bSweepAgainstTime = false;

    int m_nTechnique = 0;
    int m_nDeviceWidth = 100;
    int m_nDeviceHeight = 100;
    int m_nPlotKind = 0;
    int m_nPlotSubKind = 0;
    int m_nPane = 0;
    int m_nFontScale = 25;
    int m_nGridStyle = 0;
    int m_nCurveStyle = 0;
    int m_nCurveWidth = 1;
    int m_nAxisWidth = 10;
    int m_nPrintYTitleDir = 1;
    int m_nFtXMode = 1;
    int m_nFtYMode = 1;
    int m_nFtPart = 0;
    int m_nColorMap = 1;
    int m_nImageKind = 0;
    int m_nImageCurrentMode = 0;
    int m_nImageImpedanceKind = 0;
    int m_nEcnMode = 0;

    float m_fXMin = 0.0f;
    float m_fXMax = 1.0f;
    float m_fYMin = -1e-6f;
    float m_fYMax = 1e-6f;
    float m_fValueMin = 0.0f;
    float m_fValueMax = 1e-9f;
    float m_fScanX = 500.0f;
    float m_fScanY = 500.0f;
    float m_fScanStep = 1.0f;

    COLORREF m_crCurve = platform::RGB(255, 0, 0);
    COLORREF m_crBackground = platform::RGB(255, 255, 255);
    COLORREF m_crGrid = platform::RGB(150, 150, 50);
    COLORREF m_crAxis = platform::RGB(150, 0, 105);
    COLORREF m_crLabel = platform::RGB(150, 0, 105);
    COLORREF m_crTitle = platform::RGB(0, 95, 0);

    platform::LogFont m_lfLabel;
    platform::LogFont m_lfTitle;
    platform::LogFont m_lfText;

    std::string m_strXTitleUser, m_strXUnitUser;
    std::string m_strYTitleUser, m_strYUnitUser;
    std::string m_strZTitleUser, m_strZUnitUser;
    std::string m_strReference;

    int m_nFrameLeft = 2000;
    int m_nFrameRight = 9500;
    int m_nFrameBottom = 2000;
    int m_nFrameTop = 9500;

    int m_nXDivisions = 0;
    int m_nXMinorDivisions = 0;
    int m_nYDivisions = 0;
    int m_nYMinorDivisions = 0;

    // --- State the operations keep ---------------------------------------------------------
    std::string m_strXTitle, m_strXUnit;
    std::string m_strYTitle, m_strYUnit;
    std::string m_strZTitle, m_strZUnit;
    std::string m_strSeparator = " / ";
    std::string m_strPrefix;

    int m_nXIntervals = 10;
    int m_nXMinorPerMajor = 2;
    float m_fTickStep = 1.0f;
    float m_fXTickSpacing = 1.0f;

    int m_nLabelTextHeight = 200;
    int m_nTitleTextHeight = 200;
    int m_nLabelCharWidth = 500;
    int m_nTitleCharWidth = 500;

    int m_nMarkerHalfWidth = 15;
    int m_nMarkerHalfHeight = 15;
    platform::Point m_ptMarker[10];
    platform::Rect m_rcWork;

    std::string m_szNumber;
    COLORREF m_crWork = platform::RGB(0, 0, 0);

    // The box view: ranges in role order (across min, max, depth min, max, up min, max),
    // the values of one scan line, the back face, and the last projected point.
    float m_fBoxRange[6] = {0, 1, 0, 1, 0, 1};
    std::vector<float> m_afLine;
    int m_nBoxBackLeft = 0;
    int m_nBoxBackRight = 0;
    int m_nBoxBackBottom = 0;
    int m_nBoxBackTop = 0;
    platform::Point m_ptProjected;

    // The pass objects. A default-constructed object is "without handle": selecting it
    // changes nothing.
    platform::Font m_pFontLabel, m_pFontTitle, m_pFontTitleY, m_pFontText;
    platform::Pen m_pPenBackground, m_pPenAxis, m_pPenThin, m_pPenTick, m_pPenCurve, m_pPenWork, m_pPenMarker,
        m_pPenGrid;
    platform::Brush m_pBrushBackground, m_pBrushFill;
    // The pen of g_nPointDrawMode 2, made once per pass.
    platform::Pen m_pPenFit;
    // What the DC held before CreatePens.
    platform::Pen m_pOldPen;
    platform::Brush m_pOldBrush;
    platform::Font m_pOldFont;

private:
    // The line curve under way: where it started and whether it has left that position.
    platform::Point m_ptLineStart{};
    int m_nLinePoints = 0;
    bool m_bLineMoved = false;

    // The rounded range of one axis, in label units.
    struct AxisLayout {
        double lo = 0, hi = 1; // ends in label units
        double step = 0.1;     // minor step in label units once the minor split is done
        int count = 1;         // intervals (minor intervals after the split)
        int perLabel = 1;      // minor intervals per labelled interval
        double factor = 1;     // label units -> data units
        int digits = 1;        // decimals of FormatFixed
    };
    // Steps 1 to 7 of the nice range; sets the renderer's range of that axis.
    AxisLayout NiceRange(bool xAxis, float& rangeMin, float& rangeMax, int divisions, int minorDivisions, int mode);
    std::string CompleteTitle(const std::string& title, const std::string& unit, double factor, int mode);
    void ReadLabelMetrics(DeviceContext* dc, int* height, int* charWidth);
    void ReadTitleMetrics(DeviceContext* dc, int* height, int* charWidth);
    void FinishAxes(DeviceContext* dc);
    void MakeWorkPen();
    // Fills the box with the fill brush's colour, leaving the DC's text background colour
    // as it was (a plain solid fill would make the caller's opaque text take that colour).
    void FillWithBrush(DeviceContext* dc, int x, int y, int cx, int cy);
    platform::Font TitleFontY(DeviceContext* dc) const;
    void TitlesTableA(int tech);
    void TitlesTableB(int tech);
    void TitlesFinalRules(int tech);
    platform::Rect BoxFront() const;

    int m_nYTickCount = 1; // Y minor intervals of the axis drawn last
    int m_nYPerLabel = 1;
    double m_fYTickSpacing = 1.0; // logical Y units between Y minor ticks
};

} // namespace qrx
