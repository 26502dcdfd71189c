/*
 * Brings one parameter record into a form the run can use, by rewriting its fields in place. The
 * checking pass goes from general to specific: rounding, then the potential window, the second and
 * auxiliary channels, the grids, the pulse timing, and last the step budget and motor speed. Each
 * stage works on the fields as the earlier ones left them, so the order matters. Corrections that
 * carry a warning number are reported through a notifier bound to the record. Editing is handed to
 * the installed editor, and the sensitivity conversions to helpers shared with the other
 * generation.
 */
#include "techniques/param_sm_c.h"

#include <algorithm>
#include <array>

#include "link/protocol_constants.h"
#include "techniques/adjust_messages.h"
#include "techniques/check_families.h"
#include "techniques/param_editor.h"
#include "techniques/param_rules.h"
#include "techniques/sensitivity.h"

namespace qrx {

namespace {

WarningNotifier Warnings(CParamSmC& record)
{
    // Captures the record by reference, so the notifier must not outlive it; CheckParameters keeps
    // it in a local variable.
    return [&record](int index) { record.ShowAdjustMessage(index); };
}

// Chronoamperometry and i-t do not use this test: each checks its own pair of flags below.
bool SecondElectrodeOn(const ParamSmFields& r) { return r.m_bE2On || r.m_bE2Scan || r.m_bE2DiffScan; }

// A second channel halves what one channel may do: sweeps up to 100 V/s.
void LimitTwoChannelScanRate(float& scanRate, bool secondChannel, int warning, const WarningNotifier& warn)
{
    // Exactly 100 V/s passes without a warning, while 250 V/s becomes 100 and warns. The negated
    // comparison also lets a NaN rate through unchanged.
    if (!secondChannel || !(double(scanRate) > 100.0)) return;
    scanRate = 100.0f;
    warn(warning);
}

// Two channels sample at 20 us at the fastest.
void LimitTwoChannelSampleInterval(float& sampleInterval, bool secondChannel, int warning, const WarningNotifier& warn)
{
    // The threshold lies just under 20 us because 0.00002f widened to double is slightly less than
    // 0.00002. An interval already at the limit therefore passes without a warning, while 0.00001
    // s is raised and reported.
    if (!secondChannel || !(double(sampleInterval) < 0.000019999)) return;
    sampleInterval = 0.00002f;
    warn(warning);
}

// Two-channel square waves up to 25 kHz.
void LimitTwoChannelFrequency(float& frequency, bool secondChannel, int warning, const WarningNotifier& warn)
{
    if (!secondChannel || !(double(frequency) > 25000.0)) return;
    frequency = 25000.0f;
    warn(warning);
}

// Galvanostatic impedance measures up to 1000 Hz; the low frequency stays a decade below.
void LimitGalvanostaticImpedance(int impMode, float& highFreq, float& lowFreq, int warning, const WarningNotifier& warn)
{
    // Nothing happens at 1000 Hz or below, not even to the low frequency. With 10000 and 500 Hz
    // the pair becomes 1000 and 100 Hz; a low frequency of 1 Hz would stay, since it is already
    // under a tenth of the new high.
    if (impMode != 2 || !(double(highFreq) > 1000.0)) return;
    highFreq = 1000.0f;
    if (lowFreq > highFreq / 10.0f) lowFreq = highFreq / 10.0f;
    warn(warning);
}

} // namespace

void CParamSmC::SetSensitivityIndex() { RecordSensIndexFromValue(m_nTechnique, m_nSensIndex, m_fSensitivity); }

void CParamSmC::SetSensitivityIndex2() { RecordSensIndex2FromValue(m_nTechnique, m_nSensIndex2, m_fSensitivity2); }

void CParamSmC::ApplySensitivityIndexes() { ApplySmSensitivityIndexes(*this); }

int CParamSmC::EditParameters()
{
    ParamEditor* editor = GetParamEditor();
    // The type of *this selects the CParamSmC overload, which shows no dialog and returns 1 unless
    // the editor overrides it. A result of 1 therefore does not prove that a dialog ran.
    return editor ? editor->EditParameters(*this) : 1;
}

// Warning numbers index this generation's own message table, so they cannot be exchanged with
// those of CParamSmD.
void CParamSmC::ShowAdjustMessage(int index) { ShowAdjustWarning(ParamSmCAdjustMessages(), index); }

void CParamSmC::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

void CParamSmC::CheckParameters(const ParamCheckEnvironment& env)
{
    // Warnings appear while the pass is still running, so the later stages have not yet been
    // applied when the user sees one.
    const WarningNotifier warn = Warnings(*this);

    // Potentials to 1 mV, the quiet time to 0.1 s.
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    SnapQuietTime(m_fQuietTime);

    // The potential window and the initial direction.
    switch (m_nTechnique) {
    // The cases fall into three kinds: cyclic voltammetry and chronoamperometry have their own
    // limit rules, some techniques only put reversed limits in order, and the default derives the
    // window from the initial and final potentials. A technique id added without a case gets the
    // default.
    case TECH_CV:
        qrx::CheckCyclicLimits(m_fInitE, m_fHighE, m_fLowE, m_fFinalE, m_fInitPolarity, m_fCycles, m_fSegments,
                               m_bEnableFinalE);
        break;
    case TECH_CA: qrx::CheckChronoamperometryLimits(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_CP:
        SwapLimitsIfReversed(m_fLowE, m_fHighE);
        // Elements 2 and 3: the hold times at the high and the low limit.
        ClearHoldTimesForAuxRecording(m_bAuxRecording, m_fStepTime[2], m_fStepTime[3]);
        break;
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    // The second and the auxiliary channel.
    switch (m_nTechnique) {
    case TECH_CV:
    case TECH_LSV:
        // Auxiliary recording wins over the second electrode. The flags are cleared before the
        // rate test, so a 500 V/s sweep with auxiliary recording on is not cut to 100 by leftover
        // flags.
        if (m_bAuxRecording) m_bE2On = m_bE2Scan = m_bE2DiffScan = 0;
        LimitTwoChannelScanRate(m_fScanRate, SecondElectrodeOn(*this), 1, warn);
        break;
    case TECH_CA:
        // m_bE2DiffScan is neither cleared nor tested for this technique.
        if (m_bAuxRecording) m_bE2On = m_bE2Scan = 0;
        LimitTwoChannelSampleInterval(m_fSampleInterval, m_bE2On || m_bE2Scan, 12, warn);
        break;
    case TECH_SWV: LimitTwoChannelFrequency(m_fFrequency, SecondElectrodeOn(*this), 13, warn); break;
    case TECH_IT:
        // Here the second channel is also in use when only the second current is recorded, so
        // m_bI2On takes the place of the scan flag.
        if (m_bAuxRecording) m_bE2On = m_bI2On = 0;
        LimitTwoChannelSampleInterval(m_fSampleInterval, m_bE2On || m_bI2On, 12, warn);
        break;
    case TECH_SSF:
        // These caps apply without a warning: a sweep rate of 8 becomes 5, and rates at or below 5
        // stay.
        if (m_bE2On) {
            for (float& rate : m_fSweepRate)
                if (double(rate) > 5.0) rate = 5.0f;
            // The step sample interval.
            if (double(m_fRunTime) < 0.0002) m_fRunTime = 0.0002f;
        }
        break;
    case TECH_STEP:
        // Raised silently, and before CheckStepPointBudget below, which has to count points with
        // the final interval. 0.0002f widened is slightly under 0.0002, so a second pass enters
        // here again but stores the same value.
        if (SecondElectrodeOn(*this) && double(m_fSampleInterval) < 0.0002) m_fSampleInterval = 0.0002f;
        break;
    default: break;
    }

    // Grids and limits.
    switch (m_nTechnique) {
    case TECH_CV:
    case TECH_LSV: CheckSweepIntervalLadder(m_fSampleInterval); break;
    case TECH_SCV: qrx::CheckStaircaseIncrement(m_fIncrE, m_fPulsePeriod); break;
    case TECH_CA:
    case TECH_CC: qrx::CheckPulseWidthLadder(m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    // Widths and period go onto their grid before the next switch checks the pulse timing, so that
    // check works on the final grid values.
    case TECH_DNPV: SnapPulseGrid(m_fIncrE, m_fPulseWidth, m_fPulseWidth2, m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(m_fIncrE); break;
    case TECH_HMV: CheckHydrodynamicModulation(m_fIncrE, m_fRotationRate, m_fAmplitude); break;
    case TECH_BE: CheckBulkElectrolysis(m_fSampleInterval, m_fHoldTime); break;
    case TECH_IT:
    case TECH_OCPT: CheckTimeBaseRunTime(m_fRunTime, m_fSampleInterval, ZeroValuePolicy::SkipRule); break;
    case TECH_TPA: CheckTriplePulsePolarity(m_fIncrE, m_fFinalE, m_fStepE[2], m_fInitPolarity); break;
    case TECH_SSTEP: qrx::CheckSpecialSteps(m_fStepTime, m_fSweepRate, m_fCycles, env.dataLength); break;
    case TECH_IMP:
        // The limiter below tests only the high frequency, so the two must be in order before it
        // runs.
        OrderImpedanceFrequencies(m_fHighFreq, m_fLowFreq);
        LimitGalvanostaticImpedance(m_nImpMode, m_fHighFreq, m_fLowFreq, 15, warn);
        break;
    case TECH_IMPT:
        // Element 5: the cycles below 10 Hz.
        qrx::CheckImpedanceTimeInterval(m_fFrequency, m_fSampleInterval, m_fAvrgCycles[5], 2.0f,
                                        ZeroValuePolicy::SkipRule);
        break;
    case TECH_PSC:
        CheckProbeZeroTravel(m_fXDistance, 4, warn);
        // Direction 2 is the Z scan; the mode restriction applies to this one model only.
        if (m_nModel == kModelNumberSm20 && m_nScanDirection == 2) {
            // A Z scan cannot regulate on current (2) or impedance (4).
            static constexpr std::array<int, 2> kNoZScan{2, 4};
            CheckProbeZScanMode(m_nSecmMode, kNoZScan, 8, warn);
        }
        break;
    case TECH_SECM:
    case TECH_SPC:
        qrx::CheckProbeGrid(m_fIncrDist, m_fXDistance, m_fYDistance, ZeroValuePolicy::SkipRule, kProbeImageIncrDistMin,
                            ProbeGridWarnings{2, 3}, warn);
        break;
    default: break;
    }

    // Pulse timing and the probe's second channel.
    switch (m_nTechnique) {
    // The period has already been through CheckStaircaseIncrement above, so the sample width is
    // checked against the corrected period.
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: qrx::CheckPulseTiming(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DNPV: CheckDoublePulseThirds(m_fPulseWidth, m_fPulseWidth2, m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_SECM:
    case TECH_PSC: {
        // Second current refused per mode: constant current, impedance, constant impedance.
        static constexpr std::array<ProbeModeRule, 3> kNoSecondCurrent{{{2, 11}, {3, 14}, {4, 11}}};
        // Each pair in the table is a probe mode and its warning number: modes 2 and 4 share
        // warning 11, and mode 3 has 14.
        qrx::CheckProbeChannels(m_nSecmMode, m_bI2On, m_bE2On, ProbeChannelRules{1, 10, kNoSecondCurrent}, warn);
        break;
    }
    default: break;
    }

    // Multi-potential steps: the points inside the data length and each step's inside 16 bits.
    if (m_nTechnique == TECH_STEP)
        CheckStepPointBudget(
            m_fSampleInterval, m_fCycles, m_fStepTime, m_fStepTime2, env, [this] { ShowAdjustMessage(20); },
            StepSumPrecision::Double, ZeroValuePolicy::SkipRule);

    // The probe motor moves at most 3000 um/s, unless a probe pulse is timed.
    if ((m_nTechnique == TECH_SECM || m_nTechnique == TECH_PSC) && !(m_fPulseDuration > 0.0f) &&
        !(m_fPulse2Duration > 0.0f))
        qrx::CheckProbeMotorSpeed(m_fIncrDist, m_fIncrTime, ZeroValuePolicy::SkipRule, kProbeImageIncrDistMin, 17, warn,
                                  3000.0f);
}

} // namespace qrx
