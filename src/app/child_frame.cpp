#include "app/child_frame.h"

#include "commands/command_ids.h"
#include "document/ui_mode_flags.h"
#include "link/serial_link.h"
#include "platform/ui/message_box.h"
#include "techniques/technique_id.h"

namespace qrx {

CChildFrame::CChildFrame(platform::MainFrame& mainFrame) : main_(mainFrame) { g_bSkipNextPortOpen = 1; }

void CChildFrame::Create(platform::ChildFrame& window)
{
    window_ = &window;
    window.SetMaximized(true);
    if (window.ClientWidth() > 0 && window.ClientHeight() > 0) OnSize(window.ClientWidth(), window.ClientHeight());
}

void CChildFrame::OnSize(int width, int height)
{
    m_rcClient = Rect{0, 0, width, height};
    if (width > 0 && height > 0) {
        g_nPlotWidth = width;
        g_nPlotHeight = height;
    }
    // The size change arrives while the window system is still laying out and showing the
    // windows: dispatching other events here would let them free objects that the layout
    // still reads. The view's paint at the new size is asked for instead and runs from the
    // event loop, after the size change; the plot size is already updated then.
    if (window_) window_->Invalidate();
}

bool CChildFrame::OnClose()
{
    if (g_bRunning) {
        platform::MessageBox(kChildCloseRefusal, "Warning", platform::MbButtons::Ok, platform::MbIcon::None);
        return false;
    }
    if (g_nCurrentTechnique == TECH_IMP && g_bCircuitEditorMode) {
        if (g_bImpFitRunning) g_bImpFitStopRequest = 1;
        else main_.ExecuteCommand(ID_CIRCUIT_EXIT);
        return false;
    }
    if (g_nCurrentTechnique == TECH_CV && g_nCvFitDepth > 0 && window_ && window_->Title() == g_strCvFitDocTitle) {
        main_.ExecuteCommand(ID_STOP_RUN);
        return false;
    }
    return true;
}

} // namespace qrx
