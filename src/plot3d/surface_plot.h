// The surface plot of a probe image (technique 23): up to 200 x 200 values on an X/Y grid
// (X and Y in um) drawn as a coloured surface inside a box with axes, tick labels, axis
// titles and a colour bar, in a logical space of 10000 x 10000 units with y upward.
//
// There is one program-wide object, `g_surfacePlot`, made before start-up and destroyed at
// exit. The plot view fills a `SurfacePlotInput` from the document and calls `Load` before
// each paint; it passes drags, double clicks and wheel steps to `RotateByMouse`,
// `SelectPointAt` and `ZoomByWheel`, and paints with `Draw`.
//
// All storage is fixed-size inside the object: loading, projecting and drawing allocate
// nothing apart from the fonts and the few pens a paint makes. The pens and brushes of the
// six palettes are made once by the constructor.
//
// Bad data never reaches an integer conversion: a scan step that is 0, negative or not finite
// loads no data (only the box is drawn), a scan longer than 200 points is held to 200, and
// image values that are NaN or infinite take part in no extreme and no colour index and are
// drawn on the floor of the box.
#pragma once

#include <string>

#include "platform/gfx/device_context.h"
#include "platform/gfx/gdi_types.h"
#include "plot3d/surface_plot_input.h"

namespace qrx {

class CSurfacePlot {
public:
    static constexpr int kMaxPoints = 200; // grid points per axis
    static constexpr int kPaletteCount = 6;
    static constexpr int kPaletteEntries = 65;
    static constexpr int kAzimuthSteps = 17;
    static constexpr int kZoomMargin = 5; // cells kept on each side of the zoom centre

    CSurfacePlot();
    ~CSurfacePlot() = default;
    CSurfacePlot(const CSurfacePlot&) = delete;
    CSurfacePlot& operator=(const CSurfacePlot&) = delete;

    // --- Loading, colours and ranges -------------------------------------------------------
    // Takes the view's image and options: titles, display options, step, sizes (each at most
    // 200; none for a step that is 0, negative or not finite), reversal flags, axis values and
    // values. When the value count or any value changed the zoom window goes back to the whole
    // grid and the ranges and colour indices are computed again; the next Draw recomputes the
    // projection in every case.
    void Load(const SurfacePlotInput& in);
    // Sets the box colour and makes the pens and brushes of the six palettes.
    void CreateColorObjects();
    // Fills m_nRGB with palette p (0..5): entry 0 white, 64 black, 1..63 from five keys.
    void BuildPalette(int p);
    // Whole-grid minima and maxima of X, Y and the finite values.
    void ComputeRanges();
    // The six colour-bar labels and each value's palette entry (1..62; 0 for a value that is
    // not finite). Does nothing while a size is below 1.
    void ComputeColorIndices();
    // Ranges over the zoom window: X and Y rounded outward to integers, the values as they are.
    void ComputeWindowRanges();
    // Window ranges, tick counts (at least 2) and the tick texts of the three axes.
    void ComputeTickTexts();

    // --- Mapping, projection and interaction -----------------------------------------------
    // Mapping mode, scales, label font, plot area and box tables; sets m_bRecompute when the
    // drawing size changed since the last call.
    void SetupMapping(platform::DeviceContext& dc);
    void InitLabelFont();
    // Box faces for the 17 azimuth steps.
    void BuildBoxTables();
    // Fills the azimuth steps between `first` and `last` by halving.
    void InterpolateBoxTables(int first, int last);
    // m_ptNode of the zoom window, then the cells and the draw order. Nothing while a window
    // extent is below 2.
    void Project();
    void BuildCells();
    void ChooseDrawOrder();
    // Start point, step and tick direction of the three drawn axes at the current azimuth.
    void LayoutAxes();
    // Axis layout, tick texts, axis assignment, projection.
    void Recompute();
    platform::Point DeviceToLogical(int x, int y) const;
    // A drag to the device point (x, y): |d / 30| azimuth steps (at most 3); true when the
    // azimuth changed.
    bool RotateByMouse(int x, int y);
    // Narrows (positive low word) or widens the zoom window around the grid centre or the
    // selection; true when the window changed.
    bool ZoomByWheel(int delta);
    // Selects the node of the largest magnitude near the device point; true when one was
    // selected (a value of 0 never is).
    bool SelectPointAt(int x, int y);

