/*
 * Turns a PulseClassSpec into the row table of a pulse voltammetry dialog, in one of three shapes:
 * one or two electrodes, multi-channel, or Fy. Rows are pushed in the order they appear on the
 * dialog, while the place of a control in the data exchange is looked up in spec.exchange and
 * stored in its row. The two orders are therefore independent. That same list decides which
 * optional fields and groups exist at all. The order helpers build stretches of it for the specs
 * to use.
 */
#include "series/pulse_step_dialogs/pulse_voltammetry_rows.h"

#include <algorithm>

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using namespace pulse_ids;

// The exchange position of control `id` in the class (1-based), 0 when the class lacks it.
int Position(const PulseClassSpec& spec, int id)
{
    // A linear search that stops at the first match, so an id listed twice gets its earlier
    // position.
    auto it = std::find(spec.exchange.begin(), spec.exchange.end(), id);
    // With an exchange order of {521, 524, 321}, id 321 is at offset 2 and yields 3. The added 1
    // keeps 0 free to mean absent.
    return it == spec.exchange.end() ? 0 : int(it - spec.exchange.begin()) + 1;
}

bool Has(const PulseClassSpec& spec, int id) { return Position(spec, id) > 0; }

std::string Label(const PulseClassSpec& spec, int id, const char* otherwise)
{
    // An entry in the map wins even if its text is empty; the default applies only when the id has
    // no entry.
    auto it = spec.labels.find(id);
    return it == spec.labels.end() ? otherwise : it->second;
}

// Zero or a negative value in electrodes falls back to e: with e = 10 and electrodes = 0 the
// electrode potentials run from -10 to 10, with electrodes = 2 from -2 to 2.
double ElectrodeLimit(const PulseClassSpec& spec) { return spec.electrodes > 0 ? spec.electrodes : spec.e; }

// The pulse fields and the first electrode's sensitivity, in template order; only those the
// class exchanges.
template <class F>
void AddPulseFields(std::vector<FieldRow<F>>& rows, const PulseClassSpec& spec)
{
    using R = Rows<F>;
    // Drops a field the class does not exchange. A spec that lists a field must also set its
    // range, because an unset PulseRange is 0 to 0.
    auto real = [&](int id, const char* label, PulseRange range, FieldMember<F> m) {
        if (Has(spec, id))
            rows.push_back(R::Real(id, Label(spec, id, label), range.lo, range.hi, Position(spec, id), m));
    };
    const PulseRange e{-spec.e, spec.e};
    real(kIdInitE, "&Init E (V) ........................", e, QRX_MEMBER(F, m_fInitE));
    real(kIdFinalE, "&Final E (V) .....................", e, QRX_MEMBER(F, m_fFinalE));
    real(kIdIncrE, "Incr &E (V) .......................", spec.incrE, QRX_MEMBER(F, m_fIncrE));
    real(kAmplitude, "&Amplitude (V) .................", spec.amplitude, QRX_MEMBER(F, m_fAmplitude));
    real(kPulseWidth, "Pulse &Width (sec) ..........", spec.width, QRX_MEMBER(F, m_fPulseWidth));
    // Of the three field structs only PulseVoltammetryFields has the two separate widths. For the
    // others this block is discarded at compile time; a plain if would still have to compile the
    // missing members. Both widths share the range spec.width.
    if constexpr (requires { &F::m_fPulseWidth1; }) {
        real(kPulseWidth1, "1st Pulse &Width (sec) ......", spec.width, QRX_MEMBER(F, m_fPulseWidth1));
        real(kPulseWidth2, "2nd Pulse &Width (sec) ......", spec.width, QRX_MEMBER(F, m_fPulseWidth2));
    }
    real(kIdSampleWidth, "&Sampling Width (sec) ....", spec.sample, QRX_MEMBER(F, m_fSampleWidth));
    real(kIdPeriod, "&Pulse Period (sec) .........", spec.period, QRX_MEMBER(F, m_fPulsePeriod));
    real(kIdQuietTime, "&Quiet Time (sec) ............", {0, 100000}, QRX_MEMBER(F, m_fQuietTime));
    // Unlike the fields above, the sensitivity row is built without asking Has, so a spec without
    // kIdSens would still get it, with position 0.
    FieldRow<F> sens = R::List(kIdSens, Label(spec, kIdSens, "&Sensitivity (A/V) ............"),
                               Position(spec, kIdSens), QRX_MEMBER(F, m_nSensitivity));
    // A selector-driven list needs both a struct with m_nSensList and a spec with cases. The
    // return keeps the fixed-list row below from being added as a second sensitivity row. Structs
    // without the selector ignore listCases and load spec.list.
    if constexpr (requires { &F::m_nSensList; }) {
        if (!spec.listCases.empty()) {
            rows.push_back(sens.LoadsBy(QRX_MEMBER(F, m_nSensList), spec.listCases, spec.otherwise));
            return;
        }
    }
    rows.push_back(sens.Loads(spec.list));
}

