// Hand-built ".bin" files of any data version, laid out field by field from the format's
// tables, so the reader can be checked against files that no writer of this program makes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qrx::test {

class ByteSink {
public:
    void U(uint32_t v, int width)
    {
        for (int k = 0; k < width; ++k) bytes.push_back(static_cast<char>(v >> (8 * k)));
    }
    void I(int32_t v, int width) { U(static_cast<uint32_t>(v), width); }
    void F(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U(bits, 4);
    }
    void Raw(const std::string& s) { bytes += s; }
    // A counted ANSI text (the bytes as given).
    void Text(const std::string& ansi, int width)
    {
        I(static_cast<int32_t>(ansi.size()), width);
        bytes += ansi;
    }
    std::string bytes;
};

struct OldVersionBin {
    int version = 28;
    int fileId = 62080;
    std::array<int32_t, 88> opt{};
    std::array<int32_t, 81> hdr{};
    std::array<float, 102> par{};
    std::array<int32_t, 12> segEnd{};
    std::array<float, 20> stepE{};
    std::array<float, 6> stepT{}, sweepFrom{}, sweepTo{}, sweepAux{};
    // ANSI texts in file order: abbrev, name, header, note, text1, text3, ref, text2, text4,
    // text5.
    std::array<std::string, 10> texts{"CV", "Cyclic Voltammetry"};
    int32_t rows = 0;
    std::vector<std::array<float, 4>> rowValues; // B, A, C, D as stored
    std::vector<std::string> rowTexts;
    std::vector<float> points; // section 7 as stored
    std::string tail;          // section 8 as stored

    OldVersionBin() { opt[37] = 1; }

    int W1() const { return version < 10 ? 2 : 4; }
    int W2() const { return version < 13 ? 2 : 4; }

    std::string Build() const
    {
        ByteSink s;
        const int w1 = W1(), w2 = W2();
        s.U(static_cast<uint32_t>(fileId), 2);
        s.U(static_cast<uint32_t>(version), 2);
        for (int k = 0; k < 6; ++k) s.Text(texts[k], w1);
        if (version >= 2) {
            for (int k = 6; k < 10; ++k) s.Text(texts[k], w1);
            for (int k = 0; k < 7; ++k) s.I(0, w1);
        }
        if (version >= 27) {
            s.I(0, w1);
            s.I(0, w1);
        }
        for (int k : {0,  2,  4,  6,  7,  8,  9,  10, 11, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25,
                      27, 28, 30, 12, 13, 19, 20, 31, 36, 59, 34, 35, 60, 61, 45, 62, 63, 65, 66})
            s.I(opt[k], w2);
        for (int k = 0; k < 3; ++k) s.I(0, w2);
        if (version >= 12)
            for (int k : {67, 54, 68, 32, 57, 70, 29, 72, 73, 38}) s.I(opt[k], w2);
        if (version >= 18) {
            for (int k : {39, 40, 41, 42, 43, 44, 46, 47, 48, 49, 50, 51, 74, 75, 76, 77, 78, 79, 80,
                          81, 82, 71, 37, 56, 52, 84, 5,  1,  85, 86, 64, 69, 55, 33, 83, 58, 53, 3})
                s.I(opt[k], w2);
            s.I(0, w2);
            s.I(0, w2);
        }
        for (int k : {0, 21, 31, 32, 33, 38, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 2,
                      6, 17, 18, 19, 22, 54, 42, 20, 13, 55, 56, 40, 41, 57, 14, 16, 62})
            s.I(hdr[k], w1);
        if (version >= 14) {
            for (int k : {63, 64, 65}) s.I(hdr[k], w1);
            for (int32_t v : segEnd) s.I(v, w1);
            s.I(hdr[11], w1);
            s.I(0, w1);
            for (int k : {23, 24, 25}) s.I(hdr[k], w1);
        }
        if (version >= 18) {
            for (int k : {26, 27, 28, 73, 7, 8, 9, 10}) s.I(hdr[k], w1);
            s.I(rows, w1);
            for (int k : {74, 34, 35, 3,  12, 37, 15, 66, 36, 30, 29, 67, 68, 69, 70,
                          71, 72, 53, 39, 75, 76, 77, 58, 59, 60, 61, 78, 79, 80})
                s.I(hdr[k], w1);
            s.I(0, w1);
            s.I(0, w1);
        }
        for (int k : {0,  3,  4,  5,  7,  8,  9,  10, 12, 14, 15, 23, 24, 26, 27, 28, 29, 30, 31, 51, 53, 36, 37,
                      38, 39, 45, 46, 47, 48, 49, 54, 55, 56, 57, 32, 62, 63, 64, 65, 66, 67, 33, 34, 35, 11, 58})
            s.F(par[k]);
        s.F(stepE[1]);
        s.F(par[16]);
        s.F(stepT[0]);
        s.F(stepT[1]);
        if (version >= 4)
            for (int k : {99, 100, 101, 52, 1, 2, 98, 50, 40, 41}) s.F(par[k]);
        if (version >= 5) {
            for (int k : {0, 2, 3, 4, 5}) s.F(stepE[k]);
            for (int k : {2, 3, 4, 5}) s.F(stepT[k]);
            for (int k : {25, 90, 91, 92, 93}) s.F(par[k]);
            s.F(mechArea);
            for (int k : {68, 70, 77, 78, 79}) s.F(par[k]);
        }
        if (version >= 12) {
            for (int k : {80, 81, 82, 83, 94, 95, 84, 85}) s.F(par[k]);
            s.F(sweepFrom[0]);
            s.F(sweepFrom[1]);
        }
        if (version >= 15) {
            for (int k = 2; k < 6; ++k) s.F(sweepFrom[k]);
            for (float v : sweepTo) s.F(v);
            for (float v : sweepAux) s.F(v);
            for (int k : {87, 6, 96, 97}) s.F(par[k]);
        }
        if (version >= 17) {
            for (int k = 6; k <= 13; ++k) s.F(stepE[k]);
            for (int k : {86, 72, 74, 76, 69, 71, 42, 43, 44}) s.F(par[k]);
            for (int k = 14; k <= 16; ++k) s.F(stepE[k]);
        }
        if (version >= 19) {
            for (size_t r = 0; r < rowValues.size(); ++r) {
                for (float v : rowValues[r]) s.F(v);
                s.Text(rowTexts[r], w1);
            }
        }
        if (version >= 23) {
            for (int k = 17; k <= 19; ++k) s.F(stepE[k]);
            for (int k : {13, 73, 75, 61, 88, 89, 59, 60}) s.F(par[k]);
            for (int k = 0; k < 9; ++k) s.F(0);
        }
        for (float v : points) s.F(v);
        s.Raw(tail);
        return s.bytes;
    }

    float mechArea = 1;
};

} // namespace qrx::test
