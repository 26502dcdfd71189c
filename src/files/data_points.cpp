// The data points of a ".bin" file: curves per technique, the stored values of each point,
// the cut to the data length, the extra points, the conversions of the first versions and
// the X values that a reader computes from the parameters.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "files/data_curves.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"

namespace qrx {

namespace {

enum : uint8_t { kX = 0, kY = 1, kZ = 2, kW = 3 };

class SlotList {
public:
    explicit SlotList(std::vector<DataPointSlot>& s) : s_(s) {}
    void Add(uint8_t array, uint8_t curve) { s_.push_back({array, curve}); }
    void X(int k) { Add(kX, static_cast<uint8_t>(k)); }
    void Y(int k) { Add(kY, static_cast<uint8_t>(k)); }

private:
    std::vector<DataPointSlot>& s_;
};

// Techniques 4 and 5 (and the tail of technique 41).
void StepLayout(SlotList& s, int version, bool xs, bool ys, bool s2, bool z)
{
    if (version < 4) {
        if (xs) {
            s.X(0);
            s.X(1);
        }
        s.Y(0);
        s.Y(1);
        return;
    }
    if (xs) {
        s.X(0);
        if (s2) s.X(1);
    }
    if (ys) {
        s.Y(0);
        if (s2) s.Y(1);
        if (z) s.Add(kZ, 0);
    }
}

// Which arrays receive each extra point; empty when the data set has none.
std::vector<uint8_t> ExtraPointArrays(const CDataFileRec& r)
{
    const int t = r.m_hdr[0];
    const int32_t e = r.m_hdr[39];
    if (r.m_hdr[5] < 25 || r.m_opt[23]) return {};
    if (t == 15 && r.m_opt[55] && e > 0) return {kY};
    if (t == 43 && e > 0) return {kX, kY, kW};
    if (t == 39 && e > 0) return {kY};
    return {};
}

} // namespace

std::vector<DataPointSlot> DataPointLayout(CDataFileRec& r, int32_t& curvesPerArray)
{
    std::vector<DataPointSlot> slots;
    SlotList s(slots);
    auto& o = r.m_opt;
    const int t = r.m_hdr[0];
    const int ver = r.m_hdr[5];
    const int32_t e = r.m_hdr[39];
    const int h29 = r.m_hdr[29];
    const bool h56 = r.m_hdr[56] == 3 || r.m_hdr[56] == 4;

    if (t == 31) {
        r.m_nSstepCurves = (r.m_sweepAux[1] > 0) + (r.m_sweepAux[3] > 0) + (r.m_sweepAux[5] > 0);
    }
    const bool fit = o[5] != 0;
    // Fitted data of techniques 24 and 25 keep the fit as the second curve.
    if ((t == 24 || t == 25) && fit && !o[23]) o[36] = 0;

    const bool xs = o[24] || o[19];
    const bool xsp = xs || o[61];
    const bool ys = o[37] != 0;
    const bool s2 = o[36] || o[54] || o[57];
    const bool z = o[58] != 0;

    int own;
    switch (t) {
    case 14: own = fit ? 4 : 2; break;
    case 17:
    case 28: own = 2; break;
    case 24: own = (fit || o[36]) ? 2 : 1; break;
    case 9:
    case 10: own = o[36] ? 6 : o[57] ? 4 : ys ? 3 : 1; break;
    case 8: own = o[36] ? 6 : 3; break;
    case 40: own = 2; break;
    case 4:
    case 5: own = s2 ? 2 : 1; break;
    case 18: own = (o[72] || ys) ? 2 : 1; break;
    case 20: own = o[73] ? 4 : (xs || ys) ? 2 : 1; break;
    case 12: own = 2; break;
    case 37: own = h29 == 2 ? 2 : 1; break;
    case 25: own = (fit || o[36] || h56) ? 2 : 1; break;
    case 42: own = 2; break;
    case 15:
    case 43: own = (o[55] && e > 0) ? 2 : 1; break;
    default: own = (o[54] || o[57]) ? 2 : 1; break;
    }

    if (o[23]) {
        s.X(0);
        s.Y(0);
    } else {
        switch (t) {
        case 14:
            s.X(0);
            s.X(1);
            s.Y(0);
            s.Y(1);
            if (fit) {
                s.X(2);
                s.X(3);
                s.Y(2);
                s.Y(3);
            }
            break;
        case 17:
        case 28:
            s.X(0);
            s.X(1);
            s.Y(0);
            s.Y(1);
            break;
        case 24:
            if (fit) {
                s.X(0);
                s.X(1);
                s.Y(0);
                s.Y(1);
            } else {
                s.X(0);
                s.Y(0);
                if (o[36]) s.Y(1);
            }
            break;
        case 9:
        case 10:
            if (xs) {
                s.X(0);
                s.X(1);
                s.X(2);
                if (o[57]) s.X(3);
            }
            if (ys) {
                s.Y(0);
                s.Y(1);
                s.Y(2);
                if (o[57]) s.Y(3);
                if (z) s.Add(kZ, 0);
            }
            if (o[36]) {
                if (xs) {
                    s.X(3);
                    s.X(4);
                    s.X(5);
                }
                s.Y(3);
                s.Y(4);
                s.Y(5);
            }
            break;
        case 8:
            if (xs) {
                s.X(0);
                s.X(1);
                s.X(2);
            }
            if (ys) {
                s.Y(0);
                s.Y(1);
                s.Y(2);
            }
            if (o[36]) {
                if (xs) {
                    s.X(3);
                    s.X(4);
                    s.X(5);
                }
                s.Y(3);
                s.Y(4);
                s.Y(5);
            }
            break;
        case 40:
            s.X(0);
            s.Y(0);
            s.Y(1);
            break;
        case 41:
            s.X(0);
            s.Y(0);
            StepLayout(s, ver, xs, ys, s2, z);
            break;
        case 4:
        case 5: StepLayout(s, ver, xs, ys, s2, z); break;
        case 18:
            if (xs) {
                s.X(0);
                if (o[72]) s.X(1);
            }
            if (ys) {
                s.Y(0);
                if (o[72]) s.Y(1);
            }
            break;
        case 20:
            if (xs) {
                s.X(0);
                s.X(1);
                if (o[73]) {
                    s.X(2);
                    s.X(3);
                }
            }
            if (ys) {
                s.Y(0);
                s.Y(1);
            }
            if (o[73]) {
                s.Y(2);
                s.Y(3);
            }
            break;
        case 12:
        case 42:
            if (xs) {
                s.X(0);
                s.X(1);
            }
            s.Y(0);
            s.Y(1);
            break;
        case 43:
            s.X(0);
            s.Y(0);
            s.Add(kW, 0);
            break;
        case 31: {
            const int c = r.m_nSstepCurves;
            if (xs)
                for (int k = 0; k < c; ++k) s.X(k);
            for (int k = 0; k < c; ++k) s.Y(k);
            break;
        }
        case 37:
            if (h29 == 0 || h29 == 1) {
                if (xs) s.X(0);
                s.Y(0);
            } else if (h29 == 2) {
                if (xs) {
                    s.X(0);
                    s.X(1);
                }
                s.Y(0);
                s.Y(1);
            }
            break;
        case 25:
            if (fit) {
                s.X(0);
                s.X(1);
                s.Y(0);
                s.Y(1);
            } else {
                const bool second = o[36] || h56;
                if (xs) {
                    s.X(0);
                    if (second) s.X(1);
                }
                s.Y(0);
                if (second) s.Y(1);
            }
            break;
        case 30:
            if (xs) {
                s.X(0);
                if (ver < 16) s.X(1);
            }
            s.Y(0);
            if (ver < 16) s.Y(1);
            if (z) s.Add(kZ, 0);
            break;
        default:
            if (xsp) {
                s.X(0);
                if (s2) s.X(1);
            }
            if (ys) {
                s.Y(0);
                if (s2) s.Y(1);
                if (z) s.Add(kZ, 0);
                if (t == 15 && z) s.Add(kZ, 1);
            }
            break;
        }
    }

    int m = own;
    for (const DataPointSlot& slot : slots) m = std::max(m, slot.curve + 1);
    curvesPerArray = m;
    return slots;
}

void CDataFileRec::ShowCutWarning(int32_t factor, int32_t curves) const
{
    const int32_t k = m_nDataLength / 1024;
    const std::string text = "Data was acquired with greater data length than the current setting. The current "
                             "data length setting is " +
                             std::to_string(k) +
                             "K.\nMaximum data point can not exceed the current data length.\nThe excess amount "
                             "of data points will be truncated.\nIn order to read all data points, the data length "
                             "should be " +
                             std::to_string(int64_t(k) * factor * curves) + "K.";
    platform::MessageBox(text, "Warning", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

namespace {

DataCurves CurvesOfRecord(CDataFileRec& r);

} // namespace

std::string CDataFileRec::CheckWritable()
{
    const int64_t n = m_hdr[38];
    if (n < 0 || m_hdr[39] < 0) return FileErrorText(2);
    // The points first: a data set that outgrew the data length says so, in its own words.
    const std::string shortfall = DataLengthShortfall(CurvesOfRecord(*this), n, m_nDataLength);
    if (!shortfall.empty()) return shortfall;
    if (m_nRows < 0 || m_nRows > kDataMaxRows) return FileErrorText(2);
    if ((m_opt[4] || m_opt[5]) && m_hdr[0] == 14) {
        if (m_nWires < 0 || m_nWires > kImpMaxWires) return FileErrorText(2);
        if (m_nElementWord < 0 || m_nElementWord > kImpMaxElements) return FileErrorText(2);
        // What a reader refuses is never written.
        for (int32_t k = 1; k <= m_nWires; ++k)
            if (!WireRecordInBounds(m_wires[size_t(k)])) return FileErrorText(2);
        for (int32_t k = 1; k <= m_nElementWord; ++k)
            if (!ElementRecordInBounds(m_elements[size_t(k)])) return FileErrorText(2);
    }
    return {};
}

namespace {

// One step of a triangular sweep between `lo` and `hi`: direction 0 falls, 1 rises, and a value
// past either end is reflected there and turns; any other direction stays put. The sweep is
// followed in double precision, as the run follows it: in single precision a sweep of many
// small steps drifts by steps from the potentials the run applied.
void TriangleStep(double& x, int& direction, double step, double hi, double lo)
{
    if (direction == 0) {
        x -= step;
        if (x < lo) {
            x = 2 * lo - x;
            direction = 1;
        }
    } else if (direction == 1) {
        x += step;
        if (x > hi) {
            x = 2 * hi - x;
            direction = 0;
        }
    }
}

// Whether the reader computes the X values of the extra points (ComputeXValues): techniques
// 15 and 39 (in either of its two modes) always, 43 when the X values are not stored.
bool ExtraXComputed(const CDataFileRec& r)
{
    const int t = r.m_hdr[0];
    if (r.m_hdr[5] < 25 || r.m_opt[23] || r.m_hdr[39] <= 0) return false;
    // Technique 43 stores the X of its extra points, and a file that stores the points' X
    // keeps those; 15 and 39 never store it.
    if (t == 43) return !(r.m_opt[24] || r.m_opt[19]);
    return t == 15 || (t == 39 && (r.m_hdr[13] == 0 || r.m_hdr[13] == 1));
}

// Whether the X values that the reader computes for techniques 15, 39 and 43 fill a second
// X curve (indexes N..2N-1), as ComputeXValues does for them.
bool ComputedSecondXCurve(const CDataFileRec& r)
{
    const bool s2 = r.m_opt[36] || r.m_opt[54] || r.m_opt[57];
    switch (r.m_hdr[0]) {
    case 15: return s2;
    case 39: return s2 && r.m_hdr[14] != 0 && r.m_hdr[14] != 1;
    default: return false;
    }
}

} // namespace

bool ExtraPointsApart(CDataFileRec& r)
{
    if (r.m_hdr[38] <= 0) return false;
    std::vector<uint8_t> extra = ExtraPointArrays(r);
    const bool computedX = ExtraXComputed(r);
    if (computedX && std::find(extra.begin(), extra.end(), kX) == extra.end()) extra.push_back(kX);
    if (extra.empty()) return false;
    int32_t m;
    for (const DataPointSlot& slot : DataPointLayout(r, m))
        if (slot.curve >= 1 && std::find(extra.begin(), extra.end(), slot.array) != extra.end()) return true;
    // A second X curve that the reader computes lies where the extra X values would.
    return computedX && ComputedSecondXCurve(r);
}

bool ExtraPointsHeldApart(const CDataFileRec& r)
{
    return !r.m_extraX.empty() || !r.m_extraY.empty() || !r.m_extraW.empty();
}

bool PrimarySignalHoldsValues(CDataFileRec& r)
{
    const int32_t read = r.m_opt[37];
    int32_t m;
    r.m_opt[37] = 0;
    const std::vector<DataPointSlot> without = DataPointLayout(r, m);
    const bool apart = ExtraPointsHeldApart(r);
    r.m_opt[37] = 1;
    const std::vector<DataPointSlot> with = DataPointLayout(r, m);
    r.m_opt[37] = read;
    const std::vector<uint8_t> extra = ExtraPointArrays(r);
    const int64_t n = std::max(r.m_hdr[38], 0);
    const int64_t e = std::max(r.m_hdr[39], 0);
    const ZeroedFloatArray* arrays[4] = {&r.m_pDataX, &r.m_pDataY, &r.m_pDataZ, &r.m_pDataW};
    for (const DataPointSlot& slot : with) {
        if (std::find_if(without.begin(), without.end(), [&](const DataPointSlot& o) {
                return o.array == slot.array && o.curve == slot.curve;
            }) != without.end())
            continue;
        const ZeroedFloatArray& a = *arrays[slot.array];
        // Extra points behind the first curve are theirs, not this curve's.
        const bool extraHere = !apart && std::find(extra.begin(), extra.end(), slot.array) != extra.end();
        for (int64_t i = slot.curve * n; i < slot.curve * n + n && i < int64_t(a.size()); ++i) {
            if (extraHere && i >= n && i < n + e) continue;
            if (a[size_t(i)] != 0.0f) return true;
        }
    }
    return false;
}

namespace {

// A stored value: four bytes, little-endian IEEE single precision.
inline float LoadFloat(const uint8_t* p)
{
    uint32_t bits;
    std::memcpy(&bits, p, 4);
    if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap32(bits);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

inline void StoreFloat(uint8_t* p, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap32(bits);
    std::memcpy(p, &bits, 4);
}

// The points are stored value by value, point after point; in memory each value has its own
// array. The common widths have their own loops, which the compiler unrolls.
// The destination arrays never overlap each other or the file's bytes: said so, the
// compiler moves whole vectors of points at a time.
template <int W>
const uint8_t* DeinterleaveFixed(const uint8_t* __restrict p, int64_t n, float* const* dst)
{
    if constexpr (W == 1 && std::endian::native == std::endian::little) {
        if (n > 0) std::memcpy(dst[0], p, size_t(n) * 4);
        return p + 4 * n;
    } else {
        float* __restrict d0 = dst[0];
        float* __restrict d1 = W > 1 ? dst[1] : nullptr;
        float* __restrict d2 = W > 2 ? dst[2] : nullptr;
        float* __restrict d3 = W > 3 ? dst[3] : nullptr;
        for (int64_t i = 0; i < n; ++i) {
            const uint8_t* q = p + 4 * W * i;
            d0[i] = LoadFloat(q);
            if constexpr (W > 1) d1[i] = LoadFloat(q + 4);
            if constexpr (W > 2) d2[i] = LoadFloat(q + 8);
            if constexpr (W > 3) d3[i] = LoadFloat(q + 12);
        }
        return p + 4 * W * n;
    }
}

const uint8_t* DeinterleavePoints(const uint8_t* p, int width, int64_t n, float* const* dst)
{
    switch (width) {
    case 0: return p;
    case 1: return DeinterleaveFixed<1>(p, n, dst);
    case 2: return DeinterleaveFixed<2>(p, n, dst);
    case 3: return DeinterleaveFixed<3>(p, n, dst);
    case 4: return DeinterleaveFixed<4>(p, n, dst);
    default:
        for (int64_t i = 0; i < n; ++i)
            for (int k = 0; k < width; ++k, p += 4) dst[k][i] = LoadFloat(p);
        return p;
    }
}

// `n` points of `width` values each from the file into dst[0..width-1][0..n-1], a window
// of the file at a time. False when the file holds fewer; `read` counts the points that
// came in.
bool ReadPointValues(DataFileBuffer& file, int width, int64_t n, float* const* dst, int64_t& read)
{
    read = 0;
    if (width <= 0 || n <= 0) return true;
    const size_t pointBytes = 4 * static_cast<size_t>(width);
    std::vector<float*> at(dst, dst + width);
    for (int64_t done = 0; done < n;) {
        if (!file.Have(pointBytes)) return false;
        const int64_t whole = static_cast<int64_t>((file.bytes.size() - file.pos) / pointBytes);
        const int64_t count = std::min(whole, n - done);
        DeinterleavePoints(reinterpret_cast<const uint8_t*>(file.bytes.data()) + file.pos, width, count, at.data());
        for (float*& d : at) d += count;
        file.pos += static_cast<size_t>(count) * pointBytes;
        done += count;
        read = done;
    }
    return true;
}

template <int W>
uint8_t* InterleaveFixed(const float* const* src, int64_t n, uint8_t* p)
{
    for (int64_t i = 0; i < n; ++i, p += 4 * W)
        for (int k = 0; k < W; ++k) StoreFloat(p + 4 * k, src[k][i]);
    return p;
}

uint8_t* InterleavePoints(const float* const* src, int width, int64_t n, uint8_t* p)
{
    switch (width) {
    case 0: return p;
    case 1: return InterleaveFixed<1>(src, n, p);
    case 2: return InterleaveFixed<2>(src, n, p);
    case 3: return InterleaveFixed<3>(src, n, p);
    case 4: return InterleaveFixed<4>(src, n, p);
    default:
        for (int64_t i = 0; i < n; ++i)
            for (int k = 0; k < width; ++k, p += 4) StoreFloat(p, src[k][i]);
        return p;
    }
}

} // namespace

bool CDataFileRec::TransferPoints()
{
    int32_t m;
    const std::vector<DataPointSlot> slots = DataPointLayout(*this, m);
    std::vector<uint8_t> extra = ExtraPointArrays(*this);
    float* arrays[4] = {m_pDataX.data(), m_pDataY.data(), m_pDataZ.data(), m_pDataW.data()};
    const int64_t g = m_nDataLength;
    const int64_t perPoint = static_cast<int64_t>(slots.size());
    const int64_t perExtra = static_cast<int64_t>(extra.size());

    if (!m_bLoading) {
        const int64_t n = m_hdr[38];
        const int64_t e = perExtra > 0 ? std::max<int64_t>(m_hdr[39], 0) : 0;
        std::string& out = m_file.bytes;
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>((n * perPoint + e * perExtra) * 4));
        uint8_t* p = reinterpret_cast<uint8_t*>(out.data()) + at;
        std::vector<const float*> src(std::max(slots.size(), extra.size()));
        for (size_t k = 0; k < slots.size(); ++k) src[k] = arrays[slots[k].array] + slots[k].curve * n;
        p = InterleavePoints(src.data(), static_cast<int>(perPoint), n, p);
        if (e > 0) {
            // Where the read put them, whatever the options say now.
            if (ExtraPointsHeldApart(*this)) {
                // Kept apart: missing values are written as 0.
                for (auto* v : {&m_extraX, &m_extraY, &m_extraW})
                    if (v->size() < static_cast<size_t>(e)) v->resize(static_cast<size_t>(e), 0.0f);
                float* apart[4] = {m_extraX.data(), m_extraY.data(), nullptr, m_extraW.data()};
                for (size_t k = 0; k < extra.size(); ++k) src[k] = apart[extra[k]];
            } else {
                for (size_t k = 0; k < extra.size(); ++k) src[k] = arrays[extra[k]] + n;
            }
            InterleavePoints(src.data(), static_cast<int>(perExtra), e, p);
        }
        return true;
    }

    m_extraX.clear();
    m_extraY.clear();
    m_extraW.clear();
    // Negative counts are not data.
    if (m_hdr[38] < 0 || (m_hdr[5] >= 25 && m_hdr[39] < 0)) {
        Fail();
        return false;
    }
    int64_t n = m_hdr[38];
    const int64_t limit = g / m;
    int32_t f = 1;
    for (int64_t h = n; h > g; h /= 2) f *= 2;
    bool cut = false;
    int64_t skipValues = 0;
    if (n > limit) {
        const int64_t kept = std::max<int64_t>(limit - 1, 0);
        skipValues = (n - kept) * perPoint;
        n = kept;
        cut = true;
    }
    // The extra points must fit behind the first curve.
    int64_t e = perExtra > 0 ? m_hdr[39] : 0;
    int64_t skipExtra = 0;
    bool extraCut = false;
    const int64_t announcedExtra = e;
    if (perExtra > 0 && n + e > g) {
        const int64_t kept = std::max<int64_t>(g - n, 0);
        skipExtra = (e - kept) * perExtra;
        e = kept;
        extraCut = true;
    }
    const int64_t values = n * perPoint + skipValues + e * perExtra + skipExtra;
    if (values < 0 || static_cast<uint64_t>(values) > m_file.Remaining() / 4) {
        Fail();
        return false;
    }
    if (cut) {
        ShowCutWarning(f, m);
    } else if (extraCut) {
        // Only the extra points are cut: the length named is one that holds them behind
        // the first curve.
        int32_t fe = 1;
        while (g * fe < n + announcedExtra) fe *= 2;
        ShowCutWarning(fe, 1);
    }
    m_hdr[38] = static_cast<int32_t>(n);
    if (perExtra > 0) m_hdr[39] = static_cast<int32_t>(e);
    // Extra points with no stored values still take computed X values: where they go is
    // decided here too, once per read.
    const int64_t computedOnly = perExtra > 0 ? 0 : std::clamp<int64_t>(m_hdr[39], 0, g);
    const bool apart = (e > 0 || computedOnly > 0) && ExtraPointsApart(*this);
    // A record made for reading whose read stops inside the points (a file that got shorter
    // since it was opened) zeroes the values it did not read.
    const bool undefined = m_bArraysUndefined;
    auto failAndZero = [&](float* const* d, size_t width, int64_t from, int64_t count) {
        if (undefined && from < count)
            for (size_t k = 0; k < width; ++k) ZeroFloats(d[k] + from, static_cast<size_t>(count - from));
        Fail();
        return false;
    };
    if (m_bArraysUndefined) {
        // A record made for reading: the values below fill their spans of the arrays, and
        // only the rest is zeroed, so that every value is written once.
        std::vector<std::pair<int64_t, int64_t>> spans[4];
        for (const DataPointSlot& slot : slots) spans[slot.array].push_back({slot.curve * n, slot.curve * n + n});
        if (e > 0 && !apart)
            for (uint8_t a : extra) spans[a].push_back({n, n + e});
        for (int a = 0; a < 4; ++a) {
            std::sort(spans[a].begin(), spans[a].end());
            int64_t at = 0;
            for (const auto& [from, to] : spans[a]) {
                const int64_t begin = std::clamp<int64_t>(from, 0, g), end = std::clamp<int64_t>(to, 0, g);
                if (begin > at) ZeroFloats(arrays[a] + at, static_cast<size_t>(begin - at));
                at = std::max(at, end);
            }
            if (at < g) ZeroFloats(arrays[a] + at, static_cast<size_t>(g - at));
        }
        m_bArraysUndefined = false;
    }

    std::vector<float*> dst(std::max(slots.size(), extra.size()));
    std::vector<float*> extraDst(extra.size());
    float* held[4] = {nullptr, nullptr, nullptr, nullptr};
    if (apart) {
        for (auto* v : {&m_extraX, &m_extraY, &m_extraW}) v->assign(static_cast<size_t>(e), 0.0f);
        if (computedOnly > 0) m_extraX.assign(static_cast<size_t>(computedOnly), 0.0f);
        held[kX] = m_extraX.data();
        held[kY] = m_extraY.data();
        held[kW] = m_extraW.data();
    }
    for (size_t k = 0; k < extra.size(); ++k) extraDst[k] = apart ? held[extra[k]] : arrays[extra[k]] + n;
    for (size_t k = 0; k < slots.size(); ++k) dst[k] = arrays[slots[k].array] + slots[k].curve * n;
    int64_t read = 0;
    if (!ReadPointValues(m_file, static_cast<int>(perPoint), n, dst.data(), read)) {
        failAndZero(dst.data(), slots.size(), read, n);
        return failAndZero(extraDst.data(), extra.size(), 0, e);
    }
    // Old charge files of technique 12 stored the current; the charge is summed here, in
    // point order, after all values of the point are in place.
    // A Fourier spectrum (opt 23) is not a current: it is left as stored.
    if (m_hdr[0] == 12 && m_hdr[5] < 28 && !m_opt[23] && n > g / 8) {
        float sum = 0;
        for (int64_t i = 0; i < n; ++i) {
            sum += m_pDataY[n + i] * m_par[12];
            m_pDataY[i] = sum;
        }
    }
    if (!m_file.Skip(static_cast<size_t>(skipValues) * 4)) return failAndZero(extraDst.data(), extra.size(), 0, e);
    // What follows the points is read from the window as a whole.
    if (!ReadPointValues(m_file, static_cast<int>(perExtra), e, extraDst.data(), read))
        return failAndZero(extraDst.data(), extra.size(), read, e);
    if (!m_file.Skip(static_cast<size_t>(skipExtra) * 4) || !m_file.LoadRest()) {
        Fail();
        return false;
    }
    return true;
}

void CDataFileRec::FixOldVersion()
{
    const int ver = m_hdr[5];
    const int t = m_hdr[0];
    const int32_t n = m_hdr[38];
    if (ver <= 3 && (t == 4 || t == 5)) {
        // The two steps were stored as two curves; they become one curve of both steps.
        m_par[10] = 2;
        m_hdr[42] = n;
        m_hdr[38] = 2 * n;
    }
    if (ver <= 2 && t == 3) {
        // The file held the decimal logarithm of the current.
        for (int32_t i = 0; i < n; ++i) m_pDataY[i] = std::pow(10.0f, m_pDataY[i]);
    }
    // Versions before 25 announce extra points without storing them: there are none.
    if (ver < 25) m_hdr[39] = 0;
    if (ver <= 1) {
        if (t == 0 || t == 1 || t == 3) {
            m_hdr[19] = m_hdr[6] = m_hdr[17] = 1;
            m_hdr[18] = platform::TruncInt(m_par[10]);
        } else if (t == 2) {
            m_hdr[19] = m_opt[0] ? 2 : 1;
        } else if (t == 7 || t == 13) {
            m_hdr[19] = 2;
        } else {
            m_hdr[19] = 0;
        }
    }
}

void CDataFileRec::ComputeXValues()
{
    const int t = m_hdr[0];
    const int64_t n = m_hdr[38];
    const int64_t g = m_nDataLength;
    auto& o = m_opt;
    // With no points the option clearing and the extra points' X values still apply.
    if (o[23] || t == 14 || t == 17 || t == 28) return;
    auto setX = [&](int k, int64_t i, float v) {
        const int64_t idx = k * n + i;
        if (idx >= 0 && idx < g) m_pDataX[idx] = v;
    };
    if (t == 24) {
        if (o[36])
            for (int64_t i = 0; i < n; ++i) setX(1, i, m_pDataX[i]);
        return;
    }
    if (t != 0 && t != 2) o[61] = 0;
    const bool xs = o[24] || o[19];
    if (!(xs || o[61])) {
        ComputePointX();
        ComputeExtraX();
        return;
    }
    // The points' X are stored, and with them the High E and Low E of the data: the sweep of
    // technique 39's extra points turns at its own limits but leaves the file's values.
    const float highE = m_par[4], lowE = m_par[5];
    ComputeExtraX();
    m_par[4] = highE;
    m_par[5] = lowE;
}

namespace {

// The X of every point of `r` that a reader computes, into x[k·N + i] for curve k and point i,
// of which the indexes below `length` are kept. The sweeps of technique 39 turn at their own
// limits, which become the record's High E and Low E.
void ComputePointXInto(CDataFileRec& r, float* x, int64_t length)
{
    const int t = r.m_hdr[0];
    const int64_t n = r.m_hdr[38];
    auto& o = r.m_opt;
    auto& par = r.m_par;
    auto setX = [&](int k, int64_t i, float v) {
        const int64_t idx = k * n + i;
        if (idx >= 0 && idx < length) x[idx] = v;
    };
    const bool xs = o[24] || o[19];
    const bool fit = o[5] != 0;
    const bool s2 = o[36] || o[54] || o[57];

    float highE = par[4];
    float lowE = par[5];
    float v = 0, d = par[12];
    int dir = -1;

    if (StepsByIncrE(t)) {
        v = par[0];
        d = std::fabs(par[8]);
        if (!(par[3] > par[0])) d = -d;
    } else switch (t) {
        case 0:
        case 1:
        case 2:
        case 3:
            v = par[0];
            d = std::fabs(par[12]);
            dir = platform::TruncInt(par[9]);
            break;
        case 19:
            if (par[8] == 0) {
                v = 0;
                d = par[12];
            } else {
                v = r.m_stepE[2];
                d = par[8];
                if (!(r.m_stepE[2] < par[3])) d = -d;
            }
            break;
        case 27:
            v = r.m_sweepFrom[0];
            d = par[12];
            if (r.m_sweepTo[0] < r.m_sweepFrom[0]) d = -d;
            break;
        case 39:
            if (r.m_hdr[14] == 0) {
                v = r.m_sweepFrom[0];
                d = par[14];
                highE = par[4] = std::max(r.m_sweepFrom[0], r.m_sweepTo[0]);
                lowE = par[5] = std::min(r.m_sweepFrom[0], r.m_sweepTo[0]);
                dir = r.m_sweepTo[0] < r.m_sweepFrom[0] ? 0 : 1;
            } else if (r.m_hdr[14] == 1) {
                v = 0;
                d = r.m_stepT[0];
            } else {
                // Neither sweep nor time: the rule of the other techniques.
                v = 0;
                d = par[12];
            }
            break;
        case 40:
            v = 0;
            d = par[28];
            break;
        case 41:
            v = par[0];
            d = par[12];
            break;
        default:
            v = 0;
            d = par[12];
            break;
        }

    // A linear axis (the times, the steps of the pulse techniques, each segment of sweep-step
    // functions) puts point i at its start plus its count of steps, worked out in double
    // precision: added up step by step in single precision the times drift by hundreds of
    // steps over a long run (a quarter of a percent at 256,000 points) and would no longer be
    // the times the run measured at. The sweeps turn and keep their own stepping.
    double start = v;
    int64_t steps = 0;
    const auto Next = [&] {
        ++steps;
        v = static_cast<float>(start + static_cast<double>(steps) * static_cast<double>(d));
    };
    const int c = r.m_nSstepCurves;
    // FT A.C. voltammetry of two segments steps back from half its total points on. A total
    // that lies outside the points (negative, beyond them, not a number) turns at their first
    // or after their last: every point stays a step from its neighbours.
    const int64_t half41 = std::clamp<int64_t>(platform::TruncInt(par[87]) / 2, 0, n);
    double sweep = v;
    int s = 0;
    for (int64_t i = 0; i < n; ++i) {
        switch (t) {
        case 0:
        case 1:
        case 2:
        case 3:
            setX(0, i, static_cast<float>(sweep));
            if (s2) setX(1, i, static_cast<float>(sweep));
            TriangleStep(sweep, dir, d, highE, lowE);
            break;
        case 39:
            if (r.m_hdr[14] == 0) {
                setX(0, i, static_cast<float>(sweep));
                TriangleStep(sweep, dir, d, highE, lowE);
            } else {
                Next();
                setX(0, i, v);
                if (r.m_hdr[14] != 1 && s2) setX(1, i, v);
            }
            break;
        case 8:
        case 9:
        case 10:
            Next();
            for (int k = 0; k < 4; ++k) setX(k, i, v);
            if (o[36]) {
                setX(4, i, v);
                setX(5, i, v);
            }
            break;
        case 40:
            Next();
            setX(0, i, v);
            setX(1, i, v);
            break;
        case 41: {
            // Each point steps first, as a time axis does: up by the interval, and with two
            // segments back down by it from the turning point on; its count of steps from Init
            // E, in double precision. Every file of the technique means this; a run, whose
            // first point lies at Init E (and a sampling run's at t = 0), stores its own X.
            const int64_t net = par[10] == 2 && i >= half41 ? 2 * half41 - i - 1 : i + 1;
            v = static_cast<float>(start + static_cast<double>(net) * static_cast<double>(d));
            setX(0, i, v);
            break;
        }
        case 18:
            Next();
            setX(0, i, v);
            if (o[72]) setX(1, i, v);
            break;
        case 20:
            Next();
            setX(0, i, v);
            setX(1, i, v);
            if (o[73]) {
                setX(2, i, v);
                setX(3, i, v);
            }
            break;
        case 12:
            Next();
            setX(0, i, v);
            setX(1, i, v);
            break;
        case 43:
        case 30:
            Next();
            setX(0, i, v);
            break;
        case 31:
            Next();
            for (int k = 0; k < c; ++k) setX(k, i, v);
            break;
        case 27:
            // Segment s ends at m_segEnd[s]; odd segments are steps, even ones sweeps. Each
            // segment counts its steps from its own start.
            while (s < 11 && i >= r.m_segEnd[s]) {
                ++s;
                if (s % 2 == 1) {
                    start = 0;
                    d = par[27];
                } else {
                    start = r.m_sweepFrom[s / 2];
                    d = par[12];
                    if (r.m_sweepTo[s / 2] < r.m_sweepFrom[s / 2]) d = -d;
                }
                steps = 0;
            }
            Next();
            setX(0, i, v);
            break;
        case 25:
            if (!xs && !fit) {
                Next();
                setX(0, i, v);
            }
            if (o[36] || r.m_hdr[56] == 3 || r.m_hdr[56] == 4) setX(1, i, i < length ? x[i] : 0.0f);
            break;
        case 42:
            Next();
            setX(0, i, v);
            setX(1, i, v);
            break;
        case 37:
            Next();
            setX(0, i, v);
            if (r.m_hdr[29] == 2) setX(1, i, v);
            break;
        default:
            Next();
            setX(0, i, v);
            if (s2) setX(1, i, v);
            break;
        }
    }
}

// The X of the `e` extra points of `r` (ExtraXComputed), into x[0 .. e-1]. The probe sweep of
// technique 39 turns at its own limits, which become the record's High E and Low E.
void ComputeExtraXInto(CDataFileRec& r, float* x, int64_t e)
{
    const int t = r.m_hdr[0];
    if (t == 15 || t == 43) {
        // Each hold time, as the point times, from its count of steps.
        for (int64_t j = 0; j < e; ++j)
            x[j] = static_cast<float>(static_cast<double>(j + 1) * static_cast<double>(r.m_par[13]));
    } else if (t == 39) {
        if (r.m_hdr[13] == 0) {
            double v = r.m_sweepFrom[1];
            const float highE = r.m_par[4] = std::max(r.m_sweepFrom[1], r.m_sweepTo[1]);
            const float lowE = r.m_par[5] = std::min(r.m_sweepFrom[1], r.m_sweepTo[1]);
            int direction = r.m_sweepTo[1] < r.m_sweepFrom[1] ? 0 : 1;
            for (int64_t j = 0; j < e; ++j) {
                x[j] = static_cast<float>(v);
                TriangleStep(v, direction, r.m_par[26], highE, lowE);
            }
        } else if (r.m_hdr[13] == 1) {
            for (int64_t j = 0; j < e; ++j)
                x[j] = static_cast<float>(static_cast<double>(j + 1) * static_cast<double>(r.m_stepT[1]));
        }
    }
}

} // namespace

void CDataFileRec::ComputePointX() { ComputePointXInto(*this, m_pDataX.data(), m_nDataLength); }

void CDataFileRec::ComputeExtraX()
{
    // X of the extra points behind the first curve: their own axis, computed whether or not
    // the points' X are stored, except where the file stores them (ExtraXComputed).
    if (!ExtraXComputed(*this)) return;
    const int64_t n = m_hdr[38];
    const int64_t g = m_nDataLength;
    const int64_t e = m_hdr[39];
    if (e <= 0 || n + e > g) return;
    // Extra points kept apart take their X there, else behind the first curve: where the
    // read put them, as the options cleared above may no longer tell.
    if (ExtraPointsHeldApart(*this)) {
        m_extraX.resize(static_cast<size_t>(e), 0.0f);
        ComputeExtraXInto(*this, m_extraX.data(), e);
    } else {
        ComputeExtraXInto(*this, m_pDataX.data() + n, e);
    }
}

namespace {

// The curves of `r`'s layout. Like DataPointLayout, clears option 36 of fitted data of
// techniques 24 and 25 (a writer stores it so); the record's other options stay.
DataCurves CurvesOfRecord(CDataFileRec& r)
{
    DataCurves c;
    int32_t m = 1;
    DataPointLayout(r, m);
    c.perArray = std::max(m, 1);
    const std::vector<uint8_t> extra = ExtraPointArrays(r);
    if (!extra.empty()) {
        c.extra = std::max(r.m_hdr[39], 0);
        for (uint8_t a : extra) {
            if (a == kX) c.extraX = true;
            if (a == kY) c.extraY = true;
            if (a == kW) c.extraW = true;
        }
        // Each has its X value in the X array too, stored or computed by a reader.
        c.extraX = true;
    }
    // The arrays hold X values and the primary signal whether or not a file stores them.
    const int32_t xStored = std::exchange(r.m_opt[24], 1);
    const int32_t primaryStored = std::exchange(r.m_opt[kOptPrimaryStored], 1);
    int counts[4] = {};
    for (const DataPointSlot& slot : DataPointLayout(r, m))
        counts[slot.array] = std::max(counts[slot.array], slot.curve + 1);
    r.m_opt[24] = xStored;
    r.m_opt[kOptPrimaryStored] = primaryStored;
    c.x = std::max(counts[kX], 1);
    c.y = std::max(counts[kY], 1);
    c.z = counts[kZ];
    c.w = counts[kW];
    return c;
}

// A record of `set`'s words, as a file of this version holds them.
void DescribeAsFile(CDataFileRec& r, const ParamSet& set)
{
    FillRecordFromParamSet(r, set);
    r.m_hdr[5] = DATA_VERSION;
}

bool ComputesX(const CDataFileRec& r)
{
    const int t = r.m_hdr[0];
    const auto& o = r.m_opt;
    if (o[23] || t == 14 || t == 17 || t == 28 || t == 24) return false;
    if (o[24] || o[19]) return false;
    if (o[61] && (t == 0 || t == 2)) return false;
    if (t == 25 && o[5]) return false;
    return true;
}

} // namespace

DataCurves CurvesOfDataSet(const ParamSet& set)
{
    CDataFileRec r(0);
    DescribeAsFile(r, set);
    return CurvesOfRecord(r);
}

bool ReaderComputesX(const ParamSet& set)
{
    CDataFileRec r(0);
    DescribeAsFile(r, set);
    return ComputesX(r);
}

ReaderXValues ReaderXOf(const ParamSet& set, int64_t points, int64_t extra)
{
    ReaderXValues v;
    extra = std::max<int64_t>(extra, 0);
    if (points < 1 || points > INT32_MAX || extra > INT32_MAX) return v;
    const DataCurves c = CurvesOfDataSet(set);
    if (int64_t(c.x) * points > INT32_MAX) return v;
    // A record of the set's words alone: the X go straight into the values returned.
    CDataFileRec r{0};
    DescribeAsFile(r, set);
    r.m_hdr[38] = int32_t(points);
    r.m_hdr[39] = int32_t(extra);
    if (ComputesX(r)) {
        v.points.assign(size_t(c.x * points), 0.0f);
        ComputePointXInto(r, v.points.data(), int64_t(v.points.size()));
    }
    if (extra > 0 && ExtraXComputed(r)) {
        v.extra.assign(size_t(extra), 0.0f);
        ComputeExtraXInto(r, v.extra.data(), extra);
    }
    return v;
}

std::vector<float> ReaderXAxis(const ParamSet& set, int64_t points)
{
    std::vector<float> x = ReaderXOf(set, points, 0).points;
    if (int64_t(x.size()) > points) x.resize(size_t(points));
    return x;
}

bool LiesOnAxis(const float* x, const std::vector<float>& axis, int64_t n)
{
    if (n < 1 || int64_t(axis.size()) < n) return false;
    for (int64_t i = 0; i < n; ++i) {
        const double a = axis[size_t(i)];
        double step = 0.0;
        if (i > 0) step = std::max(step, std::fabs(a - double(axis[size_t(i - 1)])));
        if (i + 1 < n) step = std::max(step, std::fabs(double(axis[size_t(i + 1)]) - a));
        const double tol = step > 0.0 ? 0.25 * step : 1e-6 * std::max(1.0, std::fabs(a));
        if (!(std::fabs(double(x[i]) - a) <= tol)) return false;
    }
    return true;
}

float* ComputedXStep(ParamSet& set)
{
    if (StepsByIncrE(set.m_nTechnique)) return &set.m_fIncrE;
    switch (set.m_nTechnique) {
    case 19: return set.m_fIncrE == 0.0f ? &set.m_fSampleInterval : &set.m_fIncrE;
    case 27: return nullptr;
    case 39:
        if (set.m_nScanDirection == 0) return &set.m_fSweepSampleInterval;
        if (set.m_nScanDirection == 1) return &set.m_fStepT[0];
        return &set.m_fSampleInterval;
    case 40: return &set.m_fPulsePeriod;
    default: return &set.m_fSampleInterval;
    }
}

int64_t MostPointsPerCurve(const DataCurves& c, int64_t dataLength)
{
    int64_t most = dataLength / std::max(c.perArray, 1);
    if (c.extra > 0) most = std::min(most, dataLength - c.extra);
    return std::max<int64_t>(most, 0);
}

std::string DataLengthShortfall(const DataCurves& c, int64_t points, int64_t dataLength)
{
    const int64_t most = MostPointsPerCurve(c, dataLength);
    if (points <= most) return {};
    std::string held = std::to_string(points) + (points == 1 ? " point" : " points");
    if (c.perArray > 1) held += " in each of " + std::to_string(c.perArray) + " curves";
    if (c.extra > 0) held += " and " + std::to_string(c.extra) + " extra points";
    return "The data set holds more points than a data file at the data length setting of " +
           std::to_string(dataLength / 1024) + "K can hold (" + held + "; at most " + std::to_string(most) +
           " points per curve fit).\nSet a longer data length in Setup > System, or remove points, and save again.";
}

} // namespace qrx
