// A small parameter record on the series frame: a handful of the shared fields, three
// technique cases on dialogs of the technique catalogue (cyclic voltammetry in its one- and
// two-channel form, linear sweep and the amperometric i-t curve) and one on a dialog class
// the tests stand in for. It shows the frame on its own: the table of techniques, the edit
// protocol, the sensitivity scale as data, the warning table and the checks with the
// program-wide settings.
#pragma once

#include <array>

#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/adjust_messages.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamToy {
public:
    int m_bAutoSens = 0;
    int m_bAuxRecording = 0;
    int m_bTwoChannel = 0;
    int m_iTechnique = 0;
    int m_iSensIndex = 5;
    int m_iSensIndex2 = 15;
    int m_iModel = 0;
    int m_iScalesDuringRun = 3;
    float m_fInitE = 0.0f;
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f;
    float m_fLowE = 0.0f;
    float m_fScanRate = 0.1f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 2.0f;
    float m_fSegments = 2.0f;
    float m_fSampleInterval = 0.001f;
    float m_fSensitivity = 1e-6f;
    float m_fSensitivity2 = 1e-6f;
    float m_fQuietTime = 2.0f;
    float m_fRunTime = 400.0f;
    float m_fFrequency = 100.0f;
    std::array<float, 6> m_fBandCycles{10, 5, 2, 1, 1, 1};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};

    // The technique id of the case whose dialog the tests stand in for: a value-table list,
    // a count shown a tenth up, a member that only comes back.
    static constexpr int kBandsTechnique = 14;
    // Multi-potential steps: no dialog, but a check bounded by the data length.
    static constexpr int kStepsTechnique = 29;

    // Which message an id without a case gives: the two policies of the series.
    NoCaseNotice m_noCaseNotice = NoCaseNotice::Silent;

    FieldList Fields();
    static const TechniqueTable& Table();
    static const SensitivityScale& Scale();      // channel 1: the decades, kept below the last
    static const SensitivityScale& Scale2();     // channel 2: 1-2-5 from 0.1 A/V, last entry below
    static const AdjustMessageTable& Messages(); // warnings 21 and 22

    // 1 after OK (or for an id without a case), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);
    void SetSensitivityIndex();
    void SetSensitivityIndex2();
    void ApplySensitivityIndexes();
    void ShowAdjustMessage(int index);
};

} // namespace qrx
