// The checked conversion of a number read from outside bytes: every value that is not a finite
// number within the target's range is refused (or becomes the default), never converted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/text/checked_number.h"

namespace qrx::platform {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CheckedNumber, IntRefusesWhatDoesNotFit)
{
    struct Case {
        double x;
        std::optional<int> want;
    };
    const Case cases[] = {
        {kNan, std::nullopt},
        {kInf, std::nullopt},
        {-kInf, std::nullopt},
        {1e300, std::nullopt},
        {-1e300, std::nullopt},
        {2147483648.0, std::nullopt},  // INT_MAX + 1
        {-2147483649.0, std::nullopt}, // INT_MIN - 1
        {2147483647.9, 2147483647},    // truncates into range
        {-2147483648.9, std::numeric_limits<int>::min()},
        {-0.0, 0},
        {-0.7, 0},
        {3.99, 3},
        {-3.99, -3},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckedTrunc<int>(c.x), c.want) << c.x;
}

TEST(CheckedNumber, BoundsAndSixtyFourBitEnds)
{
    EXPECT_EQ(CheckedTrunc<int>(12.5, 1, 12), 12);
    EXPECT_EQ(CheckedTrunc<int>(13.0, 1, 12), std::nullopt);
    EXPECT_EQ(CheckedTrunc<int>(0.5, 1, 12), std::nullopt);
    // 2^63 is one past int64's end, and the nearest double to INT64_MAX.
    EXPECT_EQ(CheckedTrunc<int64_t>(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(CheckedTrunc<int64_t>(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(CheckedTrunc<int64_t>(9223372036854774784.0), int64_t(9223372036854774784));
    EXPECT_EQ(CheckedTrunc<uint64_t>(18446744073709551616.0), std::nullopt);
    EXPECT_EQ(CheckedTrunc<uint32_t>(-1.0), std::nullopt);
    EXPECT_EQ(CheckedTrunc<size_t>(-0.0), size_t(0));
    EXPECT_EQ(CheckedTrunc<uint8_t>(255.9), uint8_t(255));
    EXPECT_EQ(CheckedTrunc<uint8_t>(256.0), std::nullopt);
}

TEST(CheckedNumber, DefaultAndSaturation)
{
    EXPECT_EQ(TruncOr<int>(kNan, 12), 12);
    EXPECT_EQ(TruncOr<int64_t>(-3.7e28, 0), 0);
    EXPECT_EQ(TruncOr<int>(20.0, 12, 1, 10), 12);
    EXPECT_EQ(TruncOr<int>(7.9, 12, 1, 10), 7);

    struct Case {
        double x;
        int want;
    };
    const Case saturating[] = {
        {kNan, 0},
        {kInf, std::numeric_limits<int>::max()},
        {-kInf, std::numeric_limits<int>::min()},
        {1e300, std::numeric_limits<int>::max()},
        {2147483648.0, std::numeric_limits<int>::max()},
        {-2147483649.0, std::numeric_limits<int>::min()},
        {-0.0, 0},
        {-2.5, -2},
        {2147483646.5, 2147483646},
    };
    for (const Case& c : saturating) EXPECT_EQ(TruncInt(c.x), c.want) << c.x;
}

// The held conversion of a computed value, for each kind of target: NaN 0, the ends held, and
// a value that fits converted as a cast would convert it (the ends written out by hand: 2^63 is
// the nearest double to INT64_MAX and one past it).
TEST(CheckedNumber, HeldToEachTargetsRange)
{
    EXPECT_EQ(TruncHeld<int>(kNan), 0);
    EXPECT_EQ(TruncHeld<int>(-kInf), std::numeric_limits<int>::min());
    EXPECT_EQ(TruncHeld<int>(2147483647.5), 2147483647);
    EXPECT_EQ(TruncHeld<int>(-7.9), -7);
    EXPECT_EQ(TruncHeld<int64_t>(9223372036854775808.0), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(TruncHeld<int64_t>(-1e300), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(TruncHeld<int64_t>(9223372036854774784.0), int64_t(9223372036854774784));
    EXPECT_EQ(TruncHeld<uint32_t>(-0.5), 0u);
    EXPECT_EQ(TruncHeld<uint32_t>(-1.0), 0u);
    EXPECT_EQ(TruncHeld<uint32_t>(4294967295.9), 4294967295u);
    EXPECT_EQ(TruncHeld<uint32_t>(kInf), 4294967295u);
    EXPECT_EQ(TruncHeld<uint64_t>(18446744073709551616.0), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(TruncHeld<uint16_t>(65535.5), uint16_t(65535));
    EXPECT_EQ(TruncHeld<uint16_t>(65536.0), uint16_t(65535));
    EXPECT_EQ(TruncHeld<int8_t>(-129.0), int8_t(-128));
    // Rounding half away from zero, as std::lround.
    EXPECT_EQ(RoundHeld<long>(2.5), 3L);
    EXPECT_EQ(RoundHeld<long>(-2.5), -3L);
    EXPECT_EQ(RoundHeld<long>(-2.4), -2L);
    EXPECT_EQ(RoundHeld<int>(kNan), 0);
    EXPECT_EQ(RoundHeld<int>(2147483647.4), 2147483647);
    EXPECT_EQ(RoundHeld<int>(2147483647.6), 2147483647);
}

} // namespace
} // namespace qrx::platform
