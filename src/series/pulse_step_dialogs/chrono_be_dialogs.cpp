/*
 * Defines seven bulk electrolysis parameter dialogs as data over one shared row builder. A BeClass
 * holds what differs between them, such as limits, captions and sensitivity handling, and BeTable
 * turns it into a DialogTable. Each class has a table function that builds its table on first use,
 * and its constructor hands that table to CTableDialog. AddBulkElectrolysisDialogs then lists a
 * factory for each class under its template id.
 */
#include "series/pulse_step_dialogs/chrono_be_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using R = Rows<BeFields>;
using Row = FieldRow<BeFields>;
#define M(m) QRX_MEMBER(BeFields, m)

constexpr int kIdEndCurrentRatio = 477;
constexpr int kIdPreelecE = 503;
constexpr int kIdPreelecTime = 504;

// None adds no sensitivity row, Exchanged adds a normal list row, and KeptBySelection adds a row
// with the SelectMember role.
enum class Sens { None, Exchanged, KeptBySelection };

// Filled by position in the table definitions below, so field order matters: swapping the two
// potentials or the two trailing flags would still compile. CBeSm's 3, 3.275 means -3..3 V for
// preelectrolysis and -3.275..3.275 V for electrolysis.
struct BeClass {
    int templateId;
    const char* caption;
    double preE, e; // Preelectrolysis E -preE..preE, Electrolysis E -e..e
    double siLow;   // data storage interval siLow..100
    Sens sens;
    // May be null when `sens` is None, since no row then loads it.
    const char* list; // of 321
    bool autoSens;
    bool longDots; // templates 181, 307 and 571 draw four leaders longer or shorter
};

// Rows are added with the electrolysis fields ahead of the preelectrolysis ones, while the number
// before each member follows another order: 3, 4, 5, 1, 2. Moving a row does not change its
// number, so the two must be edited separately.
DialogTable<BeFields> BeTable(const BeClass& c)
{
    DialogTable<BeFields> t{c.templateId, c.caption, 231, 120, {}};
    auto& rows = t.rows;
    rows.push_back(R::Real(kIdInitE, "&Electrolysis E (V) .................", -c.e, c.e, 3, M(m_fElectrolysisE)));
    rows.push_back(R::Real(kIdEndCurrentRatio,
                           c.longDots ? "End Current &Ratio (%) .........." : "End Current &Ratio (%) .........", 0,
                           100, 4, M(m_fEndCurrentRatio)));
    rows.push_back(R::Real(kIdSampleInterval,
                           c.longDots ? "&Data Storage Interval (s)....." : "&Data Storage Interval (s)......", c.siLow,
                           100, 5, M(m_fSampleInterval)));
    rows.push_back(R::Real(kIdPreelecE, "&Preelectrolysis E (V) ............", -c.preE, c.preE, 1, M(m_fPreelecE)));
    rows.push_back(R::Real(kIdPreelecTime,
                           c.longDots ? "Preelectrolysis &Time (s) ........" : "Preelectrolysis &Time (s) .......", 0,
                           100000, 2, M(m_fPreelecTime)));
    const char* sensLabel =
        c.longDots ? "&Sensitivity (A/V) .................." : "&Sensitivity (A/V) ................";
    // At most one of these two branches runs. With Sens::None neither does, and the label goes
    // unused.
    if (c.sens == Sens::Exchanged) rows.push_back(R::List(kIdSens, sensLabel, 6, M(m_nSensitivity)).Loads(c.list));
    // Not exchanged: each choice goes into the member at once, and OK leaves the member as it is.
    if (c.sens == Sens::KeptBySelection)
        rows.push_back(R::List(kIdSens, sensLabel, 0, M(m_nSensitivity)).Loads(c.list).As(RowRole::SelectMember));
    if (c.autoSens) rows.push_back(R::Check(kIdAutoSens, "&Auto Sens", 7, M(m_bAutoSens)));
    rows.push_back(R::Buttons(platform::IDOK));
    return t;
}

