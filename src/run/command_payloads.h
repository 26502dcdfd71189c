// Where the run engine takes the payload words of every command it sends: block words, a
// block word as low and high half, the sweep group shared by most start commands, timer
// triples, and a few engine members and process-wide words. One row per command code, in the
// order the words go out; the count word itself comes from the engine's payload table in
// link/command_frame.h, and the two tables agree (checked by the tests).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qrx {

class CRunEngine;

enum class WordSourceKind : uint8_t {
    Block,             // block word a (its low 16 bits)
    BlockLoHi,         // block word a as two words: low 16 bits, then high 16 bits
    BlockRange,        // block words a..b, one word each
    SweepGroup,        // the 37 words of the sweep start commands
    TimerTriples,      // a timer triples of the step tables: 332+i, 344+i, 356+i lo/hi for i < a
    Constant,          // the word a
    SegmentsRounded,   // integer part of m_fSegments + 0.001
    SegmentsTruncated, // integer part of m_fSegments
    InitPN,            // integer part of m_fInitPN
    Polarographic,     // m_bPolarographic as 1 or 0
    StirLineLevel,     // m_bStirLineLevel as 1 or 0
    IrCompHigh,        // m_bIrCompHigh
    StepperAxis,       // m_nSiBetweenRuns
    ProbeScan,         // m_bProbeScan
    PiezoSubCode1,     // m_nPiezoSubCode1
    PiezoSubCode2,     // m_nPiezoSubCode2
    CalibrationLength, // m_nCalibrationReadLength
    ClosedLoop,        // g_bClosedLoopPiezo
};

struct WordSource {
    WordSourceKind kind;
    int16_t a = 0;
    int16_t b = 0;
};

// The sources of `code`'s payload in order; empty for a code that goes out without payload
// words (bare, or with the count 0).
std::span<const WordSource> PayloadSources(uint16_t code);

// The payload words of `code` as the engine would send them now (before the 16-bit cut).
std::vector<int64_t> PayloadWords(const CRunEngine& engine, uint16_t code);

} // namespace qrx
