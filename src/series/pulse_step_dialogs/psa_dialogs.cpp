/*
 * Builds the field tables of seven potentiometric stripping dialogs from one PsaClass description
 * each. PsaTable pushes the rows in display sequence and gives each field the exchange position
 * stated in the description, so a class can change one order without the other. Each table
 * function builds its table on the first call and keeps it in a static, and the constructors at
 * the end hand these tables to the dialog base.
 */
#include "series/pulse_step_dialogs/psa_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using R = Rows<PsaFields>;
using Row = FieldRow<PsaFields>;

#define M(m) QRX_MEMBER(PsaFields, m)

constexpr int kIdDepositionE = 456;
constexpr int kIdDepositionTime = 457;
constexpr int kIdStripCurrent = 458;

// What sets one class apart: its template, caption, ranges and the exchange position of
// each field (0: the class has no such field).
struct PsaClass {
    int templateId;
    const char* caption;
    double e;       // potentials -e..e
    double current; // stripping current 0..current
    double siLow, siHigh;
    // current_ is the position of the stripping current, while current above is its upper limit.
    // In each table below the non-zero positions run from 1 without a gap, so adding or removing a
    // field means renumbering the ones after it.
    int current_, depositionE, depositionTime, finalE, quietTime, sampleInterval; // exchange positions
    // Read only when current_ is not 0; classes without the current still pass a label because the
    // initializers are positional.
    const char* currentLabel;
    bool sampleIntervalLast; // template 559: the sample interval after the quiet time
};

constexpr const char* kCaption = "Potentiometric Stripping Analysis Parameters";
constexpr const char* kCurrent = "Stripping &Current (A) .......";

// Only the stripping current and the sample interval are optional; the other four rows are added
// whatever their position says.
DialogTable<PsaFields> PsaTable(const PsaClass& c)
{
    DialogTable<PsaFields> t{c.templateId, c.caption, 216, 120, {}};
    auto& rows = t.rows;
    rows.push_back(
        R::Real(kIdDepositionE, "Deposition &E (V) .............", -c.e, c.e, c.depositionE, M(m_fDepositionE)));
    rows.push_back(
        R::Real(kIdDepositionTime, "Deposition &Time (sec) .....", 0, 100000, c.depositionTime, M(m_fDepositionTime)));
    rows.push_back(R::Real(kIdFinalE, "&Final E (V) ......................", -c.e, c.e, c.finalE, M(m_fFinalE)));
    if (c.current_)
        rows.push_back(R::Real(kIdStripCurrent, c.currentLabel, 0, c.current, c.current_, M(m_fStripCurrent)));
    // Built once up front because the two layouts below place it differently: before the buttons
    // and the sample interval, or after the sample interval.
    const Row quiet = R::Real(kIdQuietTime, "&Quiet Time (sec) .............", 0, 100000, c.quietTime, M(m_fQuietTime));
    // This branch adds the sample interval without testing its position, so a class that sets the
    // flag must also give a non-zero one, as template 559 does with 6.
    if (c.sampleIntervalLast) {
        rows.push_back(quiet);
        rows.push_back(R::Buttons(platform::IDOK));
        rows.push_back(R::Real(kIdSampleInterval, "S&ample Interval (sec) .....", c.siLow, c.siHigh, c.sampleInterval,
                               M(m_fSampleInterval)));
        return t;
    }
    if (c.sampleInterval)
        rows.push_back(R::Real(kIdSampleInterval, "Sample Interval (S) ..........", c.siLow, c.siHigh, c.sampleInterval,
                               M(m_fSampleInterval)));
    rows.push_back(quiet);
    rows.push_back(R::Buttons(platform::IDOK));
    return t;
}

} // namespace

// The f suffix makes a limit the exact float nearest to the decimal, the same value a float member
// holds for it; widening to double does not change it.
const DialogTable<PsaFields>& PsaPwTable()
{
    static const auto t = PsaTable({472, kCaption, 10, 2, 0.002f, 1, 1, 2, 3, 4, 5, 6, kCurrent, false});
    return t;
}
const DialogTable<PsaFields>& PsaWkTable()
{
    static const auto t = PsaTable({225, kCaption, 10, 2, 0, 0, 1, 2, 3, 4, 5, 0, kCurrent, false});
    return t;
}
// With neither optional field, the remaining four close up to positions 1 to 4, and the zero
// current and interval limits are never read.
const DialogTable<PsaFields>& PsaBpTable()
{
    static const auto t = PsaTable({210, kCaption, 10, 0, 0, 0, 0, 1, 2, 3, 4, 0, kCurrent, false});
    return t;
}
const DialogTable<PsaFields>& PsaDtTable()
{
    static const auto t =
        PsaTable({211, "Potentiometric Stripping Analysis", 2, 0, 0.002f, 0.1f, 0, 1, 2, 3, 4, 5, kCurrent, false});
    return t;
}
const DialogTable<PsaFields>& PsaSmTable()
{
    static const auto t = PsaTable({321, kCaption, 3.275f, 0, 0.002f, 0.1f, 0, 1, 2, 3, 4, 5, kCurrent, false});
    return t;
}
// The stripping current is shown fourth, after the final potential, but exchanged last at position
// 6, so the other fields keep the positions they have in template 321.
const DialogTable<PsaFields>& PsaSmATable()
{
    static const auto t = PsaTable({419, "Potentiometric Stripping Analysis", 3.275f, 0.003f, 0.002f, 0.1f, 6, 1, 2, 3,
                                    4, 5, "Stripping Current (A) ..........", false});
    return t;
}
const DialogTable<PsaFields>& PsaSmBTable()
{
    static const auto t = PsaTable({559, kCaption, 10, 0.01f, 0.0001f, 50, 1, 2, 3, 4, 5, 6, kCurrent, true});
    return t;
}

CPsaPw::CPsaPw() : CTableDialog<PsaFields>(PsaPwTable()) {}
CPsaWk::CPsaWk() : CTableDialog<PsaFields>(PsaWkTable()) {}
CPsaBp::CPsaBp() : CTableDialog<PsaFields>(PsaBpTable()) {}
CPsaDt::CPsaDt() : CTableDialog<PsaFields>(PsaDtTable()) {}
CPsaSm::CPsaSm() : CTableDialog<PsaFields>(PsaSmTable()) {}
CPsaSmA::CPsaSmA() : CTableDialog<PsaFields>(PsaSmATable()) {}
CPsaSmB::CPsaSmB() : CTableDialog<PsaFields>(PsaSmBTable()) {}

} // namespace qrx
