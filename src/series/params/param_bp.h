// The parameter record of the first bipotentiostat generation (CParamBp), and what its later
// generations (param_bp_a.h, param_bp_b.h, param_bp_c.h) build their tables and checks from.
// The second working electrode is switched on by m_bElectrodeOn2, holds its potential in
// m_fStepE[1] and has its own scale in m_iSensIndex2 / m_fSensitivity2.
#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "link/protocol_constants.h"
#include "series/params/record_fields.h"
#include "series/params/table_makers.h"
#include "series/params/technique_table.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamBp {
public:
    int m_bElectrodeOn2 = 0;
    int m_bI2On = 0;
    int m_bAutoSens = 0;
    int m_bZeroCorrection = 0;
    int m_bCompleteCycles = 0;
    std::array<int, 9> m_iImpSensIndex{}; // highest band first, 0 automatic
    int m_iTechnique = 0;
    int m_iSensIndex = 5;
    int m_iSensIndex2 = 5;
    int m_iSensScaleSet = 1; // the dialogs' list: 1 decades, 2 1-2-5
    float m_fInitE = 0.0f;
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f;
    float m_fLowE = 0.0f;
    float m_fScanRate = 0.1f;
    float m_fIncrE = 0.004f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 2.0f;
    float m_fSegments = 2.0f;
    float m_fItSampleInterval = 0.001f;
    float m_fSampleInterval = 0.001f;
    float m_fSensitivity = 1e-6f;
    float m_fSensitivity2 = 1e-6f;
    float m_fQuietTime = 2.0f;
    float m_fPulseWidth = 0.25f;
    float m_fPulseWidth2 = 0.25f;
    float m_fSampleWidth = 0.0167f;
    float m_fRunTime = 400.0f;
    float m_fPulsePeriod = 0.2f;
    float m_fAmplitude = 0.025f;
    float m_fFrequency = 100.0f;
    float m_fEndCurrentRatio = 0.0f;
    float m_fPreelecE = 0.0f;
    float m_fPreelecTime = 0.0f; // also the Tafel hold time at Final E
    float m_fLowFreq = 1.0f;
    float m_fHighFreq = 10000.0f;
    float m_fTime1To100Hz = 1.0f;
    // Element 0: below 10 Hz; then 0.1-1 Hz down to 0.0001-0.001 Hz.
    std::array<float, 5> m_fBandCycles{10, 5, 2, 1, 1};
    float m_fDepositE = 0.0f;
    float m_fDepositTime = 0.0f;
    float m_fCathodicCurrent = 0.0f;
    float m_fAnodicCurrent = 0.0f;
    float m_fRotationRate = 0.0f;
    int m_iModel = kModelNumberBp00;
    int m_iScalesDuringRun = 3;
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};
    std::array<float, 6> m_fSweepFinalE{};
    std::array<float, 6> m_fSweepScanRate{};

    FieldList Fields();
    static const TechniqueTable& Table();
    static const SensitivityScale& Scale();  // decades 0.1 .. 1e-12 A/V, the last one below
    static const SensitivityScale& Scale2(); // decades 0.1 .. 1e-7 A/V, the last one below

    // 1 after OK (or for an id without a case), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void SetSensitivityIndex();
    void SetSensitivityIndex2();
    void ApplySensitivityIndexes();
};

// The building blocks of the bipotentiostat records' technique tables.
namespace bp {

using table_makers::Constant;
using table_makers::MinusOne;
using table_makers::Same;
using table_makers::Whole;

// `target` becomes 0 when `flag` is set and `field` (over `divisor` when named) is above /
// below `threshold`; a flag that clears itself names itself as `flag` and `target`.
FieldRule ClearAbove(RulePhase phase, const char* flag, const char* field, double threshold, const char* divisor = "");
FieldRule ClearBelow(RulePhase phase, const char* flag, const char* field, double threshold);
// With `flag` set and `field` above / below `threshold`, `target` becomes 0.
FieldRule ClearOtherAbove(RulePhase phase, const char* flag, const char* field, double threshold, const char* target);
FieldRule ClearOtherBelow(RulePhase phase, const char* flag, const char* field, double threshold, const char* target);
// With `flag` set, `target` is raised to at least `value`.
FieldRule AtLeast(RulePhase phase, const char* flag, const char* target, double value);

// The 1-2-5 scale of the later generations: 0.1, 0.05, 0.02, 0.01 ... 1e-12 A/V (34 values),
// and its ladder: a value above the next lower entry's digits followed by 01 takes the entry.
std::span<const float> Values125();
std::span<const SensLadderRow> Ladder125();

using Bindings = std::vector<MemberBinding>;
// `count` elements: member[memberFirst + k] with field[fieldFirst + k] (a plain member when
// `member` has no brackets to index: pass memberFirst < 0).
Bindings Elements(const char* member, const char* field, int count, BindKind kind = BindKind::Same, int memberFirst = 0,
                  int fieldFirst = 0);
Bindings Join(std::initializer_list<Bindings> parts);

// One technique case.
using table_makers::Case;

// The cyclic and linear sweeps of generations B and C show the record's values as they were
// and only the option flags as the rules before the dialog left them: a value those rules
// raised stays in the record after Cancel, while OK replaces it by the dialog's own. Otherwise
// as RunTechniqueTable.
EditOutcome RunCaseWithValuesBeforeRules(const TechniqueCase& c, const FieldList& fields, RecordDialogRunner runner,
                                         std::vector<std::string>& notes);

// One case of generations B and C: stripping analysis takes a negative stripping current
// (`current1`) as its magnitude before the dialog (kept after Cancel); cyclic and linear
// sweeps run as RunCaseWithValuesBeforeRules; the others as RunTechniqueTable.
EditOutcome RunLaterGenerationCase(const TechniqueTable& table, int technique, const FieldList& fields, float& current1,
                                   std::vector<std::string>& notes);

// Sweep-step functions with the second electrode on: every sweep faster than 5 V/s runs at
// 5 V/s and the steps are sampled at 0.2 ms or slower.
void LimitSweepStepsForElectrode2(int electrodeOn2, std::array<float, 6>& sweepScanRates, float& stepSampleInterval);

// The i-t run time of the first two generations: up to 1e6 s down to 1 ms (the sample
// interval is not tied to it).
void SnapRunTime(float& runTime);

// Multi-potential steps sample at 0.2 ms or slower.
void RaiseStepSampleInterval(float& sampleInterval);

} // namespace bp

} // namespace qrx