// Group "Electrode n" (n = 2..8) of the multi-channel and Fy classes: potential, sensitivity,
// On and Scan, the Scan box enabling the potential while clear.
template <class F>
void AddElectrodeGroup(std::vector<FieldRow<F>>& rows, const PulseClassSpec& spec, int k)
{
    using R = Rows<F>;
    // k is 0 for electrode 2 and must stay below the size of F's arrays: up to 6 for the
    // multi-channel struct, up to 2 for Fy.
    const double limit = ElectrodeLimit(spec);
    rows.push_back(R::Group("Electrode " + std::to_string(k + 2)));
    rows.push_back(R::Real(kPotential[size_t(k)], "Potential (V) ...........", -limit, limit,
                           Position(spec, kPotential[size_t(k)]), QRX_ELEMENT(F, m_fElecE, k)));
    // Combo and slot differ for electrodes 6 and 7. For k = 4 the combo is 514 and the slot 5, and
    // in the order made by ElectrodeBlockOrder(7) it comes 21st, after electrode 7's 515 at 20.
    rows.push_back(R::List(kSens[size_t(k)], "Sensitivity (A/V) .....", Position(spec, kSens[size_t(k)]),
                           QRX_ELEMENT(F, m_nElecSens, kSensSlot[size_t(k)]))
                       .Loads(spec.list));
    rows.push_back(R::Check(kOn[size_t(k)], "On", Position(spec, kOn[size_t(k)]), QRX_ELEMENT(F, m_bElecOn, k)));
    rows.push_back(R::Check(kScan[size_t(k)], "Scan", Position(spec, kScan[size_t(k)]), QRX_ELEMENT(F, m_bElecScan, k))
                       .Toggles(kPotential[size_t(k)]));
    rows.push_back(R::EndGroup());
}

// "E1 On", and where the class has them the "Scan Mode" radios and "Independent Cell".
template <class F>
void AddFirstElectrode(std::vector<FieldRow<F>>& rows, const PulseClassSpec& spec)
{
    using R = Rows<F>;
    rows.push_back(R::Check(kE1On, "E1 On", Position(spec, kE1On), QRX_MEMBER(F, m_bE1On)));
    // The first radio's id stands for the whole group. The second radio has no member or position
    // of its own, since the pair shares m_nScanMode.
    if (Has(spec, kSimultaneous)) {
        rows.push_back(R::Group("Scan Mode"));
        rows.push_back(
            R::Radio(kSimultaneous, "Simultaneous", Position(spec, kSimultaneous), QRX_MEMBER(F, m_nScanMode)));
        rows.push_back(R::RadioNext(kSequential, "Sequential"));
        rows.push_back(R::EndGroup());
    }
    if (Has(spec, kIndependentCell))
        rows.push_back(R::Check(kIndependentCell, "Independent Cell", Position(spec, kIndependentCell),
                                QRX_MEMBER(F, m_bIndependentCell)));
}

} // namespace

// Requires electrodes between 0 and 7, as the iterators would otherwise leave the arrays. The
// result has 8 + 3 * electrodes ids: 29 for 7 electrodes, 17 for 3.
std::vector<int> ElectrodeBlockOrder(int electrodes)
{
    // The On ids go in complete whatever the count, because electrodes 5 to 8 of Fy have an On box
    // but no Scan, sensitivity or potential.
    std::vector<int> order(kOn.begin(), kOn.end());
    order.insert(order.end(), kScan.begin(), kScan.begin() + electrodes);
    order.push_back(kIdSens);
    order.insert(order.end(), kSensBySlot.begin(), kSensBySlot.begin() + electrodes);
    order.insert(order.end(), kPotential.begin(), kPotential.begin() + electrodes);
    return order;
}

std::vector<int> FyCouplingOrder()
{
    std::vector<int> order;
    // Gives 1701, 1697, 1702, 1698 and so on, eight ids in total.
    for (size_t k = 0; k < 4; ++k) {
        order.push_back(kAcCoupling[k]);
        order.push_back(kGain10[k]);
    }
    return order;
}

DialogTable<PulseVoltammetryFields> PulseVoltammetryTable(const PulseClassSpec& spec)
{
    using F = PulseVoltammetryFields;
    using R = Rows<F>;
    DialogTable<F> t{spec.templateId, spec.caption, spec.dialogWidth, spec.dialogHeight, {}};
    auto& rows = t.rows;
    AddPulseFields(rows, spec);
    // The On box id decides for the whole second-electrode group. A spec that lists it should list
    // the potential, sensitivity and Scan ids too, or those rows get position 0.
    if (Has(spec, kIdE2On)) {
        const double limit = ElectrodeLimit(spec);
        rows.push_back(R::Group("Electrode 2"));
        rows.push_back(R::Real(kIdE2Potential, spec.e2Potential, -limit, limit, Position(spec, kIdE2Potential),
                               QRX_MEMBER(F, m_fE2)));
        rows.push_back(
            R::List(kIdSens2, spec.e2Sens, Position(spec, kIdSens2), QRX_MEMBER(F, m_nE2Sens)).Loads(spec.list));
        rows.push_back(R::Check(kIdE2On, "On", Position(spec, kIdE2On), QRX_MEMBER(F, m_bE2On)));
        rows.push_back(R::Check(kIdE2ScanBox, "Scan", Position(spec, kIdE2ScanBox), QRX_MEMBER(F, m_bE2Scan))
                           .Toggles(kIdE2Potential));
        rows.push_back(R::EndGroup());
    }
    if (Has(spec, kOpenCircuit))
        rows.push_back(R::Check(kOpenCircuit, "Open Circuit at Initial E", Position(spec, kOpenCircuit),
                                QRX_MEMBER(F, m_bOpenCircuitInitE)));
    rows.push_back(R::Buttons(platform::IDOK));
    // The selector has no control, so it enters the table as a member row, and only where LoadsBy
    // depends on it.
    if (!spec.listCases.empty()) rows.push_back(R::Member(QRX_MEMBER(F, m_nSensList)));
    return t;
}