constexpr const char* kCaption = "Bulk Electrolysis with Coulometry Parameters";
constexpr const char* kLadder = "1-5-2 ladder 1.e-001 to 1.e-012";
constexpr const char* kDec3To12 = "decades 1.e-003 to 1.e-012";

} // namespace

// The macro is variadic because the preprocessor splits the braced initializer at its commas;
// __VA_ARGS__ joins the pieces again. The local static is built once, on the first call, and every
// later call returns a reference to that same table, which lives until the program ends.
#define QRX_BE_TABLE(Class, ...)                                                                                       \
    const DialogTable<BeFields>& Class##Table()                                                                        \
    {                                                                                                                  \
        static const auto t = BeTable(__VA_ARGS__);                                                                    \
        return t;                                                                                                      \
    }

QRX_BE_TABLE(CBePw, {454, kCaption, 10, 10, 0.01, Sens::None, nullptr, false, false})
QRX_BE_TABLE(CBePwA, {727, kCaption, 10, 10, 0.01, Sens::Exchanged, "PwA list", true, false})
QRX_BE_TABLE(CBeQzA,
             {726, "Bulk Electrolysis with coulometry Parameters", 10, 10, 0.01, Sens::Exchanged, kLadder, true, false})
QRX_BE_TABLE(CBeWk, {136, kCaption, 10, 10, 0.01, Sens::None, nullptr, false, false})
QRX_BE_TABLE(CBeDt, {181, kCaption, 2, 2, 0.1, Sens::KeptBySelection, "1-5-2 ladder 1.e-003 to 5.e-011", false, true})
QRX_BE_TABLE(CBeSm,
             {307, "Bulk Electrolysis with Coulometry", 3, 3.275, 0.1, Sens::KeptBySelection, kDec3To12, false, true})
QRX_BE_TABLE(CBeSmB, {571, "Bulk Electrolysis Parameters", 10, 10, 0.1, Sens::Exchanged, kDec3To12, false, true})

#undef QRX_BE_TABLE

CBePw::CBePw() : CTableDialog<BeFields>(CBePwTable()) {}
CBePwA::CBePwA() : CTableDialog<BeFields>(CBePwATable()) {}
CBeQzA::CBeQzA() : CTableDialog<BeFields>(CBeQzATable()) {}
CBeWk::CBeWk() : CTableDialog<BeFields>(CBeWkTable()) {}
// BeFields starts the sensitivity at -1, meaning no list entry. OK does not write this member
// here, so without the 0 it would stay -1 until the user picked an entry. CBeSm needs the same
// start for the same reason.
CBeDt::CBeDt() : CTableDialog<BeFields>(CBeDtTable()) { m_nSensitivity = 0; }
CBeSm::CBeSm() : CTableDialog<BeFields>(CBeSmTable()) { m_nSensitivity = 0; }
CBeSmB::CBeSmB() : CTableDialog<BeFields>(CBeSmBTable()) {}

namespace {
// Gives each class a plain function that returns a new dialog through the common base pointer.
// Listing the function constructs nothing; a dialog is made only when it is called.
template <class D>
std::unique_ptr<CTechniqueDialog> Make()
{
    return std::make_unique<D>();
}
} // namespace

// Appends after whatever the catalogue already holds and does not look for duplicates, so a second
// call would list all seven again. The ids repeat those in the tables above by hand, so a changed
// template id must be changed in both places.
void AddBulkElectrolysisDialogs(std::vector<TechniqueDialogEntry>& entries)
{
    entries.insert(entries.end(), {
                                      {454, "CBePw", Make<CBePw>},
                                      {727, "CBePwA", Make<CBePwA>},
                                      {726, "CBeQzA", Make<CBeQzA>},
                                      {136, "CBeWk", Make<CBeWk>},
                                      {181, "CBeDt", Make<CBeDt>},
                                      {307, "CBeSm", Make<CBeSm>},
                                      {571, "CBeSmB", Make<CBeSmB>},
                                  });
}

} // namespace qrx
