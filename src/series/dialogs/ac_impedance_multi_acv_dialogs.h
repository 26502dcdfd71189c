// Multi-electrode A.C. voltammetry dialogs of the other series: CAcvMuA (electrodes 2 to 8,
// each with potential, sensitivity, On and Scan, and the "Channel 2-8 All " row) and CAcvFy
// (electrodes 2 to 4 in full, 5 to 8 with AC Coupling, Gain 10 and On). Both serve A.C. and
// second-harmonic A.C. voltammetry: a caller that sets m_bShacvCaption to 1 gets the
// second-harmonic caption. The electrode block (MultiAcvElectrodeRows) is shared with the FT
// A.C. voltammetry dialogs.
//
// Electrode arrays are in electrode order, element k for electrode k + 2, whatever the order
// in which their controls are exchanged. The All row (m_bAllOn, m_bAllScan, m_nAllSensIndex,
// m_fAllE) lives in the dialog only: it sets the electrodes' members and is not read back.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// The members of the multi-electrode A.C. and FT A.C. voltammetry dialogs; N is the number
// of electrodes with their own potential, sensitivity and Scan box (7 or 3).
template <size_t N>
struct MultiAcvFields {
    std::array<int, 7> m_bElectrodeOn{};
    std::array<int, N> m_bElectrodeScan{};
    int m_nSensIndex = -1;
    std::array<int, N> m_nElectrodeSensIndex = Filled(-1);
    std::array<float, N> m_fElectrodeE{};
    float m_fAllE = 0;
    float m_fAmplitude = 0, m_fFinalE = 0, m_fInitE = 0, m_fFrequency = 0, m_fIncrE = 0, m_fQuietTime = 0;
    int m_bE1On = 0;
    int m_nScanMode = -1; // 0 Simultaneous, 1 Sequential
    int m_bIndependentCell = 0;
    float m_fSamplePeriod = 0;
    int m_bAllScan = 0;
    int m_nAllSensIndex = 3; // "1.e-006"
    int m_bAllOn = 0;
    std::array<int, 4> m_bAcCoupling{}; // electrodes 5 to 8 of CAcvFy and CFtacvFy
    std::array<int, 4> m_bGain10{};
    int m_nSegments = 0;            // FT: sweep segments
    int m_nPointsPerSineIndex = -1; // FT: "4" .. "256"
    int m_nTotalPointsIndex = -1;   // FT: "8192" .. "65536"
    int m_bShacvCaption = 0;        // 1: the second-harmonic caption; not exchanged

    static std::array<int, N> Filled(int v)
    {
        std::array<int, N> a;
        a.fill(v);
        return a;
    }
};

using MultiAcv7Fields = MultiAcvFields<7>;
using MultiAcv3Fields = MultiAcvFields<3>;

// Control ids of electrode k + 2 (k 0..6).
struct ElectrodeIds {
    int potential, sens, on, scan;
};
inline constexpr ElectrodeIds kElectrodeIds[7] = {
    {522, 510, 521, 1199}, {535, 511, 524, 1200}, {532, 512, 525, 1201}, {523, 513, 526, 1202},
    {536, 514, 527, 1203}, {533, 515, 528, 1204}, {529, 516, 530, 1205},
};
inline constexpr int kIdE1On = 1012;
inline constexpr int kIdIndependentCell = 1449;
inline constexpr int kIdAllOn = 531;
inline constexpr int kIdAllScan = 1206;
inline constexpr int kIdAllSens = 517;
inline constexpr int kIdCopyAllE = 1760;
inline constexpr int kIdAcCoupling5 = 1701; // electrodes 5..8: 1701..1704
inline constexpr int kIdGain10_5 = 1697;    // electrodes 5..8: 1697..1700

class CAcvMuA : public CTableDialog<MultiAcv7Fields> { // template 723
public:
    CAcvMuA();
    bool OnInitDialog() override;
};

class CAcvFy : public CTableDialog<MultiAcv3Fields> { // template 840
public:
    CAcvFy();
    bool OnInitDialog() override;
};

const DialogTable<MultiAcv7Fields>& AcvMuATable();
const DialogTable<MultiAcv3Fields>& AcvFyTable();

// The caption a multi-electrode A.C. voltammetry dialog takes for `shacvCaption` (1: the
// second-harmonic one); null to keep its own.
const char* MultiAcvCaption(int shacvCaption);

} // namespace qrx
