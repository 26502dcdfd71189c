// The axis placement of the text import: a listing of a time-based run whose rows lie on, or
// beside, the axis of a chosen interval, printed with chosen digits, in the program's own
// layout or the legacy one, imported through the import of a text. Oracle: wherever the import
// puts a row's X (on the axis its parameters describe, or as the row gives it), that X lies
// within half a unit of the row's last printed digit.
//
// The input, read front to back (missing bytes read as 0): the layout and form byte, the
// interval pick, the digits, the start, whether the interval line is printed, the number of
// rows, then per row a byte that moves it off the axis (0: on it) and a current.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/data_file_rec.h"
#include "fuzz/byte_reader.h"

namespace {

constexpr int32_t kFuzzDataLength = 1024;

using Input = qrx::fuzz::ByteReader;

// One printed row's X: its text and the half unit of its last digit, both from how it was
// printed (never from the import).
struct PrintedX {
    std::string text;
    double value = 0.0;
    double halfUnit = 0.0;
};

// x printed with `decimals` digits after the point, in fixed form or with an exponent.
PrintedX Print(double x, int decimals, bool exponent)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, exponent ? "%.*e" : "%.*f", decimals, x);
    PrintedX p;
    p.text = buffer;
    p.value = std::strtod(buffer, nullptr);
    int power = 0;
    if (exponent) {
        const char* e = std::strchr(buffer, 'e');
        power = e ? std::atoi(e + 1) : 0;
    }
    p.halfUnit = 0.5 * std::pow(10.0, double(power - decimals));
    return p;
}

std::string Fixed(double v, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

// Decimal intervals, as a run's sample interval is typed, and steps beside them.
constexpr double kIntervals[] = {0.001, 0.002, 0.005, 0.01,  0.02,   0.05, 0.1, 0.2, 0.5,  1.0,
                                 1e-4,  2e-4,  5e-5,  0.025, 0.0125, 0.3,  0.7, 2.5, 4e-3, 1.5e-3};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const uint8_t form = in.Byte();
    const bool legacy = form & 1;
    const bool exponent = form & 2;
    const uint8_t pick = in.Byte();
    double interval = kIntervals[pick % std::size(kIntervals)];
    if (pick >= 200) interval *= 1.0 + double(int8_t(in.Byte())) * 1e-7; // beside a decimal step
    const int decimals = in.Byte() % 10;
    const double start = (in.Byte() % 4) * interval;
    const uint8_t intervalLine = in.Byte();
    const int rows = 1 + in.Byte();

    std::string text;
    if (legacy) {
        text = "Date: 07 Mar 95\r\nTime: 09:05:02\r\nLabel: run\r\nSingle Potential Time Base\r\nfree\r\nfree\r\n"
               "Init E (mV) = 200\r\n";
        if (intervalLine & 1)
            text += "Sample Interval (msec) = " + Fixed(interval * 1e3, intervalLine >> 1 & 7) + "\r\n";
        text += "Sensitivity (A/V) = 1e-6\r\n\r\nComments\r\n##\r\n";
    } else {
        text = "Mar. 7, 2026   09:05:02\r\nAmperometric i-t Curve\r\nFile: C:\\DATA\\X.BIN\r\n"
               "Data Source:  Experiment\r\nInstrument Model:  QRX102E\r\nHeader: run\r\nNote: note\r\n\r\n"
               "Init E (V) = 0.2\r\n";
        if (intervalLine & 1) text += "Sample Interval (s) = " + Fixed(interval, intervalLine >> 1 & 7) + "\r\n";
        text += "Sensitivity (A/V) = 1e-6\r\n\r\nTime/sec, Current/A\r\n\r\n";
    }
    std::vector<PrintedX> printed;
    for (int i = 0; i < rows; ++i) {
        const uint8_t off = in.Byte();
        // On the axis, or beside it by a part of a unit or of a step.
        double x = start + double(i + 1) * interval;
        if (off != 0) x += (off & 0x80 ? interval : std::pow(10.0, -decimals)) * (double(int8_t(off << 1)) / 256.0);
        printed.push_back(Print(x, decimals, exponent));
        const float current = float(int32_t(in.Word())) * 1e-15f;
        char y[32];
        std::snprintf(y, sizeof y, "%.3e", double(current));
        text += printed.back().text + ", " + y + "\r\n";
    }

    qrx::CDataFileRec rec(kFuzzDataLength);
    rec.m_bLoading = 1;
    rec.m_file.bytes = text;
    rec.m_file.pos = 0;
    rec.ParseTextFile();
    if (!rec.m_bTextParsed) return 0;
    const int64_t n = std::min<int64_t>(rec.m_hdr[38], int64_t(printed.size()));
    if (n < 0 || n > kFuzzDataLength) std::abort();
    for (int64_t i = 0; i < n; ++i) {
        const PrintedX& p = printed[size_t(i)];
        const double x = double(rec.m_pDataX[size_t(i)]);
        // Half a unit, and the float's own rounding of the row's value.
        const double slack = p.halfUnit + std::fabs(p.value) * 0x1p-24;
        if (!(std::fabs(x - p.value) <= slack)) {
            std::fprintf(stderr, "row %lld \"%s\": X %.9g is %.3g from it, more than %.3g\n", (long long)i,
                         p.text.c_str(), x, std::fabs(x - p.value), slack);
            std::abort();
        }
    }
    return 0;
}
