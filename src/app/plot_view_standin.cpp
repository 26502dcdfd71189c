#include "app/plot_view_standin.h"

#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"

namespace qrx {

CPlotViewStandIn::CPlotViewStandIn(CLbDoc& doc) : doc_(doc) { ++g_nViewCount; }

CPlotViewStandIn::~CPlotViewStandIn()
{
    if (surface_) surface_->SetPaintHandler(nullptr);
    --g_nViewCount;
}

void CPlotViewStandIn::Attach(platform::ViewSurface* surface)
{
    if (surface_ == surface) return;
    if (surface_) surface_->SetPaintHandler(nullptr);
    surface_ = surface;
    if (!surface_) return;
    surface_->SetEraseBackground(true, platform::RGB(255, 255, 255));
    surface_->SetPaintHandler([this](platform::DeviceContext& dc) { OnDraw(dc); });
    surface_->Invalidate();
}

void CPlotViewStandIn::Invalidate()
{
    if (surface_) surface_->Invalidate();
}

void CPlotViewStandIn::OnDraw(platform::DeviceContext& dc)
{
    const platform::Size size = surface_ ? surface_->ClientSize() : platform::Size{};
    dc.FillSolidRect(0, 0, size.cx, size.cy, platform::RGB(255, 255, 255));
    dc.TextOut(10, 10, doc_.GetTitle());
}

} // namespace qrx
