/*
 * Builds the row tables of the three Tafel dialogs and the constructors that open on them.
 * TafelEdits gives the six edits common to all three, and each table function adds its buttons
 * and, where the dialog has them, the sensitivity rows. Exchange positions are numbers in the rows
 * themselves, so the start given to TafelEdits must leave room for the rows exchanged before it.
 */
#include "series/dialogs/tafel_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using F = TafelFields;
using R = Rows<TafelFields>;
using Row = FieldRow<TafelFields>;

#define M(m) QRX_MEMBER(TafelFields, m)

// The fields every Tafel dialog has, in template order; `first` is the exchange position of
// the segment count (the sensitivity rows, when there are any, come before it).
std::vector<Row> TafelEdits(int first)
{
    // Screen order and exchange order differ: with first = 3 the segment count is 3, then final
    // potential 4, initial potential 5, quiet time 6, hold time 7 and scan rate 8.
    return {
        R::Real(kIdInitE, "&Init E (V) ....................................", -10, 10, first + 2, M(m_fInitE)),
        R::Real(kIdFinalE, "&Final E (V) ................................", -10, 10, first + 1, M(m_fFinalE)),
        R::Whole(kIdSegments, "&Sweep Segment ...................", 1, 2, first, M(m_nSegments)),
        R::Real(kIdHoldTime, "&Hold Time at Final E (s) .....", 0, 100000, first + 4, M(m_fHoldTime)),
        R::Real(kIdScanRate, "Scan &Rate (V/s) ....................", 1e-6f, 0.01f, first + 5, M(m_fScanRate)),
        R::Real(kIdQuietTime, "&Quiet Time (sec) ...................", 0, 100000, first + 3, M(m_fQuietTime)),
    };
}

// Positions 1 and 2 belong to Auto Sens and this list, so a table with these rows calls
// TafelEdits(3). The caller chooses which list is loaded.
Row SensRow() { return R::List(kIdSens, "&Sensitivity (A/V) ....................", 2, M(m_nSensIndex)); }
Row AutoSensRow() { return R::Check(kIdAutoSens, "&Auto Sens", 1, M(m_bAutoSens)); }

} // namespace

const DialogTable<TafelFields>& TafelPwTable()
{
    static const DialogTable<TafelFields> t = [] {
        DialogTable<TafelFields> d{467, "Tafel Plot Parameters", 218, 127, TafelEdits(3)};
        // OK, Cancel and Help come before the sensitivity rows in tab order.
        d.rows.push_back(R::Buttons(platform::IDOK));
        d.rows.push_back(SensRow().Loads("Pw decades"));
        d.rows.push_back(AutoSensRow());
        return d;
    }();
    return t;
}

const DialogTable<TafelFields>& TafelWkTable()
{
    static const DialogTable<TafelFields> t = [] {
        // With no sensitivity rows, the edits start at exchange position 1.
        DialogTable<TafelFields> d{252, "Tafel Plot Parameters", 215, 99, TafelEdits(1)};
        d.rows.push_back(R::Buttons(platform::IDOK));
        return d;
    }();
    return t;
}

const DialogTable<TafelFields>& TafelWkATable()
{
    static const DialogTable<TafelFields> t = [] {
        DialogTable<TafelFields> d{386, "Tafel Plot Parameters", 215, 127, TafelEdits(3)};
        // m_bAltSensLadder at 0 picks the 1-2-5 ladder; at 1, which has no pair of its own, it
        // falls to the 0.2 ladder.
        d.rows.push_back(SensRow().LoadsBy(M(m_bAltSensLadder), {{0, "1-2-5 ladder"}}, "0.2 ladder"));
        d.rows.push_back(AutoSensRow());
        d.rows.push_back(R::Buttons(platform::IDOK));
        // Adds the member without a caption or control id, since the caller sets it and no field
        // on the dialog edits it.
        d.rows.push_back(R::Member(M(m_bAltSensLadder)));
        return d;
    }();
    return t;
}

CTafelPw::CTafelPw() : CTableDialog<TafelFields>(TafelPwTable()) {}
CTafelWk::CTafelWk() : CTableDialog<TafelFields>(TafelWkTable()) {}
CTafelWkA::CTafelWkA() : CTableDialog<TafelFields>(TafelWkATable()) {}

} // namespace qrx
