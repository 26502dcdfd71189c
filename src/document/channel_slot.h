// One slot of the multi-channel store: the values of one channel of a multi-channel
// instrument that selecting the channel copies into the present set and the document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/param_set.h"
#include "platform/memory/zeroed_array.h"

namespace qrx {

// The present-set fields a channel keeps, each under the present set's own name and type:
// the slot declares its members from this list and selecting the channel copies them back
// through it, so the two cannot drift apart. The slot's step potentials (six, not the
// present set's twenty) and what goes elsewhere than the present set are declared apart.
// clang-format off
#define QRX_CHANNEL_PRESENT_FIELDS(X)                                                          \
    X(m_nTechnique) X(m_bAutoSensitivity)                                                      \
    X(m_fInitE) X(m_fFinalE) X(m_fHighE) X(m_fLowE) X(m_fScanRate) X(m_fInitPN) X(m_fSegments) \
    X(m_fSampleInterval) X(m_fRunTime) X(m_fCurrent) X(m_fCurrent2)                            \
    X(m_fHighEHoldTime) X(m_fLowEHoldTime) X(m_fSegInitE) X(m_fSegFinalE) X(m_fStepT)          \
    X(m_nPointCount) X(m_nExtraPoints) X(m_nSensIndex) X(m_nSwitchBy)                          \
    X(m_nRunYear) X(m_nRunMonth) X(m_nRunDay) X(m_nRunHour) X(m_nRunMinute) X(m_nRunSecond)    \
    X(m_bFreezeX) X(m_bFreezeY) X(m_bFreeze3) X(m_fFreezeX) X(m_fFreezeY)                      \
    X(m_bUserTitleX) X(m_bUserTitleY) X(m_bCurrentDensity) X(m_fElectrodeArea)                 \
    X(m_nFirstSegment) X(m_nLastSegment) X(m_nSpectrumOpt)                                     \
    X(m_strTechAbbrev) X(m_strTechName) X(m_strHeader) X(m_strNote)                            \
    X(m_strTitleX) X(m_strTitleY) X(m_strUnitX) X(m_strUnitY)
// clang-format on

struct ChannelSlot {
#define QRX_CHANNEL_DECLARE(name) decltype(ParamSet::name) name{};
    QRX_CHANNEL_PRESENT_FIELDS(QRX_CHANNEL_DECLARE)
#undef QRX_CHANNEL_DECLARE
    // Step potentials of the channel file's parameter table (entries 2..7): the first six of
    // the present set's.
    float m_fStepE[6] = {};
    // The channel's further parameters (entries 15 and 38..40 of a channel file's parameter
    // table): kept with the channel, not taken into the present set.
    float m_fFurtherParams[4] = {};
    int32_t m_bFourierSpectrum = 0; // processing-history entry 15
    // document values
    int32_t m_nPlotKind = 0;
    int32_t m_nPlotKind2 = 0;
    int32_t m_bInvertX = 0;
    int32_t m_bInvertY = 0;
    // the window title and the reference electrode (a program-wide setting)
    std::string m_strTitleText;
    std::string m_strRefElectrode;
    // The channel's data, the store's own: nothing of the present data (a file opened, a
    // processing command) writes them. The document makes them with its data arrays, as
    // zero pages that take memory only where a multi-channel acquisition or file writes.
    ZeroedFloatArray m_pX;
    ZeroedFloatArray m_pY;
    ZeroedIntArray m_pPointState;
};

constexpr int kChannelCount = 8;

// The present-set fields the slot keeps (the list above and the step potentials) into `to`.
void CopyChannelFields(const ChannelSlot& from, ParamSet& to);

// Sensitivity (A/V) of a multi-channel instrument's sensitivity index: 0 is 5 A/V, then
// decades from 1 A/V at index 1 to 1e-9 A/V at index 10; any other index gives 1e-3.
float ChannelSensIndexToAmpsPerVolt(int32_t index);

} // namespace qrx
