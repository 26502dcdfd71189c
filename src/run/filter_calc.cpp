#include "run/filter_calc.h"

#include <algorithm>

namespace qrx {

namespace {

constexpr int kLargestStage = 12;
constexpr int kLargestRelation = 6;

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

} // namespace

void CFilterCalc::ChooseGainStages()
{
    // Channel 1's converter code c measures 10^-c A/V and its index k stands for
    // 10^-(k+1) A/V; channel 2's code is one decade off, so its index is its code.
    m_nStage1 = Clamp(m_nSensIndex1 + 1, 0, kLargestStage);
    m_nStage2 = Clamp(m_nSensIndex2, 0, kLargestStage);
    m_nGainA1 = m_nGainB1 = m_nGainC1 = 0;
    m_nGainA2 = m_nGainB2 = m_nGainC2 = 0;
    m_nModuleWord1 = 0;
    m_nModuleWord2 = 1;
}

int CFilterCalc::AutoPotentialFilter() { return 1; }

int CFilterCalc::AutoSignalFilter() { return 1; }

int CFilterCalc::AutoSignalFilter2() { return 1; }

int CFilterCalc::AutoIeFilter()
{
    ChooseGainStages();
    return ChannelOneTail(1, true);
}

int CFilterCalc::AutoIeFilter2()
{
    ChooseGainStages();
    return ChannelTwoTail(1);
}

int CFilterCalc::ManualIeFilter()
{
    if (m_nGainMode == 1 || m_nGainMode == 2) {
        m_nIeRelation1 = 0;
        return 1;
    }
    ChooseGainStages();
    if (m_nIeFilterSel1 == 1) {
        m_nIeRelation1 = 0;
        return 1;
    }
    return ChannelOneTail(m_nIeFilterSel1, false);
}

int CFilterCalc::ManualIeFilter2()
{
    ChooseGainStages();
    return ChannelTwoTail(m_nIeFilterSel2);
}

int CFilterCalc::ChannelOneTail(int r, bool finalStep)
{
    // The filter sits behind the converter: its index counts against the converter stage.
    r = Clamp(r, 1, 8);
    int relation = r + 5 - m_nStage1;
    if (relation > kLargestRelation) {
        relation = kLargestRelation;
        r = m_nStage1 + 1;
    } else if (relation < 1) {
        relation = 0;
        r = 1;
    }
    r = Clamp(r, 1, 8);
    if (finalStep && r == 1) relation = 0;
    m_nIeRelation1 = relation;
    return r;
}

int CFilterCalc::ChannelTwoTail(int r)
{
    r = Clamp(r, 1, 8);
    int relation = r + 4 - m_nStage2;
    if (relation > kLargestRelation) {
        relation = kLargestRelation;
        r = m_nStage2 + 2;
    } else if (relation < 1) {
        relation = 0;
        r = 1;
    }
    r = Clamp(r, 1, 8);
    if (r == 1) relation = 0;
    m_nIeRelation2 = relation;
    return r;
}

} // namespace qrx
