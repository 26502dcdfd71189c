// The interactive 3-D impedance plot's window: a VTK scene in a child window of the plot view
// (the view surface's render child), with four renderers - a white background over the whole
// window, the 3-D scene, a title band above it and a text panel on the right - and the two
// texts of the band and the panel. CVTKpipelineBase holds these; CVTKpipelineZplot
// (vtk_pipeline_zplot.h) puts the document's impedance spectrum into the scene.
//
// VTK objects are made with New, released with Delete, and every holder is cleared after the
// release, so that a teardown may be repeated. A failure is reported in a message box naming
// the class and operation, and the operation returns without retrying.
#pragma once

class vtkActor2D;
class vtkCamera;
class vtkRenderWindow;
class vtkRenderer;
class vtkTextMapper;

namespace qrx {

class CLbDoc;

namespace platform {
class DeviceContext;
class ViewSurface;
} // namespace platform

// A camera's clipping range, focal point, position and view-up, kept between renders.
class vtkCameraState {
public:
    virtual ~vtkCameraState() = default;

    // Reads the camera into the state; the state is valid afterwards.
    void Save(vtkCamera* camera);
    // Puts the state into the camera; the camera then works out its view-plane normal again.
    void Restore(vtkCamera* camera) const;
    // The 11 doubles: near and far clipping, focal point, position, view-up (x, y, z each).
    void GetState(double state[11]) const;
    void SetState(const double state[11]);
    int IsValid() const { return m_bValid; }
    void Invalidate() { m_bValid = 0; }

private:
    int m_bValid = 0;
    double m_state[11] = {};
};

class CVTKpipelineBase {
public:
    CVTKpipelineBase() = default;
    virtual ~CVTKpipelineBase();
    CVTKpipelineBase(const CVTKpipelineBase&) = delete;
    CVTKpipelineBase& operator=(const CVTKpipelineBase&) = delete;

    // Builds the common objects in a new render child of the view. Nothing happens when the
    // window exists already or the view or document is not set; the pipeline stays unbuilt
    // when the view cannot hold a render child (no OpenGL display).
    virtual void Make();
    // Clears m_bBuilt; removes the render child, then releases the four renderers (3-D,
    // panel, title band, background), the two text actors and the two text mappers.
    virtual void Teardown();
    // Brings the scene in step with the document; Update shows it.
    virtual void SyncWithDoc() = 0;
    virtual void Update() = 0;

    void SetView(platform::ViewSurface* view) { m_pView = view; }
    void SetDoc(CLbDoc* doc) { m_pDoc = doc; }
    void SetViewAndDoc(platform::ViewSurface* view, CLbDoc* doc)
    {
        SetView(view);
        SetDoc(doc);
    }
    // On: Make when not built. Off: Teardown when built. Otherwise nothing.
    void SetActive(bool active);
    // The render child takes the view's new client size and is drawn again.
    void OnSize(int type, int width, int height);
    // Shows "\tCVTKpipelineBase::SampleChange() stub".
    void SampleChange();
    // For a printer context while built: the scene's picture, scaled to fit the page and
    // centred on it, keeping its proportions. Nothing for a screen context.
    void OnDraw(platform::DeviceContext& dc);

    // Field order as the pipeline keeps them; every pointer null while not built.
    CLbDoc* m_pDoc = nullptr;
    platform::ViewSurface* m_pView = nullptr;
    int m_bBuilt = 0;
    vtkRenderer* m_pRenderer = nullptr;      // the 3-D scene: (0, 0)-(0.79, 0.9), interactive
    vtkRenderer* m_pInfoRenderer = nullptr;  // the panel: (0.79, 0)-(1, 1)
    vtkRenderer* m_pTitleRenderer = nullptr; // the title band: (0, 0.9)-(0.79, 1)
    vtkRenderer* m_pBackRenderer = nullptr;  // the whole window, white
    // The render child's window (the view surface owns it; Teardown removes the child).
    vtkRenderWindow* m_win = nullptr;
    vtkActor2D* m_pTitleActor = nullptr;
    vtkActor2D* m_pInfoActor = nullptr;
    vtkTextMapper* m_pTitleMapper = nullptr;
    vtkTextMapper* m_pInfoMapper = nullptr;
};

} // namespace qrx
