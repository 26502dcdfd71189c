// The parameter record of the battery-tester series: eight independent channels that each run
// their own technique. The record holds the working set being edited for the active channel
// and, beside it, a slot of stored parameters per channel. An edit opens the series' dialog of
// the technique; its "Also apply to" boxes choose the channels; after the checks the working
// set is stored into the slot of every chosen channel that is not busy, with the technique's
// abbreviation and long name. The record never turns a sensitivity index into a value.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "series/params/record_fields.h"
#include "series/params/series_records.h"
#include "series/params/technique_table.h"
#include "techniques/adjust_messages.h"
#include "techniques/param_check_environment.h"
#include "techniques/sensitivity.h"

namespace qrx {

class CParamBt {
public:
    static constexpr int kChannels = 8;
    static constexpr int kSteps = 12;

    int m_bEnableFinalE = 0;  // no dialog of this record exchanges it
    int m_iActiveChannel = 0; // 0..7, the channel whose set is edited
    int m_iTechnique = 0;
    // The dialogs list "1.0e+1" downwards; index 4 is the default.
    int m_iSensIndex = 4;
    int m_iSensIndex2 = 4;
    float m_fInitE = 0.0f; // also the "Charge-Discharge E (V)" of i-t
    float m_fFinalE = 0.0f;
    float m_fHighE = 0.0f;
    float m_fLowE = 0.0f;
    float m_fScanRate = 0.1f;
    float m_fInitPolarity = 0.0f;     // sweeps: 0 negative, 1 positive; CP: 0 discharge, 1 charge
    float m_fSegments = 2.0f;         // sweep segments, CP segments or step cycles
    float m_fSampleInterval = 0.001f; // V for the sweeps, s otherwise
    float m_fSensitivity = 1e-6f;     // read and set by SetSensitivityIndex only
    float m_fSensitivity2 = 1e-6f;    // SetSensitivityIndex2 only
    float m_fRunTime = 400.0f;
    float m_fChargingCurrent = 0.0f;
    float m_fDischargingCurrent = 0.0f;
    // Step potentials (V) or currents (A) of steps 1 to 12.
    std::array<float, kSteps> m_fStepE{};
    // Step times of steps 1 to 12; chronopotentiometry keeps the charge time in element 0 and
    // the discharge time in element 1.
    std::array<float, kSteps> m_fStepTime{};
    float m_fHighEHoldTime = 0.0f;
    float m_fLowEHoldTime = 0.0f;
    // The "CH1" to "CH8" boxes of "Also apply to" as the last confirmed edit left them.
    std::array<int, kChannels> m_bApplyToChannel{};

    // The channel slots, element c for channel c; the two step arrays step-major (element
    // step * 8 + c).
    std::array<int, kChannels> m_iChTechnique{};
    std::array<int, kChannels> m_iChSensIndex{};
    std::array<int, kChannels> m_iChCurrentSwitchingPriority{};
    std::array<float, kChannels> m_fChInitE{};
    std::array<float, kChannels> m_fChFinalE{};
    std::array<float, kSteps * kChannels> m_fChStepE{};
    std::array<float, kChannels> m_fChSampleInterval{};
    std::array<float, kChannels> m_fChRunTime{};
    std::array<float, kChannels> m_fChChargingCurrent{};
    std::array<float, kChannels> m_fChDischargingCurrent{};
    std::array<float, kChannels> m_fChHighE{};
    std::array<float, kChannels> m_fChLowE{};
    std::array<float, kChannels> m_fChScanRate{};
    std::array<float, kChannels> m_fChHighEHoldTime{};
    std::array<float, kChannels> m_fChLowEHoldTime{};
    std::array<float, kSteps * kChannels> m_fChStepTime{};
    std::array<float, kChannels> m_fChInitPolarity{};
    std::array<float, kChannels> m_fChSegments{};
    std::array<std::string, kChannels> m_sChText;          // emptied by every store
    std::array<std::string, kChannels> m_sChTechnique;     // "CV", "CP" ...
    std::array<std::string, kChannels> m_sChTechniqueName; // "Cyclic Voltammetry" ...

    int m_iCurrentSwitchingPriority = 0; // 0 potential, 1 time

    FieldList Fields();
    // The slots' texts by name ("m_sChTechnique[2]"), channel by channel.
    std::vector<std::pair<std::string, std::string>> Texts() const;
    static const TechniqueTable& Table();
    // Both channels: 0.1 .. 1e-12 A/V; a value not above 1.001e-13 keeps index and value.
    static const SensitivityScale& Scale();
    static const AdjustMessageTable& Messages(); // warnings 1 to 3

    // 1 after OK (or for an id without a dialog), 0 after Cancel. After the checks the working
    // set goes into the slot of every chosen channel that `channelBusy` of the check
    // environment does not mark busy; Cancel stores nothing.
    int EditParameters();
    // Copies the working set, with the technique's names, into the slot of channel `channel`
    // (0..7; any other channel is ignored).
    void StoreChannelParameters(int channel);
    // StoreChannelParameters for every channel chosen in m_bApplyToChannel that is not busy.
    void StoreChosenChannels(const ParamCheckEnvironment& environment);
    void CheckParameters();
    void SetSensitivityIndex();
    void SetSensitivityIndex2();
    // Nothing: an edit leaves the sensitivity values as they are.
    void ApplySensitivityIndexes() {}
    void ShowAdjustMessage(int index);
};

// The record behind qrx-record-cli and the fuzz target: `store` stores into the chosen
// channels that are not busy, and the slots' texts are shown with the fields.
class BtRecordHandle : public RecordHandle<CParamBt> {
public:
    bool Store() override;
    std::vector<std::pair<std::string, std::string>> Texts() override { return r_.Texts(); }
};

} // namespace qrx
