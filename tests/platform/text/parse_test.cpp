#include "platform/text/parse.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace qrx::platform {
namespace {

TEST(ParseDouble, RefusesWhatIsNotAFiniteDecimalNumber)
{
    const char* refused[] = {"",    "  ",   "abc",      ".",    "+",      "-",  "e5",    ".e1",    "nan",     "NaN",
                             "inf", "-inf", "infinity", "0x10", "-0X1p3", "0x", "1e999", "-1e999", "1.8e308", "\t\n"};
    for (const char* t : refused) EXPECT_FALSE(ParseDouble(t).has_value()) << '"' << t << '"';
}

TEST(ParseDouble, ReadsOneNumberAndIgnoresTheRest)
{
    struct {
        const char* text;
        double want;
    } accepted[] = {
        {"  1.5 V", 1.5},
        {"1.5abc", 1.5},
        {"-2e-3", -0.002},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"+7", 7.0},
        {"\t\r\n 3", 3.0},
        {"0", 0.0},
        {"00.5", 0.5},
        {"1.2.3", 1.2},
        {"2E2x", 200.0},
        {"5.e1", 50.0},
        {"0.064", 0.064},
        {"1e-999", 0.0},
        {"-0", -0.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"0.000000000000000000000000000000000000000000000000001e50", 1e-1},
    };
    for (const auto& c : accepted) {
        const auto v = ParseDouble(c.text);
        ASSERT_TRUE(v.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(*v, c.want) << '"' << c.text << '"';
    }
    // A long field (the dialog reads up to 399 characters).
    EXPECT_EQ(ParseDouble(std::string(398, '0') + "1"), 1.0);
}

TEST(ParseDouble, DoesNotReadPastTheView)
{
    const std::string text = "12345";
    EXPECT_EQ(ParseDouble(std::string_view(text).substr(0, 2)), 12.0);
}

TEST(ParseInt, ReadsALeadingDecimalInteger)
{
    struct {
        const char* text;
        int want;
    } accepted[] = {{"12.7", 12},
                    {" -3abc", -3},
                    {"+5", 5},
                    {"1e3", 1},
                    {"0x10", 0},
                    {"2147483647", INT_MAX},
                    {"-2147483648", INT_MIN},
                    {"007", 7},
                    {"\t42 pts", 42}};
    for (const auto& c : accepted) {
        const auto v = ParseInt(c.text);
        ASSERT_TRUE(v.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(*v, c.want) << '"' << c.text << '"';
    }
    const char* refused[] = {"", "  ", "-", "+", "abc", ".5", "2147483648", "-2147483649", "99999999999999999999"};
    for (const char* t : refused) EXPECT_FALSE(ParseInt(t).has_value()) << '"' << t << '"';
}

} // namespace
} // namespace qrx::platform
