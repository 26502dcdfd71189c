// The interactive 3-D impedance plot: the document's VTK source (the spectrum, its three
// shadows, the drop lines and the box) in the 3-D renderer of a CVTKpipelineBase, drawn as a
// cube by scaling the box's y and z extents to its x extent, with the labelled axes of the
// box, the document's header as the title and the run's parameters in the panel.
//
// The plot view drives it: SetActive by the document's wish, SyncWithDoc on every view update
// while built. The camera is set up on the first update after a build; after that it stays
// where the user's mouse put it until the next build.
#pragma once

#include <cstdint>

#include "plot3d/vtk_pipeline.h"

class vtkActor;
class vtkPolyDataMapper;

namespace qrx {

class vtkCubeAxesActorQRX;

// The scale that draws the box `bounds` (xmin, xmax, ymin, ymax, zmin, zmax) as a cube: x
// stays, y and z are scaled to the x extent. A y or z extent that is zero (or a quotient that
// is not finite) keeps that direction at 1.
void ZplotBoxScale(const double bounds[6], double scale[3]);

class CVTKpipelineZplot : public CVTKpipelineBase {
public:
    CVTKpipelineZplot() = default;
    ~CVTKpipelineZplot() override;

    // The base objects, then the actors of the curve, its shadows and drop lines, the glyph
    // and box actors (made and scaled, never shown) and the cube axes; then Update. Reports
    // "CVTKpipelineZplot::Make() called with dead pipeline" when no window could be made
    // (once per pipeline; later attempts stay silent). Without a document source the scene
    // stays empty apart from the title and the panel.
    void Make() override;
    // The base teardown, then the actors, mappers and cube axes; the camera is forgotten.
    void Teardown() override;
    // Rebuilds the document's source and the pipeline when the wanted Z-plot type is not the
    // built one, and the pipeline alone when the document made a new source; then the title,
    // the axis titles of the type, the panel text and the curve's hiding; then Update.
    void SyncWithDoc() override;
    // Colours, the curve shown or hidden, the cube scale, the axes' box, the camera on the
    // first update after a build, and a render.
    void Update() override;

    int m_bHideCurve = 0;  // the document's m_bVtkHideCurve as last synchronised
    int m_bCurveShown = 0; // the curve and drop-line actors are in the 3-D renderer
    int m_nFlyMode = 2;    // the axes drawn: the triad furthest from the camera
    // Curve, floor shadow, back shadow, side shadow, drop lines.
    vtkActor* m_actors[5] = {};
    vtkPolyDataMapper* m_mappers[5] = {};
    vtkActor* m_glyphActors[4] = {};
    vtkPolyDataMapper* m_glyphMappers[4] = {};
    vtkActor* m_boundsActor = nullptr;
    vtkPolyDataMapper* m_boundsMapper = nullptr;
    vtkCubeAxesActorQRX* m_cubeAxes = nullptr;
    vtkCameraState m_cameraState;

    // Builds since construction, for the window's status and for tests.
    int m_nBuilds = 0;

private:
    void TeardownOwn();

    // The document's source generation the actors show; the scene has data only with one.
    uint32_t m_nShownGeneration = 0;
    bool m_bHasSource = false;
    // A failed build was reported; an unknown Z-plot type was reported for this value.
    bool m_bDeadReported = false;
    int m_nLastTypeSeen = 0;
};

} // namespace qrx
