/*
 * Builds the payload words of a command from tables rather than from code written per command.
 * Constant arrays of word sources say where the words come from, and kRows ties a command code to
 * one of those arrays. PayloadSources looks the code up, and PayloadWords hands the result to
 * Append, which reads the sources from the engine at that moment and adds their words in table
 * order. The sweep group is a single entry that expands into a second table, so the start commands
 * that share it stay alike. Nothing is cached, so the block words and members have to be set
 * before the call.
 */
#include "run/command_payloads.h"

#include <cmath>

#include "platform/text/checked_number.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

using K = WordSourceKind;

// The entry stores the number of a block word, not its value, so the tables can be constant while
// Append reads the value later. Numbers are narrowed to 16 bits; the highest in these tables is
// 457.
constexpr WordSource W(int n) { return {K::Block, static_cast<int16_t>(n), 0}; }
constexpr WordSource LoHi(int n) { return {K::BlockLoHi, static_cast<int16_t>(n), 0}; }
constexpr WordSource Words(int first, int last)
{
    return {K::BlockRange, static_cast<int16_t>(first), static_cast<int16_t>(last)};
}
constexpr WordSource Triples(int n) { return {K::TimerTriples, static_cast<int16_t>(n), 0}; }
constexpr WordSource Zero{K::Constant, 0, 0};
constexpr WordSource Sweep{K::SweepGroup};
constexpr WordSource SegRounded{K::SegmentsRounded};
constexpr WordSource SegTruncated{K::SegmentsTruncated};
constexpr WordSource InitPN{K::InitPN};
constexpr WordSource Polar{K::Polarographic};
constexpr WordSource Axis{K::StepperAxis};
constexpr WordSource ClosedLoop{K::ClosedLoop};

// Words 0..36 of the sweep group.
constexpr WordSource kSweepGroup[] = {
    W(185), W(187),    W(188),     W(203), W(204),    W(197), W(198),          W(209), W(213), W(258),
    W(263), LoHi(264), W(286),     W(287), LoHi(292), W(293), W(294),          W(295), W(296), W(288),
    W(289), W(298),    SegRounded, InitPN, Polar,     W(299), Words(317, 324), Zero,
};

constexpr WordSource kSweep[] = {Sweep};
constexpr WordSource kSweepFast[] = {W(185), W(178), W(293), W(294), InitPN};
// Also 37 words, but not the sweep group: two timer triples (8 words) replace some of its block
// words, 292 goes out as one word, and the segment count is truncated instead of rounded.
constexpr WordSource kPulse[] = {
    W(185), W(187), W(203), W(204), W(197), W(198),       W(209), W(213), Triples(2), W(292),          W(293), W(294),
    W(295), W(296), W(288), W(289), W(298), SegTruncated, InitPN, Polar,  W(299),     Words(317, 324), Zero,
};
constexpr WordSource kLvdtWave[] = {W(245), W(258), W(263), LoHi(264), W(288), W(297), W(292), W(317), W(318)};
constexpr WordSource kImpedanceBand[] = {W(292), W(293),    W(297), W(288), W(289), W(258),
                                         W(263), LoHi(264), W(286), W(259), W(324)};
constexpr WordSource kPulseAmperometry[] = {Words(197, 202), W(295), W(296), Polar,           Triples(6),
                                            Words(274, 285), W(298), W(299), Words(317, 324), Zero};
constexpr WordSource kDnpv[] = {W(197),     W(198), W(199), W(203), W(204), W(295),          W(296), Polar,
                                Triples(4), W(288), W(289), W(298), W(299), Words(317, 324), Zero};
constexpr WordSource kSwg[] = {W(197), W(198), W(296), W(288), W(289), W(258), W(263), LoHi(264)};
constexpr WordSource kProbeApproach[] = {W(295),     W(296), W(197), W(198),          Triples(3),
                                         ClosedLoop, W(288), Axis,   Words(327, 331), Zero};
constexpr WordSource kProbeImaging[] = {
    W(295), W(296), W(197),    W(198), Triples(3),      W(292),         W(195),          W(196),
    W(203), W(204), W(300),    W(301), W(298),          W(317),         ClosedLoop,      W(288),
    W(258), W(263), LoHi(264), Axis,   Words(327, 331), {K::ProbeScan}, Words(205, 208), Zero,
};
constexpr WordSource kProbeImagingSetup[] = {Words(310, 316), Zero};
constexpr WordSource kPatternedConditioning[] = {
    W(197), W(198), W(200), W(201), W(295), Triples(2), W(292),     W(195), W(196),          W(203),
    W(204), W(300), W(301), W(298), W(317), W(318),     ClosedLoop, Axis,   Words(327, 331),
};
// These are 152 words: 48 from the triples, 66 from the range, the constant, then the 37 of the
// sweep group. The constant equals the length of the group that follows it, so a change to
// kSweepGroup has to be matched here.
constexpr WordSource kStepFunctions[] = {Triples(12), Words(392, 457), {K::Constant, 37, 0}, Sweep};
constexpr WordSource kSineWave[] = {W(245), W(240), W(239), W(241), W(242), W(243), W(244)};
constexpr WordSource kSineSampling[] = {W(245), W(240), W(239), W(241), W(242), W(243), W(244), W(292), W(259),
                                        W(246), W(247), W(248), W(295), W(297), W(318), W(258), W(263)};
