// DC offset compensation of the current converter before an AC measurement: the DC level
// averaged over one mains period is measured through the gain stages and, when it leaves the
// +-0.5 V dead band, measured again at the converter's own scale and cancelled with the offset
// output (the current-bias DAC).
#include <algorithm>
#include <cmath>

#include "link/instr_command_code.h"
#include "platform/text/checked_number.h"
#include "run/ac/ac_block_words.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

using namespace ac_words;

constexpr int kSamplePeriod = 73;
constexpr int kGainStage1 = 213;

constexpr double kDeadBandVolts = 0.5;
constexpr double kOverflowVolts = 9.9;
constexpr float kOffsetLimitVolts = 10.0f;

} // namespace

int32_t CRunEngine::DcSumCount() const
{
    const float mains = m_nLineFrequency == 60 ? 0.01666666f : 0.02f;
    const float period = m_block.F(kSamplePeriod);
    // A sample period that is not set (or one longer than the mains period) still sums one
    // conversion; the count is one 16-bit word.
    if (!(period > 0.0f)) return 1;
    const double n = static_cast<double>(mains / period);
    if (!(n >= 1.0)) return 1;
    return platform::TruncHeld<int32_t>(std::min(n, 65535.0));
}

float CRunEngine::AdcSumLevel(float sum, int32_t n) const
{
    const double mean = static_cast<double>(sum) / n;
    const float scaled = static_cast<float>((mean - 32768.0) * m_block.F(kAdcFullScale1) / 32768.0 -
                                            static_cast<double>(m_block.F(kAdcOffset1)));
    return static_cast<float>(static_cast<double>(scaled) / static_cast<double>(m_block.F(kAdcGain1)));
}

bool CRunEngine::ReadDcSum(int32_t n, float& level)
{
    m_block.I(kAdcSumChannel) = 0;
    m_block.I(kAdcSumCount) = n;
    SendCommand(CMD_READ_ADC_SUM);
    if (!m_block.I(171)) return false;
    // Due: twice the conversions' time plus 5 s.
    const uint32_t saved = m_nDataSilenceMs;
    ExpectDataAfter(2.0f * static_cast<float>(n) * m_block.F(kSamplePeriod));
    const float sum = ReadUInt32();
    m_nDataSilenceMs = saved;
    if (m_block.I(kRunStopped) || m_bLinkLost) return false;
    level = AdcSumLevel(sum, n);
    return true;
}

float CRunEngine::CompensateDcOffset()
{
    m_bDcOverflow = 0;
    if (!m_bDcOffsetComp) return 0.0f;
    const int32_t n = DcSumCount();
    m_block.I(kAdcSumCount) = n;

    float first = 0;
    if (!ReadDcSum(n, first)) return m_fDcOffsetVolts;
    const double l1 = first;
    if (l1 > -kDeadBandVolts && l1 < kDeadBandVolts) return m_fDcOffsetVolts;
    // The output already sits at its limit in the needed direction.
    if ((l1 < 0 && m_fDcOffsetVolts == kOffsetLimitVolts) || (l1 > 0 && m_fDcOffsetVolts == -kOffsetLimitVolts))
        return m_fDcOffsetVolts;

    SetIBias(0.0f);
    const int code = m_block.I(kSensCode1);
    SetCellConfig(code, 0, 0, 0);
    SleepMs(10);
    float second = 0;
    const bool read = ReadDcSum(n, second);
    SetCellConfig(code, m_block.I(kGainStage1), m_block.I(kGainStage1 + 1), m_block.I(kGainStage1 + 2));
    SleepMs(10);
    if (!read) return m_fDcOffsetVolts;

    if (std::fabs(static_cast<double>(second)) > kOverflowVolts) {
        m_bDcOverflow = 1;
        return m_fDcOffsetVolts;
    }
    m_fDcOffsetVolts = std::clamp(-second, -kOffsetLimitVolts, kOffsetLimitVolts);
    SetIBias(m_fDcOffsetVolts);
    SleepMs(10);
    return m_fDcOffsetVolts;
}

} // namespace qrx
