// The drawn three-dimensional impedance plot: one or two impedance spectra as a curve of Z',
// Z'' and frequency inside an oblique box, drawn through a platform device context into the
// plot view. The view fills the input members (m_data, m_nCurves, m_bHasData, the file name
// and the point range), sets the request flags from its mouse and keys, and calls Draw from
// its paint; nothing here has a window of its own.
//
// Coordinates are logical units of the anisotropic mapping that SetupDC selects: 0..10000
// across the view window in x and y, y upward. The box lives in x 2000..7000, y 1200..10500.
// Quantities (data index): 0 frequency, 1 Z', 2 Z''. Plot axes: 0 across the box (left face
// to right face), 1 its depth (front to back), 2 from the floor up.
//
// Eighty view frames give the projected corners of the box: A0..A3 of the left face and
// B0..B3 of the right face (A0, B0 front bottom; A1, B1 back bottom; A2, B2 back top; A3, B3
// front top in frame 0). A horizontal drag steps through them; six axis assignments put the
// three quantities on the three axes.
//
// Impedance values that are not finite or whose magnitude reaches kLargestValue are not
// usable: they take no part in the ranges, the projection or the picking, so no such value is
// ever turned into an integer coordinate.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/device_context.h"
#include "platform/gfx/gdi_types.h"

namespace qrx {

class CPlot3D {
public:
    static constexpr int kMaxCurves = 2;
    static constexpr int kMaxPoints = 2600;
    static constexpr int kFrames = 80;
    // Per face: 80 frames and a spare one, five points each (four corners, the first again).
    static constexpr int kFacePoints = (kFrames + 1) * 5;
    static constexpr int kMaxLabels = 11;
    // Values of this magnitude or more, and values that are not finite, are left out.
    static constexpr float kLargestValue = 1e30f;
    // The box in logical units.
    static constexpr int kBoxLeft = 2000, kBoxRight = 7000, kBoxBottom = 1200, kBoxTop = 10500;
    // Results of HitTestPoint that are not a point index.
    static constexpr int kHitOutside = -5, kHitNothing = -6;

    CPlot3D();
    CPlot3D(const CPlot3D&) = delete;
    CPlot3D& operator=(const CPlot3D&) = delete;

    // --- called by the plot view ---------------------------------------------------------
    // Sets up the DC, applies the waiting axis-assignment step, resets the view of a point
    // range that no longer fits, and draws box, axes and curves in frame m_nAngle (a waiting
    // wheel step or turn first). Returns m_bHasData.
    bool Draw(platform::DeviceContext& dc);
    // Steps the view frame by a horizontal drag: m_ptMouse against m_ptLastDrag. More than
    // 100 units right steps it down (0 -> 79), more than 100 left steps it up (78, 79 -> 0).
    // True when the frame changed (m_ptLastDrag then follows the pointer); a slower drag
    // accumulates. Clears m_bPermuteRequest.
    bool RotateByMouse();
    // Device pixels to logical units with the scales of the last draw.
    platform::Point DeviceToLogical(int x, int y) const;
    // The first shown point of curve 0 within 99 units in x and y: its index; kHitOutside
    // without data or outside the box, kHitNothing when no point is near.
    int HitTestPoint(int x, int y) const;

    // --- own operations ------------------------------------------------------------------
    void BuildViewFrames();
    // Frames s+1 .. e-1 from the key rows of frames s and e: integer interpolation with the
    // quotient truncated toward zero; the fifth point repeats the first.
    void InterpolateFrames(int s, int e);
    // The next axis assignment (5 -> 0) with its names, units and divisions; clears the
    // request.
    void CycleAxisAssignment();
    // Signs, extremes and ranges of Z' and Z'' over the shown points, and the Z'' title.
    void ComputeRanges();
    // m_curvePts[c] and m_floorPts[c] of the shown points in frame f; nothing when fewer than
    // two points are shown.
    void ProjectCurve(int c, int f);
    // The waiting wheel step: narrows (delta > 0) or widens (delta < 0) the shown range
    // around the selected point, or around the middle when none is selected.
    void ApplyZoom();
    // True when point i of curve c has usable Z' and Z'' values.
    bool IsUsable(int c, int i) const;

    // --- drawing (plot3d_draw.cpp) --------------------------------------------------------
    void SetupDC(platform::DeviceContext& dc);
    void CreateFonts();
    void ErasePlotArea(platform::DeviceContext& dc);
    void DrawContent(platform::DeviceContext& dc);
    void FormatTickLabels();
    void DrawBoxAndAxes(platform::DeviceContext& dc, int f);
    void DrawFaceGrid(platform::DeviceContext& dc, platform::Point p0, platform::Point p1, float n1, platform::Point p2,
                      platform::Point p3, float n2);
    void DrawCurves(platform::DeviceContext& dc, int f);
    // The default message beep, then those of types 1, 2, 4, 8, 16, 32 and 64.
    static void BeepSequence();

    // Corner k (0..3) of the left (A) or right (B) face in frame f.
    platform::Point A(int f, int k) const { return m_leftFace[f * 5 + k]; }
    platform::Point B(int f, int k) const { return m_rightFace[f * 5 + k]; }

    // --- state ---------------------------------------------------------------------------
    int m_bPrinting = 0;
    // Set together by the view after a drag changed the frame; the next draw erases first.
    int m_bRotating = 0, m_bAngleChanged = 0;
    platform::Point m_ptMouse{};
    uint8_t m_bZoomRequest = 0;
    uint8_t m_bPermuteRequest = 0;
    int16_t m_nZoomDelta = 0;
    platform::Rect m_rcWindow{};
    float m_fScaleX = 0, m_fScaleY = 0;
    float m_fAspect = 1;
    platform::LogFont m_logFont;
    platform::Font m_fontHorz, m_fontVert, m_fontTitle;
    platform::Point m_leftFace[kFacePoints] = {};
    platform::Point m_rightFace[kFacePoints] = {};
    platform::COLORREF m_crBox = platform::RGB(63, 63, 127);
    int m_nAngle = 0;
    int m_nPermutation = 0;
    int m_axisData[3] = {1, 0, 2};
    std::string m_strFileName;
    int m_nCurves = 1;
    int m_nPoints = 0;
    float m_data[kMaxCurves][3][kMaxPoints] = {};
    float m_axisDivisions[3] = {10, 6, 10};
    float m_sign[3] = {1, 1, 1};
    float m_range[3] = {};
    float m_max[3] = {}, m_min[3] = {};
    std::string m_axisName[3];
    std::string m_unitPrefix[3];
    std::string m_axisUnit[3];
    // Per quantity, the tick label texts (each kept whole, however long it prints).
    std::string m_tickLabel[3][kMaxLabels];
    uint8_t m_bHasData = 0;
    int m_nFirst = 0, m_nLast = 0;
    platform::Point m_curvePts[kMaxCurves][kMaxPoints] = {};
    platform::Point m_floorPts[kMaxCurves][kMaxPoints] = {};
    int m_nSelected = 0;
    platform::Point m_ptLastDrag{};

    // Shared by all plots: the frame before the last rotation test, and whether the last
    // wheel step started from the whole range (a step without selection) rather than from
    // a selection.
    static int s_nLastAngle;
    static bool s_bZoomFromFull;

private:
    // Axis names, units and divisions of assignment m_nPermutation.
    void ApplyAxisAssignment();
};

} // namespace qrx