DialogTable<MultiElectrodePulseFields> MultiElectrodePulseTable(const PulseClassSpec& spec)
{
    using F = MultiElectrodePulseFields;
    using R = Rows<F>;
    DialogTable<F> t{spec.templateId, spec.caption, spec.dialogWidth, spec.dialogHeight, {}};
    auto& rows = t.rows;
    // The three columns hold the pulse fields with the first electrode and the "All" group, then
    // electrodes 2 to 5, then 6 to 8. Two NextColumn rows and one EndColumns must match this
    // opening row.
    rows.push_back(R::Columns(3));
    AddPulseFields(rows, spec);
    AddFirstElectrode(rows, spec);
    const double limit = ElectrodeLimit(spec);
    rows.push_back(R::Group("Channel 2-8 All "));
    rows.push_back(R::Real(kAllE, "E2-8 (V):", -limit, limit, Position(spec, kAllE), QRX_MEMBER(F, m_fAllE)));
    // The target arrays are given as strings here and in the SetsAll calls, so renaming a member
    // of MultiElectrodePulseFields means changing these texts as well; the compiler will not point
    // them out.
    rows.push_back(R::CopyToAll(kCopyToAll, "^", kAllE, "m_fElecE"));
    rows.push_back(R::List(kAllSens, "Sensitivity (A/V):", Position(spec, kAllSens), QRX_MEMBER(F, m_nAllSens))
                       .Loads(spec.list)
                       .SetsAll("m_nElecSens"));
    rows.push_back(R::Check(kAllOn, "On", Position(spec, kAllOn), QRX_MEMBER(F, m_bAllOn)).SetsAll("m_bElecOn"));
    rows.push_back(
        R::Check(kAllScan, "Scan", Position(spec, kAllScan), QRX_MEMBER(F, m_bAllScan)).SetsAll("m_bElecScan"));
    rows.push_back(R::EndGroup());
    rows.push_back(R::NextColumn());
    for (int k = 0; k < 4; ++k) AddElectrodeGroup(rows, spec, k);
    rows.push_back(R::NextColumn());
    for (int k = 4; k < 7; ++k) AddElectrodeGroup(rows, spec, k);
    rows.push_back(R::EndColumns());
    rows.push_back(R::Buttons(platform::IDOK));
    return t;
}

DialogTable<FyPulseFields> FyPulseTable(const PulseClassSpec& spec)
{
    using F = FyPulseFields;
    using R = Rows<F>;
    DialogTable<F> t{spec.templateId, spec.caption, spec.dialogWidth, spec.dialogHeight, {}};
    auto& rows = t.rows;
    rows.push_back(R::Columns(3));
    AddPulseFields(rows, spec);
    AddFirstElectrode(rows, spec);
    rows.push_back(R::NextColumn());
    for (int k = 0; k < 3; ++k) AddElectrodeGroup(rows, spec, k);
    rows.push_back(R::NextColumn());
    // Electrodes 5 to 8 index their coupling and gain arrays from 0 but share the On array with
    // electrodes 2 to 4, hence k + 3: for k = 0 the On box is 526, element 3.
    for (int k = 0; k < 4; ++k) {
        rows.push_back(R::Group("Electrode " + std::to_string(k + 5)));
        rows.push_back(R::Check(kAcCoupling[size_t(k)], "AC Coupling", Position(spec, kAcCoupling[size_t(k)]),
                                QRX_ELEMENT(F, m_bAcCoupling, k)));
        rows.push_back(
            R::Check(kGain10[size_t(k)], "Gain 10", Position(spec, kGain10[size_t(k)]), QRX_ELEMENT(F, m_bGain10, k)));
        rows.push_back(
            R::Check(kOn[size_t(k + 3)], "On", Position(spec, kOn[size_t(k + 3)]), QRX_ELEMENT(F, m_bElecOn, k + 3)));
        rows.push_back(R::EndGroup());
    }
    rows.push_back(R::EndColumns());
    rows.push_back(R::Buttons(platform::IDOK));
    return t;
}

} // namespace qrx
