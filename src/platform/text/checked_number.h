// The one checked conversion of a number read from a file or the wire into an integer, an
// index, a count, a size, a loop bound or an exponent. A value read from outside bytes may be
// NaN, an infinity, -0 or far beyond any integer; a plain int(x) of such a value is undefined
// behaviour. Every reader turns such a number into an integer only through these functions.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace qrx::platform {

// x truncated toward zero when x is finite and the truncated value lies within [lo, hi];
// otherwise none (the reader's refusal). -0 reads as 0.
template <class Int>
std::optional<Int> CheckedTrunc(double x, Int lo = std::numeric_limits<Int>::lowest(),
                                Int hi = std::numeric_limits<Int>::max())
{
    if (!std::isfinite(x)) return std::nullopt;
    const double t = std::trunc(x);
    // Compared as doubles: lo and hi of a 64-bit type round to the nearest double, so the bound
    // is taken one step inside where the double would not fit the type.
    const double dlo = double(lo);
    const double dhi = double(hi);
    if (t < dlo || t > dhi) return std::nullopt;
    if (t == dhi && dhi >= double(std::numeric_limits<Int>::max())) {
        if constexpr (sizeof(Int) >= 8) return std::nullopt;
    }
    return static_cast<Int>(t);
}

// The same with a default for a value that cannot be one (the reader's documented default).
template <class Int>
Int TruncOr(double x, Int fallback, Int lo = std::numeric_limits<Int>::lowest(),
            Int hi = std::numeric_limits<Int>::max())
{
    return CheckedTrunc<Int>(x, lo, hi).value_or(fallback);
}

// Truncation toward zero that saturates: NaN reads as 0, a value beyond int's range as the
// nearest end of it. For values whose sign or size decides a choice (a polarity, a state),
// never for a size or an index.
inline int TruncInt(double x)
{
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int>::min();
    return int(std::trunc(x));
}

} // namespace qrx::platform
