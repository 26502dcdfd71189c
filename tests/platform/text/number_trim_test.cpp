// The number shortening of the CV fit texts: one trailing zero (or the point) per call, and
// the exponent without its padding zeros and plus sign.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/number_trim.h"

namespace qrx::platform {
namespace {

struct Case {
    const char* in;
    const char* out;
};

TEST(NumberTrim, TrailingZerosOneStepPerCall)
{
    const Case cases[] = {
        {"0.250", "0.25"},
        {"1.000", "1.00"},
        {"1.", "1"},
        {"-0.100", "-0.10"},
        {"1000", "1000"}, // no decimal point: left alone
        {"10", "10"},
        {"0", "0"},
        {"", ""},
        {"0.25", "0.25"},
        {"12345678901234567890123456789012.50", "12345678901234567890123456789012.50"}, // point past 30
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        const int n = TrimTrailingZeros(s);
        EXPECT_EQ(s, c.out) << c.in;
        // Texts of 0 or 1 characters are left alone and give their length + 1.
        const int inLength = int(std::string(c.in).size());
        EXPECT_EQ(n, inLength < 2 ? inLength + 1 : int(s.size())) << c.in;
    }
}

TEST(NumberTrim, ExponentLosesPaddingAndPlus)
{
    const Case cases[] = {
        {"1.234e-005", "1.234e-5"},
        {"1.234e+005", "1.234e5"},
        {"1.000e+000", "1.000"},
        {"2.500e+003", "2.500e3"},
        {"1.5e-010", "1.5e-10"},
        {"FitError=1.234e-005   ", "FitError=1.234e-5   "},
        {"Eo1 = -0.25    ", "Eo1 = -0.25    "},
        {"C = 1e+003uF  ", "C = 1e3uF  "},
        {"7", "7"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        const int n = TrimExponent(s);
        EXPECT_EQ(s, c.out) << c.in;
        const int inLength = int(std::string(c.in).size());
        EXPECT_EQ(n, inLength < 2 ? inLength + 1 : int(s.size())) << c.in;
    }
}

TEST(NumberTrim, NegativeZeroLosesItsSignOnly)
{
    const Case cases[] = {
        {"-0.00000", "0.00000"},
        {"-0", "0"},
        {"-0.", "0."},
        {"-.0", ".0"},
        {"0.00000", "0.00000"},
        {"-0.00001", "-0.00001"},
        {"-1.00000", "-1.00000"},
        {"-0.000e+000", "-0.000e+000"}, // exponent forms are left as they are
        {"-", "-"},
        {"-.", "-."},
        {"", ""},
        {"-1.#INF00", "-1.#INF00"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(DropNegativeZeroSign(s), c.out) << c.in;
    }
}

} // namespace
} // namespace qrx::platform
