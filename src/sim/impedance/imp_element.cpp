#include "sim/impedance/imp_element.h"

#include <algorithm>
#include <cstring>

namespace qrx {

namespace {

constexpr ImpElementTypeInfo kTypes[10] = {
    {IMP_R, "R", 1, {1.0f, 0, 0}, {false, false, false}, {0.001f, 0, 0}, {1e12f, 0, 0}},
    {IMP_C, "C", 1, {1e-6f, 0, 0}, {false, false, false}, {1e-12f, 0, 0}, {1.0f, 0, 0}},
    {IMP_L, "L", 1, {0.001f, 0, 0}, {false, false, false}, {1e-12f, 0, 0}, {1.0f, 0, 0}},
    {IMP_W, "W", 1, {1e-4f, 0, 0}, {false, false, false}, {1e-12f, 0, 0}, {1e12f, 0, 0}},
    {IMP_Q, "Q", 2, {1e-4f, 0.5f, 0}, {false, true, false}, {1e-12f, 1e-4f, 0}, {1e12f, 0.9999f, 0}},
    {IMP_CC, "CC", 3, {1000.0f, 0.5f, 0.5f}, {false, true, false}, {0.001f, 1e-4f, 1e-4f}, {1e12f, 0.9999f, 9.9999f}},
    {IMP_CD, "CD", 3, {1000.0f, 0.5f, 0.5f}, {false, true, false}, {0.001f, 1e-4f, 1e-4f}, {1e12f, 0.9999f, 9.9999f}},
    {IMP_OFD, "OFD", 2, {1e-4f, 0.5f, 0}, {false, false, false}, {1e-12f, 1e-6f, 0}, {1e12f, 1000.0f, 0}},
    {IMP_FD, "FD", 2, {1e-4f, 0.5f, 0}, {false, false, false}, {1e-12f, 1e-6f, 0}, {1e12f, 1000.0f, 0}},
    {IMP_GI, "GI", 2, {1e-4f, 0.5f, 0}, {false, false, false}, {1e-12f, 1e-12f, 0}, {1e12f, 1e12f, 0}},
};

void Put32(uint8_t*& p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
    p += 4;
}
void PutInt(uint8_t*& p, int32_t v) { Put32(p, static_cast<uint32_t>(v)); }
void PutFloat(uint8_t*& p, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(p, bits);
}
uint32_t Get32(const uint8_t*& p)
{
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return v;
}
int32_t GetInt(const uint8_t*& p) { return static_cast<int32_t>(Get32(p)); }
float GetFloat(const uint8_t*& p)
{
    const uint32_t bits = Get32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Name through the right-end count and the first `rightSlots` right-end slots.
void StoreElementPrefix(const CImpElement& e, uint8_t* out, int rightSlots)
{
    uint8_t* p = out;
    std::memcpy(p, e.m_szName.data(), 12);
    p += 12;
    PutInt(p, e.m_nType);
    PutInt(p, e.m_nX);
    PutInt(p, e.m_nY);
    PutInt(p, e.m_nParams);
    for (float v : e.m_fValue) PutFloat(p, v);
    PutInt(p, e.m_nFree);
    for (uint8_t f : e.m_bFixed) *p++ = f;
    *p++ = 0;
    *p++ = 0;
    *p++ = 0;
    for (float v : e.m_fLower) PutFloat(p, v);
    for (float v : e.m_fUpper) PutFloat(p, v);
    PutFloat(p, e.m_fZRe);
    PutFloat(p, e.m_fZIm);
    PutInt(p, e.m_nLeftCount);
    for (int32_t v : e.m_nLeft) PutInt(p, v);
    PutInt(p, e.m_nRightCount);
    for (int k = 0; k < rightSlots; ++k) PutInt(p, e.m_nRight[k]);
}

void LoadElementPrefix(const uint8_t* in, CImpElement& e, int rightSlots)
{
    const uint8_t* p = in;
    std::memcpy(e.m_szName.data(), p, 12);
    p += 12;
    e.m_nType = GetInt(p);
    e.m_nX = GetInt(p);
    e.m_nY = GetInt(p);
    e.m_nParams = GetInt(p);
    for (float& v : e.m_fValue) v = GetFloat(p);
    e.m_nFree = GetInt(p);
    for (uint8_t& f : e.m_bFixed) f = *p++;
    p += 3;
    for (float& v : e.m_fLower) v = GetFloat(p);
    for (float& v : e.m_fUpper) v = GetFloat(p);
    e.m_fZRe = GetFloat(p);
    e.m_fZIm = GetFloat(p);
    e.m_nLeftCount = GetInt(p);
    for (int32_t& v : e.m_nLeft) v = GetInt(p);
    e.m_nRightCount = GetInt(p);
    for (int k = 0; k < rightSlots; ++k) e.m_nRight[k] = GetInt(p);
}

} // namespace

std::string CImpElement::Name() const
{
    const auto end = std::find(m_szName.begin(), m_szName.end(), '\0');
    return std::string(m_szName.begin(), end);
}

void CImpElement::SetName(const std::string& name, size_t maxChars)
{
    m_szName.fill(0);
    const size_t n = std::min({name.size(), maxChars, m_szName.size() - 1});
    std::memcpy(m_szName.data(), name.data(), n);
}

const ImpElementTypeInfo* FindElementType(int type)
{
    if (type < IMP_R || type > IMP_GI) return nullptr;
    return &kTypes[type - 1];
}

void ClearElement(CImpElement& e)
{
    e = CImpElement{};
    e.m_fLower.fill(1e20f);
    e.m_fUpper.fill(1e-20f);
    e.m_nParams = 1;
    e.m_nFree = 1;
    e.m_fValue[1] = 0.5f;
}

bool PlaceElement(CImpElement& e, int type)
{
    const ImpElementTypeInfo* info = FindElementType(type);
    if (!info) return false;
    e.SetName(info->name);
    e.m_nType = type;
    e.m_nParams = info->paramCount;
    e.m_nFree = 0;
    for (int k = 0; k < kImpMaxParams; ++k) {
        e.m_fValue[k] = k < 3 ? info->defaults[k] : 0.0f;
        const bool fixed = k < 3 && info->fixedOnPlacement[k];
        e.m_bFixed[k] = fixed ? 1 : 0;
        if (fixed) {
            e.m_fLower[k] = e.m_fValue[k];
            e.m_fUpper[k] = e.m_fValue[k];
        } else if (k < info->paramCount) {
            ++e.m_nFree;
        }
    }
    e.m_nLeftCount = 0;
    e.m_nRightCount = 0;
    e.m_nLeft.fill(0);
    e.m_nRight.fill(0);
    return true;
}

void ResetElementBounds(CImpElement& e)
{
    const ImpElementTypeInfo* info = FindElementType(e.m_nType);
    if (!info) return;
    e.m_nParams = info->paramCount;
    for (int k = 0; k < info->paramCount; ++k) {
        e.m_fLower[k] = info->lower[k];
        e.m_fUpper[k] = info->upper[k];
    }
}

void StoreElementRecord(const CImpElement& e, uint8_t* out) { StoreElementPrefix(e, out, kImpLinkSlots); }

void LoadElementRecord(const uint8_t* in, CImpElement& e) { LoadElementPrefix(in, e, kImpLinkSlots); }

void StoreElementSlot(const CImpElement& e, uint8_t* out) { StoreElementPrefix(e, out, 5); }

void LoadElementSlot(const uint8_t* in, CImpElement& e) { LoadElementPrefix(in, e, 5); }

void StoreOldElementRecord(const CImpElement& e, uint8_t* out)
{
    uint8_t* p = out;
    std::memcpy(p, e.m_szName.data(), 12);
    p += 12;
    PutInt(p, e.m_nType);
    PutInt(p, e.m_nX);
    PutInt(p, e.m_nY);
    PutFloat(p, e.m_fValue[0]);
    PutFloat(p, e.m_fValue[1]);
    PutFloat(p, e.m_fZRe);
    PutFloat(p, e.m_fZIm);
    PutFloat(p, e.m_fLower[0]);
    PutFloat(p, e.m_fUpper[0]);
    PutInt(p, e.m_nLeftCount);
    for (int32_t v : e.m_nLeft) PutInt(p, v);
    PutInt(p, e.m_nRightCount);
    for (int32_t v : e.m_nRight) PutInt(p, v);
}

void LoadOldElementRecord(const uint8_t* in, CImpElement& e)
{
    const uint8_t* p = in;
    // Bytes 0..10 of the name; the terminator stays.
    std::memcpy(e.m_szName.data(), p, 11);
    e.m_szName[11] = 0;
    p += 12;
    e.m_nType = GetInt(p);
    e.m_nX = GetInt(p);
    e.m_nY = GetInt(p);
    e.m_fValue[0] = GetFloat(p);
    e.m_fValue[1] = GetFloat(p);
    e.m_fZRe = GetFloat(p);
    e.m_fZIm = GetFloat(p);
    e.m_fLower[0] = GetFloat(p);
    e.m_fUpper[0] = GetFloat(p);
    e.m_nLeftCount = GetInt(p);
    for (int32_t& v : e.m_nLeft) v = GetInt(p);
    e.m_nRightCount = GetInt(p);
    for (int32_t& v : e.m_nRight) v = GetInt(p);
}

void CompleteOldElement(CImpElement& e)
{
    if (e.m_nType == IMP_Q) {
        e.m_nParams = 2;
    } else if (e.m_nType > IMP_Q && e.m_nType <= IMP_GI) {
        e.m_nParams = FindElementType(e.m_nType)->paramCount;
    } else {
        e.m_nParams = 1;
    }
    e.m_nFree = 1;
    e.m_bFixed[0] = 0;
    for (int k = 1; k < kImpMaxParams; ++k) e.m_bFixed[k] = 1;
    if (e.m_szName[10] == 'T') {
        e.m_szName[10] = 0;
        e.m_bFixed[0] = 1;
        e.m_nFree = 0;
    }
}

void RepairDataFileElement(CImpElement& e)
{
    if (e.m_nParams < 1) {
        // The terminals (type 0) count as elements of one parameter.
        const int count = e.m_nType < 5 ? 1 : e.m_nType == 5 ? 2 : 3;
        e.m_nParams = count;
        e.m_nFree = count;
    }
    if (e.m_szName[10] == 'T') {
        e.m_bFixed[0] = 1;
        e.m_nFree -= 1;
    }
    // The eleventh name byte is only ever the fixed mark: the name itself has ten characters.
    e.m_szName[10] = 0;
}

void StoreWireRecord(const CImpWire& w, uint8_t* out)
{
    uint8_t* p = out;
    PutInt(p, w.m_nFrom);
    PutInt(p, w.m_nTo);
    PutInt(p, w.m_nPoints);
    for (int k = 0; k < kImpWirePoints; ++k) {
        PutInt(p, w.m_nPx[k]);
        PutInt(p, w.m_nPy[k]);
    }
}

void LoadWireRecord(const uint8_t* in, CImpWire& w)
{
    const uint8_t* p = in;
    w.m_nFrom = GetInt(p);
    w.m_nTo = GetInt(p);
    w.m_nPoints = GetInt(p);
    for (int k = 0; k < kImpWirePoints; ++k) {
        w.m_nPx[k] = GetInt(p);
        w.m_nPy[k] = GetInt(p);
    }
}

void ImpCircuit::Clear()
{
    m_nElements = 2;
    m_nWires = 0;
    for (CImpElement& e : m_elements) ClearElement(e);
    m_elements[1].m_nX = kImpLeftTerminalX;
    m_elements[1].m_nY = kImpTerminalY;
    m_elements[2].m_nX = kImpRightTerminalX;
    m_elements[2].m_nY = kImpTerminalY;
    for (CImpWire& w : m_wires) w = CImpWire{};
}

} // namespace qrx