constexpr WordSource kSineTimed[] = {W(245), W(240), W(239), W(241), W(242),    W(243), W(244), W(292),
                                     W(295), W(297), W(258), W(263), LoHi(264), W(288), W(289), W(259)};
constexpr WordSource kStepperMove[] = {Axis, Words(327, 331)};
constexpr WordSource kStepperTimed[] = {Axis, W(258), W(263), LoHi(264), W(327), W(328), W(329), W(331)};
constexpr WordSource kStepperAxis[] = {Axis};

// Single-row payloads of the setting commands.
constexpr WordSource k209[] = {W(209)};
constexpr WordSource k185[] = {W(185)};
constexpr WordSource k187[] = {W(187)};
constexpr WordSource kE2[] = {W(186), W(223)};
constexpr WordSource kFilters[] = {W(231), W(232), W(233)};
constexpr WordSource kAdcSum[] = {W(291), W(290)};
constexpr WordSource kGainStages[] = {W(213), W(214), W(215)};
constexpr WordSource kRanges[] = {W(249), W(250)};
constexpr WordSource k291[] = {W(291)};
constexpr WordSource k189[] = {W(189)};
constexpr WordSource k288[] = {W(288)};
constexpr WordSource k290[] = {W(290)};
constexpr WordSource kSineTable[] = {W(293), W(294), W(236)};
constexpr WordSource kStir[] = {{K::StirLineLevel}};
constexpr WordSource k271[] = {W(271)};
constexpr WordSource kIrHigh[] = {{K::IrCompHigh}};
constexpr WordSource k190[] = {W(190)};
constexpr WordSource kOptionModule[] = {W(326), W(325)};
constexpr WordSource k270[] = {W(270)};
constexpr WordSource k295[] = {W(295)};
constexpr WordSource k243[] = {W(243)};
constexpr WordSource k191[] = {W(191)};
constexpr WordSource k272[] = {W(272)};
constexpr WordSource k273[] = {W(273)};
constexpr WordSource kAdcSumAxis[] = {W(290), Axis};
constexpr WordSource kPiezo[] = {{K::PiezoSubCode1}, {K::PiezoSubCode2}, W(304), W(305), W(306)};
constexpr WordSource k265[] = {W(265)};
constexpr WordSource k267[] = {W(267)};
constexpr WordSource k268[] = {W(268)};
constexpr WordSource k266[] = {W(266)};
constexpr WordSource k269[] = {W(269)};
constexpr WordSource kCalibration[] = {W(295), {K::CalibrationLength}};
constexpr WordSource k231[] = {W(231)};
constexpr WordSource k232[] = {W(232)};
constexpr WordSource k233[] = {W(233)};
constexpr WordSource k222[] = {W(222)};
constexpr WordSource k210[] = {W(210)};
constexpr WordSource kGainStages2[] = {W(225), W(226), W(227)};
constexpr WordSource kEGainStages[] = {W(216), W(217), W(218)};
constexpr WordSource kFilters2[] = {W(234), W(235)};
constexpr WordSource k251[] = {W(251)};

// The span only points at one of the arrays above. They have static storage, so a span copied out
// of a row stays valid until the program ends.
struct Row {
    uint16_t code;
    std::span<const WordSource> sources;
};

// Codes whose payload has words; codes with the count 0 and bare codes are absent.
constexpr Row kRows[] = {
    {0, k209},
    {3, k185},
    {4, k187},
    {5, kE2},
    {6, kFilters},
    {7, kAdcSum},
    {8, kGainStages},
    {9, kRanges},
    {10, k291},
    {11, k189},
    {12, k288},
    {13, kSweep},
    {14, kSweepFast},
    {15, kSweep},
    {16, kSweep},
    {17, kSweep},
    {18, k290},
    {19, kPulse},
    {20, kSweep},
    {21, kSweep},
    {22, kSweep},
    {23, kSineTable},
    {24, kSweep},
    {25, kLvdtWave},
    {26, kSweep},
    {27, kSweep},
    {28, kSweep},
    {29, kSweep},
    {30, kSweep},
    {33, kStir},
    {34, kStir},
    {40, k209},
    {43, k271},
    {46, kIrHigh},
    {51, kSweep},
    {52, kSweep},
    {53, kImpedanceBand},
    {54, kImpedanceBand},
    {55, kSweep},
    {56, kSweep},
    {57, k190},
    {58, kImpedanceBand},
    {59, kImpedanceBand},
    {61, kSweep},
    {64, kOptionModule},
    {68, kSweep},
    {69, kPulseAmperometry},
    {70, kPulseAmperometry},
    {71, kPulseAmperometry},
    {72, kDnpv},
    {73, kSwg},
    {74, k270},
    {75, kProbeApproach},
    {76, kProbeImaging},
    {77, k295},
    {78, kProbeImagingSetup},
    {80, kPatternedConditioning},
    {81, kStepFunctions},
    {82, kStepFunctions},
    {83, k243},
    {84, k191},
    {85, kStepFunctions},
    {86, k272},
    {87, k273},
    {88, kStepFunctions},
    {89, kAdcSumAxis},
    {90, kPiezo},
    {91, k265},
    {92, k267},
    {93, k268},
    {94, k266},
    {95, k269},
    {96, k288},
    {98, kSineWave},
    {99, kSineSampling},
    {100, kSineTimed},
    {103, k185},
    {111, kCalibration},
    {112, kCalibration},
    {116, k231},
    {117, k232},
    {118, k233},
    {120, k222},
    {121, k210},
    {122, kGainStages2},
    {123, kEGainStages},
    {126, kFilters2},
    {128, kSineWave},
    {131, kStepperMove},
    {132, kStepperTimed},
    {133, kStepperMove},
    {134, kStepperAxis},
    {145, k251},
};

