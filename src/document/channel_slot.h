// One slot of the multi-channel store: the values of one channel of a multi-channel
// instrument that selecting the channel copies into the present set and the document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrx {

struct ChannelSlot {
    int32_t m_nTechnique = 0;
    int32_t m_bAutoSensitivity = 0;
    float m_fInitE = 0;
    float m_fFinalE = 0;
    float m_fStepE[6] = {};
    float m_fSegInitE[6] = {};
    float m_fSampleInterval = 0;
    float m_fRunTime = 0;
    float m_fCurrent = 0;
    float m_fCurrent2 = 0;
    float m_fHighE = 0;
    float m_fLowE = 0;
    float m_fScanRate = 0;
    float m_fHighEHoldTime = 0;
    float m_fLowEHoldTime = 0;
    float m_fStepT[6] = {};
    float m_fSegFinalE[6] = {};
    float m_fInitPN = 0;
    float m_fSegments = 0;
    // The channel's further parameters (entries 15 and 38..40 of a channel file's parameter
    // table): kept with the channel, not taken into the present set.
    float m_fFurtherParams[4] = {};
    int32_t m_nPointCount = 0;
    int32_t m_nExtraPoints = 0;
    int32_t m_nSensIndex = 0;
    int32_t m_nSwitchBy = 0;
    int32_t m_nRunYear = 0;
    int32_t m_nRunMonth = 0;
    int32_t m_nRunDay = 0;
    int32_t m_nRunHour = 0;
    int32_t m_nRunMinute = 0;
    int32_t m_nRunSecond = 0;
    int32_t m_bFreezeX = 0;
    int32_t m_bFreezeY = 0;
    int32_t m_bFreeze3 = 0;
    int32_t m_bUserTitleX = 0;
    int32_t m_bUserTitleY = 0;
    int32_t m_bCurrentDensity = 0;
    float m_fFreezeX[2] = {};
    float m_fFreezeY[2] = {};
    float m_fElectrodeArea = 0;
    int32_t m_nFirstSegment = 0;
    int32_t m_nLastSegment = 0;
    int32_t m_bFourierSpectrum = 0; // processing-history entry 15
    int32_t m_nSpectrumOpt[3] = {};
    // document values
    int32_t m_nPlotKind = 0;
    int32_t m_nPlotKind2 = 0;
    int32_t m_bInvertX = 0;
    int32_t m_bInvertY = 0;
    // texts
    std::string m_strTitleText;
    std::string m_strTechAbbrev;
    std::string m_strTechName;
    std::string m_strHeader;
    std::string m_strNote;
    std::string m_strTitleX;
    std::string m_strTitleY;
    std::string m_strRefElectrode;
    std::string m_strUnitX;
    std::string m_strUnitY;
    // The channel's data. Channel 1 keeps its Y data in the document's second-curve raw
    // array, so its own m_pY stays empty. Nothing allocates these until a multi-channel
    // acquisition or file fills the store.
    std::vector<float> m_pX;
    std::vector<float> m_pY;
    std::vector<int32_t> m_pPointState;
};

constexpr int kChannelCount = 8;

// Sensitivity (A/V) of a multi-channel instrument's sensitivity index: 0 is 5 A/V, then
// decades from 1 A/V at index 1 to 1e-9 A/V at index 10; any other index gives 1e-3.
float ChannelSensIndexToAmpsPerVolt(int32_t index);

} // namespace qrx
