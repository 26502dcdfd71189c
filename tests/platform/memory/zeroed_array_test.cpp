// Arrays of zero pages: made at their length they read as zeros and take no memory; the held
// length finds the last value wherever it lies; a copy of what an array holds leaves the
// target equal to the source over the whole range, whatever the target held before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/memory/allocator.h"
#include "platform/memory/zeroed_array.h"
#include "support/resident_memory.h"

namespace qrx {
namespace {

using test::ResidentBytes;

constexpr size_t kLong = size_t(4) << 20; // 16 MB of floats

TEST(ZeroedArray, MadeAtItsLengthItReadsZerosAndTakesNoMemory)
{
    const size_t before = ResidentBytes();
    ZeroedFloatArray a(kLong);
    ZeroedIntArray b(kLong);
    const size_t made = ResidentBytes();
    // 32 MB of arrays; a few pages of bookkeeping at most.
    EXPECT_LT(made - std::min(made, before), kLong * sizeof(float) / 16);
    size_t nonzero = 0;
    for (size_t i = 0; i < kLong; ++i) nonzero += (a[i] != 0.0f) + (b[i] != 0);
    EXPECT_EQ(nonzero, 0u);
    // A value written takes its page, and only then.
    a[kLong / 2] = 1.0f;
    EXPECT_EQ(a[kLong / 2 - 1], 0.0f);
    EXPECT_EQ(a[kLong / 2 + 1], 0.0f);
}

TEST(ZeroedArray, TheHeldLengthEndsAtTheLastValueWhereverItLies)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case {
        size_t length;
        size_t at;   // where the value goes (length: none)
        float value; // written there
        size_t want;
    } cases[] = {
        {0, 0, 0.0f, 0},
        {10, 10, 0.0f, 0},
        {10, 0, 2.5f, 1},
        {10, 9, -1.0f, 10},
        {10, 4, -0.0f, 5}, // a negative zero is a value a copy keeps
        {10, 3, nan, 4},
        {4097, 4096, 1e-30f, 4097},
        {kLong, 0, 1.0f, 1},
        {kLong, 1023, 1.0f, 1024},
        {kLong, 1024, 1.0f, 1025},
        {kLong, kLong / 3, 7.0f, kLong / 3 + 1},
        {kLong, kLong - 1, 7.0f, kLong},
        {kLong, kLong, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " / " + std::to_string(c.at));
        ZeroedFloatArray a(c.length);
        if (c.at < c.length) a[c.at] = c.value;
        EXPECT_EQ(HeldLength(a.data(), a.size()), c.want);
    }
    // Values on pages that were handed back and written again are found as well.
    ZeroedFloatArray a(kLong);
    for (size_t i = 0; i < kLong; i += 1000) a[i] = 1.0f;
    ZeroFloats(a.data() + 5000, kLong - 5000);
    EXPECT_EQ(HeldLength(a.data(), a.size()), 4001u);
    a[kLong - 2] = 3.0f;
    EXPECT_EQ(HeldLength(a.data(), a.size()), kLong - 1);
}

TEST(ZeroedArray, ACopyOfWhatTheSourceHoldsLeavesNothingOfTheTarget)
{
    const struct Case {
        size_t length, sourceHeld, targetHeld;
    } cases[] = {
        {100, 10, 90}, {100, 90, 10}, {100, 0, 100}, {kLong, 1000, kLong}, {kLong, kLong / 2 + 3, kLong / 2 + 70000},
        {kLong, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + ": " + std::to_string(c.sourceHeld) + " over " +
                     std::to_string(c.targetHeld));
        ZeroedFloatArray from(c.length), to(c.length);
        for (size_t i = 0; i < c.sourceHeld; ++i) from[i] = float(i % 97) + 0.5f;
        for (size_t i = 0; i < c.targetHeld; ++i) to[i] = -1.0f;
        CopyHeldValues(from, to);
        size_t wrong = 0;
        for (size_t i = 0; i < c.length; ++i) wrong += to[i] != (i < c.sourceHeld ? float(i % 97) + 0.5f : 0.0f);
        EXPECT_EQ(wrong, 0u);
    }
    // Arrays of different lengths: the shorter one's length is copied, the rest stays.
    ZeroedFloatArray shortOne(10), longOne(20);
    for (size_t i = 0; i < 20; ++i) longOne[i] = 2.0f;
    shortOne[3] = 1.0f;
    CopyHeldValues(shortOne, longOne);
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(longOne[i], i == 3 ? 1.0f : i < 10 ? 0.0f : 2.0f) << i;
}

// A page never written costs memory once read on systems that hand out a fresh page for a read;
// the held length and the copy look only at the pages that were written, however far apart.
TEST(ZeroedArray, PagesNeverWrittenAreNeitherSearchedNorCopied)
{
    ZeroedFloatArray from(kLong), to(kLong);
    from[10] = 1.0f;
    from[kLong - 1] = 0.0f; // the last page written with a zero, as a zeroing by hand leaves it
    const size_t before = ResidentBytes();
    EXPECT_EQ(HeldLength(from.data(), from.size()), 11u);
    from[kLong - 1] = 2.0f;
    CopyHeldValues(from, to);
    const size_t after = ResidentBytes();
    // Two pages of each array at most; the 16 MB between were not touched.
    EXPECT_LT(after - std::min(after, before), kLong * sizeof(float) / 16);
    size_t wrong = 0;
    for (size_t i = 0; i < kLong; ++i) wrong += to[i] != (i == 10 ? 1.0f : i == kLong - 1 ? 2.0f : 0.0f);
    EXPECT_EQ(wrong, 0u);
}

TEST(ZeroedArray, AnArrayMadeAfterAnotherWasFreedTakesNoMemoryWhateverTheAllocatorKeeps)
{
    // The program keeps freed heap memory for its next blocks; a data array made after another
    // was written and freed must still be fresh zero pages, not the old pages written again
    // with zeros.
    platform::SetUpAllocator();
    constexpr size_t kArray = size_t(1) << 20; // 4 MB of floats: below the heap's limit
    size_t written = 0;
    {
        ZeroedFloatArray a(kArray);
        for (size_t i = 0; i < kArray; ++i) a[i] = 1.0f;
        written = ResidentBytes();
    }
    ZeroedFloatArray b(kArray);
    const size_t again = ResidentBytes();
    // The freed array's 4 MB went back to the system and the new one takes none.
    EXPECT_LT(again + kArray * sizeof(float) / 2, written);
    EXPECT_EQ(HeldLength(b.data(), b.size()), 0u);
    // Writing the last element stays within the block.
    b[kArray - 1] = 2.0f;
    EXPECT_EQ(HeldLength(b.data(), b.size()), kArray);
}

// A large block is a mapping of its own, followed by a page that may not be touched: the
// block's last element is written as any other, one element past it stops the program at once
// instead of landing in other data, however the block's size falls on the pages.
TEST(ZeroedArrayDeathTest, AWritePastALargeBlockStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    for (const size_t bytes :
         {kMappedBlockBytes, kMappedBlockBytes + sizeof(float), 3 * page + kMappedBlockBytes - 8}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        ZeroedFloatArray a(bytes / sizeof(float));
        volatile float* v = a.data();
        v[a.size() - 1] = 1.0f;
        EXPECT_EQ(HeldLength(a.data(), a.size()), a.size());
        EXPECT_DEATH(v[a.size()] = 2.0f, "");
    }
}

} // namespace
} // namespace qrx
