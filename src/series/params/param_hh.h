// The parameter record of the hand-held series, first generation: two sensitivity channels (the
// working electrode and electrode 2), thirteen techniques in the series' own dialogs, and for
// eight of them a pair of classes that the two-channel flag chooses between, the second with
// the "Electrode 2" group. Its checks are silent: the record has no warnings.
//
// The second generation (param_hh_a.h) builds its table on the cases below and opens its
// pairs through the same runner.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "series/params/record_fields.h"
#include "series/params/technique_table.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamHh {
public:
    int m_bTwoChannel = 0;
    int m_bElectrodeOn2 = 0;
    int m_bI2On = 0;
    int m_bScan2 = 0;
    int m_bCompleteCycles = 0;
    int m_iScalesDuringRun = 3;
    int m_iTechnique = 0;
    int m_iSensIndex = 4;
    int m_iSensIndex2 = 4;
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
    // Index 4 stands for 1e-7 A/V in this record's list; the value starts a decade higher and
    // the two come into step at the first confirmed edit or SetSensitivityIndex.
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
    // Pulse and cleaning potentials; element 1 is also the fixed potential of electrode 2.
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};

    FieldList Fields();
    static const TechniqueTable& Table();
    // Both channels: 1e-3 .. 1e-12 A/V; a value not above 5.001e-13 keeps index and value.
    static const SensitivityScale& Scale();

    // 1 after OK (or for an id without a dialog), 0 after Cancel.
    int EditParameters();
    void CheckParameters();
    void SetSensitivityIndex();
    void SetSensitivityIndex2();
    void ApplySensitivityIndexes();
};

// The binding makers of the hand-held tables.
namespace hand_held_table {
inline MemberBinding Same(const std::string& member, const std::string& field)
{
    return {member, field, BindKind::Same, 0, {}};
}
inline MemberBinding Whole(const std::string& member, const std::string& field)
{
    return {member, field, BindKind::Whole, 0, {}};
}
inline MemberBinding MinusOne(const std::string& member, const std::string& field)
{
    return {member, field, BindKind::MinusOne, 0, {}};
}
} // namespace hand_held_table

// The hand-held case of technique `id` (one of the thirteen above but cyclic voltammetry's
// electrode 2 group, which each generation gives its own) on the class `single` and, when
// `pair` is not empty, the two-channel class `pair` chosen by m_bTwoChannel.
TechniqueCase HandHeldCase(int id, const char* single, const char* pair);

// The members of the "Electrode 2" group of the two-channel classes; a one-channel class of a
// pair does not have them.
bool IsElectrode2Member(const std::string& member);

// Runs a hand-held dialog with the record's runner: a class that is not the two-channel class
// of one of `table`'s pairs is handed no electrode 2 members, so that one case serves both
// classes of a pair.
int RunHandHeldDialog(const TechniqueTable& table, const std::string& className, MemberBag& bag,
                      std::vector<std::string>& notes);

// EditParameters of a hand-held record R (the edit protocol of every series record, with its
// dialogs opened by RunHandHeldDialog).
template <class R>
int EditHandHeldRecord(R& record)
{
    std::vector<std::string> notes;
    return RunEditProtocol(
        record, record.m_iTechnique, R::Table().noCase,
        [&notes](R& r) {
            const RecordDialogRunner runner = [](const std::string& className, MemberBag& bag,
                                                 std::vector<std::string>& n) {
                return RunHandHeldDialog(R::Table(), className, bag, n);
            };
            return RunTechniqueTable(R::Table(), r.m_iTechnique, r.Fields(), runner, notes);
        },
        [](R& r) { r.ApplySensitivityIndexes(); }, [](R& r) { r.CheckParameters(); });
}

} // namespace qrx
