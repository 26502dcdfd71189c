// The AC front end: potential range and gain, sensitivity split into resistor code and gain
// stages by frequency, the RC filter with its settling wait. The tables are data; the engine's
// operations look them up, store the words in the parameter block and send them.
#include "run/ac/ac_front_end.h"

#include <algorithm>
#include <cmath>

#include "document/lb_doc.h"
#include "link/calibration_values.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

// Block words of the AC front end.
constexpr int kSensCode1 = 209;
constexpr int kGainStage1 = 213; // 213..215
constexpr int kCellConfigWord = 222;
[[maybe_unused]] constexpr int kRcFilterCode = 232;
constexpr int kERangeCode = 270;
constexpr int kEDacStep = 102;
constexpr int kOptionModuleWord1 = 326;
constexpr int kOptionModuleWord2 = 325;
constexpr int kSensAmpsPerVolt = 473;

constexpr int kOptionBooster = 3;      // hardware option 3: doubled top range
constexpr int kOptionRangeModule = 22; // hardware option 22: the range module for 10^-8 A/V and below

// Stage words: code + 16 s1 + 32 s2 + 64 s3.
constexpr int S1 = 16, S2 = 32, S3 = 64, ALL = 112;

// Single-frequency split, columns f > 99999, > 9999, > 999, > 99.9, > 9.99, > 0.999, else.
constexpr double kSingleLimits[6] = {99999.0, 9999.0, 999.0, 99.9, 9.99, 0.999};
constexpr int kSingleTable[13][7] = {
    {0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 1},
    {2, 2, 2, 2, 2, 2, 2},
    {2 + S2, 3, 3, 3, 3, 3, 3},
    {3 + S2, 3 + S2, 4, 4, 4, 4, 4},
    {3 + S1 + S2, 3 + S2 + S3, 4 + S3, 5, 5, 5, 5},
    {3 + ALL, 4 + S2 + S3, 5 + S3, 6, 6, 6, 6},
    {4 + ALL, 4 + ALL, 5 + S2 + S3, 6 + S3, 6 + S3, 7, 7},
    {5 + ALL, 5 + ALL, 5 + ALL, 6 + S2 + S3, 6 + S2 + S3, 7 + S3, 8},
    {6 + ALL, 6 + ALL, 6 + ALL, 6 + ALL, 7 + S2 + S3, 7 + S2 + S3, 9},
    {7 + ALL, 7 + ALL, 7 + ALL, 7 + ALL, 8 + S2 + S3, 8 + S2 + S3, 9 + S3},
    {8 + ALL, 8 + ALL, 8 + ALL, 8 + ALL, 9 + S2 + S3, 9 + S2 + S3, 9 + S2 + S3},
    {9 + ALL, 9 + ALL, 9 + ALL, 9 + ALL, 9 + ALL, 9 + ALL, 9 + ALL},
};

// FT split, columns f > 10000.1, > 1000.1, > 100.1, > 10.01, > 1.01, else.
constexpr double kFtLimits[5] = {10000.1, 1000.1, 100.1, 10.01, 1.01};
constexpr int kFtTable[13][6] = {
    {0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1},
    {1 + S2, 2, 2, 2, 2, 2},
    {2 + S2, 2 + S3, 3, 3, 3, 3},
    {3 + S2, 3 + S3, 4, 4, 4, 4},
    {3 + S1 + S2, 4 + S3, 4 + S3, 4 + S3, 5, 5},
    {4 + S1 + S2, 4 + S2 + S3, 5 + S3, 5 + S3, 5 + S3, 6},
    {4 + ALL, 5 + S2 + S3, 5 + S2 + S3, 6 + S3, 6 + S3, 7},
    {5 + ALL, 5 + ALL, 6 + S2 + S3, 6 + S2 + S3, 7 + S3, 7 + S3},
    {6 + ALL, 6 + ALL, 6 + ALL, 7 + S2 + S3, 7 + S2 + S3, 8 + S3},
    {7 + ALL, 7 + ALL, 7 + ALL, 7 + ALL, 8 + S2 + S3, 8 + S2 + S3},
    {8 + ALL, 8 + ALL, 8 + ALL, 8 + ALL, 8 + ALL, 9 + S2 + S3},
    {9 + ALL, 9 + ALL, 9 + ALL, 9 + ALL, 9 + ALL, 9 + ALL},
};

GainSplit FromWord(int word)
{
    GainSplit g;
    g.code = word & 15;
    g.s1 = (word >> 4) & 1;
    g.s2 = (word >> 5) & 1;
    g.s3 = (word >> 6) & 1;
    return g;
}

// The first column whose limit the frequency lies above, or the last column.
template <size_t N>
int Column(const double (&limits)[N], float hz)
{
    const double f = hz;
    for (size_t k = 0; k < N; ++k)
        if (f > limits[k]) return static_cast<int>(k);
    return static_cast<int>(N);
}

