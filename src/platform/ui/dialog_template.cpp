#include "platform/ui/dialog_template.h"

#include <cstdint>

namespace qrx::platform {

const ControlTemplate* DialogTemplate::Find(int controlId) const
{
    for (const auto& c : controls)
        if (c.id == controlId) return &c;
    return nullptr;
}

namespace {
// a * b / c rounded half away from zero, in 64 bits.
int MulDiv(int a, int b, int c)
{
    if (c == 0) return 0;
    int64_t p = int64_t(a) * b;
    int64_t half = c / 2;
    int64_t q = p >= 0 ? (p + half) / c : (p - half) / c;
    return int(q);
}
} // namespace

ControlTemplate MakeControl(int id, ControlKind kind, std::string caption, DluRect rect, unsigned style)
{
    ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.caption = std::move(caption);
    c.rect = rect;
    c.style = style;
    return c;
}

int DluToPixelsX(int dlu, int avgCharWidth) { return avgCharWidth > 0 ? MulDiv(dlu, avgCharWidth, 4) : 0; }

int DluToPixelsY(int dlu, int charHeight) { return charHeight > 0 ? MulDiv(dlu, charHeight, 8) : 0; }

std::string StripMnemonic(const std::string& caption)
{
    std::string out;
    out.reserve(caption.size());
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

} // namespace qrx::platform
