#include "view/mouse/menu_images.h"
#include "platform/text/checked_number.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace qrx {

namespace {

constexpr int N = kMenuImageSize;

// A tiny canvas for pictograms.
class Canvas {
public:
    Canvas()
    {
        image_.width = image_.height = N;
        image_.argb.assign(size_t(N * N), 0u);
    }
    void Dot(int x, int y, uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < N && y < N) image_.argb[size_t(y * N + x)] = c;
    }
    void Line(int x0, int y0, int x1, int y1, uint32_t c)
    {
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i) {
            const double t = n ? double(i) / n : 0.0;
            Dot(platform::RoundHeld<int>(x0 + (x1 - x0) * t), platform::RoundHeld<int>(y0 + (y1 - y0) * t), c);
        }
    }
    void Fill(int x0, int y0, int x1, int y1, uint32_t c)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Dot(x, y, c);
    }
    void Frame(int x0, int y0, int x1, int y1, uint32_t c)
    {
        Line(x0, y0, x1, y0, c), Line(x1, y0, x1, y1, c), Line(x1, y1, x0, y1, c), Line(x0, y1, x0, y0, c);
    }
    void Ring(int cx, int cy, int r, uint32_t c)
    {
        for (int a = 0; a < 360; a += 6) {
            const double t = a * 3.14159265358979 / 180.0;
            Dot(cx + platform::RoundHeld<int>(r * std::cos(t)), cy + platform::RoundHeld<int>(r * std::sin(t)), c);
        }
    }
    // A filled triangle pointing right (or left) with its tip at (tx, cy).
    void Arrowhead(int tx, int cy, int len, bool right, uint32_t c)
    {
        for (int i = 0; i < len; ++i) {
            const int x = right ? tx - i : tx + i;
            Line(x, cy - i, x, cy + i, c);
        }
    }
    const platform::MenuImage& Image() const { return image_; }

private:
    platform::MenuImage image_;
};

constexpr uint32_t kInk = 0xFF000000u;
constexpr uint32_t kGreen = 0xFF1E9E3Au;
constexpr uint32_t kRed = 0xFFD03030u;
constexpr uint32_t kBlue = 0xFF2F5FC8u;
constexpr uint32_t kYellow = 0xFFE8C040u;
constexpr uint32_t kPaper = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFF808080u;

platform::MenuImage Draw(int id)
{
    Canvas c;
    switch (id) {
    case 862: // run
        c.Arrowhead(13, 8, 7, true, kGreen);
        break;
    case 863: // pause / resume
        c.Fill(3, 2, 6, 13, kBlue), c.Fill(9, 2, 12, 13, kBlue);
        break;
    case 864: // stop
        c.Fill(3, 3, 12, 12, kRed);
        break;
    case 865: // reverse scan
        c.Line(3, 8, 13, 8, kInk), c.Arrowhead(2, 8, 5, false, kBlue);
        break;
    case 866: // zero current
        c.Ring(8, 8, 5, kInk), c.Line(1, 8, 14, 8, kRed);
        break;
    case 867: // exit / finish
        c.Frame(2, 1, 9, 14, kInk), c.Line(6, 8, 14, 8, kRed), c.Arrowhead(14, 8, 4, true, kRed);
        break;
    case 868: // graph options: axes and a curve
        c.Line(2, 1, 2, 13, kInk), c.Line(2, 13, 14, 13, kInk);
        c.Line(3, 11, 6, 5, kBlue), c.Line(6, 5, 9, 9, kBlue), c.Line(9, 9, 13, 3, kBlue);
        break;
    case 869: // open: a folder
        c.Fill(1, 5, 14, 13, kYellow), c.Fill(1, 3, 6, 4, kYellow), c.Frame(1, 5, 14, 13, kInk);
        break;
    case 870: // macro: lines of a script
        c.Fill(2, 1, 13, 14, kPaper), c.Frame(2, 1, 13, 14, kInk);
        for (int y = 4; y <= 11; y += 3) c.Line(4, y, 11, y, kBlue);
        break;
    case 871: // technique: a triangular wave
        c.Line(1, 12, 5, 3, kBlue), c.Line(5, 3, 10, 12, kBlue), c.Line(10, 12, 14, 3, kBlue);
        break;
    case 872: // parameters: sliders
        for (int y = 3; y <= 12; y += 4) c.Line(2, y, 13, y, kInk);
        c.Fill(4, 2, 5, 4, kRed), c.Fill(10, 6, 11, 8, kRed), c.Fill(7, 10, 8, 12, kRed);
        break;
    case 873: // zoom: a magnifier
        c.Ring(6, 6, 4, kInk), c.Line(9, 9, 14, 14, kInk), c.Line(10, 9, 14, 13, kInk);
        break;
    case 874: // manual results: a mark line over a peak
        c.Line(1, 13, 6, 4, kBlue), c.Line(6, 4, 11, 13, kBlue), c.Line(1, 13, 14, 13, kRed);
        break;
    case 875: // peak definition: a peak with its height
        c.Line(1, 13, 7, 3, kBlue), c.Line(7, 3, 13, 13, kBlue), c.Line(7, 3, 7, 13, kRed);
        break;
    case 876: // new: a blank page with a folded corner
        c.Fill(3, 1, 12, 14, kPaper), c.Frame(3, 1, 12, 14, kInk), c.Line(9, 1, 12, 4, kInk);
        break;
    case 877: // save: a disk
        c.Fill(2, 2, 13, 13, kBlue), c.Fill(5, 2, 10, 6, kPaper), c.Fill(4, 9, 11, 13, kGrey);
        break;
    default: return {};
    }
    return c.Image();
}

struct CommandImage {
    int command;
    int image;
};

constexpr CommandImage kCommandImages[] = {
    {32789, 871}, {32790, 872}, {32793, 862}, {32794, 863}, {32795, 864}, {32796, 865}, {32799, 870}, {32807, 867},
    {32813, 873}, {32814, 874}, {32815, 875}, {32819, 868}, {32981, 866}, {57600, 876}, {57601, 869}, {57604, 877},
};

} // namespace

int MenuImageId(int commandId)
{
    for (const CommandImage& ci : kCommandImages)
        if (ci.command == commandId) return ci.image;
    return 0;
}

const platform::MenuImage& MenuImageById(int imageId)
{
    static const std::array<platform::MenuImage, 16> images = [] {
        std::array<platform::MenuImage, 16> all;
        for (int i = 0; i < 16; ++i) all[size_t(i)] = Draw(862 + i);
        return all;
    }();
    static const platform::MenuImage none;
    return imageId >= 862 && imageId <= 877 ? images[size_t(imageId - 862)] : none;
}

const platform::MenuImage& MenuImageOfCommand(int commandId) { return MenuImageById(MenuImageId(commandId)); }

} // namespace qrx