// Potential-gain rows: the stages of each peak class (<= 0.0015, <= 0.015, <= 0.15, above) as
// bits s1 = 1, s2 = 2, s3 = 4.
constexpr int kGainTop[4] = {2, 2, 0, 0};        // f > 100000.1
constexpr int kGainHigh[4] = {6, 2, 0, 0};       // 10000.1 < f <= 100000.1
constexpr int kGainMiddleFt[4] = {6, 4, 0, 0};   // 100.00001 < f <= 10000.1, mode 0
constexpr int kGainMiddleSine[4] = {6, 4, 4, 0}; // the same band, modes 1 and 2
constexpr int kGainLow[4] = {7, 6, 4, 0};        // f <= 100.00001, and the middle band otherwise

} // namespace

// ---- data ------------------------------------------------------------------------------------

int PotentialRangeFor(float largest)
{
    const double x = largest;
    if (std::isnan(x)) return -1;
    // One chain: a value between 0.044 V and 0.045 V takes the 0.05 V range, which holds it.
    if (x > 3.2767) return 0;
    if (x > 0.58) return 1;
    if (x > 0.089) return 2;
    if (x > 0.045) return 3;
    if (x > 0.0089) return 4;
    return 5;
}

StageChoice PotentialGainFor(float peak, float hz, int mode)
{
    const double p = peak, f = hz;
    const int cls = p <= 0.0015 ? 0 : p <= 0.015 ? 1 : p <= 0.15 ? 2 : 3;
    const int* row = kGainLow;
    if (f > 100000.1) row = kGainTop;
    else if (f > 10000.1) row = kGainHigh;
    else if (f > 100.00001 && mode == 0) row = kGainMiddleFt;
    else if (f > 100.00001 && (mode == 1 || mode == 2)) row = kGainMiddleSine;
    const int bits = row[cls];
    StageChoice c;
    c.s1 = bits & 1;
    c.s2 = (bits >> 1) & 1;
    c.s3 = (bits >> 2) & 1;
    c.gain = static_cast<float>(std::pow(10.0, c.s1 + c.s2 + c.s3));
    return c;
}

GainSplit GainSplitFor(int index, float hz)
{
    if (index <= 0) {
        GainSplit g;
        g.code = index;
        return g;
    }
    const int i = std::min(index, kMaxSensIndex);
    return FromWord(kSingleTable[i][Column(kSingleLimits, hz)]);
}

GainSplit GainSplitFtFor(int index, float hz)
{
    const int i = std::clamp(index, 0, kMaxSensIndex);
    if (static_cast<double>(hz) > kFtLimits[0]) return FromWord(kFtTable[i][0]);
    if (i <= 1) return FromWord(i);
    return FromWord(kFtTable[i][Column(kFtLimits, hz)]);
}

int FilterDecadeFor(float hz)
{
    static constexpr double kDecadeLimits[11] = {100000, 10000, 1000, 100, 10, 1, 0.1, 0.01, 0.001, 0.0001, 0.00001};
    const int column = Column(kDecadeLimits, hz);
    return column == 11 ? 0 : column + 3;
}

int RcCodeFor(int decade, int code)
{
    const int r = decade - code;
    if (r > 6) return 6;
    if (r < 1) return 0;
    return r;
}

int FilterCodeForShift(int shift, int code) { return std::clamp(shift + 5 - code, 0, 6); }

SettlingWait SettlingWaitFor(int sum)
{
    if (sum <= 9) return {5, false};
    switch (sum) {
    case 10: return {30, false};
    case 11: return {300, true};
    case 12: return {3000, true};
    case 13: return {30000, true};
    case 14: return {300000, true};
    case 15: return {3000000, true};
    default: return {0, false};
    }
}

// ---- engine operations --------------------------------------------------------------------

void CRunEngine::SelectPotentialRange(float largest)
{
    const int code = PotentialRangeFor(largest);
    if (code >= 0) {
        m_block.I(kERangeCode) = code;
        if (code == 0) m_block.F(kEDacStep) = 0.0002f;
        else if (code == 1) m_block.F(kEDacStep) = 0.0001f;
        else {
            static constexpr float kSpans[4] = {0.65535f, 0.1f, 0.05f, 0.01f};
            float& factor = g_fERangeDacScale[code - 2];
            // A calibration factor outside 0.9..1.1 cannot be right: it is dropped for good.
            const double d = factor;
            if (!(d >= 0.9 && d <= 1.1)) factor = 1.0f;
            const float product = factor * kSpans[code - 2];
            m_block.F(kEDacStep) = product / 32768.0f;
        }
    }
    SendCommand(CMD_SET_E_RANGE);
}

float CRunEngine::SelectPotentialGain(float offset, float hz) { return SelectPotentialGain(offset, hz, m_nImpMode); }

float CRunEngine::SelectPotentialGain(float offset, float hz, int32_t mode)
{
    const float peak = static_cast<float>(static_cast<double>(m_fAmplitude) / 0.707);
    const StageChoice c = PotentialGainFor(peak, hz, mode);
    if (mode == 0) {
        SetIBias(offset);
        SetGainStages(c.s1, c.s2, c.s3);
    } else if (mode == 1 || mode == 2) {
        SetE2Offset(offset);
        SetEGainStages(c.s1, c.s2, c.s3);
    }
    return c.gain;
}

