// The drawing half of CPlot3D: the mapping and fonts, the erasing of the plot area, and the
// content of a draw.
#include <algorithm>
#include <cmath>

#include "plot3d/plot3d.h"

namespace qrx {

using platform::DeviceContext;
using platform::Point;

void CPlot3D::SetupDC(DeviceContext& dc)
{
    if (m_bPrinting) {
        // The window rectangle becomes the printer page: its width in device pixels, and a
        // height in the same proportion as the page's millimetres.
        const float hres = float(dc.GetDeviceCaps(platform::HORZRES));
        const float wmm = float(dc.GetDeviceCaps(platform::HORZSIZE));
        const float hmm = float(dc.GetDeviceCaps(platform::VERTSIZE));
        const float pageHeight = wmm > 0 ? hres * hmm / wmm : 0.0f;
        platform::Rect& rc = m_rcWindow;
        const int w = rc.right - rc.left, h = rc.bottom - rc.top;
        if (w > 0 && h > 0 && hres > 0 && pageHeight > 0) {
            const float fx = hres / float(w), fy = pageHeight / float(h);
            rc.left = int(float(rc.left) * fx);
            rc.right = int(float(rc.right) * fx);
            rc.top = int(float(rc.top) * fy);
            rc.bottom = int(float(rc.bottom) * fy);
        }
    }
    // A window of no size draws nothing sensible; one pixel keeps the scales finite.
    const int w = std::max(m_rcWindow.right - m_rcWindow.left, 1);
    const int h = std::max(m_rcWindow.bottom - m_rcWindow.top, 1);
    m_fAspect = float(w) / float(h);
    m_fScaleX = 10000.0f / float(w);
    m_fScaleY = 10000.0f / float(h);
    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(0, h);
    dc.SetViewportExt(w, -h);
    CreateFonts();
    dc.SelectObject(m_fontHorz);
    dc.SetTextColor(platform::RGB(0, 0, 255));
    dc.SetTextAlign(platform::TA_LEFT);
}

void CPlot3D::CreateFonts()
{
    platform::LogFont& lf = m_logFont;
    // The aspect of a very wide window is bounded so that the height stays an int.
    lf.height = -10 * int(std::min(15.0f * m_fAspect, 1e6f));
    lf.width = 0;
    lf.escapement = 0;
    lf.orientation = 0;
    lf.weight = 800;
    lf.italic = lf.underline = lf.strikeOut = false;
    lf.charSet = 0;
    lf.outPrecision = 3;
    lf.clipPrecision = 2;
    lf.quality = 1;
    lf.pitchAndFamily = 34; // variable pitch, Swiss family
    lf.faceName = "Arial Narrow";
    m_fontHorz = platform::Font(lf);
    lf.escapement = 2700;
    m_fontVert = platform::Font(lf);
}

void CPlot3D::ErasePlotArea(DeviceContext& dc)
{
    const platform::Pen pen(platform::PS_SOLID, 2, dc.GetBkColor());
    const platform::Pen old = dc.SelectObject(pen);
    dc.Rectangle(0, 0, 7500, 10500);
    if (old.IsValid()) dc.SelectObject(old);
}

void CPlot3D::DrawContent(DeviceContext& dc)
{
    if (m_bZoomRequest) {
        ApplyZoom();
        ErasePlotArea(dc);
        m_bZoomRequest = 0;
    } else if (m_bRotating && m_bAngleChanged) {
        ErasePlotArea(dc);
        m_bRotating = 0;
        m_bAngleChanged = 0;
    }
    if (m_bHasData) ComputeRanges();
}

} // namespace qrx
