#include "run/param_block.h"

namespace qrx {

namespace {

struct RoleRange {
    int first, last;
    CellRole role;
};

constexpr CellRole F = CellRole::Float;
constexpr CellRole I = CellRole::Int;

// Cells not listed are not used. The buffer pointers of cells 161..170 do not fit a 32-bit
// cell: the engine keeps them beside the block (CRunEngine::Buffer) and only the handles
// (151..160, nonzero while the buffer exists) live here.
constexpr RoleRange kRoles[] = {
    {0, 29, F},    // step values, working copies, step times, segment starts
    {36, 41, F},   // segment ends
    {48, 53, F},   // segment rates
    {60, 67, F},   // iR resistance, FT-impedance value, abort levels, quiet-time option
    {69, 78, F},   // probe sign factors, charge, deposition charge, ADC period and calibration, k
    {83, 85, I},   // clock divider, stepper-motor words
    {86, 109, F},  // pane ranges, impedance scales, DAC step and limits, full scales, overflow
    {110, 135, F}, // probe positions and calibration
    {136, 148, I}, // probe and FT-impedance counters (146, 147: one 64-bit counter), 148
    {151, 160, I}, // buffer handles
    {171, 182, I}, // link OK, stopped, overflow beeps, options, status-text positions
    {184, 236, I}, // instrument words of the setting operations
    {238, 251, I}, // sine generator, sampling and ADC range words, high-current flag
    {258, 259, I}, // timer words
    {263, 367, I}, // timer words, switches, payload words, step and pulse tables
    {392, 457, I}, // step-function tables
    {458, 469, F}, // starting potentials, scales, N as a float, data-rate limits
    {473, 474, F}, // ampere-per-volt factors
};

constexpr std::array<CellRole, ParamBlock::kCells> MakeRoleTable()
{
    std::array<CellRole, ParamBlock::kCells> t{};
    for (const RoleRange& r : kRoles)
        for (int n = r.first; n <= r.last; ++n) t[static_cast<std::size_t>(n)] = r.role;
    return t;
}

constexpr auto kRoleTable = MakeRoleTable();

} // namespace

CellRole ParamBlock::Role(int n)
{
    if (n < 0 || n >= kCells) return CellRole::Unused;
    return kRoleTable[static_cast<std::size_t>(n)];
}

} // namespace qrx
