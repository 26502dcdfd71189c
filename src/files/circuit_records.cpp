#include "files/circuit_records.h"

#include <cstring>

namespace qrx {

void StoreLe32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t LoadLe32(const uint8_t* in)
{
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

namespace {

// Sequential little-endian packing over a fixed-size record image.
class Packer {
public:
    explicit Packer(uint8_t* p) : p_(p) {}
    void Int(int32_t v)
    {
        StoreLe32(p_, static_cast<uint32_t>(v));
        p_ += 4;
    }
    void Float(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        StoreLe32(p_, bits);
        p_ += 4;
    }
    void Raw(const void* d, size_t n)
    {
        std::memcpy(p_, d, n);
        p_ += n;
    }
    template <size_t N>
    void Ints(const std::array<int32_t, N>& a)
    {
        for (int32_t v : a) Int(v);
    }
    template <size_t N>
    void Floats(const std::array<float, N>& a)
    {
        for (float v : a) Float(v);
    }
    const uint8_t* At() const { return p_; }

private:
    uint8_t* p_;
};

class Unpacker {
public:
    explicit Unpacker(const uint8_t* p) : p_(p) {}
    void Int(int32_t& v)
    {
        v = static_cast<int32_t>(LoadLe32(p_));
        p_ += 4;
    }
    void Float(float& v)
    {
        const uint32_t bits = LoadLe32(p_);
        std::memcpy(&v, &bits, 4);
        p_ += 4;
    }
    void Raw(void* d, size_t n)
    {
        std::memcpy(d, p_, n);
        p_ += n;
    }
    template <size_t N>
    void Ints(std::array<int32_t, N>& a)
    {
        for (int32_t& v : a) Int(v);
    }
    template <size_t N>
    void Floats(std::array<float, N>& a)
    {
        for (float& v : a) Float(v);
    }

private:
    const uint8_t* p_;
};

} // namespace

void ImpElementRecord::Store(uint8_t* out) const
{
    Packer p(out);
    p.Raw(name.data(), name.size());
    p.Int(type);
    p.Int(x);
    p.Int(y);
    p.Int(paramCount);
    p.Floats(param);
    p.Int(freeCount);
    p.Raw(fixed.data(), fixed.size());
    p.Floats(lower);
    p.Floats(upper);
    p.Floats(extra);
    p.Int(leftCount);
    p.Ints(left);
    p.Int(rightCount);
    p.Ints(right);
}

void ImpElementRecord::Load(const uint8_t* in)
{
    Unpacker u(in);
    u.Raw(name.data(), name.size());
    u.Int(type);
    u.Int(x);
    u.Int(y);
    u.Int(paramCount);
    u.Floats(param);
    u.Int(freeCount);
    u.Raw(fixed.data(), fixed.size());
    u.Floats(lower);
    u.Floats(upper);
    u.Floats(extra);
    u.Int(leftCount);
    u.Ints(left);
    u.Int(rightCount);
    u.Ints(right);
}

void ImpElementRecordV0::Store(uint8_t* out) const
{
    Packer p(out);
    p.Raw(name.data(), name.size());
    p.Int(type);
    p.Int(x);
    p.Int(y);
    p.Floats(param);
    p.Floats(extra);
    p.Float(lower0);
    p.Float(upper0);
    p.Int(leftCount);
    p.Ints(left);
    p.Int(rightCount);
    p.Ints(right);
}

void ImpElementRecordV0::Load(const uint8_t* in)
{
    Unpacker u(in);
    u.Raw(name.data(), name.size());
    u.Int(type);
    u.Int(x);
    u.Int(y);
    u.Floats(param);
    u.Floats(extra);
    u.Float(lower0);
    u.Float(upper0);
    u.Int(leftCount);
    u.Ints(left);
    u.Int(rightCount);
    u.Ints(right);
}

ImpElementRecord ImpElementRecordV0::Convert() const
{
    ImpElementRecord e;
    e.name = name;
    e.type = type;
    e.x = x;
    e.y = y;
    e.param[0] = param[0];
    e.param[1] = param[1];
    e.extra = extra;
    e.lower[0] = lower0;
    e.upper[0] = upper0;
    e.leftCount = leftCount;
    e.left = left;
    e.rightCount = rightCount;
    e.right = right;

    // Resistors, capacitors and inductors have one parameter; every other type has two, the
    // second bounded to 0.5 .. 0.5.
    if (type >= 1 && type <= 3) {
        e.paramCount = 1;
    } else {
        e.paramCount = 2;
        e.lower[1] = 0.5f;
        e.upper[1] = 0.5f;
    }
    for (int k = 0; k < 5; ++k) e.fixed[k] = 1;
    // Old records mark a fixed first parameter by a 'T' as eleventh name character.
    if (name[10] != 'T') {
        e.fixed[0] = 0;
        e.freeCount = 1;
    }
    for (int k = 2; k < 5; ++k) {
        e.param[k] = 0;
        e.lower[k] = 0;
        e.upper[k] = 0;
        e.fixed[k] = 1;
    }
    return e;
}

void ImpWireRecord::Store(uint8_t* out) const
{
    Packer p(out);
    p.Int(from);
    p.Int(to);
    p.Int(pointCount);
    p.Ints(points);
}

void ImpWireRecord::Load(const uint8_t* in)
{
    Unpacker u(in);
    u.Int(from);
    u.Int(to);
    u.Int(pointCount);
    u.Ints(points);
}

ImpElementRecord MakeTerminalElement(bool left)
{
    ImpElementRecord e;
    e.x = left ? 300 : 9600;
    e.y = 5000;
    return e;
}

bool ElementRecordInBounds(const ImpElementRecord& e)
{
    return e.paramCount <= kImpMaxParamCount && e.leftCount >= 0 && e.leftCount <= kImpMaxLinkCount &&
           e.rightCount >= 0 && e.rightCount <= kImpMaxLinkCount;
}

bool WireRecordInBounds(const ImpWireRecord& w) { return w.pointCount >= 0 && w.pointCount <= kImpMaxRouteCount; }

} // namespace qrx
