// The channel helpers of the eight-electrode records (CParamMu, CParamMuA): each electrode's
// sensitivity index and value on the electrode ladder, and the count of electrodes in use.
// A record derives from EightElectrodeChannels<itself> and gives the members m_iTechnique,
// m_bElectrodeOn .. m_bElectrodeOn8, m_bScan2 .. m_bScan8, m_iSensIndex .. m_iSensIndex8 and
// m_fSensitivity .. m_fSensitivity8.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "series/params/electrode_block.h"
#include "techniques/sensitivity.h"

namespace qrx {

template <class R>
class EightElectrodeChannels {
public:
    // Every electrode's value from its index.
    void ApplySensitivityIndexes()
    {
        const SensitivityScale& s = ElectrodeSensitivityScale();
        for (int n = 1; n <= 8; ++n) s.ApplyIndex(Self().*Index(n), Self().*Value(n));
    }
    // The ladder on channel 1 .. 8 (electrode n's value and index).
    void SetSensitivityIndex() { SetChannel(1); }
    void SetSensitivityIndex2() { SetChannel(2); }
    void SetSensitivityIndex3() { SetChannel(3); }
    void SetSensitivityIndex4() { SetChannel(4); }
    void SetSensitivityIndex5() { SetChannel(5); }
    void SetSensitivityIndex6() { SetChannel(6); }
    void SetSensitivityIndex7() { SetChannel(7); }
    void SetSensitivityIndex8() { SetChannel(8); }
    // SetSensitivityIndex of channel n (1..8); false for any other n.
    bool SetChannelSensitivityIndex(int n)
    {
        if (n < 1 || n > 8) return false;
        SetChannel(n);
        return true;
    }

    // The electrodes in use: electrode 1 when on, and each electrode 2..8 that is on or
    // follows electrode 1.
    int ActiveElectrodes() const
    {
        const R& r = static_cast<const R&>(*this);
        const std::array<std::pair<int, int>, 7> followers{{{r.m_bElectrodeOn2, r.m_bScan2},
                                                            {r.m_bElectrodeOn3, r.m_bScan3},
                                                            {r.m_bElectrodeOn4, r.m_bScan4},
                                                            {r.m_bElectrodeOn5, r.m_bScan5},
                                                            {r.m_bElectrodeOn6, r.m_bScan6},
                                                            {r.m_bElectrodeOn7, r.m_bScan7},
                                                            {r.m_bElectrodeOn8, r.m_bScan8}}};
        int n = r.m_bElectrodeOn ? 1 : 0;
        for (const auto& [on, scan] : followers)
            if (on || scan) ++n;
        return n;
    }

private:
    R& Self() { return static_cast<R&>(*this); }
    // Electrode n's (1..8) index and value members.
    static int R::*Index(int n)
    {
        static constexpr std::array<int R::*, 8> kIndex{&R::m_iSensIndex,  &R::m_iSensIndex2, &R::m_iSensIndex3,
                                                        &R::m_iSensIndex4, &R::m_iSensIndex5, &R::m_iSensIndex6,
                                                        &R::m_iSensIndex7, &R::m_iSensIndex8};
        return kIndex[std::size_t(n - 1)];
    }
    static float R::*Value(int n)
    {
        static constexpr std::array<float R::*, 8> kValue{&R::m_fSensitivity,  &R::m_fSensitivity2, &R::m_fSensitivity3,
                                                          &R::m_fSensitivity4, &R::m_fSensitivity5, &R::m_fSensitivity6,
                                                          &R::m_fSensitivity7, &R::m_fSensitivity8};
        return kValue[std::size_t(n - 1)];
    }
    void SetChannel(int n)
    {
        ElectrodeSensitivityScale().SetIndexFromValue(Self().m_iTechnique, Self().*Index(n), Self().*Value(n));
    }
};

} // namespace qrx
