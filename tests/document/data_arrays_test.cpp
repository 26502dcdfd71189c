// The document's data arrays: made once at the data length as zero pages, they read as zeros
// until written and take memory only where values are; nothing the document does afterwards
// makes them anew; a smaller data set copied over a larger one leaves nothing of it behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "document/lb_doc.h"
#include "techniques/technique_id.h"
#include "test_support.h"
#include "support/resident_memory.h"

namespace qrx {
namespace {

using test::ResidentBytes;

// Where every array of the data length lies and how long it is.
std::vector<std::pair<const void*, size_t>> ArrayPlaces(const CLbDoc& doc)
{
    std::vector<std::pair<const void*, size_t>> places;
    for (const ZeroedFloatArray* a :
         {&doc.m_pXRaw, &doc.m_pYRaw, &doc.m_pY2Raw, &doc.m_pXDisp, &doc.m_pYDisp, &doc.m_pY2Disp})
        places.emplace_back(a->data(), a->size());
    for (const ZeroedIntArray* a : {&doc.m_pPointStateRaw, &doc.m_pPointStateDisp})
        places.emplace_back(a->data(), a->size());
    for (const ChannelSlot& s : doc.m_channels) {
        places.emplace_back(s.m_pX.data(), s.m_pX.size());
        places.emplace_back(s.m_pY.data(), s.m_pY.size());
        places.emplace_back(s.m_pPointState.data(), s.m_pPointState.size());
    }
    return places;
}

// Values of the arrays that are not zero.
size_t NonZeroValues(const CLbDoc& doc)
{
    size_t count = 0;
    for (const ZeroedFloatArray* a :
         {&doc.m_pXRaw, &doc.m_pYRaw, &doc.m_pY2Raw, &doc.m_pXDisp, &doc.m_pYDisp, &doc.m_pY2Disp})
        for (float v : *a) count += v != 0.0f;
    for (const ZeroedIntArray* a : {&doc.m_pPointStateRaw, &doc.m_pPointStateDisp})
        for (int32_t v : *a) count += v != 0;
    for (const ChannelSlot& s : doc.m_channels) {
        for (float v : s.m_pX) count += v != 0.0f;
        for (float v : s.m_pY) count += v != 0.0f;
        for (int32_t v : s.m_pPointState) count += v != 0;
    }
    return count;
}

class DataArrays : public test::DocumentTest {};

TEST_F(DataArrays, MadeArraysReadZerosAndTakeMemoryOnlyWhereWritten)
{
    constexpr size_t kLength = size_t(1) << 20;
    CLbDoc doc;
    const size_t before = ResidentBytes();
    ASSERT_TRUE(doc.AllocateDataArrays(kLength));
    const size_t after = ResidentBytes();
    // 32 arrays of 4 MB: written they would take 128 MB.
    const size_t all = (6 + 2 + 3 * kChannelCount) * kLength * 4;
    EXPECT_LT(after - std::min(after, before), all / 32);
    // Every channel of the store has its own X, Y and point-state arrays.
    size_t full = 0;
    for (const auto& [data, size] : ArrayPlaces(doc)) full += size == kLength;
    EXPECT_EQ(full, 6 + 2 + 3 * kChannelCount);
    EXPECT_EQ(doc.m_channels[0].m_pY.size(), kLength);
    EXPECT_EQ(NonZeroValues(doc), 0u);
}

TEST_F(DataArrays, NothingTheDocumentDoesMakesThemAnew)
{
    constexpr int kLength = 65536;
    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(kLength));
    const auto places = ArrayPlaces(doc);
    ParamSet& p = doc.m_presentParams;
    for (int points : {kLength / 2, 100, kLength}) {
        SCOPED_TRACE(points);
        p.m_nTechnique = 0;
        p.m_nPointCount = points;
        for (int i = 0; i < points; ++i) {
            doc.m_pXRaw[size_t(i)] = 0.001f * float(i);
            doc.m_pYRaw[size_t(i)] = 1e-6f * float(i % 50);
        }
        doc.CommitSetupToData();
        doc.PrepareDisplayData();
        doc.RestoreSetupFromData();
        doc.OnChannel2();
        doc.OnChannel1();
        doc.ResetData();
        EXPECT_EQ(ArrayPlaces(doc), places);
    }
}

TEST_F(DataArrays, ASmallerDataSetCommittedOverALargerOneLeavesNothingOfIt)
{
    // Long enough that the copies hand pages back rather than write them.
    constexpr size_t kLength = size_t(1) << 20;
    const struct Case {
        size_t before, after;
    } cases[] = {{kLength, 10}, {kLength / 2 + 3, 70000}, {5000, 0}, {100, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.after));
        CLbDoc doc;
        ASSERT_TRUE(doc.AllocateDataArrays(kLength));
        const auto write = [&](size_t n, float scale) {
            for (size_t i = 0; i < kLength; ++i) {
                doc.m_pXRaw[i] = i < n ? scale * float(i + 1) : 0.0f;
                doc.m_pYRaw[i] = i < n ? -scale * float(i % 13 + 1) : 0.0f;
            }
        };
        write(c.before, 2.0f);
        doc.CommitSetupToData();
        write(c.after, 3.0f);
        doc.CommitSetupToData();
        size_t wrong = 0;
        for (size_t i = 0; i < kLength; ++i)
            wrong += doc.m_pXDisp[i] != doc.m_pXRaw[i] || doc.m_pYDisp[i] != doc.m_pYRaw[i];
        EXPECT_EQ(wrong, 0u);
        // And back: the displayed data over present data that held more.
        write(c.before, 5.0f);
        doc.RestoreSetupFromData();
        wrong = 0;
        for (size_t i = 0; i < kLength; ++i)
            wrong += doc.m_pXRaw[i] != (i < c.after ? 3.0f * float(i + 1) : 0.0f) ||
                     doc.m_pYRaw[i] != (i < c.after ? -3.0f * float(i % 13 + 1) : 0.0f);
        EXPECT_EQ(wrong, 0u);
    }
}

// Smoothing a short data set over a long data length costs what it holds, and the display it
// makes holds nothing of a longer data set shown before.
TEST_F(DataArrays, SmoothingAShortDataSetCostsItsPointsAndLeavesNothingOfALongerOne)
{
    constexpr size_t kLength = size_t(4) << 20; // 16 MB an array
    constexpr int kPoints = 1000;
    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(kLength));
    for (size_t i = 0; i < 300000; ++i) doc.m_pYDisp[i] = 7.0f; // the longer set shown before
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = TECH_IT;
    p.m_nPointCount = kPoints;
    p.m_fSampleInterval = 0.01f;
    for (int i = 0; i < kPoints; ++i) doc.m_pYRaw[size_t(i)] = 1e-6f * float(1 + i % 3);
    doc.m_nSmoothMethod = 0;
    doc.m_nSmoothPoints = 5;
    doc.m_bSmoothOverride = 1;
    const size_t before = ResidentBytes();
    doc.SmoothSegments();
    const size_t after = ResidentBytes();
    EXPECT_LT(after - std::min(after, before), kLength * sizeof(float) / 8);
    // A five-point smoothing of the repeating 1, 2, 3 lies between them; nothing past the points.
    size_t wrong = 0;
    for (size_t i = 0; i < kLength; ++i) {
        const float y = doc.m_pYDisp[i];
        wrong += i < size_t(kPoints) ? !(y > 0.9e-6f && y < 3.1e-6f) || doc.m_pYRaw[i] != y : y != 0.0f;
    }
    EXPECT_EQ(wrong, 0u);
}

} // namespace
} // namespace qrx
