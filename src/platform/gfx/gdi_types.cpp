#include "platform/gfx/gdi_types.h"

#include <algorithm>

namespace qrx::platform {

Rect Rect::Normalized() const
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

bool Pen::CreatePen(int style, int width, COLORREF color) { return CreatePenIndirect({style, width, color}); }

bool Pen::CreatePenIndirect(const LogPen& lp)
{
    // Styles outside the known set and negative widths cannot be made: the pen stays
    // without a handle (invalid), and selecting it changes nothing.
    if (lp.style < PS_SOLID || lp.style > PS_INSIDEFRAME || lp.width < 0) {
        valid_ = false;
        return false;
    }
    desc_ = lp;
    desc_.color &= 0xFFFFFF;
    if (desc_.style == PS_INSIDEFRAME) desc_.style = PS_SOLID;
    valid_ = true;
    return true;
}

bool Brush::CreateSolidBrush(COLORREF color) { return CreateBrushIndirect({BS_SOLID, color}); }

bool Brush::CreateBrushIndirect(const LogBrush& lb)
{
    if (lb.style != BS_SOLID && lb.style != BS_NULL) {
        valid_ = false;
        return false;
    }
    desc_ = lb;
    desc_.color &= 0xFFFFFF;
    valid_ = true;
    return true;
}

bool Font::CreateFontIndirect(const LogFont& lf)
{
    desc_ = lf;
    valid_ = true;
    return true;
}

bool Font::CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic, bool underline,
                      bool strikeOut, const std::string& faceName)
{
    LogFont lf;
    lf.height = height;
    lf.width = width;
    lf.escapement = escapement;
    lf.orientation = orientation;
    lf.weight = weight;
    lf.italic = italic;
    lf.underline = underline;
    lf.strikeOut = strikeOut;
    lf.faceName = faceName;
    return CreateFontIndirect(lf);
}

Pen GetStockPen(StockObject which)
{
    switch (which) {
    case StockObject::WhitePen: return Pen(PS_SOLID, 0, RGB(255, 255, 255));
    case StockObject::NullPen: return Pen(PS_NULL, 0, 0);
    default: return Pen(PS_SOLID, 0, 0);
    }
}

Brush GetStockBrush(StockObject which)
{
    Brush b;
    switch (which) {
    case StockObject::BlackBrush: b.CreateSolidBrush(0); break;
    case StockObject::NullBrush: b.CreateBrushIndirect({BS_NULL, 0}); break;
    default: b.CreateSolidBrush(RGB(255, 255, 255)); break;
    }
    return b;
}

Font GetDefaultFont()
{
    LogFont lf;
    lf.weight = FW_NORMAL;
    lf.faceName = "System";
    return Font(lf);
}

} // namespace qrx::platform