    // --- Drawing ---------------------------------------------------------------------------
    // Paints the whole plot: the box always; axes, surface and selection with data and a
    // valid zoom window. Every step puts back the objects it selected.
    void Draw(platform::DeviceContext& dc);
    void DrawBox(platform::DeviceContext& dc);
    void DrawFaceGrid(platform::DeviceContext& dc, platform::Point p0, platform::Point p1, float d, platform::Point p2,
                      platform::Point p3, float h);
    void DrawAxes(platform::DeviceContext& dc);
    // Selects a title font of escapement `escapement` (tenths of a degree) and returns the
    // font it replaced.
    platform::Font SelectTitleFont(platform::DeviceContext& dc, int escapement);
    void DrawSurface(platform::DeviceContext& dc);
    void DrawColorBar(platform::DeviceContext& dc);
    void DrawSelection(platform::DeviceContext& dc);
    void DrawMarker(platform::DeviceContext& dc, int x, int y);

    // True when data axis k (0 X, 1 Y, 2 value) runs the other way: exactly one of the scan
    // reversal and the user's inversion is set.
    bool AxisReversed(int k) const { return (m_bReverse[k] != 0) != (m_bInvert[k] != 0); }

    // --- State (public for the view and the tests) -------------------------------------------
    int m_bPrinting = 0;
    platform::Rect m_rcWindow;
    float m_fAspect = 0.0f;
    float m_fScaleX = 0.0f, m_fScaleY = 0.0f;
    platform::LogFont m_logFont;
    int m_nHalfTextHeight = 0;
    int m_nPlotLeft = 0, m_nPlotRight = 0, m_nPlotBottom = 0, m_nPlotTop = 0;
    int m_nElevation = 0;
    platform::Point m_ptBoxXMin[4][kAzimuthSteps][5] = {};
    platform::Point m_ptBoxXMax[4][kAzimuthSteps][5] = {};
    platform::COLORREF m_crBox = platform::RGB(63, 63, 127);
    std::string m_szBarLabels[6];
    int m_nRGB[kPaletteEntries][3] = {};
    // Pens and brushes per palette and entry, made once.
    platform::Pen m_pPen[kPaletteCount][kPaletteEntries];
    platform::Pen m_pDarkPen[kPaletteCount][kPaletteEntries]; // 90 % of each component
    platform::Brush m_pBrush[kPaletteCount][kPaletteEntries];
    platform::Point m_ptCell[kMaxPoints][kMaxPoints][6] = {}; // points 0..4 (4 = 0)
    platform::Point m_ptNode[kMaxPoints][kMaxPoints] = {};
    float m_fTicks[3] = {5.0f, 5.0f, 5.0f};
    float m_fTickStepX[3] = {}, m_fTickStepY[3] = {};
    int m_nDrawOrder = 0;
    int m_nTickX0[3] = {}, m_nTickY0[3] = {};
    int m_nTickDX[3] = {}, m_nTickDY[3] = {};
    int m_nAzimuth = 0;
    platform::Point m_ptLastMouse;
    platform::Point m_ptClicked;
    int m_nWinFirst[2] = {0, 0};
    int m_nWinEnd[2] = {kMaxPoints, kMaxPoints};
    int m_nSel[2] = {0, 0};
    bool m_bPrevZoomCentred = true;
    bool m_bZoomCentred = true;
    bool m_bSelected = false;
    float m_fAxisX[kMaxPoints] = {};
    float m_fAxisY[kMaxPoints] = {};
    float m_fStep = 1.0f;
    float m_fGrid[kMaxPoints][kMaxPoints] = {};
    int m_nSize[2] = {kMaxPoints, kMaxPoints};
    int m_nValueCount = 0;
    int m_nAxisOf[3] = {0, 1, 2};
    float m_fMax[3] = {}, m_fMin[3] = {};
    float m_fWinRange[3] = {}, m_fWinMax[3] = {}, m_fWinMin[3] = {};
    int m_nColorIndex[kMaxPoints][kMaxPoints] = {};
    std::string m_szTickText[3][11];
    bool m_bFullRange[2] = {true, true};
    int m_bReverse[3] = {0, 0, 0};
    int m_bRecompute = 1;
    std::string m_strTitle[3] = {"XXXX/um", "YYYY/um", "CCCCurrent/A"};
    int m_bInvert[3] = {0, 0, 0};
    int m_bWireFrame = 0;
    int m_bColor = 1;
    int m_nPalette = 0;
    int m_nOrientation = 0;
    int m_nGridDivisions = 2;

private:
    int m_nMappedWidth = 0, m_nMappedHeight = 0; // drawing size at the last SetupMapping
};

// The one surface plot of the program.
extern CSurfacePlot g_surfacePlot;

} // namespace qrx
