/*
 * Checks the printf-style formatter through tables of expected texts, one test for each area:
 * exponents, general form, fixed form, flags and widths, non-finite values, locale. Each table row
 * formats its value while the table is built, and Check then compares the finished strings. The
 * expected texts differ from C99 printf in places, such as three exponent digits and halves
 * rounded up, so the C library's own output can't stand in for them. The locale test changes
 * process-wide state and puts the "C" locale back before it compares.
 */
#include "platform/text/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace qrx::platform {
namespace {

// Formats without the compiler's printf checks, for conversions the C library here lacks.
std::string Unchecked(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // The result is held in a local so that va_end runs before the return.
    std::string s = FormatV(fmt, args);
    va_end(args);
    return s;
}

// The text in got is already made when the row is constructed, so a crash inside the formatter
// happens before Check can name the row.
struct Case {
    std::string got;
    const char* want;
    int line;
};
// __LINE__ expands where the macro is used, so a failure points at the row and not at Check, which
// all tables share.
#define CASE(want, ...)                                                                                                \
    Case { Format(__VA_ARGS__), want, __LINE__ }
// For flag combinations that the compiler would warn about although they are meant.
#define UCASE(want, ...)                                                                                               \
    Case { Unchecked(__VA_ARGS__), want, __LINE__ }

void Check(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "table line " << c.line);
        // EXPECT rather than ASSERT lets one run report every wrong row of a table.
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(Format, ExponentFormsHaveThreeExponentDigits)
{
    Check({
        CASE("1.230e-005", "%.3e", 1.23e-5),
        CASE("0.000000e+000", "%e", 0.0),
        CASE("1.234568E+004", "%E", 12345.678),
        CASE("1e+004", "%.0e", 12345.0),
        CASE("1.e-003", "%#.0e", 1e-3),
        CASE("1.797693e+308", "%e", 1.7976931348623157e308),
        CASE("4.940656e-324", "%e", 5e-324),
        CASE("-1.000000e-100", "%e", -1e-100),
        CASE("1e-006", "%g", 1e-6),
        CASE("1e+020", "%g", 1e20),
        CASE("1e-300", "%g", 1e-300),
        CASE("1.5E-007", "%G", 1.5e-7),
        CASE("1.00000e-006", "%#g", 1e-6),
    });
}

// With precision P and decimal exponent X after rounding, the fixed form is used when -4 <= X < P.
// At six digits 999999.5 rounds to 1.00000e6, so X is 6 and the exponent form wins; 0.0001 has X =
// -4 and stays fixed, while 0.00001 has -5 and does not.
TEST(Format, GeneralFormChoosesFixedOrExponent)
{
    Check({
        CASE("0.064", "%.*g", 6, 0.064),
        CASE("0.064", "%g", static_cast<double>(0.064f)), // float members shown with 6 digits
        CASE("100000", "%g", 100000.0),
        CASE("1e+006", "%g", 1e6),
        CASE("1e+006", "%g", 999999.5), // rounding moves it into the exponent form
        CASE("1.23457e+008", "%g", 123456789.0),
        CASE("0.0001", "%g", 0.0001),
        CASE("1e-005", "%g", 0.00001),
        CASE("0", "%g", 0.0),
        CASE("-0", "%g", -0.0),
        CASE("2", "%.0g", 2.0), // precision 0 means 1
        CASE("0.3333333333", "%.10g", 1.0 / 3),
        CASE("1.00000", "%#g", 1.0),
        CASE("1.5", "%G", 1.5),
        CASE("  12.5|12.5  |", "%6g|%-6g|", 12.5, 12.5),
    });
    EXPECT_EQ(FormatG(0.064), "0.064");
    EXPECT_EQ(FormatG(1e-6), "1e-006");
    EXPECT_EQ(FormatG(2.0 / 3, 3), "0.667");
    // Precision 0 counts as 1, and the exponent 5 is not below 1, so the text takes the exponent
    // form with one digit.
    EXPECT_EQ(FormatG(123456.0, 0), "1e+005");
}

// Rounding works on the 17-digit decimal text, not the exact binary value, and a half goes away
// from zero: 2.5 gives 3, where rounding half to even would give 2. Digits past the seventeenth
// are zeros, as the 1e23 row shows.
TEST(Format, FixedFormRoundsTheSeventeenDigitTextHalfUp)
{
    Check({
        CASE("3", "%.0f", 2.5),
        CASE("4", "%.0f", 3.5),
        CASE("1", "%.0f", 0.5),
        CASE("-3", "%.0f", -2.5),
        CASE("0.3", "%.1f", 0.25),
        CASE("0.1", "%.1f", 0.15),   // stored as 0.14999999999999999
        CASE("0.1", "%.1f", 0.05),   // stored as 0.050000000000000003
        CASE("1.00", "%.2f", 1.005), // stored as 1.0049999999999999
        CASE("3e+000", "%.0e", 2.5),
        CASE(" 10.0", "%5.1f", 9.96),
        CASE("0.000", "%.3f", 1e-10),
        CASE("-0.000", "%.3f", -1e-10),
        CASE("0", "%.0f", 0.4),
        CASE("0.10000000000000001000", "%.20f", 0.1), // 17 digits, then zeros
        CASE("100000000000000000000.000000", "%f", 1e20),
        CASE("99999999999999992000000.000000", "%f", 1e23),
        CASE("3.", "%#.0f", 3.0),
        CASE("3.141593", "%F", 3.14159265),
    });
    // The widest fixed text: 309 integer digits and the largest precision.
    const std::string huge = Format("%.600f", -1.7976931348623157e308);
    // Sign, 309 integer digits, point and 512 decimals make 823 characters: the requested
    // precision of 600 is capped at 512.
    EXPECT_EQ(huge.size(), 1u + 309u + 1u + 512u);
    EXPECT_EQ(huge.substr(0, 18), "-17976931348623157");
}

TEST(Format, FlagsWidthsAndPrecisions)
{
    const char* nothing = nullptr;
    // A negative width passed through * means left-justified, so -5 pads 42 on the right; a
    // negative precision counts as none given, hence six decimals. For %hd, 65535 keeps its low 16
    // bits and reads as -1; for %hhu, 257 becomes 1. The three bytes C2 B5 41 are two characters,
    // so width 5 adds three spaces.
    Check({
        CASE("+0003.14", "%+08.2f", 3.14159),
        CASE("-0003.14", "%+08.2f", -3.14159),
        CASE(" 3.14", "% .2f", 3.14159),
        UCASE("3.14    |", "%-08.2f|", 3.14159),
        CASE("42   |", "%-5d|", 42),
        CASE("000ff", "%05x", 255),
        UCASE("     007", "%08.3d", 7), // a precision turns '0' off for integers
        CASE("", "%.0d", 0),
        UCASE(" 5|+5|+5", "% d|%+d|%+ d", 5, 5, 5),
        CASE("-2147483648", "%d", INT_MIN),
        CASE("4294967295", "%u", UINT_MAX),
        CASE("beef BEEF", "%x %X", 0xBEEFu, 0xBEEFu),
        CASE("0xff 0XFF 0", "%#x %#X %#x", 255u, 255u, 0u),
        CASE("10 010 0", "%o %#o %#o", 8u, 8u, 0u),
        CASE("-9223372036854775808", "%lld", LLONG_MIN),
        CASE("18446744073709551615", "%llu", ULLONG_MAX),
        UCASE("-1 1", "%hd %hhu", 65535, 257), // int arguments, narrowed as printf narrows them
        CASE("12345678901", "%zu", size_t{12345678901}),
        CASE("   42|42   |", "%*d|%*d|", 5, 42, -5, 42),
        CASE("3.14 3.141590", "%.*f %.*f", 2, 3.14159, -1, 3.14159),
        CASE("      ab|ab      |", "%8s|%-8s|", "ab", "ab"),
        UCASE("000ab", "%05s", "ab"), // the '0' flag pads strings too
        CASE("ab", "%.2s", "abcdef"),
        CASE("(null)", "%s", nothing),
        CASE("   \xC2\xB5\x41", "%5s", "\xC2\xB5\x41"), // widths count characters
        CASE("\xC2\xB5", "%.1s", "\xC2\xB5\x41"),
        CASE("\xCE\xA9", "%ls", L"\u03A9"),
        CASE("A  |", "%-3c|", 'A'),
        CASE("100%", "%d%%", 100),
        CASE("0000000000001234", "%p", reinterpret_cast<void*>(0x1234)),
        CASE("x=1.5 V", "x=%g %s", 1.5, "V"),
    });
    // I64 and I32 are the Microsoft runtime's size prefixes, which the compiler's format check may
    // reject, hence Unchecked.
    EXPECT_EQ(Unchecked("%I64d|%I32u", -5LL, 7u), "-5|7");
    // A lone percent sign at the end of the format is dropped.
    EXPECT_EQ(Unchecked("a%"), "a");

    std::string line = "t";
    AppendFormat(line, ",%.6e", 1.0);
    EXPECT_EQ(line, "t,1.000000e+000");
}

// The marker stands where the decimals would be and is padded with zeros to the precision: six
// places hold #INF00. A shorter precision cuts it and rounds by character code: at three places
// #IN is followed by F, which lies above '5', so N becomes O.
TEST(Format, InfinityAndNanAsTheWindowsRuntimeWroteThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double qnan = std::numeric_limits<double>::quiet_NaN();
    const double snan = std::numeric_limits<double>::signaling_NaN();
    const double indefinite = -qnan; // the NaN that 0/0 produces on x86: sign bit set
    Check({
        CASE("1.#INF00", "%f", inf),
        CASE("-1.#INF00", "%f", -inf),
        CASE("1.#INF00e+000", "%e", inf),
        CASE("1.#INF", "%g", inf),
        CASE("-1.#IND00", "%f", indefinite),
        CASE("-1.#IND00e+000", "%e", indefinite),
        CASE("1.#QNAN0", "%f", qnan),
        CASE("1.#QNAN0e+000", "%e", qnan),
        CASE("1.#QNAN", "%g", qnan),
        CASE("1.#SNAN0", "%f", snan),
        CASE("1.$", "%.1f", inf), // the marker is rounded like digits
        CASE("1.#IO", "%.3f", inf),
        CASE("  1.#INF00", "%10f", inf),
        CASE("+1.#INF00", "%+f", inf),
    });
    EXPECT_EQ(FormatG(-inf), "-1.#INF");
}

TEST(Format, IgnoresTheProcessLocale)
{
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"};
    const char* chosen = nullptr;
    // setlocale returns null for a locale that is not installed and changes nothing, so the first
    // accepted name stays active for the calls below.
    for (const char* n : names)
        if (std::setlocale(LC_ALL, n)) {
            chosen = n;
            break;
        }
    if (!chosen) {
        // scripts/setup makes de_DE.UTF-8: in CI a missing locale is a fault of the set-up.
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "no comma-decimal locale installed (scripts/setup makes one)";
        GTEST_SKIP() << "no comma-decimal locale installed (scripts/setup makes one)";
    }
    const std::string fixed = Format("%.3f", 1.5);
    const std::string general = FormatG(1234.5);
    const std::string exponent = Format("%e", 1.5e-5);
    // The locale belongs to the whole process, so it is reset once the three texts are made;
    // otherwise later tests in this program would run under it.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(fixed, "1.500");
    EXPECT_EQ(general, "1234.5");
    EXPECT_EQ(exponent, "1.500000e-005");
}

} // namespace
} // namespace qrx::platform
