// A.C. impedance dialogs of the other series: CImpLxA, CImpWk, CImpWkA, CImpWkB and CImpWkC.
// Each has the same five upper edits, then its own band table: cycle counts of the bands
// below 1 Hz, points per decade (typed in CImpLxA, chosen from a list elsewhere), averaging
// or time/cycles of the upper bands, and a manual sensitivity per band that the "Manual"
// button edits in a sub-dialog (CImpSnsLxA for CImpLxA, CImpSnsWkC for CImpWkC, CImpsnsWk for
// the rest). "Automatic" (508) shows whether every band is automatic (0); a click on it makes
// them so and never clears it.
//
// Band arrays are in band order, highest band first, whatever the order in which their
// controls are exchanged:
// - m_nBandSens: CImpLxA 11 bands from 100K - 1M Hz; CImpWk and CImpWkA 9 from 10K - 100K Hz
//   to 0.0001 - 0.001 Hz; CImpWkB and CImpWkC 10 from 10K - 100K Hz to 0.00001 - 0.0001 Hz.
//   -1 (no choice) counts as a manual choice and goes back to the caller as it is: the caller
//   must read a negative position as automatic before it indexes a table with it.
// - m_nCycles: 0.1 - 1 Hz, 0.01 - 0.1 Hz, 0.001 - 0.01 Hz, 0.0001 - 0.001 Hz (edits 466,
//   467, 468, 470) and, with five elements, 0.00001 - 0.0001 Hz (471).
// - m_nPointsIndex (positions in "12", "6", "4", "3", "2", "1", and "0" in CImpWkC): CImpWkA
//   and CImpWkB from 0.1 - 1 Hz down (lists 1068, 1071 to 1074); CImpWkC ten bands from
//   10K - 100K Hz (lists 1075 to 1079, then 1068, 1071 to 1074).
// - m_nPoints (CImpLxA, 0..100): eleven bands from 100K - 1M Hz (edits 1419 to 1429).
// - m_fAvrgCycles (CImpLxA): 100K - 1M Hz to 1 - 10 Hz (edits 283, 279, 280, 281, 282, 1409).
// - m_nTimeCycles (CImpWkC): 10K - 100K Hz to 1 - 10 Hz (edits 279, 280, 281, 282, 1409).
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

template <size_t Bands, size_t Cycles, size_t Points>
struct ImpBandFields {
    float m_fInitE = 0, m_fHighFreq = 0, m_fLowFreq = 0, m_fAmplitude = 0, m_fQuietTime = 0;
    std::array<int, Cycles> m_nCycles{};
    std::array<int, Points> m_nPointsIndex = Filled<Points>(-1);
    std::array<int, 11> m_nPoints{};      // CImpLxA
    std::array<float, 6> m_fAvrgCycles{}; // CImpLxA
    std::array<int, 5> m_nTimeCycles{};   // CImpWkC
    float m_fTime1To100Hz = 0;            // CImpWkB: "1 - 100 Hz (sec)"
    int m_nBiasIndex = -1;                // "Off", "Below 0.01 Hz", "Below 1 Hz", "Below 100 Hz", "On"
    int m_bZeroCorrection = 0;            // CImpWk
    int m_bFtMode = 1;                    // above 100 Hz: 1 "FT", 0 "Single Freq."; not exchanged
    int m_nMeasureMode = -1;              // CImpLxA: 0 "FT", 1 "Single Freq.", -1 neither
    int m_bAutoSens = 1;                  // every band automatic; derived, not exchanged
    std::array<int, Bands> m_nBandSens{}; // not exchanged

    template <size_t N>
    static std::array<int, N> Filled(int v)
    {
        std::array<int, N> a;
        a.fill(v);
        return a;
    }
};

class CImpSnsLxA;
class CImpsnsWk;
class CImpSnsWkC;

using ImpLxAFields = ImpBandFields<11, 5, 0>;
using ImpWkFields = ImpBandFields<9, 4, 0>;
using ImpWkAFields = ImpBandFields<9, 4, 4>;
using ImpWkBFields = ImpBandFields<10, 5, 5>;
using ImpWkCFields = ImpBandFields<10, 5, 10>;

inline constexpr int kIdImpManual = 507;
inline constexpr int kIdImpAutomatic = 508;

// The behaviour the five classes share: the Automatic box derived from the bands at open,
// its click, and "Manual" through sub-dialog S.
template <class F, class S>
class CImpBandDialog : public CTableDialog<F> {
public:
    CImpBandDialog(const DialogTable<F>& table, platform::DialogTemplate tmpl) : CTableDialog<F>(table, std::move(tmpl))
    {
        this->OnCommand(kIdImpManual, [this] { OnManualSens(); });
        this->OnCommand(kIdImpAutomatic, [this] { OnAutoSens(); });
    }

    bool OnInitDialog() override;

    void OnManualSens();
    void OnAutoSens();
};

class CImpLxA : public CImpBandDialog<ImpLxAFields, CImpSnsLxA> { // template 671
public:
    CImpLxA();
};
class CImpWk : public CImpBandDialog<ImpWkFields, CImpsnsWk> { // template 156
public:
    CImpWk();
};
class CImpWkA : public CImpBandDialog<ImpWkAFields, CImpsnsWk> { // template 336
public:
    CImpWkA();
};
class CImpWkB : public CImpBandDialog<ImpWkBFields, CImpsnsWk> { // template 525
public:
    CImpWkB();
};
class CImpWkC : public CImpBandDialog<ImpWkCFields, CImpSnsWkC> { // template 664
public:
    CImpWkC();
};

const DialogTable<ImpLxAFields>& ImpLxATable();
const DialogTable<ImpWkFields>& ImpWkTable();
const DialogTable<ImpWkAFields>& ImpWkATable();
const DialogTable<ImpWkBFields>& ImpWkBTable();
const DialogTable<ImpWkCFields>& ImpWkCTable();

} // namespace qrx
