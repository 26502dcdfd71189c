// The sine tables of the low-frequency measurements: their entries, the record of the set the
// instrument holds, and the upload step a run makes before it plays them.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text/checked_number.h"
#include "run/ac/ac_measure_point.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

// Except for the two kCmd values, which are command codes, these are indices into the run's
// parameter block; the step is read as a float, the others as integers.
constexpr int kEDacStep = 102;
constexpr int kStatusRowY = 180;
constexpr int kAmplitudeCode = 236;
constexpr int kTableCount = 293;
constexpr int kTableAddress = 294;
constexpr int kLinkOk = 171;
constexpr int kRunStopped = 172;
constexpr uint16_t kCmdTableCode = 67;
constexpr uint16_t kCmdLoadTable = 23;

constexpr int kStatusX = 100;
constexpr int kStatusDy = 100;
constexpr int kPaintPumps = 600;
constexpr int kStatusBlanks = 56;

// One record for the whole program: UploadSineTables compares against it, clears it before
// overwriting the instrument's memory and fills it after the last answer. The AC voltammetry
// upload follows the same order.
SineTableRecord g_lastSet;

} // namespace

SineTableRecord LastSineTableSet() { return g_lastSet; }

void RememberSineTableSet(int code, SineTableKind kind)
{
    g_lastSet.code = code;
    g_lastSet.kind = kind;
}

void ForgetSineTableSet() { g_lastSet = SineTableRecord{}; }

float PeakOfRms(float rms) { return rms / 0.70710677f; }

// The 0.1 keeps a product that rounds just below a whole number from losing a count: 0.005 V gives
// 150.1, hence code 150.
int AmplitudeCodeFor(float peak) { return SaturatingTrunc(static_cast<double>(peak * 30000.0f + 0.1f)); }

// Centres the sine on 32768 with an amplitude of peak / step counts: 0.1 V at 0.0001 V a count
// puts the quarter-period entry at 33768.
uint16_t SineTableEntry(float peak, int j, int period, float step)
{
    const float x = static_cast<float>(j) / static_cast<float>(period);
    const float s = std::sin((x + x) * 3.1415927f);
    const float product = peak * s;
    const long double code = static_cast<long double>(product) / static_cast<long double>(step) + 32768.0L + 0.001L;
    if (!(code > 0.0L)) return 0; // also a step of 0 or a value that is not a number
    if (code >= 65535.0L) return 65535;
    return platform::TruncHeld<uint16_t>(code);
}

// The range checks come first because converting an out-of-range double to an integer is undefined
// in C++; 3e9 gives 2147483647.
int32_t SaturatingTrunc(double x)
{
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return static_cast<int32_t>(-2147483647 - 1);
    return platform::TruncHeld<int32_t>(x);
}

// Returns 0 once the instrument holds the set, whether found there or sent, and 1 when the run
// must end. Every return goes through finish, which puts m_nDataSilenceMs back.
int CRunEngine::UploadSineTables(platform::DeviceContext* dc, SineTableKind kind, const SineTableSpec* tables,
                                 int count, float peak)
{
    SetIBias(0.0f);
    SelectPotentialRange(peak);
    SleepMs(3);
    const int code = AmplitudeCodeFor(peak);
    m_block.I(kAmplitudeCode) = code;

    const uint32_t savedSilence = m_nDataSilenceMs;
    auto failed = [&] { return m_block.I(kRunStopped) != 0 || m_bLinkLost != 0; };
    auto finish = [&](int result) {
        m_nDataSilenceMs = savedSilence;
        return result;
    };

    SendCommand(kCmdTableCode);
    if (!m_block.I(kLinkOk)) return finish(1);
    ExpectDataAfter(0.0f);
    const float answer = ReadUInt16(dc);
    if (failed()) return finish(1);
    const int held = SaturatingTrunc(static_cast<double>(answer + 0.1f));
    const SineTableRecord last = LastSineTableSet();
    // The code stands for the amplitude alone, so the program's own record must agree on the kind
    // as well; any mismatch leads to a full upload.
    if (held == code && last.code == code && last.kind == kind) return finish(0);

    const int y = m_block.I(kStatusRowY) + kStatusDy;
    if (dc) dc->TextOut(kStatusX, y, "Transmitting...  ");
    for (int k = 0; k < kPaintPumps; ++k) PumpMessages();

    // The instrument's memory is being overwritten: until the last table is answered nobody
    // may take the old set for present.
    ForgetSineTableSet();
    const float step = m_block.F(kEDacStep);
    std::vector<uint16_t> entries;
    for (int t = 0; t < count; ++t) {
        const SineTableSpec& table = tables[t];
        m_block.I(kTableCount) = table.count;
        m_block.I(kTableAddress) = table.address;
        entries.resize(static_cast<size_t>(std::max(table.count, 0)));
        // A table longer than its period runs on into the next one: with period 500, entry 500
        // equals entry 0. A table with entries needs a nonzero period.
        for (int j = 0; j < table.count; ++j)
            entries[static_cast<size_t>(j)] = SineTableEntry(peak, j % table.period, table.period, step);
        SendCommand(kCmdLoadTable);
        if (!m_block.I(kLinkOk)) return finish(1);
        for (uint16_t e : entries) SendWord(e);
        // The answer comes once the entries have crossed the line: 10 bits a byte.
        const int baud = std::max(m_nUploadBaud, 300);
        // 500 entries at 19200 baud take 2 x 500 x 10 / 19200 = 0.52 s. The floor of 300 keeps a
        // zero speed out of the division.
        ExpectDataAfter(static_cast<float>(2.0 * table.count * 10.0 / baud));
        ReadByte(dc);
        if (failed()) return finish(1);
    }
    if (dc) dc->TextOut(kStatusX, y, std::string(kStatusBlanks, ' '));
    // Recorded only after the last answer; a failure on the way leaves the record cleared.
    RememberSineTableSet(code, kind);
    return finish(0);
}

} // namespace qrx
