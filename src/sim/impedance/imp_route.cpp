// Wire routing and the automatic arrangement: every wire's route is computed from the two
// ends it joins (a short orthogonal path that leaves each end horizontally, avoids other
// element bodies and moves off parallel runs of earlier wires); Rank and Mode lay the
// circuit out in columns and rows; the arrow commands shift the whole circuit.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/text/checked_number.h"
#include "sim/impedance/imp_sim.h"

namespace qrx {

namespace {

int Trunc(double v) { return platform::TruncHeld<int>(v); }

bool Overlap(int a0, int a1, int b0, int b1)
{
    return std::max(std::min(a0, a1), std::min(b0, b1)) < std::min(std::max(a0, a1), std::max(b0, b1));
}

} // namespace

void CImpSim::RouteWire(int w)
{
    if (w < 1 || w > m_nWires || w >= kImpWireSlots) return;
    CImpWire& wire = m_wires[w];
    auto& X = wire.m_nPx;
    auto& Y = wire.m_nPy;
    const int a = wire.m_nFrom, b = wire.m_nTo;
    const int A = std::abs(a), B = std::abs(b);
    if (A < 1 || A > kImpMaxElementCount || B < 1 || B > kImpMaxElementCount) return;
    const float s = m_fAspect;
    const int n = std::clamp(int(m_nElements), 0, kImpMaxElementCount);

    int c = 0;
    X[0] = m_elements[A].m_nX + (a > 2 ? 400 : 0);
    Y[0] = m_elements[A].m_nY;
    X[20] = m_elements[B].m_nX + (b > 2 ? 400 : 0);
    Y[20] = m_elements[B].m_nY;
    const int xs = X[0] + (a < 1 ? -150 : 150), ys = Y[0];
    const int xe = X[20] + (b < 1 ? -150 : 150), ye = Y[20];
    X[1] = xs;
    Y[1] = ys;

    int pattern;
    if (std::abs(ye - ys) < Trunc(256 * s)) {
        pattern = ((a > 0 && b < 0 && xe > xs) || (a < 0 && b > 0 && xs > xe)) ? 1 : 3;
    } else if ((a > 0 && b < 0 && xe >= xs) || (a < 0 && b > 0 && xs >= xe) || (a < 0 && b < 0 && xs >= xe) ||
               (a > 0 && b > 0 && xe >= xs)) {
        pattern = 1;
    } else {
        pattern = (a > 0) == (b > 0) ? 2 : 3;
    }

    auto build = [&](int p) {
        switch (p) {
        case 1:
            if (A == 1) {
                X[2] = xs;
                Y[2] = ye;
            } else {
                X[2] = xe;
                Y[2] = ys;
            }
            c = 3;
            break;
        case 2:
            X[2] = xs;
            Y[2] = ye;
            c = 3;
            break;
        case 3: {
            const int v = (ys - ye < Trunc(600 * s) && (ye < ys || ye - ys >= Trunc(600 * s))) ? ys + Trunc(300 * s)
                                                                                               : ys - Trunc(300 * s);
            X[2] = xs;
            Y[2] = v;
            X[3] = xe;
            Y[3] = v;
            c = 4;
            break;
        }
        default: {
            const int v = (ys - ye < Trunc(382 * s) && (ye < ys || ye - ys >= Trunc(600 * s))) ? ye - Trunc(150 * s)
                                                                                               : ye + Trunc(150 * s);
            X[2] = xs;
            Y[2] = v;
            X[3] = xe;
            Y[3] = v;
            c = 4;
            break;
        }
        }
        X[c] = xe;
        Y[c] = ye;
    };

    // Does the route cross the box of an element other than its own two?
    auto collides = [&](int p) {
        const int T = Trunc(300 * s);
        for (int k = 1; k <= c - 1; ++k) {
            for (int m = 3; m <= n; ++m) {
                if (m == A || m == B) continue;
                const int bx0 = m_elements[m].m_nX - 50, bx1 = m_elements[m].m_nX + 450;
                const int by0 = m_elements[m].m_nY - T, by1 = m_elements[m].m_nY + T;
                if (X[k] == X[k + 1]) {
                    if (X[k] > bx0 && X[k] < bx1) {
                        if (p == 2 && X[k] <= X[std::min(k + 2, 20)]) return false;
                        if (Overlap(Y[k], Y[k + 1], by0, by1)) return true;
                    }
                } else if (Y[k] == Y[k + 1]) {
                    if (Y[k] > by0 && Y[k] < by1 && std::min(X[k], X[k + 1]) <= bx0 &&
                        std::max(X[k], X[k + 1]) >= bx1) {
                        if (p == 2 && X[k] <= X[std::min(k + 2, 20)]) return false;
                        return true;
                    }
                }
            }
        }
        return false;
    };

    build(pattern);
    while (pattern < 4 && collides(pattern)) build(++pattern);

    // A run that starts or ends across the wire's own element goes round it.
    if (A >= 3 && Y[1] == Y[2] && Overlap(X[1], X[2], m_elements[A].m_nX, m_elements[A].m_nX + 400) &&
        c < kImpMaxRoutePoints) {
        ++c;
        for (int i = c; i >= 3; --i) {
            X[i] = X[i - 1];
            Y[i] = Y[i - 1];
        }
        const int v = Y[4] < ys ? ys - Trunc(450 * s) : ys + Trunc(450 * s);
        X[2] = xs;
        Y[2] = v;
        Y[3] = v;
    }
    if (B >= 3 && c >= 2 && Y[c - 1] == Y[c] && Overlap(X[c - 1], X[c], m_elements[B].m_nX, m_elements[B].m_nX + 400) &&
        c < kImpMaxRoutePoints) {
        const int v = ye < Y[std::max(c - 2, 0)] ? ye - Trunc(300 * s) : ye + Trunc(300 * s);
        Y[c - 1] = v;
        Y[c] = v;
        ++c;
        X[c] = xe;
        Y[c] = ye;
    }

    // Runs lying on an earlier wire's run are moved off it. Only inner runs move sideways
    // or up and down, so the stubs at both ends stay straight.
    const auto X0 = X;
    const auto Y0 = Y;
    for (int k = 2; k <= c; ++k) {
        for (int m = 1; m < w; ++m) {
            const CImpWire& o = m_wires[m];
            const int oa = std::abs(o.m_nFrom), ob = std::abs(o.m_nTo);
            if (oa == A || oa == B || ob == A || ob == B) continue;
            const int oc = std::clamp(int(o.m_nPoints), 0, kImpMaxRoutePoints);
            for (int j = 2; j <= oc - 1; ++j) {
                const int qx0 = o.m_nPx[j - 1], qy0 = o.m_nPy[j - 1], qx1 = o.m_nPx[j], qy1 = o.m_nPy[j];
                const bool vert = X0[k - 1] == X0[k] && qx0 == qx1;
                const bool horz = Y0[k - 1] == Y0[k] && qy0 == qy1;
                if (vert && !horz && std::abs(X0[k] - qx0) < 50 && Overlap(Y0[k - 1], Y0[k], qy0, qy1) && k - 1 >= 2 &&
                    k <= c - 1) {
                    const int d = X0[k] >= qx0 ? 100 : -100;
                    X[k - 1] = X0[k - 1] + d;
                    X[k] = X0[k] + d;
                } else if (horz && !vert && std::abs(Y0[k] - qy0) < Trunc(50 * s) &&
                           Overlap(X0[k - 1], X0[k], qx0, qx1) && k - 1 >= 2 && k <= c - 1) {
                    const int d = Y0[k] >= qy0 ? Trunc(300 * s) : -Trunc(300 * s);
                    Y[k - 1] = Y0[k - 1] + d;
                    Y[k] = Y0[k] + d;
                }
            }
        }
    }
    wire.m_nPoints = c;
}

void CImpSim::RouteAllWires()
{
    for (int w = 1; w <= m_nWires && w < kImpWireSlots; ++w) RouteWire(w);
}

int CImpSim::AssignColumns()
{
    const int n = std::clamp(int(m_nElements), 0, kImpMaxElementCount);
    m_nColumn.fill(0);
    if (n < 3) return 0;
    if (n == 3) {
        m_nColumn[3] = 1;
        return 1;
    }
    std::vector<std::pair<int, int>> stack;
    auto onStack = [&](int e) {
        return std::any_of(stack.begin(), stack.end(), [e](const auto& p) { return p.first == e; });
    };
    const CImpElement& lt = m_elements[1];
    for (int i = 1; i <= std::clamp(int(lt.m_nRightCount), 0, kImpMaxLinks); ++i) {
        const int e = lt.m_nRight[i];
        if (e == -2) return -1;
        if (std::abs(e) >= 3 && std::abs(e) <= n) stack.push_back({std::abs(e), 1});
    }
    for (;;) {
        while (!stack.empty()) {
            const auto [e, col] = stack.back();
            stack.pop_back();
            if (m_nColumn[e]) continue;
            m_nColumn[e] = col;
            const CImpElement& el = m_elements[e];
            for (int i = 1; i <= std::clamp(int(el.m_nRightCount), 0, kImpMaxLinks); ++i) {
                const int f = el.m_nRight[i];
                if (f >= 0) continue;
                const int g = -f;
                if (g == 2 || g == e || g > n || m_nColumn[g] || onStack(g)) continue;
                stack.push_back({g, col + 1});
            }
        }
        // An element joined only by its left end to a placed element's left end.
        bool found = false;
        for (int i = 3; i <= n && !found; ++i) {
            if (m_nColumn[i]) continue;
            const CImpElement& el = m_elements[i];
            for (int j = 1; j <= std::clamp(int(el.m_nLeftCount), 0, kImpMaxLinks); ++j) {
                const int f = el.m_nLeft[j];
                if (f < 0 && -f <= n && m_nColumn[-f] > 0) {
                    stack.push_back({i, m_nColumn[-f]});
                    found = true;
                    break;
                }
            }
        }
        if (!found) break;
    }
    int columns = 0;
    for (int i = 3; i <= n; ++i) {
        const CImpElement& el = m_elements[i];
        int largest = 0;
        for (int j = 1; j <= std::clamp(int(el.m_nLeftCount), 0, kImpMaxLinks); ++j) {
            const int f = el.m_nLeft[j];
            if (f == 0 || std::abs(f) > n) continue;
            largest = std::max(largest, f > 0 ? m_nColumn[f] : m_nColumn[-f] - 1);
        }
        if (largest > 0 && largest < m_nColumn[i] - 1) m_nColumn[i] = 1 + largest;
    }
    for (int i = 3; i <= n; ++i) columns = std::max(columns, m_nColumn[i]);
    return columns;
}

void CImpSim::AssignRows()
{
    const int n = std::clamp(int(m_nElements), 0, kImpMaxElementCount);
    const int M = m_editor.rankMode;
    m_nRow.fill(0);
    if (n < 3) return;
    if (n == 3) {
        m_nRow[3] = 1;
        return;
    }
    // The column with the most elements is numbered first.
    int bestColumn = 0, K = 0;
    for (int c = 1; c <= kImpMaxElementCount; ++c) {
        int count = 0;
        for (int i = 3; i <= n; ++i) count += m_nColumn[i] == c;
        if (count > K) {
            K = count;
            bestColumn = c;
        }
    }
    if (K == 0) return;
    std::vector<int> members;
    for (int i = 3; i <= n; ++i)
        if (m_nColumn[i] == bestColumn) members.push_back(i);
    std::vector<std::pair<int, int>> stack;
    if (K < M) {
        for (int j = 0; j < K; ++j) m_nRow[members[j]] = (M == 1 || M == 2) ? j + 1 : K - j;
    } else {
        int r = 1;
        for (int j = std::max(M, 1) - 1; j < K; ++j) m_nRow[members[j]] = r++;
        for (int j = 0; j < M - 1; ++j) m_nRow[members[j]] = r++;
    }
    for (int e : members) stack.push_back({e, m_nRow[e]});
    auto onStack = [&](int e) {
        return std::any_of(stack.begin(), stack.end(), [e](const auto& p) { return p.first == e; });
    };
    // The visiting order of a right list of `count` entries.
    auto order = [&](int count) {
        std::vector<int> idx;
        if (K < M) {
            if (M == 4)
                for (int i = 1; i <= count; ++i) idx.push_back(i);
            else
                for (int i = count; i >= 1; --i) idx.push_back(i);
        } else {
            for (int i = std::max(M, 1); i <= count; ++i) idx.push_back(i);
            for (int i = 1; i < M && i <= count; ++i) idx.push_back(i);
        }
        return idx;
    };
    while (!stack.empty()) {
        const auto [e, r] = stack.back();
        stack.pop_back();
        int number = r;
        const CImpElement& el = m_elements[e];
        const int count = std::clamp(int(el.m_nRightCount), 0, kImpMaxLinks);
        for (int i : order(count)) {
            const int f = el.m_nRight[i];
            if (f >= 0 || -f < 3 || -f > n) continue;
            const int g = -f;
            if (m_nRow[g] || onStack(g)) continue;
            m_nRow[g] = number;
            stack.push_back({g, number});
            if (++number > K) number = 1;
        }
    }
    // Linked elements still without a row take one from a neighbour.
    auto linked = [&](int i) { return m_elements[i].m_nLeftCount > 0 || m_elements[i].m_nRightCount > 0; };
    auto fromList = [&](const int32_t* list, int count, int leftEndAdd, int rightEndAdd, int& row) {
        const bool reverse = count < M;
        std::vector<int> idx;
        if (reverse)
            for (int i = count; i >= 1; --i) idx.push_back(i);
        else {
            for (int i = std::max(M, 1); i <= count; ++i) idx.push_back(i);
            for (int i = 1; i < M && i <= count; ++i) idx.push_back(i);
        }
        for (int i : idx) {
            const int f = list[i];
            if (f == 0 || std::abs(f) > n || std::abs(f) < 3) continue;
            const int nr = m_nRow[std::abs(f)];
            if (nr <= 0) continue;
            row = nr + (f < 0 ? leftEndAdd : rightEndAdd);
        }
    };
    for (int pass = 0; pass < 20; ++pass) {
        bool missing = false;
        for (int i = 3; i <= n; ++i) {
            if (m_nRow[i] || !linked(i)) continue;
            const CImpElement& el = m_elements[i];
            const int lc = std::clamp(int(el.m_nLeftCount), 0, kImpMaxLinks);
            const int rc = std::clamp(int(el.m_nRightCount), 0, kImpMaxLinks);
            bool onlyRightTerminal = rc > 0;
            for (int j = 1; j <= rc; ++j) onlyRightTerminal &= el.m_nRight[j] == -2;
            int row = 0;
            if (onlyRightTerminal) {
                fromList(el.m_nLeft.data(), lc, 1, 0, row);
            } else {
                fromList(el.m_nRight.data(), rc, 0, 1, row);
                fromList(el.m_nLeft.data(), lc, 1, 0, row);
            }
            m_nRow[i] = row;
            if (!row) missing = true;
        }
        if (!missing) break;
    }
}

void CImpSim::Arrange()
{
    const int n = std::clamp(int(m_nElements), 0, kImpMaxElementCount);
    const int C = AssignColumns();
    if (C < 0) return;
    AssignRows();
    int R = 0;
    {
        // The row count is the size of the fullest column.
        for (int c = 1; c <= C; ++c) {
            int count = 0;
            for (int i = 3; i <= n; ++i) count += m_nColumn[i] == c;
            R = std::max(R, count);
        }
        if (n == 3) R = 1;
    }
    for (int pass = 0; pass < 50; ++pass) {
        bool moved = false;
        for (int i = 3; i <= n; ++i)
            for (int j = i + 1; j <= n; ++j)
                if (m_nColumn[i] == m_nColumn[j] && m_nRow[i] == m_nRow[j]) {
                    ++m_nRow[j];
                    moved = true;
                }
        if (!moved) break;
    }
    if (C <= 0 || R <= 0) return;
    const int M = m_editor.rankMode;
    const int dx = std::clamp(8500 / (C + 1), 720, 2000);
    const int dy = std::clamp(8500 / R, 600, 2500);
    int c0 = 0, r0 = 0;
    bool remembered = false;
    for (int i = 3; i <= n; ++i) {
        CImpElement& e = m_elements[i];
        e.m_nX = 5000 - (dx * C) / 2 + (m_nColumn[i] - 1) * dx;
        if ((M == 1 || M == 2 || M == 3) && dy > 1000) {
            if (m_nColumn[i] == 1 && m_nRow[i] == 1) {
                e.m_nY = 5000;
            } else {
                e.m_nY = 5000 - ((R + 1) * dy) / 2 + m_nRow[i] * dy;
                if (!remembered && e.m_nY >= 4600 && e.m_nY <= 5400) {
                    remembered = true;
                    c0 = m_nColumn[i];
                    r0 = m_nRow[i];
                }
            }
        } else {
            e.m_nY = 5000 - (dy * R) / 2 + m_nRow[i] * dy;
        }
    }
    if (c0 > 1 && r0 > 0) {
        for (int i = 3; i <= n; ++i)
            if (m_nColumn[i] >= c0) m_elements[i].m_nY += m_nRow[i] > r0 ? dy / 2 : -(dy / 2);
    }
    // A plain series chain from a terminal runs straight at the terminals' height.
    for (int cur = 1;;) {
        const CImpElement& el = m_elements[cur];
        if (el.m_nRightCount != 1 || el.m_nRight[1] >= 0) break;
        const int E = -el.m_nRight[1];
        if (E < 3 || E > n) break;
        const CImpElement& next = m_elements[E];
        if (next.m_nLeftCount != 1 || next.m_nLeft[1] != cur) break;
        m_elements[E].m_nY = 5000;
        cur = E;
    }
    if (M == 1 || M == 3) {
        for (int cur = 2;;) {
            const CImpElement& el = m_elements[cur];
            if (el.m_nLeftCount != 1 || el.m_nLeft[1] <= 0) break;
            const int E = el.m_nLeft[1];
            if (E < 3 || E > n) break;
            const CImpElement& prev = m_elements[E];
            if (prev.m_nRightCount != 1 || prev.m_nRight[1] != -cur) break;
            m_elements[E].m_nY = 5000;
            cur = E;
        }
    }
    RouteAllWires();
}

void CImpSim::MoveCircuit()
{
    int dx = 0, dy = 0;
    switch (m_editor.direction) {
    case 1: dx = 1000; break;
    case 2: dx = -1000; break;
    case 3: dy = 1000; break;
    case 4: dy = -1000; break;
    default: break;
    }
    const int n = std::clamp(int(m_nElements), 0, kImpMaxElementCount);
    std::array<platform::Point, kImpElementSlots> kept{};
    bool outside = false;
    for (int i = 3; i <= n; ++i) {
        CImpElement& e = m_elements[i];
        e.m_nX = std::clamp(int(e.m_nX), 1000, 8500);
        e.m_nY = std::clamp(int(e.m_nY), 1000, 9500);
        kept[i] = {e.m_nX, e.m_nY};
        e.m_nX += dx;
        e.m_nY += dy;
        if (e.m_nX < 1000 || e.m_nX > 8500 || e.m_nY < 1000 || e.m_nY > 9500) outside = true;
    }
    if (outside) {
        Alarm();
        m_editor.direction = 0;
        for (int i = 3; i <= n; ++i) {
            m_elements[i].m_nX = kept[i].x;
            m_elements[i].m_nY = kept[i].y;
        }
    }
    RouteAllWires();
}

} // namespace qrx
