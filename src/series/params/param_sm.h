// The parameter record of the scanning electrochemical microscope series Sm, first generation:
// the electrochemical techniques of one or two working electrodes beside the probe techniques
// (imaging, approach curve, scan curve, surface patterned conditioning). The Two-Channel flag
// picks, for seven techniques, the dialog with the second electrode's controls; 19 techniques in
// all, and any other id is refused with the invalid-technique box. Both channels use the
// decades from 1e-3 A/V down to 1e-12 A/V. The checks warn where two channels, a differential
// scan or the probe grid cannot do what was asked.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "link/protocol_constants.h"
#include "series/params/field_vocabulary.h"
#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/adjust_messages.h"
#include "techniques/check_families.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamSm {
public:
    int m_bTwoChannel = 0;
    int m_bElectrodeOn2 = 0;    // the second (substrate) electrode's potential is applied
    int m_bI2On = 0;            // the second current is recorded
    int m_bScan2 = 0;           // the second electrode scans or steps with the first
    int m_bDiffScan2 = 0;       // no dialog sets it; the sweep checks read it
    int m_bProbePulse = 0;      // approach and scan curves: probe pulse before each sample
    int m_bExtTrigger = 0;      // start on the external trigger
    int m_bReturnToOrigin = 0;  // the probe returns to its origin after the run
    int m_bApproachSurface = 0; // imaging: approach the surface first
    int m_bSwapElectrodes = 0;
    int m_bCompleteCycles = 0;
    int m_bNewPattern = 0; // surface patterned conditioning left through Create New Pattern
    int m_iModel = kModelNumberDt00;
    int m_iScalesDuringRun = 3;
    int m_iLongMove = 0;       // raster long travel: 0 X, 1 Y
    int m_iProbeMode = 0;      // 0 amperometry, 1 potentiometry, 2 constant current
    int m_iSamplingScheme = 0; // imaging: 0 one direction, 1 both
    int m_iScanAxis = 0;       // scan curve: 0 X, 1 Y, 2 Z
    int m_iStopMode = 0;       // how a probe movement ends on current (by technique)
    int m_iTechnique = 0;
    int m_iSensIndex = 4;
    int m_iSensIndex2 = 4;
    float m_fInitE = 0.0f; // BE: the electrolysis potential
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f; // OCPT: High E Limit
    float m_fLowE = 0.0f;  // OCPT: Low E Limit
    float m_fScanRate = 0.1f;
    float m_fIncrE = 0.004f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 2.0f;
    float m_fSegments = 2.0f;
    float m_fItSampleInterval = 0.001f;
    float m_fSampleInterval = 0.001f; // V or s; BE: data storage interval; SSF: sweep interval
    float m_fSensitivity = 1e-6f;
    float m_fSensitivity2 = 1e-6f;
    float m_fQuietTime = 2.0f;
    float m_fPulseWidth = 0.25f;
    float m_fPulseWidth2 = 0.25f;
    float m_fSampleWidth = 0.0167f;
    float m_fRunTime = 400.0f; // i-t, DPA, TPA, DDPA, OCPT; SSF: step sample interval
    float m_fPulsePeriod = 0.2f;
    float m_fAmplitude = 0.025f;
    float m_fFrequency = 100.0f;
    float m_fEndCurrentRatio = 0.0f; // %: BE end ratio, imaging and approach stop ratio
    float m_fPreelecE = 0.0f;
    float m_fPreelecTime = 0.0f;
    float m_fLowFreq = 1.0f;
    float m_fHighFreq = 10000.0f;
    float m_fTime1To100Hz = 1.0f;
    std::array<float, 5> m_fBandCycles{10, 5, 2, 1, 1}; // below 10 Hz, then 0.1-1 Hz down
    float m_fDepositE = 0.0f;
    float m_fDepositTime = 0.0f;
    float m_fCathodicCurrent = 0.0f;
    float m_fAnodicCurrent = 0.0f;
    float m_fRotationRate = 0.0f;
    // Two floats no dialog shows; the triple pulse check clears values below 10 ms.
    std::array<float, 2> m_fReserved{};
    std::array<float, 6> m_fStepE{}; // DPA, TPA, DDPA, SSF potentials; [1] electrode 2's potential
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100}; // also SPC hold times 1 and 2
    std::array<float, 6> m_fSweepInitE{};                           // SSF sweeps' Init E
    std::array<float, 6> m_fSweepFinalE{};                          // SSF sweeps' Final E
    std::array<float, 6> m_fSweepScanRate{};                        // SSF sweeps' scan rates
    float m_fProbeE = 0.0f;                                         // SPC: probe E1
    float m_fProbeE2 = 0.0f;
    float m_fSubstrateE = 0.0f; // SPC: substrate E1
    float m_fSubstrateE2 = 0.0f;
    float m_fPulseE = 0.0f;
    float m_fPulseDuration = 0.0f;
    float m_fDelayTime = 0.0f;
    float m_fIncrDist = 0.0f;  // um per probe step
    float m_fIncrTime = 0.0f;  // s per probe step
    float m_fXDistance = 0.0f; // um; scan curve: the travel distance
    float m_fYDistance = 0.0f; // um
    float m_fMaxIncr = 0.5f;   // um, largest approach step
    float m_fWithdrawDist = 50.0f;
    float m_fEndCurrentLevel = 0.0f;  // A: imaging end level, approach level, scan curve lower limit
    float m_fEndCurrentLevel2 = 0.0f; // A: scan curve upper limit
    float m_fCurrentTolerance = 5.0f; // %: constant-current imaging

    FieldList Fields();
    // The cases of one channel (every technique with a dialog) and the seven two-channel
    // cases that replace them when the Two-Channel flag is set.
    static const TechniqueTable& Table();
    static const TechniqueTable& TwoChannelTable();
    static const SensitivityScale& Scale(); // both channels
    static const AdjustMessageTable& Messages();

    // 1 after OK (or for an id without a case, after the invalid-technique box), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void SetSensitivityIndex();
    void SetSensitivityIndex2();
    void ApplySensitivityIndexes();
    void ShowAdjustMessage(int index);
};

// The pieces both generations of the series share.
namespace sm_record {

// The edit of a two-channel record: `before` adjusts the record before the case runs (it stays
// after Cancel); ids without a case show the invalid-technique box.
template <class R, class Before>
int EditTwoChannelRecord(R& record, Before before)
{
    std::vector<std::string> notes;
    return RunEditProtocol(
        record, record.m_iTechnique, NoCaseNotice::InvalidTechnique,
        [&notes, &before](R& r) {
            before(r);
            return RunTechniqueTable(
                TableForChannels(R::Table(), R::TwoChannelTable(), r.m_bTwoChannel, r.m_iTechnique), r.m_iTechnique,
                r.Fields(), CurrentRecordDialogRunner(), notes);
        },
        [](R& r) { r.ApplySensitivityIndexes(); }, [](R& r) { r.CheckParameters(); });
}
// The same with nothing adjusted before the case but what the table's rules say.
template <class R>
int EditTwoChannelRecord(R& record)
{
    return EditTwoChannelRecord(record, [](R&) {});
}

} // namespace sm_record

} // namespace qrx
