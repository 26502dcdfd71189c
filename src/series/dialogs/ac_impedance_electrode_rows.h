// The rows of the multi-electrode A.C. and FT A.C. voltammetry dialogs, written once: the
// parameter column, "E1 On", the second column ("Independent Cell", "Scan Mode"), a box per
// electrode and the "Channel 2-8 All " row. A class gives its parameter rows and its exchange
// order as a list of keys; a row's exchange position is its key's place in that list.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "series/dialogs/ac_impedance_multi_acv_dialogs.h"

namespace qrx {

// Exchange keys: "on<k>", "scan<k>", "esens<k>", "e<k>" (element k, electrode k + 2),
// "ac<k>", "gain<k>" (k 0..3 for electrodes 5..8), and the member names without their "m_"
// and type letter for the rest ("InitE", "Sens", "AllE", ...).
using ExchangeKeys = std::vector<std::string>;

// Position 1.. of `key` in `keys`; 0 when the class does not exchange it.
inline int KeyOrder(const ExchangeKeys& keys, const std::string& key)
{
    const auto it = std::find(keys.begin(), keys.end(), key);
    return it == keys.end() ? 0 : int(it - keys.begin()) + 1;
}

// The exchange keys of the electrode block: On of electrodes 2 to 8, then Scan, the first
// sensitivity, the electrodes' sensitivities (510 to 513, 515, 514, 516: electrode 7's box
// comes before electrode 6's) and potentials of the N electrodes that have them.
inline ExchangeKeys ElectrodeKeys(size_t n)
{
    ExchangeKeys keys;
    for (int k = 0; k < 7; ++k) keys.push_back("on" + std::to_string(k));
    for (size_t k = 0; k < n; ++k) keys.push_back("scan" + std::to_string(k));
    keys.push_back("Sens");
    const int sensOrder[7] = {0, 1, 2, 3, 5, 4, 6};
    for (int k : sensOrder)
        if (size_t(k) < n) keys.push_back("esens" + std::to_string(k));
    for (size_t k = 0; k < n; ++k) keys.push_back("e" + std::to_string(k));
    return keys;
}

// The electrode-5-to-8 pairs of the Fy dialogs, AC Coupling then Gain 10 for each.
inline ExchangeKeys CouplingKeys()
{
    ExchangeKeys keys;
    for (int k = 0; k < 4; ++k) {
        keys.push_back("ac" + std::to_string(k));
        keys.push_back("gain" + std::to_string(k));
    }
    return keys;
}

inline ExchangeKeys operator+(ExchangeKeys a, const ExchangeKeys& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

template <size_t N>
struct MultiAcvLayout {
    using F = MultiAcvFields<N>;
    using R = Rows<F>;
    using Row = FieldRow<F>;

    // Sensitivity lists: the multi-electrode decades everywhere.
    static constexpr const char* kList = "multi-electrode decades";

    // The box of electrode k + 2: potential, sensitivity, On, Scan (electrodes with their own
    // potential), or AC Coupling, Gain 10 and On (electrodes 5 to 8 of the Fy dialogs).
    static void ElectrodeBox(std::vector<Row>& rows, const ExchangeKeys& keys, int k)
    {
        const ElectrodeIds& ids = kElectrodeIds[k];
        const std::string n = std::to_string(k);
        rows.push_back(R::Group("Electrode " + std::to_string(k + 2)));
        if (size_t(k) < N) {
            rows.push_back(R::Real(ids.potential, "Potential (V) ....", -10, 10, KeyOrder(keys, "e" + n),
                                   QRX_ELEMENT(F, m_fElectrodeE, k)));
            rows.push_back(R::List(ids.sens, "Sensitivity (A/V)", KeyOrder(keys, "esens" + n),
                                   QRX_ELEMENT(F, m_nElectrodeSensIndex, k))
                               .Loads(kList));
        } else {
            rows.push_back(R::Check(kIdAcCoupling5 + k - 3, "AC Coupling", KeyOrder(keys, "ac" + std::to_string(k - 3)),
                                    QRX_ELEMENT(F, m_bAcCoupling, k - 3)));
            rows.push_back(R::Check(kIdGain10_5 + k - 3, "Gain 10", KeyOrder(keys, "gain" + std::to_string(k - 3)),
                                    QRX_ELEMENT(F, m_bGain10, k - 3)));
        }
        rows.push_back(R::Check(ids.on, "On", KeyOrder(keys, "on" + n), QRX_ELEMENT(F, m_bElectrodeOn, k)));
        // A scanning electrode follows the scan: its potential edit is disabled.
        if (size_t(k) < N)
            rows.push_back(R::Check(ids.scan, "Scan", KeyOrder(keys, "scan" + n), QRX_ELEMENT(F, m_bElectrodeScan, k))
                               .Toggles(ids.potential));
        rows.push_back(R::EndGroup());
    }

    // The whole template: the parameter column with "E1 On" and the boxes of electrodes 2 to
    // 4 under it, the second column with "Independent Cell", "Scan Mode" and the boxes of
    // electrodes 5 to 8, the All row across the foot when `allE` (its potential edit) is set.
    static DialogTable<F> Table(int templateId, const char* caption, int width, int height,
                                const std::vector<Row>& parameters, const ExchangeKeys& keys, int allE)
    {
        DialogTable<F> t{templateId, caption, width, height, {}};
        auto& rows = t.rows;
        rows.push_back(R::Columns(2));
        rows.insert(rows.end(), parameters.begin(), parameters.end());
        rows.push_back(R::Check(kIdE1On, "E1 On", KeyOrder(keys, "E1On"), QRX_MEMBER(F, m_bE1On)));
        for (int k = 0; k < 3; ++k) ElectrodeBox(rows, keys, k);
        rows.push_back(R::NextColumn());
        rows.push_back(R::Check(kIdIndependentCell, "Independent Cell", KeyOrder(keys, "IndependentCell"),
                                QRX_MEMBER(F, m_bIndependentCell)));
        rows.push_back(R::Group("Scan Mode"));
        rows.push_back(R::Radio(201, "Simultaneous", KeyOrder(keys, "ScanMode"), QRX_MEMBER(F, m_nScanMode)));
        rows.push_back(R::RadioNext(202, "Sequential"));
        rows.push_back(R::EndGroup());
        for (int k = 3; k < 7; ++k) ElectrodeBox(rows, keys, k);
        rows.push_back(R::EndColumns());
        if (allE) {
            rows.push_back(R::Group("Channel 2-8 All "));
            rows.push_back(R::Real(allE, "E2-8 (V): ....", -10, 10, KeyOrder(keys, "AllE"), QRX_MEMBER(F, m_fAllE)));
            rows.push_back(R::CopyToAll(kIdCopyAllE, "^", allE, "m_fElectrodeE"));
            rows.push_back(
                R::List(kIdAllSens, "Sensitivity (A/V):", KeyOrder(keys, "AllSens"), QRX_MEMBER(F, m_nAllSensIndex))
                    .Loads(kList)
                    .SetsAll("m_nElectrodeSensIndex"));
            rows.push_back(
                R::Check(kIdAllOn, "On", KeyOrder(keys, "AllOn"), QRX_MEMBER(F, m_bAllOn)).SetsAll("m_bElectrodeOn"));
            rows.push_back(R::Check(kIdAllScan, "Scan", KeyOrder(keys, "AllScan"), QRX_MEMBER(F, m_bAllScan))
                               .SetsAll("m_bElectrodeScan"));
            rows.push_back(R::EndGroup());
        }
        rows.push_back(R::Buttons(platform::IDOK));
        return t;
    }
};

} // namespace qrx
