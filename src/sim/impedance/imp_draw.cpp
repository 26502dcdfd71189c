// The circuit editor's drawing: its mapping and font, the four pens, the terminals, the
// element glyphs with their labels, the wires with their junction dots, the end markers,
// the short-circuit marks, the number texts and what lies under the mouse.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "document/ui_mode_flags.h"
#include "platform/text/checked_number.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"
#include "sim/impedance/imp_sim.h"

namespace qrx {

namespace {

using platform::DeviceContext;
using platform::Pen;
using platform::Point;
using platform::RGB;

constexpr platform::COLORREF kBlue = RGB(0, 0, 255);
constexpr platform::COLORREF kRed = RGB(255, 0, 0);
constexpr platform::COLORREF kFixedRed = RGB(127, 0, 0);
constexpr platform::COLORREF kBlack = RGB(0, 0, 0);
constexpr platform::COLORREF kWhite = RGB(255, 255, 255);

int Trunc(double v) { return platform::TruncHeld<int>(v); }

bool ListHas(const int32_t* list, int count, int value)
{
    for (int i = 1; i <= count; ++i)
        if (list[i] == value) return true;
    return false;
}

} // namespace

// The editor's pens: normal for glyphs and wires, heavy for dots and markers, the eraser
// for outlines and label boxes, the highlight for what is selected.
const Pen& ImpNormalPen()
{
    static const Pen p(platform::PS_SOLID, 1, kBlack);
    return p;
}
const Pen& ImpHeavyPen()
{
    static const Pen p(platform::PS_SOLID, 32, kBlack);
    return p;
}
const Pen& ImpEraserPen()
{
    static const Pen p(platform::PS_SOLID, 64, kWhite);
    return p;
}
const Pen& ImpHighlightPen()
{
    static const Pen p(platform::PS_SOLID, 16, kRed);
    return p;
}

void CImpSim::SetupMapping(DeviceContext& dc)
{
    platform::Rect rc = m_rcWindow;
    if (m_bPrinting) {
        // The view's rectangle scaled to the printer's page, its height from the page's
        // proportions.
        const int res = dc.GetDeviceCaps(platform::HORZRES);
        const int wmm = std::max(1, dc.GetDeviceCaps(platform::HORZSIZE));
        const int hmm = dc.GetDeviceCaps(platform::VERTSIZE);
        const double page = double(res) * hmm / wmm;
        const double sx = double(res) / std::max(1, rc.right - rc.left);
        const double sy = page / std::max(1, rc.bottom - rc.top);
        rc.left = Trunc(rc.left * sx);
        rc.right = Trunc(rc.right * sx);
        rc.top = Trunc(rc.top * sy);
        rc.bottom = Trunc(rc.bottom * sy);
    }
    const int w = std::max(1, rc.right - rc.left);
    const int h = std::max(1, rc.bottom - rc.top);
    m_fAspect = float(w) / float(h);
    m_fFx = 10000.0f / float(w);
    m_fFy = 10000.0f / float(h);
    const float s = m_fAspect;

    platform::LogFont lf;
    lf.height = -10 * Trunc(10 * s);
    lf.width = 0;
    lf.weight = platform::FW_NORMAL;
    lf.outPrecision = 3;
    lf.clipPrecision = 2;
    lf.quality = 1;
    lf.pitchAndFamily = 34;
    lf.faceName = "Arial Narrow";
    m_font.CreateFontIndirect(lf);

    dc.SetMapMode(platform::MM_ANISOTROPIC);
    dc.SetWindowExt(10000, 10000);
    dc.SetViewportOrg(0, h);
    dc.SetViewportExt(w, -h);

    dc.SelectObject(m_font);
    dc.SetTextColor(kBlue);
    dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
    platform::TextMetrics tm;
    dc.GetTextMetrics(&tm);
    m_nCharWidth = tm.tmMaxCharWidth;
    m_nLineHeight = tm.tmHeight * 5 / 4 + Trunc(64 * s);

    CImpElement& left = m_elements[1];
    left.m_nType = IMP_TERMINAL_LEFT;
    left.m_nX = kImpLeftTerminalX;
    left.m_nY = kImpTerminalY;
    CImpElement& right = m_elements[2];
    right.m_nType = IMP_TERMINAL_RIGHT;
    right.m_nX = kImpRightTerminalX;
    right.m_nY = kImpTerminalY;
    m_ptBandEnd = {0, 0};
}

void CImpSim::DrawCircuit(DeviceContext& dc)
{
    if (!g_bImpFitRunning) MarkShorted();
    const float s = m_fAspect;
    const int t = Trunc(50 * s);
    dc.SelectObject(ImpHeavyPen());
    dc.Ellipse(250, 5000 + t, 350, 5000 - t);
    dc.Ellipse(9600, 5000 + t, 9700, 5000 - t);
    const int n = std::clamp(int(m_nElements), 0, kImpMaxElementCount);
    const int cw = m_nCharWidth;
    const int lh = m_nLineHeight;
    for (int i = 3; i <= n; ++i) {
        const CImpElement& e = m_elements[i];
        const int x = e.m_nX, y = e.m_nY;
        if (m_nShortMark[i]) {
            dc.SetTextColor(kRed);
            dc.TextOut(x, y - lh / 4, "shorted!");
        }
        const bool selected = i == m_editor.selectedElement;
        dc.SelectObject(selected ? ImpHighlightPen() : ImpNormalPen());
        dc.SetTextColor(selected ? kRed : kBlack);
        DrawGlyph(dc, e.m_nType, x, y);

        // The label above the element: name, then each value, fixed ones in dark red.
        // The name is kept in the ANSI code page; one byte is one character.
        const std::string name = e.Name();
        const int params = std::clamp(int(e.m_nParams), 0, kImpMaxParams);
        std::vector<std::string> values;
        std::vector<int> lengths;
        int len = int(name.size());
        for (int p = 0; p < params; ++p) {
            std::string v = FormatValue(e.m_fValue[p]);
            const int l = CompactExponent(v);
            values.push_back(v);
            lengths.push_back(l);
            len += l / 2;
        }
        const double f = m_bPrinting ? 0.2 : 0.05;
        const int lx = x + 200 - (len * cw) / 2;
        const int ly = y + lh + Trunc(lh * s * f);
        const Pen previous = dc.SelectObject(ImpEraserPen());
        dc.Rectangle(lx - cw, ly - lh / 2, (len + 1) * cw + lx, ly - 10);
        dc.SelectObject(previous);
        dc.SetTextColor(kBlue);
        dc.SetBkMode(platform::OPAQUE);
        dc.TextOut(lx, ly, platform::Cp1252ToUtf8(name));
        int px = lx + cw / 2 + int(name.size()) * (3 * cw / 5);
        for (int p = 0; p < params; ++p) {
            dc.SetTextColor(e.m_bFixed[p] ? kFixedRed : kBlue);
            dc.TextOut(px, ly, values[p]);
            px += (cw / 2) * lengths[p];
        }
        dc.SetTextColor(kBlue);
    }
    dc.SelectObject(ImpNormalPen());
}

void CImpSim::DrawGlyph(DeviceContext& dc, int type, int x, int y)
{
    const float s = m_fAspect;
    switch (type) {
    case IMP_R: {
        const int t = Trunc(64 * s);
        dc.MoveTo(x, y);
        dc.LineTo(x + 102, y);
        for (int i = 0; i < 3; ++i) {
            dc.LineTo(x + 120 + 64 * i, y + t);
            dc.LineTo(x + 152 + 64 * i, y - t);
        }
        dc.LineTo(x + 300, y);
        dc.LineTo(x + 402, y);
        break;
    }
    case IMP_C: {
        const int t = Trunc(64 * s + 1);
        dc.MoveTo(x, y);
        dc.LineTo(x + 170, y);
        dc.MoveTo(x + 230, y);
        dc.LineTo(x + 400, y);
        for (int px : {165, 170, 175, 225, 230, 235}) {
            dc.MoveTo(x + px, y - t);
            dc.LineTo(x + px, y + t);
        }
        break;
    }
    case IMP_L: {
        const int t = Trunc(48 * s);
        dc.MoveTo(x, y);
        dc.LineTo(x + 70, y);
        dc.MoveTo(x + 70, y);
        dc.LineTo(x + 70, y + Trunc(20 * s));
        for (int i = 0; i < 3; ++i) {
            const int l = x + 70 + 96 * i, r = l + 96;
            dc.Arc(l, y + t, r, y - t, r, y, l, y);
        }
        dc.MoveTo(x + 358, y);
        dc.LineTo(x + 422, y);
        break;
    }
    case IMP_W:
    case IMP_Q:
    case IMP_CC:
    case IMP_CD:
    case IMP_OFD:
    case IMP_FD:
    case IMP_GI: {
        const int t = Trunc(80 * s);
        dc.Rectangle(x + 50, y + t, x + 350, y - t);
        dc.MoveTo(x, y);
        dc.LineTo(x + 50, y);
        dc.MoveTo(type == IMP_W || type == IMP_Q ? x + 350 : x + 360, y);
        dc.LineTo(x + 400, y);
        switch (type) {
        case IMP_W: dc.TextOut(x + 160, y + t - Trunc(10 * s), "W"); break;
        case IMP_Q: dc.TextOut(x + 160, y + t - t / 8, "Q"); break;
        case IMP_CC: dc.TextOut(x + 120, y + t - t / 8, "C C"); break;
        case IMP_CD: dc.TextOut(x + 120, y + t - t / 8, "C D"); break;
        case IMP_FD: dc.TextOut(x + 120, y + t - t / 8, "F D"); break;
        case IMP_GI: dc.TextOut(x + 120, y + t - t / 8, "G I"); break;
        case IMP_OFD: dc.TextOut(x + 100, y + t - t / 8, "OFD"); break;
        default: break;
        }
        break;
    }
    default: break;
    }
}

void CImpSim::DrawElementAt(DeviceContext& dc, int element, int x, int y, int mode)
{
    if (element <= 2 || element > kImpMaxElementCount) return;
    dc.SelectObject(mode ? ImpNormalPen() : ImpEraserPen());
    dc.SetTextColor(mode ? kBlack : kWhite);
    DrawGlyph(dc, m_elements[element].m_nType, x, y);
    dc.SelectObject(ImpNormalPen());
}

void CImpSim::DrawEndMarker(DeviceContext& dc, int x, int y)
{
    const float s = m_fAspect;
    dc.SelectObject(ImpHeavyPen());
    dc.Ellipse(x - 40, y - Trunc(40 * s), x + 40, y + Trunc(40 * s));
    dc.Ellipse(x - 20, y - Trunc(20 * s), x + 20, y + Trunc(20 * s));
    dc.SelectObject(ImpNormalPen());
}

void CImpSim::DrawWires(DeviceContext& dc)
{
    if (m_nWires == 0) return;
    CleanWires();
    for (int w = 1; w <= m_nWires; ++w) {
        dc.SelectObject(w == m_editor.selectedWire ? ImpHighlightPen() : ImpNormalPen());
        DrawWire(dc, w);
    }
    dc.SelectObject(ImpNormalPen());
    DrawJunctions(dc);
}

void CImpSim::DrawWire(DeviceContext& dc, int w)
{
    if (w < 1 || w > m_nWires || w >= kImpWireSlots) return;
    const CImpWire& wire = m_wires[w];
    const int c = std::clamp(int(wire.m_nPoints), 0, kImpMaxRoutePoints);
    dc.MoveTo(wire.m_nPx[0], wire.m_nPy[0]);
    for (int k = 1; k <= c; ++k) dc.LineTo(wire.m_nPx[k], wire.m_nPy[k]);
    dc.LineTo(wire.m_nPx[20], wire.m_nPy[20]);
}

void CImpSim::DrawJunctions(DeviceContext& dc)
{
    const int fxi = Trunc(m_fFx);
    const int rx = Trunc(1.5 * m_fFx), ry = Trunc(1.5 * m_fFy);
    const int wires = std::clamp(int(m_nWires), 0, kImpMaxWireCount);
    dc.SelectObject(ImpHeavyPen());
    for (int p = 1; p <= wires; ++p) {
        const CImpWire& wp = m_wires[p];
        const int cp = std::clamp(int(wp.m_nPoints), 0, kImpMaxRoutePoints);
        for (int q = 1; q <= wires; ++q) {
            if (q == p) continue;
            const CImpWire& wq = m_wires[q];
            const bool shares =
                wp.m_nFrom == wq.m_nFrom || wp.m_nFrom == wq.m_nTo || wp.m_nTo == wq.m_nFrom || wp.m_nTo == wq.m_nTo;
            if (!shares) continue;
            const int cq = std::clamp(int(wq.m_nPoints), 0, kImpMaxRoutePoints);
            for (int i = 1; i <= cp; ++i) {
                const Point P{wp.m_nPx[i], wp.m_nPy[i]};
                const int ni = i == 1 ? 2 : (i == cp ? cp - 1 : -1);
                bool dot = false;
                for (int j = 1; j <= cq && !dot; ++j) {
                    const Point Q{wq.m_nPx[j], wq.m_nPy[j]};
                    const Point Qp{wq.m_nPx[j - 1], wq.m_nPy[j - 1]};
                    const int dx = std::abs(P.x - Q.x), dy = std::abs(P.y - Q.y);
                    if (dx < 15 && dy < 15) {
                        // Two route ends meet: a dot where the runs leave in a T.
                        const int nj = j == 1 ? 2 : (j == cq ? cq - 1 : -1);
                        if (ni < 0 || nj < 0) continue;
                        const Point pN{wp.m_nPx[ni], wp.m_nPy[ni]};
                        const Point qN{wq.m_nPx[nj], wq.m_nPy[nj]};
                        if (P.x == 0 || P.y == 0 || Q.x == 0 || Q.y == 0) continue;
                        const bool between = (P.y > std::min(pN.y, qN.y) && P.y < std::max(pN.y, qN.y));
                        if ((pN.x == qN.x && between) ||
                            (P.y != qN.y && std::abs(P.x - pN.x) > fxi && P.y == pN.y && P.x == qN.x) ||
                            (P.y != pN.y && std::abs(P.x - qN.x) > fxi && P.y == qN.y && P.x == pN.x))
                            dot = true;
                    } else if (dx < 15 && dy >= 15) {
                        if (Qp.x == Q.x && P.y > std::min(Qp.y, Q.y) && P.y < std::max(Qp.y, Q.y)) dot = true;
                    } else if (dx >= 15 && dy < 15) {
                        if (Qp.y == Q.y && P.x > std::min(Qp.x, Q.x) && P.x < std::max(Qp.x, Q.x)) dot = true;
                    }
                }
                if (dot) dc.Ellipse(P.x - rx, P.y + ry, P.x + rx, P.y - ry);
            }
        }
    }
    dc.SelectObject(ImpNormalPen());
}

void CImpSim::MarkShorted()
{
    const int n = std::clamp(int(m_nElements), 0, kImpMaxElementCount);
    for (int k = 3; k <= n; ++k) m_nShortMark[k] = 0;
    auto list = [this](int e, int& count) -> const int32_t* {
        count = 0;
        const int a = std::abs(e);
        if (e == 0 || a > kImpMaxElementCount) return nullptr;
        const CImpElement& el = m_elements[a];
        count = std::clamp(int(e < 0 ? el.m_nLeftCount : el.m_nRightCount), 0, kImpMaxLinks);
        return e < 0 ? el.m_nLeft.data() : el.m_nRight.data();
    };
    auto inList = [&](int e, int value) {
        int count = 0;
        const int32_t* l = list(e, count);
        return l && ListHas(l, count, value);
    };
    auto marked = [this](int e) {
        const int a = std::abs(e);
        return a >= 0 && a <= kImpMaxElementCount && m_nShortMark[a] != 0;
    };
    for (int pass = 0; pass < n - 3; ++pass) {
        for (int k = 3; k <= n; ++k) {
            if (m_nShortMark[k]) continue;
            int lc = 0, rc = 0;
            const int32_t* left = list(-k, lc);
            const int32_t* right = list(k, rc);
            bool mark = false;
            // Both ends on one node, directly or through a neighbour's end.
            for (int i = 1; i <= lc && !mark; ++i) {
                const int c = left[i];
                if (c == k || ListHas(right, rc, c)) mark = true;
                for (int j = 1; j <= rc && !mark; ++j)
                    if (inList(right[j], c)) mark = true;
            }
            // Through elements already marked.
            for (int i = 1; i <= lc && !mark; ++i) {
                const int c = left[i];
                for (int j = 1; j <= rc && !mark; ++j) {
                    const int e = right[j];
                    if (c == -e && marked(c)) {
                        mark = true;
                        break;
                    }
                    int oc = 0;
                    const int32_t* ol = list(c, oc);
                    int uc = 0;
                    const int32_t* ul = list(e, uc);
                    for (int a = 1; a <= oc && !mark; ++a) {
                        const int o = ol[a];
                        for (int b = 1; b <= uc && !mark; ++b) {
                            const int u = ul[b];
                            if (c < 0) {
                                if (e < 0) {
                                    if (o == -u && (marked(o) || marked(u))) mark = true;
                                    else if (u > 0 && inList(-u, -k) && marked(u)) mark = true;
                                } else if (u != k && u != -k && u != 0) {
                                    if (o == -u && marked(o)) mark = true;
                                    else if (u > 0 && inList(-u, -k) && marked(u)) mark = true;
                                }
                            } else {
                                if (e < 0) {
                                    if (o == -u && marked(o)) mark = true;
                                } else if (u != k && u != -k && u != 0 && o == -u && marked(o)) {
                                    mark = true;
                                }
                            }
                        }
                        if (mark) break;
                        if (o < 0 && inList(-o, k) && marked(o)) mark = true;
                        if (o > 0 && inList(-o, k) && marked(o)) mark = true;
                    }
                }
            }
            if (mark) m_nShortMark[k] = 1;
        }
    }
}

const std::string& CImpSim::FormatValue(float v)
{
    const double a = std::fabs(double(v));
    if (a < 9e-21) m_szText = "0";
    else if (a > 9e21) m_szText = "Great";
    else {
        m_szText = platform::Format("%10.4g", double(v));
        m_szText.erase(0, m_szText.find_first_not_of(' '));
    }
    return m_szText;
}

int CImpSim::CompactExponent(std::string& text)
{
    if (text.empty()) return 1;
    if (text.size() == 1) return 2;
    size_t i = 2;
    while (i < text.size()) {
        const bool afterE = text[i - 1] == 'e' && (text[i] == '+' || text[i] == '0');
        const bool afterMinus = text[i - 2] == 'e' && text[i - 1] == '-' && text[i] == '0';
        if (afterE || afterMinus) text.erase(i, 1);
        else ++i;
    }
    return int(std::min<size_t>(text.size(), 30));
}

Point CImpSim::DeviceToCircuit(Point device) const
{
    return {Trunc(device.x * m_fFx), Trunc(10000 - device.y * m_fFy)};
}

int CImpSim::HitTest(Point device) const
{
    const Point p = DeviceToCircuit(device);
    if (p.x > 0 && p.x < 700 && p.y > 4000 && p.y < 6000) return 1;
    if (p.x > 9200 && p.x < 10000 && p.y > 4000 && p.y < 6000) return 2;
    const int n = std::clamp(int(m_nElements), 0, kImpMaxElementCount);
    for (int i = 3; i <= n; ++i) {
        const CImpElement& e = m_elements[i];
        if (std::abs(p.y - e.m_nY) >= 500) continue;
        if (p.x > e.m_nX - 400 && p.x < e.m_nX + 200) return i;
        if (p.x > e.m_nX + 200 && p.x < e.m_nX + 800) return i + 100;
    }
    return 0;
}

} // namespace qrx
