// The run engine's parameter block: 475 cells of 32 bits, block word 0 to block word 474.
//
// Each cell holds either a signed 32-bit integer or a 32-bit float, fixed by its role; the
// engine never reads a cell as the other type. The cells carry the technique parameters
// copied from the document, the instrument words that the command sender sends as 16-bit
// payload words by cell number, and the run state the methods share (calibration, ranges,
// counters, flags, buffer handles, text positions).
//
// One role table says which cells are integers, which are floats and which the engine does
// not use. The typed accessors check it in debug builds, so a loop that takes an integer word
// as a float (or writes a cell nobody reads) stops at once in the tests.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace qrx {

enum class CellRole : uint8_t { Unused, Int, Float };

class ParamBlock {
public:
    static constexpr int kCells = 475;

    // The role of block word `n` (Unused outside 0..474).
    static CellRole Role(int n);

    int32_t& I(int n)
    {
        Check(n, CellRole::Int);
        return cells_[static_cast<std::size_t>(n)].i;
    }
    int32_t I(int n) const
    {
        Check(n, CellRole::Int);
        return cells_[static_cast<std::size_t>(n)].i;
    }
    float& F(int n)
    {
        Check(n, CellRole::Float);
        return cells_[static_cast<std::size_t>(n)].f;
    }
    float F(int n) const
    {
        Check(n, CellRole::Float);
        return cells_[static_cast<std::size_t>(n)].f;
    }

    // Every cell to zero bits (integer 0 and float 0.0 alike).
    void Clear() { cells_.fill(Cell{}); }

private:
    union Cell {
        int32_t i = 0;
        float f;
    };
    static void Check([[maybe_unused]] int n, [[maybe_unused]] CellRole role)
    {
        assert(n >= 0 && n < kCells && "block word out of range");
        assert(Role(n) == role && "block word used with the wrong type");
    }

    std::array<Cell, kCells> cells_{};
};

} // namespace qrx
