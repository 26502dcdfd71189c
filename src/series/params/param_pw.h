// The parameter record of the power potentiostat series, first generation: one current
// channel, 24 technique ids, most in the series' own dialogs, A.C. and second harmonic A.C.
// voltammetry in analyzer-series dialogs, sweep-step functions and multi-current steps in the
// shared dialogs. Its sensitivity list has eleven values, 0.2 A/V then the decades 0.01 ..
// 1e-11 A/V. The checks also hold rules for ids no dialog offers (hydrodynamic modulation,
// impedance, impedance - time, special step functions), for a caller that fills the fields
// itself. It checks silently.
//
// A dialog whose "Sensitivity (A/V)" list is not the record's scale gets the list position
// nearest the record's value, and its choice comes back as the record's entry for the chosen
// value, so that the index always means the record's own table.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"
#include "techniques/technique_id.h"

namespace qrx {

class CParamPw {
public:
    int m_bOpenCircuitCleaning = 0;
    int m_bOpenCircuitCleaning2 = 0;
    int m_bAutoSens = 0;
    int m_bAuxRecording = 0; // no dialog shows it; the cyclic voltammetry rules act on it
    int m_bCompleteCycles = 0;
    int m_bOcpCenter = 0;
    int m_iTechnique = 0;
    int m_iSensIndex = 15; // outside the table until an edit or SetSensitivityIndex
    int m_iCurrentSwitchingPriority = 0;
    float m_fInitE = 0.0f;
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f;
    float m_fLowE = 0.0f;
    float m_fScanRate = 0.1f;
    float m_fIncrE = 0.004f;
    float m_fInitPolarity = 0.0f;
    float m_fCycles = 1.0f;
    float m_fSegments = 1.0f;
    float m_fItSampleInterval = 0.001f;
    float m_fSampleInterval = 0.001f;
    float m_fSensitivity = 2.0f;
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
    float m_fPreelecTime = 0.0f;
    float m_fLowFreq = 1.0f;
    float m_fHighFreq = 10000.0f;
    std::array<float, 5> m_fBandCycles{10, 5, 2, 1, 1};
    float m_fDepositE = 0.0f;
    float m_fDepositTime = 0.0f;
    float m_fCathodicCurrent = 0.0f;
    float m_fAnodicCurrent = 0.0f;
    float m_fRotationRate = 0.0f;
    int m_iScalesDuringRun = 3;
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fSweepInitE{};
    std::array<float, 6> m_fSweepFinalE{};
    std::array<float, 6> m_fSweepScanRate{}; // special step functions: per-step sampling widths, s

    FieldList Fields();
    static const TechniqueTable& Table();
    // 0.2, 0.01, 0.001 .. 1e-11 A/V; a value takes the entry whose half (a quarter for the
    // first) it exceeds.
    static const SensitivityScale& Scale();

    int EditParameters();
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);
    void SetSensitivityIndex();
    void ApplySensitivityIndexes();

protected:
    // A technique whose dialog lists its own sensitivity values.
    struct ForeignList {
        int technique;
        std::span<const float> values; // position -> A/V
    };
    // The analyzer dialogs' 0.1, 0.05, 0.02 .. 1e-12 A/V and the sweep-step dialog's 0.2 A/V
    // and decades 0.01 .. 1e-12 A/V.
    static std::span<const float> AnalyzerList();
    static std::span<const float> PowerStepList();

    // The list position for the record's `index`: the entry nearest (by ratio) the record's
    // value; an index outside the record's table is handed on as it is.
    static int PositionForIndex(const SensitivityScale& scale, std::span<const float> list, int index);
    // The record's index for list `position`: the entry's value on the record's ladder (below
    // the ladder, its last entry); a position outside the list comes back as it is.
    static int IndexForPosition(const SensitivityScale& scale, std::span<const float> list, int position);

    // The edit of a record R of this series: the table's case runs with the index translated
    // for the techniques of `lists`; `psaMagnitude` turns a negative stripping current into
    // its magnitude before the stripping analysis dialog opens.
    template <class R>
    static int EditWithLists(R& r, std::span<const ForeignList> lists, bool psaMagnitude);

    // What sets the checks of the generations apart.
    struct CheckVariant {
        bool normaliseAcv;    // A.C. voltammetry's frequency normalised, not only SHACV's
        bool specialSteps;    // the special step functions rule
        bool stepPointBudget; // the multi-potential steps' data-point budget, with its warning
    };
    void RunChecks(const ParamCheckEnvironment& environment, const CheckVariant& variant);
};

template <class R>
int CParamPw::EditWithLists(R& r, std::span<const ForeignList> lists, bool psaMagnitude)
{
    std::vector<std::string> notes;
    return RunEditProtocol(
        r, r.m_iTechnique, R::Table().noCase,
        [&](R& rec) {
            if (psaMagnitude && rec.m_iTechnique == TECH_PSA && rec.m_fCathodicCurrent < 0.0f)
                rec.m_fCathodicCurrent = -rec.m_fCathodicCurrent;
            const ForeignList* list = nullptr;
            for (const ForeignList& l : lists)
                if (l.technique == rec.m_iTechnique) list = &l;
            if (!list)
                return RunTechniqueTable(R::Table(), rec.m_iTechnique, rec.Fields(), CurrentRecordDialogRunner(),
                                         notes);
            // The dialog sees a list position in place of the record's index.
            int position = PositionForIndex(R::Scale(), list->values, rec.m_iSensIndex);
            const FieldList all = rec.Fields();
            FieldList fields;
            for (const FieldSlot& s : all.Slots()) {
                if (s.name == "m_iSensIndex") fields.Add(s.name, position);
                else if (s.real) fields.Add(s.name, *s.real);
                else fields.Add(s.name, *s.whole);
            }
            const EditOutcome outcome =
                RunTechniqueTable(R::Table(), rec.m_iTechnique, fields, CurrentRecordDialogRunner(), notes);
            if (outcome == EditOutcome::Edited) rec.m_iSensIndex = IndexForPosition(R::Scale(), list->values, position);
            return outcome;
        },
        [](R& rec) { rec.ApplySensitivityIndexes(); }, [](R& rec) { rec.CheckParameters(); });
}

} // namespace qrx
