// The probe cell's impedance at the one frequency of a constant-impedance run: the current
// sensitivity from the current the set impedance lets flow, the band's filters, the record of
// both channels and the two transforms, then the bias and the cell configuration put back.
#include <algorithm>
#include <cmath>

#include "link/instr_command_code.h"
#include "run/run_engine.h"
#include "run/secm/secm_impedance.h"

namespace qrx {

namespace {

constexpr int kLinkOk = 171, kRunStopped = 172;
constexpr int kSensCode1 = 209, kGainStage1 = 213;
constexpr int kRunSetupWord = 271;
constexpr int kSampleCount = 292;
constexpr int kDataMode = 295, kConversions = 297;
constexpr int kSensAmpsPerVolt = 473;
constexpr uint16_t kCmdRunSetup = 43;
constexpr uint16_t kCmdSineSampling = 99;
constexpr int kDataModeSamples = 2, kRecordConversions = 63;

} // namespace

// Takes the sample count and the interval from what is already set, so both must be valid before
// the call. There is no return value: on an early exit the m_fImp fields keep the results of the
// previous measurement.
void CRunEngine::MeasureImpedanceAtFrequency(platform::DeviceContext* dc)
{
    const float f = m_fFrequency;
    // Below the dialogs' range nothing is set up and nothing is measured.
    if (!(f > 900.0f)) return;
    m_bDcOffsetComp = 1;
    // No search is needed here, because the set impedance tells how much current to expect.
    const int code = ExpectedCurrentCode(m_fAmplitude, m_fImpedanceSetOhm);
    const float g = SelectProbePotentialGain(m_fProbeE, f);
    const int n = m_block.I(kSampleCount);
    float* re = Buffer(kBufWork1);
    float* im = Buffer(kBufWork2);
    // The last test accepts powers of two only, as the transform length: 2048 & 2047 is 0, while
    // 2000 & 1999 is not.
    if (!re || !im || n < 4 || static_cast<size_t>(n) > BufferSize(kBufWork1) || (n & (n - 1)) != 0) return;
    auto startRecord = [&]() {
        m_block.I(kDataMode) = kDataModeSamples;
        m_block.I(kConversions) = kRecordConversions;
        SendCommand(kCmdSineSampling);
        ExpectDataAfter(static_cast<float>(n) * kRecordConversions * m_fImpedanceDt);
        return m_block.I(kLinkOk) != 0;
    };
    auto goesOn = [&] { return m_block.I(kRunStopped) == 0 && m_bLinkLost == 0; };
    const float count = static_cast<float>(kRecordConversions);
    auto readCurrent = [&]() {
        // Read inside the lambda, after the branch below has set the sensitivity, so the samples
        // are scaled with the value now in force.
        const float amps = m_block.F(kSensAmpsPerVolt);
        for (int k = 0; k < n; ++k) {
            const float x = ReadUInt24(dc);
            // Checked after each read, so a sample from a stopped run or a lost link is not used.
            if (!goesOn()) return false;
            re[k] = -ImpedanceAdcVolts(x / count, 1) * amps;
            im[k] = 0.0f;
        }
        return true;
    };
    bool ok = false;
    // The three branches differ in their filters and in the order of the steps; each ends with the
    // current samples in `re` and the potential samples still to be read.
    if (f > 100000.0f) {
        m_block.I(kRunSetupWord) = 1;
        SendCommand(kCmdRunSetup);
        SetPotentialAndSignalFilters(6, 0);
        SetSensitivityForFrequency(code, f);
        CompensateDcOffset();
        ok = startRecord() && readCurrent();
        if (ok) {
            m_block.I(kRunSetupWord) = 0;
            SendCommand(kCmdRunSetup);
        }
    } else if (f > 10000.0f) {
        SetFilters(6, FilterCodeForSensitivity(-2, m_block.I(kSensCode1)), 1);
        SetSensitivityForFrequency(code, f);
        CompensateDcOffset();
        ok = startRecord() && readCurrent();
    } else {
        SetSensitivityForFrequency(code, f);
        CompensateDcOffset();
        // Placed after the sensitivity call so that the filter code is derived from the
        // sensitivity word as it stands after that call.
        SetFilters(6, FilterCodeForSensitivity(-1, m_block.I(kSensCode1)), 2);
        ok = startRecord() && readCurrent();
    }
    if (!ok) return;
    Fft(n);
    PickFundamentalBin(n);
    // Saved before the potential's transform reuses the buffers and the bin fields.
    const float ir = m_fBinRe, ii = m_fBinIm;
    for (int k = 0; k < n; ++k) {
        const float x = ReadUInt24(dc);
        if (!goesOn()) return;
        re[k] = ImpedanceAdcVolts(x / count, 2) / g;
        im[k] = 0.0f;
    }
    Fft(n);
    PickFundamentalBin(n);
    const ProbeImpedance z = ProbeImpedanceOf(ir, ii, m_fBinRe, m_fBinIm, false, kImpedanceOverloadOhm);
    // Stored together once both phasors are known, so the fields belong to one and the same
    // record.
    m_fImpIRe = ir;
    m_fImpIIm = ii;
    m_fImpVRe = m_fBinRe;
    m_fImpVIm = m_fBinIm;
    m_fImpZ = z.zmag;
    m_fImpPhase = z.phase;
    m_fImpZRe = z.zre;
    m_fImpZIm = z.zim;
    // When this is set, m_fImpZ holds the overload value kImpedanceOverloadOhm and not a measured
    // quotient.
    m_bImpOverload = z.overload ? 1 : 0;
    SetIBias(0.0f);
    SetCellConfig(m_block.I(kSensCode1), m_block.I(kGainStage1), m_block.I(kGainStage1 + 1),
                  m_block.I(kGainStage1 + 2));
}

} // namespace qrx
