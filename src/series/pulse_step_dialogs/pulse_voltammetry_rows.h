// What the differential pulse, differential normal pulse and normal pulse voltammetry dialogs of
// the other series share: their members, and one table maker that lays out any of them from
// what sets a class apart (template, caption, exchange order, ranges, labels, lists).
//
// A class is described by the ids of its exchanged controls in exchange order; a field whose id
// is not in that order is not in the class. The template order is the same for every class:
// the pulse fields, the sensitivity list, then the electrode groups, then the buttons.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// Members of the one- and two-electrode dialogs; a class exchanges those its table names.
struct PulseVoltammetryFields {
    int m_bOpenCircuitInitE = 0;
    float m_fAmplitude = 0;
    float m_fFinalE = 0;
    float m_fInitE = 0;
    float m_fIncrE = 0;
    float m_fPulsePeriod = 0;
    float m_fPulseWidth = 0;
    float m_fPulseWidth1 = 0;
    float m_fPulseWidth2 = 0;
    float m_fQuietTime = 0;
    float m_fSampleWidth = 0;
    int m_nSensitivity = -1;
    int m_nSensList = 0; // the list selector of the classes that have one; set by the caller
    int m_bE2On = 0;
    int m_bE2Scan = 0;
    float m_fE2 = 0;
    int m_nE2Sens = -1;
};

// Members of the multi-channel dialogs: electrodes 2 to 8 (index 0 is electrode 2) and the
// "Channel 2-8 All " row. The sensitivity slots hold electrodes 2, 3, 4, 5, 7, 6, 8 in this
// order: slot 4 is electrode 7's combo 515, slot 5 electrode 6's combo 514.
struct MultiElectrodePulseFields {
    std::array<int, 7> m_bElecOn{};
    std::array<int, 7> m_bElecScan{};
    int m_nSensitivity = -1;
    std::array<int, 7> m_nElecSens{-1, -1, -1, -1, -1, -1, -1};
    std::array<float, 7> m_fElecE{};
    float m_fAmplitude = 0;
    float m_fFinalE = 0;
    float m_fInitE = 0;
    float m_fIncrE = 0;
    float m_fPulsePeriod = 0;
    float m_fPulseWidth = 0;
    float m_fQuietTime = 0;
    float m_fSampleWidth = 0;
    int m_bE1On = 0;
    int m_nScanMode = -1;
    int m_bIndependentCell = 0;
    int m_bAllOn = 0;
    int m_bAllScan = 0;
    int m_nAllSens = 3; // "1.e-006"
    float m_fAllE = 0;
};

// Members of the Fy dialogs: On for electrodes 2 to 8, Scan, sensitivity and potential for
// electrodes 2 to 4, AC Coupling and Gain 10 for electrodes 5 to 8 (index 0 is electrode 5).
struct FyPulseFields {
    std::array<int, 7> m_bElecOn{};
    std::array<int, 3> m_bElecScan{};
    int m_nSensitivity = -1;
    std::array<int, 3> m_nElecSens{-1, -1, -1};
    std::array<float, 3> m_fElecE{};
    float m_fAmplitude = 0;
    float m_fFinalE = 0;
    float m_fInitE = 0;
    float m_fIncrE = 0;
    float m_fPulsePeriod = 0;
    float m_fPulseWidth = 0;
    float m_fQuietTime = 0;
    float m_fSampleWidth = 0;
    int m_bE1On = 0;
    int m_nScanMode = -1;
    int m_bIndependentCell = 0;
    std::array<int, 4> m_bAcCoupling{};
    std::array<int, 4> m_bGain10{};
};

// Control ids of the family beside the shared ones of control_ids.h.
namespace pulse_ids {
inline constexpr int kAmplitude = 154;
inline constexpr int kPulseWidth = 152;
inline constexpr int kPulseWidth1 = 157;
inline constexpr int kPulseWidth2 = 540;
inline constexpr int kOpenCircuit = 450;
inline constexpr int kE1On = 1012;
inline constexpr int kSimultaneous = 201;
inline constexpr int kSequential = 202;
inline constexpr int kIndependentCell = 1449;
inline constexpr int kAllOn = 531;
inline constexpr int kAllScan = 1206;
inline constexpr int kAllSens = 517;
inline constexpr int kAllE = 541;
inline constexpr int kCopyToAll = 1760;
// Electrodes 2..8, in electrode order.
inline constexpr std::array<int, 7> kOn{521, 524, 525, 526, 527, 528, 530};
inline constexpr std::array<int, 7> kScan{1199, 1200, 1201, 1202, 1203, 1204, 1205};
inline constexpr std::array<int, 7> kPotential{522, 535, 532, 523, 536, 533, 529};
// The sensitivity combos of electrodes 2..8 (electrode 6 is 514, electrode 7 is 515) and the
// slot of the sensitivity array each is bound to.
inline constexpr std::array<int, 7> kSens{510, 511, 512, 513, 514, 515, 516};
inline constexpr std::array<int, 7> kSensSlot{0, 1, 2, 3, 5, 4, 6};
// The exchange order of the sensitivity combos: slot order.
inline constexpr std::array<int, 7> kSensBySlot{510, 511, 512, 513, 515, 514, 516};
inline constexpr std::array<int, 4> kAcCoupling{1701, 1702, 1703, 1704};
inline constexpr std::array<int, 4> kGain10{1697, 1698, 1699, 1700};
} // namespace pulse_ids

// An inclusive range of a float field.
struct PulseRange {
    double lo = 0, hi = 0;
};

// What sets one class of the family apart.
struct PulseClassSpec {
    int templateId = 0;
    std::string caption;
    std::vector<int> exchange; // exchanged control ids in exchange order
    double e = 10;             // Init E and Final E: -e..e
    double electrodes = 0;     // the electrode potentials: -electrodes..electrodes (0: as e)
    PulseRange amplitude, incrE, period, width, sample;
    std::map<int, std::string> labels; // labels of the pulse fields by control id
    std::string list;                  // the list every sensitivity combo loads
    // 321 chosen by m_nSensList (value -> list; any other value `otherwise`, "" nothing).
    std::vector<std::pair<int, std::string>> listCases;
    std::string otherwise;
    // Labels of the single "Electrode 2" group.
    std::string e2Potential = "Potential (V) ...........";
    std::string e2Sens = "Sensitivity (A/V) ......";
    int dialogWidth = 216, dialogHeight = 150; // dialog units; the template grows where its rows need more
};

// The exchange order of the electrode block of the multi-channel and Fy classes: On (7), Scan,
// the first electrode's sensitivity, the electrodes' sensitivities (slot order) and potentials
// (`electrodes` of each: 7, or 3 in the Fy classes).
std::vector<int> ElectrodeBlockOrder(int electrodes);
// The exchange order of Fy's AC Coupling and Gain 10 checks: electrode by electrode, AC
// Coupling first.
std::vector<int> FyCouplingOrder();

DialogTable<PulseVoltammetryFields> PulseVoltammetryTable(const PulseClassSpec& spec);
DialogTable<MultiElectrodePulseFields> MultiElectrodePulseTable(const PulseClassSpec& spec);
DialogTable<FyPulseFields> FyPulseTable(const PulseClassSpec& spec);

} // namespace qrx
