#include "plot3d/vtk_pipeline_zplot.h"

#include <vtkActor.h>
#include <vtkAlgorithm.h>
#include <vtkCamera.h>
#include <vtkCubeSource.h>
#include <vtkGlyph3D.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkTextMapper.h>

#include <cmath>

#include "document/lb_doc.h"
#include "platform/ui/message_box.h"
#include "plot3d/vtk_cube_axes_actor_qrx.h"
#include "plot3d/vtk_zplot_annotation.h"

namespace qrx {

namespace {

template <class T>
void Release(T*& object)
{
    if (object) object->Delete();
    object = nullptr;
}

void Report(const char* text) { platform::MessageBox(text, "", platform::MbButtons::Ok); }

// x / extent, or 1 where that has no finite value.
double ScaleTo(double x, double extent)
{
    if (extent == 0) return 1;
    const double s = x / extent;
    return std::isfinite(s) && s != 0 ? s : 1;
}

// The axis titles of a Z-plot type; a null unit is left unset.
struct AxisTitles {
    const char* xTitle;
    const char* xUnits;
    const char* yTitle;
    const char* yUnits;
    const char* zTitle;
    const char* zUnits;
};
const AxisTitles kAxisTitles[2] = {
    {"Z'", "ohm", "log (freq / Hz)", nullptr, "-Z\"", "ohm"},
    {"log (freq / Hz)", nullptr, "Phase", "deg", "|Z|", "ohm"},
};

} // namespace

void ZplotBoxScale(const double b[6], double scale[3])
{
    const double dx = b[1] - b[0];
    scale[0] = 1;
    scale[1] = ScaleTo(dx, b[3] - b[2]);
    scale[2] = ScaleTo(dx, b[5] - b[4]);
}

CVTKpipelineZplot::~CVTKpipelineZplot()
{
    CVTKpipelineBase::Teardown();
    TeardownOwn();
}

void CVTKpipelineZplot::Make()
{
    CVTKpipelineBase::Make();
    if (!m_bBuilt) {
        // A view without an OpenGL display cannot hold the window; saying so once is enough.
        if (!m_bDeadReported) Report("CVTKpipelineZplot::Make() called with dead pipeline");
        m_bDeadReported = true;
        return;
    }
    ++m_nBuilds;
    for (int k = 0; k < 5; ++k) m_mappers[k] = vtkPolyDataMapper::New();
    for (int k = 0; k < 5; ++k) m_actors[k] = vtkActor::New();
    for (int k = 0; k < 4; ++k) m_glyphMappers[k] = vtkPolyDataMapper::New();
    for (int k = 0; k < 4; ++k) m_glyphActors[k] = vtkActor::New();
    m_boundsMapper = vtkPolyDataMapper::New();
    m_boundsActor = vtkActor::New();
    m_cubeAxes = vtkCubeAxesActorQRX::New();

    CLbDoc& doc = *m_pDoc;
    m_nShownGeneration = doc.m_nVtkSourceGeneration;
    // The document's source is all there or not at all (a spectrum without a point that can
    // be plotted has none); the mappers take it only when it is there.
    m_bHasSource = doc.m_vtkSource_testing && doc.m_vtkFloorShadow && doc.m_vtkBackShadow && doc.m_vtkSideShadow &&
                   doc.m_vtkDropLines && doc.m_vtkBoundsCube && doc.m_vtkGlyphs[0] && doc.m_vtkGlyphs[1] &&
                   doc.m_vtkGlyphs[2] && doc.m_vtkGlyphs[3];
    if (m_bHasSource) {
        vtkPolyData* lines[4] = {doc.m_vtkSource_testing, doc.m_vtkFloorShadow, doc.m_vtkBackShadow,
                                 doc.m_vtkSideShadow};
        for (int k = 0; k < 4; ++k) {
            m_mappers[k]->SetInputData(lines[k]);
            m_glyphMappers[k]->SetInputConnection(doc.m_vtkGlyphs[k]->GetOutputPort());
        }
        m_boundsMapper->SetInputConnection(doc.m_vtkBoundsCube->GetOutputPort());
        m_mappers[4]->SetInputData(doc.m_vtkDropLines);
    }
    for (int k = 0; k < 4; ++k) {
        m_actors[k]->SetMapper(m_mappers[k]);
        m_glyphActors[k]->SetMapper(m_glyphMappers[k]);
    }
    m_boundsActor->SetMapper(m_boundsMapper);
    m_actors[4]->SetMapper(m_mappers[4]);

    m_cubeAxes->SetCamera(m_pRenderer->GetActiveCamera());
    m_cubeAxes->GetProperty()->SetColor(0, 0, 0);

    // The shadows, then the drop lines and the curve unless hidden, then the axes. The glyph
    // and box actors are only kept in step (Update), never shown.
    m_bCurveShown = 0;
    if (m_bHasSource) {
        for (int k = 1; k <= 3; ++k) m_pRenderer->AddActor(m_actors[k]);
        if (!m_bHideCurve) {
            m_pRenderer->AddActor(m_actors[4]);
            m_pRenderer->AddActor(m_actors[0]);
            m_bCurveShown = 1;
        }
        m_pRenderer->AddActor(m_cubeAxes);
    }
    Update();
}

void CVTKpipelineZplot::TeardownOwn()
{
    for (vtkActor*& a : m_actors) Release(a);
    for (vtkPolyDataMapper*& m : m_mappers) Release(m);
    for (vtkActor*& a : m_glyphActors) Release(a);
    for (vtkPolyDataMapper*& m : m_glyphMappers) Release(m);
    Release(m_boundsActor);
    Release(m_boundsMapper);
    Release(m_cubeAxes);
    m_bCurveShown = 0;
    m_bHasSource = false;
    // The next build sets the camera up again.
    m_cameraState.Invalidate();
}

void CVTKpipelineZplot::Teardown()
{
    CVTKpipelineBase::Teardown();
    TeardownOwn();
}

void CVTKpipelineZplot::Update()
{
    if (!m_win || !m_pRenderer || !m_mappers[0] || !m_actors[0] || !m_cubeAxes) {
        Report("CVTKpipelineZplot::Update() called with null pointer somewhere");
        return;
    }
    m_actors[4]->GetProperty()->SetColor(0, 0, 0);
    m_actors[0]->GetProperty()->SetColor(1, 0, 0);
    const double* red = m_actors[0]->GetProperty()->GetColor();
    for (int k = 1; k <= 3; ++k) m_actors[k]->GetProperty()->SetColor(red[0], red[1], red[2]);
    for (vtkActor* g : m_glyphActors) g->GetProperty()->SetColor(red[0], red[1], red[2]);

    if (m_bHasSource) {
        // Hiding and showing the curve changes only what is in the renderer.
        if (m_bHideCurve && m_bCurveShown) {
            m_pRenderer->RemoveActor(m_actors[0]);
            m_pRenderer->RemoveActor(m_actors[4]);
            m_bCurveShown = 0;
        } else if (!m_bHideCurve && !m_bCurveShown) {
            m_pRenderer->AddActor(m_actors[4]);
            m_pRenderer->AddActor(m_actors[0]);
            m_bCurveShown = 1;
        }

        // The box of the data, drawn as a cube.
        m_boundsMapper->GetInputAlgorithm()->Update();
        double b[6];
        m_boundsMapper->GetInput()->GetBounds(b);
        double scale[3];
        ZplotBoxScale(b, scale);
        m_actors[0]->SetScale(scale);
        m_boundsActor->SetScale(scale);
        double boundsScale[3];
        m_boundsActor->GetScale(boundsScale);
        double world[6];
        m_boundsActor->GetBounds(world);
        for (int k = 1; k < 5; ++k) m_actors[k]->SetScale(scale);
        for (vtkActor* g : m_glyphActors) g->SetScale(scale);
        m_cubeAxes->SetBounds(world);
        m_cubeAxes->SetScale(boundsScale);
        m_cubeAxes->SetFlyMode(m_nFlyMode);
    }

    vtkCamera* camera = m_pRenderer->GetActiveCamera();
    if (!m_cameraState.IsValid()) {
        // The first view of a build: the whole scene, turned so that the floor lies below.
        m_pRenderer->ResetCamera();
        camera->Roll(-30);
        camera->Elevation(-60);
        m_cameraState.Save(camera);
    }
    // Marks the camera changed without moving it, so that the axes choose their edges again.
    camera->Roll(0.01);
    camera->Roll(-0.01);
    if (vtkRenderWindowInteractor* interactor = m_win->GetInteractor()) interactor->Render();
    else m_win->Render();
}

void CVTKpipelineZplot::SyncWithDoc()
{
    if (!m_win || !m_pRenderer || !m_cubeAxes || !m_pTitleMapper || !m_pInfoMapper || !m_pTitleActor || !m_pInfoActor ||
        !m_pDoc) {
        Report("CVTKpipelineZplot::SyncWithDoc() called with null pointer somewhere");
        return;
    }
    CLbDoc& doc = *m_pDoc;
    if (doc.m_iVtkZplotTypeBuilt != doc.m_iVtkZplotType) {
        // Another type has other coordinates: the source and the whole scene are made anew.
        Teardown();
        doc.vtk_deleteSource_Zplot();
        doc.m_bVtkSourceBuilt = 0;
        doc.m_bVtkSourceBuilt = doc.vtk_makeSource_Zplot() ? 1 : 0;
        Make();
        doc.m_iVtkZplotTypeBuilt = doc.m_iVtkZplotType;
    } else if (doc.m_nVtkSourceGeneration != m_nShownGeneration) {
        // The document made a new source (another file): the scene takes it.
        Teardown();
        Make();
    }
    if (!m_bBuilt) return;

    m_pTitleMapper->SetInput(doc.m_presentParams.m_strHeader.c_str());

    const int type = doc.m_iVtkZplotType;
    if (type == 0 || type == 1) {
        const AxisTitles& t = kAxisTitles[type];
        m_cubeAxes->SetXTitle(t.xTitle);
        if (t.xUnits) m_cubeAxes->SetXUnits(t.xUnits);
        m_cubeAxes->SetYTitle(t.yTitle);
        if (t.yUnits) m_cubeAxes->SetYUnits(t.yUnits);
        m_cubeAxes->SetZTitle(t.zTitle);
        if (t.zUnits) m_cubeAxes->SetZUnits(t.zUnits);
    } else if (type != m_nLastTypeSeen) {
        // Said once for each value, not at every update.
        Report("zplot SyncWithDoc unknown m_iVtkZplotType");
    }
    m_nLastTypeSeen = type;

    m_pInfoMapper->SetInput(ZplotAnnotationText(ZplotAnnotationOf(doc)).c_str());
    m_bHideCurve = doc.m_bVtkHideCurve;
    Update();
}

} // namespace qrx
