/*
 * Builds, resizes, prints and tears down a window of four VTK renderers, and saves and restores a
 * camera. Make takes the window from the view's render child and fills it; OnSize and OnDraw do
 * nothing without that window. m_win is set as soon as the child exists, m_bBuilt only when the
 * scene is complete, and Teardown clears both. Teardown may run again on an empty pipeline, as it
 * does when a derived destructor has already called it.
 */
#include "plot3d/vtk_pipeline.h"

#include <vtkActor2D.h>
#include <vtkCamera.h>
#include <vtkCoordinate.h>
#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkTextMapper.h>
#include <vtkTextProperty.h>

#include <algorithm>

#include "platform/gfx/device_context.h"
#include "platform/gfx/image_drawing.h"
#include "platform/gfx/view_surface.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "plot3d/vtk_font_files.h"

namespace qrx {

namespace {

// Takes the pointer by reference so that the holder itself becomes null and a second call does
// nothing. Delete gives up one reference; VTK frees the object when the last is gone.
template <class T>
void Release(T*& object)
{
    if (object) object->Delete();
    object = nullptr;
}

} // namespace

// --- vtkCameraState ------------------------------------------------------------------------

void vtkCameraState::Save(vtkCamera* camera)
{
    if (!camera) return;
    // Offsets into the array: clipping range at 0 and 1, focal point from 2, position from 5,
    // view-up from 8 to 10. Restore relies on the same offsets.
    camera->GetClippingRange(&m_state[0]);
    camera->GetFocalPoint(&m_state[2]);
    camera->GetPosition(&m_state[5]);
    camera->GetViewUp(&m_state[8]);
    m_bValid = 1;
}

void vtkCameraState::Restore(vtkCamera* camera) const
{
    if (!camera) return;
    camera->SetClippingRange(&m_state[0]);
    camera->SetFocalPoint(&m_state[2]);
    camera->SetPosition(&m_state[5]);
    camera->SetViewUp(&m_state[8]);
    camera->ComputeViewPlaneNormal();
}

void vtkCameraState::GetState(double state[11]) const { std::copy_n(m_state, 11, state); }

void vtkCameraState::SetState(const double state[11])
{
    std::copy_n(state, 11, m_state);
    m_bValid = 1;
}

// --- CVTKpipelineBase ----------------------------------------------------------------------

CVTKpipelineBase::~CVTKpipelineBase() { CVTKpipelineBase::Teardown(); }

void CVTKpipelineBase::SetActive(bool active)
{
    // m_bBuilt stays 0 after a Make that gave up, so the next activation tries again.
    if (active && !m_bBuilt) Make();
    else if (!active && m_bBuilt) Teardown();
}

void CVTKpipelineBase::Make()
{
    if (m_win || !m_pView || !m_pDoc) return;
    if (!m_pView->CreateRenderChild()) return;
    m_win = m_pView->RenderChildWindow();
    vtkRenderWindowInteractor* interactor = m_pView->RenderChildInteractor();
    if (!m_win || !interactor) {
        // Undoes the half-made start: if m_win stayed set, the test at the top would turn away a
        // later Make.
        m_pView->DestroyRenderChild();
        m_win = nullptr;
        return;
    }
    m_pRenderer = vtkRenderer::New();
    m_pInfoRenderer = vtkRenderer::New();
    m_pTitleRenderer = vtkRenderer::New();
    m_pBackRenderer = vtkRenderer::New();
    m_pTitleMapper = vtkTextMapper::New();
    m_pInfoMapper = vtkTextMapper::New();
    m_pTitleActor = vtkActor2D::New();
    m_pInfoActor = vtkActor2D::New();

    // The white background under everything, first in the window; the mouse never goes to it.
    m_pBackRenderer->SetViewport(0, 0, 1, 1);
    m_pBackRenderer->SetBackground(1, 1, 1);
    m_win->AddRenderer(m_pBackRenderer);
    m_pBackRenderer->InteractiveOff();

    // The colour is passed along from the background renderer, and the panel and title band copy
    // it from here, so changing the first colour changes all four.
    m_pRenderer->SetBackground(m_pBackRenderer->GetBackground());
    m_win->AddRenderer(m_pRenderer);

    // Red-blue is the stereo kind the window would use; stereo stays off.
    m_win->SetStereoType(VTK_STEREO_RED_BLUE);
    // The mouse turns, moves and zooms the camera (trackball style).
    vtkInteractorStyleTrackballCamera* style = vtkInteractorStyleTrackballCamera::New();
    interactor->SetInteractorStyle(style);
    // The interactor holds its own reference to the style, so giving up this one leaves it alive.
    style->Delete();

    m_pTitleActor->SetMapper(m_pTitleMapper);
    vtkTextProperty* title = m_pTitleMapper->GetTextProperty();
    title->SetColor(0, 0, 0);
    UseFontFamily(title, "Times");
    title->SetFontSize(24);
    title->SetJustification(VTK_TEXT_CENTERED);
    title->SetVerticalJustification(VTK_TEXT_TOP);
    m_pTitleActor->GetPositionCoordinate()->SetCoordinateSystemToNormalizedDisplay();
    // Positions are fractions of the whole window, not of the band's viewport: in a window 1000
    // pixels wide the title is centred at 500, and the info text starts at 800, 10 pixels inside
    // the panel's edge at 790.
    m_pTitleActor->SetPosition(0.5, 0.95);

    m_pInfoActor->SetMapper(m_pInfoMapper);
    vtkTextProperty* info = m_pInfoMapper->GetTextProperty();
    info->SetColor(0, 0, 0);
    UseFontFamily(info, "Arial");
    info->SetJustification(VTK_TEXT_LEFT);
    info->SetVerticalJustification(VTK_TEXT_TOP);
    m_pInfoActor->GetPositionCoordinate()->SetCoordinateSystemToNormalizedDisplay();
    m_pInfoActor->SetPosition(0.8, 0.9);

    // The scene, panel and title band tile the window: it is split at 0.79 of the width, and the
    // left part again at 0.9 of the height.
    m_pRenderer->SetViewport(0, 0, 0.79, 0.9);
    m_pInfoRenderer->SetViewport(0.79, 0, 1, 1);
    m_win->AddRenderer(m_pInfoRenderer);
    m_pInfoRenderer->InteractiveOff();
    m_pInfoRenderer->SetBackground(m_pRenderer->GetBackground());
    m_pTitleRenderer->SetViewport(0, 0.9, 0.79, 1);
    m_win->AddRenderer(m_pTitleRenderer);
    m_pTitleRenderer->InteractiveOff();
    m_pTitleRenderer->SetBackground(m_pRenderer->GetBackground());

    m_pTitleRenderer->AddViewProp(m_pTitleActor);
    m_pInfoRenderer->AddViewProp(m_pInfoActor);
    // Set last, so that an early return does not leave the pipeline marked as built.
    m_bBuilt = 1;
}

void CVTKpipelineBase::Teardown()
{
    m_bBuilt = 0;
    // The child lets go of the scene's graphics resources while its context still exists.
    if (m_win && m_pView) m_pView->DestroyRenderChild();
    m_win = nullptr;
    Release(m_pRenderer);
    Release(m_pInfoRenderer);
    Release(m_pTitleRenderer);
    Release(m_pBackRenderer);
    Release(m_pTitleActor);
    Release(m_pInfoActor);
    Release(m_pTitleMapper);
    Release(m_pInfoMapper);
}

void CVTKpipelineBase::OnSize(int, int width, int height)
{
    if (!m_win || !m_pView) return;
    m_pView->ResizeRenderChild(platform::Size{width, height});
    m_pView->RepaintRenderChild();
}

void CVTKpipelineBase::SampleChange()
{
    platform::MessageBox("\tCVTKpipelineBase::SampleChange() stub", "", platform::MbButtons::Ok);
}

void CVTKpipelineBase::OnDraw(platform::DeviceContext& dc)
{
    if (!m_pDoc || !m_bBuilt || !m_win || !dc.IsPrinting()) return;
    // What the window shows, rendered again at its size (the child makes its context ready
    // first if it has not been drawn yet).
    platform::RgbImage picture;
    if (!m_pView || !m_pView->RenderChildPicture(picture) || !platform::IsValidImage(picture)) return;
    // The page in device units, whatever mapping the caller left.
    const int saved = dc.SaveDC();
    dc.SetMapMode(platform::MM_TEXT);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
    const int pageW = dc.GetDeviceCaps(platform::HORZRES);
    const int pageH = dc.GetDeviceCaps(platform::VERTRES);
    // As large as the page allows, in the proportions of the window.
    const double k = std::min(double(pageW) / picture.width, double(pageH) / picture.height);
    // The smaller ratio decides: a picture of 800 x 600 on a page of 4800 x 6600 gives min(6, 11)
    // = 6, hence 4800 x 3600 with left 0 and top (6600 - 3600) / 2 = 1500.
    const int w = platform::TruncHeld<int>(picture.width * k), h = platform::TruncHeld<int>(picture.height * k);
    const int left = (pageW - w) / 2, top = (pageH - h) / 2;
    platform::StretchImage(dc, platform::Rect{left, top, left + w, top + h}, picture);
    // Gives the caller back the mapping mode and origins changed above.
    dc.RestoreDC(saved);
}

} // namespace qrx
