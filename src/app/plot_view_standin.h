// What the document window shows until the plot view is part of the build: a white page with
// the document's title in the top-left corner. It counts as a plot view (g_nViewCount).
#pragma once

#include <string>

#include "platform/gfx/view_surface.h"
#include "platform/ui/command.h"

namespace qrx {

class CLbDoc;

class CPlotViewStandIn : public platform::CommandTarget {
public:
    explicit CPlotViewStandIn(CLbDoc& doc);
    ~CPlotViewStandIn() override;

    // Takes over the child window's drawing surface (nullptr: none yet, nothing drawn).
    void Attach(platform::ViewSurface* surface);
    void Invalidate();
    // The drawing of one paint.
    void OnDraw(platform::DeviceContext& dc);

private:
    CLbDoc& doc_;
    platform::ViewSurface* surface_ = nullptr;
};

} // namespace qrx