namespace {

// Hardware option 3 (the current booster): its resistor ladder sits one decade lower, code n at
// 10^-(n + 1) A/V and code 0 at 0.2 A/V (the doubled top range, 2 A/V, a decade down). Index 0
// reads 0.2 A/V on code 0 without the third stage, index 1 0.02 A/V on code 0 with it, every
// other index takes the code below its usual one and keeps its 10^-index A/V.
void ApplyBoosterOption(CRunEngine& e, int index, GainSplit& g)
{
    if (index == 0) {
        e.m_block.F(kSensAmpsPerVolt) = 0.2f;
        g.code = 0;
        g.s3 = 0;
    } else if (index == 1) {
        e.m_block.F(kSensAmpsPerVolt) = 0.02f;
        g.code = 0;
        g.s3 = 1;
    } else {
        g.code -= 1;
    }
}

void StoreSplit(CRunEngine& e, const GainSplit& g)
{
    e.m_block.I(kSensCode1) = g.code;
    e.m_block.I(kGainStage1) = g.s1;
    e.m_block.I(kGainStage1 + 1) = g.s2;
    e.m_block.I(kGainStage1 + 2) = g.s3;
    e.m_block.I(kCellConfigWord) = g.Word();
}

} // namespace

void CRunEngine::ChooseGainStages(int index, float hz)
{
    m_block.F(kSensAmpsPerVolt) = SensitivityFromIndex(index);
    GainSplit g = GainSplitFor(index, hz);
    if (m_nGainMode == kOptionRangeModule) {
        if (g.code >= 8) {
            if (g.code == 8) m_block.I(kOptionModuleWord2) = 0;
            if (g.code == 9) m_block.I(kOptionModuleWord2) = 1;
            m_block.I(kOptionModuleWord1) = 0;
            g.code = 3;
            SetOptionModuleOn();
        }
        if (index < 8) SetOptionModuleOff();
    }
    if (m_nGainMode == kOptionBooster) ApplyBoosterOption(*this, index, g);
    StoreSplit(*this, g);
}

void CRunEngine::ChooseGainStagesFt(int index, float hz)
{
    m_block.F(kSensAmpsPerVolt) = SensitivityFromIndex(index);
    GainSplit g = GainSplitFtFor(index, hz);
    if (m_nGainMode == kOptionRangeModule) {
        if (index >= 8) {
            m_block.I(kOptionModuleWord2) = index == 8 ? 0 : 1;
            m_block.I(kOptionModuleWord1) = index == 11 ? 1 : index == 12 ? 2 : 0;
            g = GainSplit{};
            g.code = 3;
            g.s3 = index >= 10 ? 1 : 0;
            SetOptionModuleOn();
        } else {
            SetOptionModuleOff();
        }
    }
    if (m_nGainMode == kOptionBooster) ApplyBoosterOption(*this, index, g);
    StoreSplit(*this, g);
}

void CRunEngine::SetSensitivityForFrequency(int index, float hz)
{
    ChooseGainStages(index, hz);
    m_iSensIndex = index;
    SetCellConfig(m_block.I(kSensCode1), m_block.I(kGainStage1), m_block.I(kGainStage1 + 1),
                  m_block.I(kGainStage1 + 2));
    SetFilterForFrequency(hz, m_block.I(kSensCode1));
    SleepMs(10);
}

void CRunEngine::SetSensitivityForFrequencyFt(int index, float hz)
{
    ChooseGainStagesFt(index, hz);
    m_iSensIndex = index;
    SetCellConfig(m_block.I(kSensCode1), m_block.I(kGainStage1), m_block.I(kGainStage1 + 1),
                  m_block.I(kGainStage1 + 2));
    SleepMs(20);
}

int CRunEngine::FilterCodeForSensitivity(int shift, int code) { return FilterCodeForShift(shift, code); }

void CRunEngine::SetFilterForFrequency(float hz, int code)
{
    const int r = RcCodeFor(FilterDecadeFor(hz), code);
    SetRcFilter(r);
    const SettlingWait w = SettlingWaitFor(r + code);
    if (w.pumping) WaitSeeingStop(w.ms);
    else if (w.ms > 0) SleepMs(static_cast<float>(w.ms));
    m_iRcFilter = r;
}

bool CRunEngine::WaitSeeingStop(uint32_t ms)
{
    const uint32_t start = platform::GetClock().TickCount();
    for (;;) {
        UpdateRunDisplay(nullptr);
        PumpMessages();
        if (g_bStopRequest) return false;
        const uint32_t spent = platform::TicksSince(start);
        if (spent >= ms) return true;
        SleepMs(static_cast<float>(std::min<uint32_t>(kWaitSliceMs, ms - spent)));
    }
}

} // namespace qrx
