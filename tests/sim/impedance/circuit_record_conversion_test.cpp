#include <gtest/gtest.h>

#include <cstring>

#include "sim/impedance/circuit_record_conversion.h"

namespace qrx {
namespace {

CImpElement Sample()
{
    CImpElement e;
    e.SetName("CPE_12");
    e.m_szName[11] = 0;
    e.m_nType = IMP_Q;
    e.m_nX = 1234;
    e.m_nY = -5;
    e.m_nParams = 2;
    for (int k = 0; k < kImpMaxParams; ++k) {
        e.m_fValue[k] = 1.5f * (k + 1);
        e.m_bFixed[k] = static_cast<uint8_t>(k % 2);
        e.m_fLower[k] = -1.0f * k;
        e.m_fUpper[k] = 10.0f + k;
    }
    e.m_nFree = 1;
    e.m_fZRe = 3.25f;
    e.m_fZIm = -7.5f;
    e.m_nLeftCount = 3;
    e.m_nRightCount = 6;
    for (int k = 1; k < kImpLinkSlots; ++k) {
        e.m_nLeft[k] = k;
        e.m_nRight[k] = -k;
    }
    return e;
}

// The data-file records store exactly the bytes of the circuit's own layouts.
TEST(CircuitRecordConversion, ElementsAndWiresKeepTheirBytes)
{
    const CImpElement e = Sample();
    uint8_t mine[kImpElementBytes], theirs[kImpElementBytes];
    StoreElementRecord(e, mine);
    const ImpElementRecord r = ToDataFileRecord(e);
    r.Store(theirs);
    EXPECT_EQ(std::memcmp(mine, theirs, sizeof mine), 0);
    EXPECT_EQ(FromDataFileRecord(r), e);

    CImpWire w;
    w.m_nFrom = 4;
    w.m_nTo = -7;
    w.m_nPoints = 2;
    for (int k = 0; k < kImpWirePoints; ++k) {
        w.m_nPx[k] = 100 + k;
        w.m_nPy[k] = 200 - k;
    }
    uint8_t wm[kImpWireBytes], wt[kImpWireBytes];
    StoreWireRecord(w, wm);
    const ImpWireRecord wr = ToDataFileRecord(w);
    wr.Store(wt);
    EXPECT_EQ(std::memcmp(wm, wt, sizeof wm), 0);
    EXPECT_EQ(FromDataFileRecord(wr), w);
}

} // namespace
} // namespace qrx