// A float's integer part, toward zero; values that no 32-bit word holds (and NaN) give 0.
int64_t Truncated(double value)
{
    // The comparison is negated because < is false for NaN, so NaN lands here together with
    // infinities and large values and never reaches the conversion.
    if (!(std::fabs(value) < 2147483648.0)) return 0;
    return platform::TruncHeld<int64_t>(std::trunc(value));
}

// Adds to the end of out without clearing it, which lets the sweep group case call this method
// again in the middle of a table. That call goes one level deep, because kSweepGroup has no Sweep
// entry; with one it would recurse without end.
void Append(const CRunEngine& e, std::span<const WordSource> sources, std::vector<int64_t>& out)
{
    const ParamBlock& b = e.m_block;
    for (const WordSource& s : sources) {
        switch (s.kind) {
        case K::Block: out.push_back(b.I(s.a)); break;
        case K::BlockLoHi: {
            // Going through unsigned makes the shift fill with zeros: 70000 gives 4464 and 1, and
            // -1 gives 65535 and 65535 rather than a negative high word.
            const uint32_t v = static_cast<uint32_t>(b.I(s.a));
            out.push_back(v & 0xFFFF);
            out.push_back(v >> 16);
            break;
        }
        case K::BlockRange:
            for (int n = s.a; n <= s.b; ++n) out.push_back(b.I(n));
            break;
        case K::SweepGroup: Append(e, kSweepGroup, out); break;
        case K::TimerTriples:
            // The three columns start 12 block words apart (332, 344, 356), so 12 is the largest
            // count that keeps them from running into each other, and kStepFunctions uses all 12.
            // A triple becomes four words because its divider is split; for i = 1 they come from
            // 333, 345 and 357.
            for (int i = 0; i < s.a; ++i) {
                const uint32_t divider = static_cast<uint32_t>(b.I(356 + i));
                out.push_back(b.I(332 + i));
                out.push_back(b.I(344 + i));
                out.push_back(divider & 0xFFFF);
                out.push_back(divider >> 16);
            }
            break;
        case K::Constant: out.push_back(s.a); break;
        // The segment count is a float: the sweep group rounds a count held as 2.9999995 to 3,
        // the pulse start command keeps its integer part.
        case K::SegmentsRounded: out.push_back(Truncated(static_cast<double>(e.m_fSegments + 0.001f))); break;
        case K::SegmentsTruncated: out.push_back(Truncated(e.m_fSegments)); break;
        case K::InitPN: out.push_back(Truncated(e.m_fInitPN)); break;
        case K::Polarographic: out.push_back(e.m_bPolarographic != 0 ? 1 : 0); break;
        case K::StirLineLevel: out.push_back(e.m_bStirLineLevel != 0 ? 1 : 0); break;
        case K::IrCompHigh: out.push_back(e.m_bIrCompHigh); break;
        case K::StepperAxis: out.push_back(e.m_nSiBetweenRuns); break;
        case K::ProbeScan: out.push_back(e.m_bProbeScan); break;
        case K::PiezoSubCode1: out.push_back(e.m_nPiezoSubCode1); break;
        case K::PiezoSubCode2: out.push_back(e.m_nPiezoSubCode2); break;
        case K::CalibrationLength: out.push_back(e.m_nCalibrationReadLength); break;
        // This word comes from a process-wide variable, so the same engine state can give a
        // different payload for a table that contains ClosedLoop.
        case K::ClosedLoop: out.push_back(g_bClosedLoopPiezo); break;
        }
    }
}

} // namespace

// Scans the rows from the top and takes the first match, so a second row with the same code would
// have no effect. The rows need no sorting for this.
std::span<const WordSource> PayloadSources(uint16_t code)
{
    for (const Row& r : kRows)
        if (r.code == code) return r.sources;
    // A code without a row gives the same empty span as a bare command, so the caller can't tell
    // an unknown code from one without payload.
    return {};
}

// For code 13 the single Sweep entry becomes 37 words; for a code without a row the vector comes
// back empty.
std::vector<int64_t> PayloadWords(const CRunEngine& engine, uint16_t code)
{
    std::vector<int64_t> words;
    Append(engine, PayloadSources(code), words);
    return words;
}

} // namespace qrx
