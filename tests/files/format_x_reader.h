// A second reader of a ".bin" file's X values, written from the file's own layout and kept
// apart from the program's reader (files/data_points.cpp): it walks the sections up to the data
// points, takes X0 of each point where the file stores it, and otherwise computes it from the
// parameters as every reader of the layout does. Tests hold the program's reader, and the
// files its runs write, to it.
//
// What it reads: the first X curve of the N points. Not what the tests need: the extra
// points, the mechanism and circuit blocks, the cut to a data length and the conversions of
// versions 1 to 3 (it refuses a file older than version 4).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace qrx::test {

struct FormatX {
    bool ok = false;
    std::string why; // when not ok
    int technique = 0;
    int version = 0;
    int64_t points = 0;
    bool stored = false;  // the X values come from the file, not from the parameters
    std::vector<float> x; // X0 of every point
};

namespace formatx {

class Bytes {
public:
    explicit Bytes(const std::string& b) : b_(b) {}
    bool Has(size_t n) const { return pos_ + n <= b_.size(); }
    int64_t Int(int width)
    {
        if (!Has(size_t(width))) {
            short_ = true;
            return 0;
        }
        uint32_t v = 0;
        for (int k = 0; k < width; ++k) v |= uint32_t(uint8_t(b_[pos_ + size_t(k)])) << (8 * k);
        pos_ += size_t(width);
        if (width == 2) return int16_t(uint16_t(v));
        return int32_t(v);
    }
    float Float()
    {
        const int64_t bits = Int(4);
        const uint32_t u = uint32_t(bits);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    void Skip(int64_t n)
    {
        if (n <= 0) return;
        if (!Has(size_t(n))) {
            short_ = true;
            pos_ = b_.size();
            return;
        }
        pos_ += size_t(n);
    }
    bool Short() const { return short_; }

private:
    const std::string& b_;
    size_t pos_ = 0;
    bool short_ = false;
};

inline bool In(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

} // namespace formatx

// Reads `bytes` as a ".bin" file and gives X0 of each of its points.
inline FormatX ReadFormatX(const std::string& bytes)
{
    using formatx::In;
    FormatX out;
    formatx::Bytes f(bytes);
    // Section 1.
    const int64_t id = f.Int(2) & 0xFFFF;
    const int version = int(f.Int(2) & 0xFFFF);
    out.version = version;
    if (id != 0xF280) {
        out.why = "not a data file";
        return out;
    }
    if (version > 28 || version < 4) {
        out.why = "version " + std::to_string(version) + " is not read here";
        return out;
    }
    const int w1 = version < 10 ? 2 : 4, w2 = version < 13 ? 2 : 4;
    // Section 2: ten counted strings, seven reserved blocks.
    for (int k = 0; k < 10; ++k) f.Skip(f.Int(w1));
    for (int k = 0; k < 7; ++k) f.Skip(f.Int(w1));
    // Section 3.
    if (version >= 27)
        for (int list = 0; list < 2; ++list) {
            const int64_t count = f.Int(w1);
            for (int64_t k = 0; k < count && !f.Short(); ++k) f.Skip(f.Int(w1));
        }
    // Section 4: option words.
    int64_t opt[88] = {};
    for (int k : {0,  2,  4,  6,  7,  8,  9,  10, 11, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25,
                  27, 28, 30, 12, 13, 19, 20, 31, 36, 59, 34, 35, 60, 61, 45, 62, 63, 65, 66})
        opt[k] = f.Int(w2);
    for (int k = 0; k < 3; ++k) f.Int(w2);
    if (version >= 12)
        for (int k : {67, 54, 68, 32, 57, 70, 29, 72, 73, 38}) opt[k] = f.Int(w2);
    opt[37] = 1; // not stored before version 18
    if (version >= 18) {
        for (int k : {39, 40, 41, 42, 43, 44, 46, 47, 48, 49, 50, 51, 74, 75, 76, 77, 78, 79, 80,
                      81, 82, 71, 37, 56, 52, 84, 5,  1,  85, 86, 64, 69, 55, 33, 83, 58, 53, 3})
            opt[k] = f.Int(w2);
        f.Int(w2);
        f.Int(w2);
        if (version < 20) opt[37] = 1;
    }
    // Section 5: header words.
    int64_t hdr[81] = {};
    int64_t segEnd[12] = {};
    int64_t rows = 0;
    for (int k : {0, 21, 31, 32, 33, 38, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 2,
                  6, 17, 18, 19, 22, 54, 42, 20, 13, 55, 56, 40, 41, 57, 14, 16, 62})
        hdr[k] = f.Int(w1);
    if (version >= 14) {
        for (int k : {63, 64, 65}) hdr[k] = f.Int(w1);
        for (int64_t& e : segEnd) e = f.Int(w1);
        hdr[11] = f.Int(w1);
        f.Int(w1);
        for (int k : {23, 24, 25}) hdr[k] = f.Int(w1);
    }
    if (version >= 18) {
        for (int k : {26, 27, 28, 73, 7, 8, 9, 10}) hdr[k] = f.Int(w1);
        rows = f.Int(w1);
        for (int k : {74, 34, 35, 3,  12, 37, 15, 66, 36, 30, 29, 67, 68, 69, 70,
                      71, 72, 53, 39, 75, 76, 77, 58, 59, 60, 61, 78, 79, 80})
            hdr[k] = f.Int(w1);
        f.Int(w1);
        f.Int(w1);
    }
    // Section 6: floats.
    float par[102] = {};
    float stepE[20] = {}, stepT[6] = {}, sweepFrom[6] = {}, sweepTo[6] = {}, sweepAux[6] = {};
    for (int k : {0,  3,  4,  5,  7,  8,  9,  10, 12, 14, 15, 23, 24, 26, 27, 28, 29, 30, 31, 51, 53, 36, 37,
                  38, 39, 45, 46, 47, 48, 49, 54, 55, 56, 57, 32, 62, 63, 64, 65, 66, 67, 33, 34, 35, 11, 58})
        par[k] = f.Float();
    stepE[1] = f.Float();
    par[16] = f.Float();
    stepT[0] = f.Float();
    stepT[1] = f.Float();
    for (int k : {99, 100, 101, 52, 1, 2, 98, 50, 40, 41}) par[k] = f.Float();
    if (version >= 5) {
        for (int k : {0, 2, 3, 4, 5}) stepE[k] = f.Float();
        for (int k : {2, 3, 4, 5}) stepT[k] = f.Float();
        for (int k : {25, 90, 91, 92, 93}) par[k] = f.Float();
        f.Float(); // the mechanism's area
        for (int k : {68, 70, 77, 78, 79}) par[k] = f.Float();
    }
    if (version >= 12) {
        for (int k : {80, 81, 82, 83, 94, 95, 84, 85}) par[k] = f.Float();
        sweepFrom[0] = f.Float();
        sweepFrom[1] = f.Float();
    }
    if (version >= 15) {
        for (int k = 2; k < 6; ++k) sweepFrom[k] = f.Float();
        for (float& v : sweepTo) v = f.Float();
        for (float& v : sweepAux) v = f.Float();
        for (int k : {87, 6, 96, 97}) par[k] = f.Float();
        if (hdr[0] != 39 && par[87] == 0) par[87] = 5;
    }
    if (version >= 17) {
        for (int k = 6; k <= 13; ++k) stepE[k] = f.Float();
        for (int k : {86, 72, 74, 76, 69, 71, 42, 43, 44}) par[k] = f.Float();
        for (int k = 14; k <= 16; ++k) stepE[k] = f.Float();
    }
    if (version >= 19)
        for (int64_t r = 0; r < rows && !f.Short(); ++r) {
            for (int k = 0; k < 4; ++k) f.Float();
            f.Skip(f.Int(w1));
        }
    if (version >= 23) {
        for (int k = 17; k <= 19; ++k) stepE[k] = f.Float();
        for (int k : {13, 73, 75, 61, 88, 89, 59, 60}) par[k] = f.Float();
        for (int k = 0; k < 9; ++k) f.Float();
    }
    if (f.Short()) {
        out.why = "the file ends before its data points";
        return out;
    }
    const int t = int(hdr[0]);
    const int64_t n = hdr[38];
    out.technique = t;
    out.points = n;
    if (n < 0) {
        out.why = "a negative number of points";
        return out;
    }

    // Section 7: the values of a point, and where its X0 lies among them (the last place that
    // holds it wins); -1 when the point stores no X.
    const bool xs = opt[24] || opt[19];
    const bool xsPlus = xs || opt[61];
    const bool ys = opt[37] != 0;
    const bool s2 = opt[36] || opt[54] || opt[57];
    const bool z = opt[58] != 0;
    const bool fit = opt[5] != 0;
    const auto b = [](bool v) { return v ? 1 : 0; };
    int width = 0, at = -1;
    // The values of techniques 4 and 5 from version 4 on, behind `before` values.
    const auto stepValues = [&](int before) {
        if (xs) at = before;
        return (xs ? 1 + b(s2) : 0) + (ys ? 1 + b(s2) + b(z) : 0);
    };
    if (opt[23]) {
        width = 2, at = 0;
    } else if (t == 14) {
        width = fit ? 8 : 4, at = 0;
    } else if (t == 17 || t == 28) {
        width = 4, at = 0;
    } else if (t == 24) {
        width = fit ? 4 : 2 + b(opt[36]), at = 0;
    } else if (t == 9 || t == 10) {
        width = (xs ? 3 + b(opt[57]) : 0) + (ys ? 3 + b(opt[57]) + b(z) : 0) + (opt[36] ? (xs ? 3 : 0) + 3 : 0);
        at = xs ? 0 : -1;
    } else if (t == 8) {
        width = (xs ? 3 : 0) + (ys ? 3 : 0) + (opt[36] ? (xs ? 3 : 0) + 3 : 0);
        at = xs ? 0 : -1;
    } else if (t == 40) {
        width = 3, at = 0;
    } else if (t == 41) {
        at = 0;
        width = 2 + stepValues(2);
    } else if (t == 4 || t == 5) {
        width = stepValues(0);
    } else if (t == 18) {
        width = (xs ? 1 + b(opt[72]) : 0) + (ys ? 1 + b(opt[72]) : 0);
        at = xs ? 0 : -1;
    } else if (t == 20) {
        width = (xs ? 2 + 2 * b(opt[73]) : 0) + (ys ? 2 : 0) + 2 * b(opt[73]);
        at = xs ? 0 : -1;
    } else if (t == 12 || t == 42) {
        width = (xs ? 2 : 0) + 2;
        at = xs ? 0 : -1;
    } else if (t == 43) {
        width = 3, at = 0;
    } else if (t == 31) {
        const int c = b(sweepAux[1] > 0) + b(sweepAux[3] > 0) + b(sweepAux[5] > 0);
        width = (xs ? c : 0) + c;
        at = xs && c > 0 ? 0 : -1;
    } else if (t == 37) {
        const int c = hdr[29] == 0 || hdr[29] == 1 ? 1 : hdr[29] == 2 ? 2 : 0;
        width = (xs ? c : 0) + c;
        at = xs && c > 0 ? 0 : -1;
    } else if (t == 25) {
        const bool second = opt[36] || hdr[56] == 3 || hdr[56] == 4;
        if (fit) width = 4, at = 0;
        else width = (xs ? 1 + b(second) : 0) + 1 + b(second), at = xs ? 0 : -1;
    } else if (t == 30) {
        const bool old = version < 16;
        width = (xs ? 1 + b(old) : 0) + 1 + b(old) + b(z);
        at = xs ? 0 : -1;
    } else {
        width = (xsPlus ? 1 + b(s2) : 0) + (ys ? 1 + b(s2) + b(z) + b(t == 15 && z) : 0);
        at = xsPlus ? 0 : -1;
    }
    std::vector<float> storedX(size_t(n), 0.0f);
    for (int64_t i = 0; i < n; ++i) {
        for (int k = 0; k < width; ++k) {
            const float v = f.Float();
            if (k == at) storedX[size_t(i)] = v;
        }
        if (f.Short()) {
            out.why = "the file ends within its data points";
            return out;
        }
    }

    // The X a reader computes, unless the file stores them.
    out.ok = true;
    out.x = storedX;
    out.stored = true;
    if (opt[23] || t == 14 || t == 17 || t == 28 || t == 24) return out;
    if (t != 0 && t != 2) opt[61] = 0;
    if (xs || opt[61]) return out;
    if (t == 25 && fit) return out;
    out.stored = false;

    // Start, step and direction.
    double v = 0.0, d = par[12];
    int direction = -1;
    double high = par[4], low = par[5];
    if (In(t, {6, 7, 8, 9, 10, 13, 22, 23, 34, 35})) {
        v = par[0];
        d = std::fabs(par[8]);
        if (!(par[3] > par[0])) d = -d;
    } else if (In(t, {0, 1, 2, 3})) {
        v = par[0];
        d = std::fabs(par[12]);
        direction = std::isnan(par[9]) ? 0 : int(std::trunc(std::clamp(double(par[9]), -1e9, 1e9)));
    } else if (t == 19) {
        if (par[8] == 0) {
            v = 0, d = par[12];
        } else {
            v = stepE[2], d = par[8];
            if (!(stepE[2] < par[3])) d = -d;
        }
    } else if (t == 27) {
        v = sweepFrom[0], d = par[12];
        if (sweepTo[0] < sweepFrom[0]) d = -d;
    } else if (t == 39 && hdr[14] == 0) {
        v = sweepFrom[0], d = par[14];
        high = std::max(sweepFrom[0], sweepTo[0]);
        low = std::min(sweepFrom[0], sweepTo[0]);
        direction = sweepTo[0] < sweepFrom[0] ? 0 : 1;
    } else if (t == 39 && hdr[14] == 1) {
        v = 0, d = stepT[0];
    } else if (t == 40) {
        v = 0, d = par[28];
    } else if (t == 41) {
        v = par[0], d = par[12];
    } else {
        v = 0, d = par[12];
    }
    // A triangular step.
    const auto turn = [&] {
        if (direction == 0) {
            v -= d;
            if (v < low) v = 2.0 * low - v, direction = 1;
        } else if (direction == 1) {
            v += d;
            if (v > high) v = 2.0 * high - v, direction = 0;
        }
    };
    // The running value of a linear axis: its start and its count of steps, exactly.
    double start = v;
    int64_t steps = 0;
    const auto up = [&] { v = start + double(++steps) * d; };
    // FT A.C. voltammetry: half the integer part of par 87, by integer division.
    const double whole87 = std::isnan(par[87]) ? 0.0 : std::trunc(double(par[87]));
    const double half87 = std::trunc(whole87 / 2.0);
    int s = 0;
    for (int64_t i = 0; i < n; ++i) {
        float x = 0.0f;
        if (In(t, {0, 1, 2, 3}) || (t == 39 && hdr[14] == 0)) {
            x = float(v);
            turn();
        } else if (t == 41) {
            if (par[10] == 2 && double(i) >= half87) --steps;
            else ++steps;
            x = float(start + double(steps) * d);
        } else if (t == 27) {
            while (s < 11 && i >= segEnd[s]) {
                ++s;
                if (s % 2 == 1) {
                    start = 0.0, d = par[27];
                } else {
                    start = sweepFrom[s / 2], d = par[12];
                    if (sweepTo[s / 2] < sweepFrom[s / 2]) d = -d;
                }
                steps = 0;
            }
            up();
            x = float(v);
        } else {
            up();
            x = float(v);
        }
        out.x[size_t(i)] = x;
    }
    return out;
}

} // namespace qrx::test
