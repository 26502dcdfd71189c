/*
 * Builds the control tables for 14 chronocoulometry dialogs and registers a factory for each.
 * SingleRows turns a CcClass value into seven common input rows; SingleTable completes them for
 * the one-channel dialogs, while MuTable and CCcFyTable set them beside columns of electrode
 * groups. Every path ends by applying an exchange order to the complete row list. Tables are
 * function-local statics built on the first call, and they use order vectors initialised at
 * program start, so they must not be requested from another file's static initialiser.
 */
#include "series/pulse_step_dialogs/chrono_cc_dialogs.h"

#include "series/pulse_step_dialogs/chrono_rows.h"
#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using namespace chrono;

constexpr const char* kCaption = "Chronocoulometry Parameters";
constexpr const char* kCaptionFor = "Parameters for Chronocoulometry";
// The two quiet time labels differ only in the number of dots.
constexpr const char* kQuiet = "&Quiet Time (sec) ...........";
constexpr const char* kQuietLong = "&Quiet Time (sec) ............";

// What differs between dialogs, filled by position. Here steps comes before the potential range,
// the reverse of CaClass, so 320, 10 means up to 320 steps and -10 to 10 V; values cannot be
// copied across unchanged.
struct CcClass {
    int templateId;
    const char* caption;
    int steps;    // 1..steps
    double e;     // Init E and Final E: -e..e
    double pwMin; // pulse width pwMin..1000
    double siLow, siHigh;
    const char* sens; // list of 321 (null: chosen by m_nSensList)
    const char* quietLabel;
    const char* sensLabel;
    // Read only by SingleTable. The multi-channel classes leave it empty and set their order where
    // the table is built.
    std::vector<int> order;
};

// The single-channel rows in template order.
template <class F>
std::vector<FieldRow<F>> SingleRows(const CcClass& c)
{
    using R = Rows<F>;
    // Made first but returned as the last row, where SingleTable expects it. With a null c.sens it
    // leaves here without a list.
    FieldRow<F> sens = R::List(kIdSens, c.sensLabel, 0, QRX_MEMBER(F, m_nSensitivity));
    if (c.sens) sens = sens.Loads(c.sens);
    return {
        R::Real(kIdInitE, "&Init E (V) ........................", -c.e, c.e, 0, QRX_MEMBER(F, m_fInitE)),
        R::Real(kIdFinalE, "&Final E (V) .....................", -c.e, c.e, 0, QRX_MEMBER(F, m_fFinalE)),
        R::Whole(kIdSegments, "&Number of Steps ...........", 1, c.steps, 0, QRX_MEMBER(F, m_nSteps)),
        R::Real(152, "Pulse Width (sec) ..........", c.pwMin, 1000, 0, QRX_MEMBER(F, m_fPulseWidth)),
        R::Real(kIdSampleInterval, "Sample Inter&val (sec) ....", c.siLow, c.siHigh, 0,
                QRX_MEMBER(F, m_fSampleInterval)),
        R::Real(kIdQuietTime, c.quietLabel, 0, 100000, 0, QRX_MEMBER(F, m_fQuietTime)),
        sens,
    };
}

constexpr const char* kSensLabel = "&Sensitivity (A/V) ............";
// Seven ids for the seven rows of SingleRows. CCcBp and CCcBpA use the same ids in sequences of
// their own.
const std::vector<int> kSingleOrder = {128, 135, 134, 152, 139, 138, 321};

DialogTable<CcFields> SingleTable(const CcClass& c)
{
    using R = Rows<CcFields>;
    DialogTable<CcFields> t{c.templateId, c.caption, 216, 120, SingleRows<CcFields>(c)};
    // Value 0 of m_nSensList loads the ladder and other values the PwA list. This must precede the
    // pushes below, while the sensitivity row is still the last; CCcWkA is the class that takes
    // this path.
    if (!c.sens)
        t.rows.back() = t.rows.back().LoadsBy(QRX_MEMBER(CcFields, m_nSensList),
                                              {{0, "1-5-2 ladder 1.e-001 to 1.e-012"}}, "PwA list");
    // The selector has no control, so it joins the table as a Member row and is not named in the
    // order.
    if (!c.sens) t.rows.push_back(R::Member(QRX_MEMBER(CcFields, m_nSensList)));
    t.rows.push_back(R::Buttons(platform::IDOK));
    ExchangeOrder(t.rows, c.order);
    return t;
}

// The Mu-shape tail of the exchange order, after 321.
const std::vector<int> kMuOrder = {521,  524, 525, 526, 527, 528, 530, 1199, 1200, 1201, 1202, 1203, 1204,
                                   1205, 321, 510, 511, 512, 513, 515, 514,  516,  128,  522,  535,  532,
                                   523,  536, 533, 529, 134, 135, 139, 138,  152,  201,  1012};

// Base fields in the first column, electrodes 2 to 8 in the other three, then the All group. The
// electrode range e2 is a parameter because CcClass holds only the range of Init E and Final E.
template <class F>
DialogTable<F> MuTable(const CcClass& c, double e2, bool independentCell)
{
    using R = Rows<F>;
    DialogTable<F> t{c.templateId, c.caption, 680, 200, {R::Columns(4)}};
    Append(t.rows, SingleRows<F>(c));
    t.rows.push_back(R::Check(kIdE1On, "E1 On", 0, QRX_MEMBER(F, m_bE1On)));
    if (independentCell)
        t.rows.push_back(R::Check(kIdIndependentCell, "Independent Cell", 0, QRX_MEMBER(F, m_bIndependentCell)));
    Append(t.rows, {R::Group("Scan Mode"), R::Radio(kIdSimultaneous, "Simultaneous", 0, QRX_MEMBER(F, m_nScanMode)),
                    R::RadioNext(kIdSequential, "Sequential"), R::EndGroup()});
    for (int k = 0; k < 7; ++k) {
        // Columns open at k = 0, 3 and 6, which gives electrodes 2 to 4, 5 to 7, and 8.
        if (k % 3 == 0) t.rows.push_back(R::NextColumn());
        Append(t.rows, ElectrodeGroup<F>(k, e2));
    }
    Append(t.rows, AllGroup<F>(e2));
    t.rows.push_back(R::EndColumns());
    t.rows.push_back(R::Buttons(platform::IDOK));
    std::vector<int> order = kMuOrder;
    // 1449 belongs to the Independent Cell row and is added under the same condition. It has to go
    // in before the four closing ids, so the order runs 1012, 1449, 531 with the row and 1012, 531
    // without it.
    if (independentCell) order.push_back(1449);
    order.insert(order.end(), {531, 1206, 517, 534});
    ExchangeOrder(t.rows, order);
    return t;
}

constexpr const char* kPw = "Pw list";
constexpr const char* kDec3To9 = "decades 1.e-003 to 1.e-009";
constexpr const char* kDec2To9 = "decades 1.e-002 to 1.e-009";
constexpr const char* kLadder = "1-5-2 ladder 1.e-001 to 1.e-012";

} // namespace

// Init E and Final E may reach 3.276 V either way, electrodes 2 to 8 only 2 V.
const DialogTable<CcMuFields>& CCcMuTable()
{
    static const auto t = MuTable<CcMuFields>(
        {436, kCaptionFor, 32, 3.276, 0.001, 2e-5, 50, kSevenDecades, kQuiet, kSensLabel, {}}, 2, false);
    return t;
}
const DialogTable<CcMuFields>& CCcMuATable()
{
    static const auto t = MuTable<CcMuFields>(
        {684, kCaption, 320, 10, 0.0001, 1e-6, 50, kSevenDecades, kQuiet, kSensLabel, {}}, 10, true);
    return t;
}

// Electrodes 2 to 4 get full groups and 5 to 8 the FyOuterGroup rows, with no All row, so the
// table is assembled here and not by MuTable.
const DialogTable<CcFyFields>& CCcFyTable()
{
    using F = CcFyFields;
    using R = Rows<F>;
    static const auto t = [] {
        const CcClass c{842, kCaption, 320, 10, 0.0001, 1e-6, 50, kSevenDecades, kQuiet, kSensLabel, {}};
        DialogTable<F> d{c.templateId, c.caption, 680, 200, {R::Columns(4)}};
        Append(d.rows, SingleRows<F>(c));
        d.rows.push_back(R::Check(kIdE1On, "E1 On", 0, QRX_MEMBER(F, m_bE1On)));
        d.rows.push_back(R::NextColumn());
        for (int k = 0; k < 3; ++k) Append(d.rows, ElectrodeGroup<F>(k, 10));
        d.rows.push_back(R::NextColumn());
        for (int k = 0; k < 4; ++k) {
            // The break at k = 2 puts electrodes 5 and 6 in the third column, 7 and 8 in the
            // fourth.
            if (k == 2) d.rows.push_back(R::NextColumn());
            Append(d.rows, FyOuterGroup<F>(k));
        }
        // Placed before EndColumns, so the cell check and Scan Mode share the fourth column with
        // electrodes 7 and 8.
        Append(d.rows,
               {R::Check(kIdIndependentCell, "Independent Cell", 0, QRX_MEMBER(F, m_bIndependentCell)),
                R::Group("Scan Mode"), R::Radio(kIdSimultaneous, "Simultaneous", 0, QRX_MEMBER(F, m_nScanMode)),
                R::RadioNext(kIdSequential, "Sequential"), R::EndGroup(), R::EndColumns(), R::Buttons(platform::IDOK)});
        ExchangeOrder(d.rows,
                      {521, 524, 525, 526, 527, 528, 530, 1199, 1200, 1201, 321,  510,  511,  512,  128,  522,  535,
                       532, 134, 135, 139, 138, 152, 201, 1012, 1449, 1701, 1697, 1702, 1698, 1703, 1699, 1704, 1700});
        return d;
    }();
    return t;
}

// Variadic because the braced CcClass values contain commas that the preprocessor would take as
// argument separators.
#define QRX_CC_TABLE(Class, ...)                                                                                       \
    const DialogTable<CcFields>& Class##Table()                                                                        \
    {                                                                                                                  \
        static const auto t = SingleTable(__VA_ARGS__);                                                                \
        return t;                                                                                                      \
    }

// Reads as 1 to 320 steps, potentials of -10 to 10 V, a pulse width of 0.001 to 1000 s and a
// sample interval of 2e-5 to 10 s.
QRX_CC_TABLE(CCcPw, {455, kCaption, 320, 10, 0.001, 2e-5, 10, kPw, kQuietLong, kSensLabel, kSingleOrder})
QRX_CC_TABLE(CCcHh, {486, kCaption, 320, 2, 0.001, 5e-5, 10, kDec3To9, kQuiet, kSensLabel, kSingleOrder})
QRX_CC_TABLE(CCcHhA, {606, kCaption, 320, 2.4, 0.001, 1e-4, 5, kDec2To9, kQuiet, kSensLabel, kSingleOrder})
QRX_CC_TABLE(CCcWk, {139, kCaption, 2, 10, 0.0001, 3e-6, 10, kLadder, kQuietLong, kSensLabel, kSingleOrder})
QRX_CC_TABLE(CCcWkA, {334, kCaption, 320, 10, 0.0001, 2e-6, 10, nullptr, kQuietLong, kSensLabel, kSingleOrder})
QRX_CC_TABLE(CCcWkB, {513, kCaptionFor, 320, 10, 0.0001, 2e-6, 10, "C or A/V ladder", kQuietLong,
                      "&Sensitivity (C or A/V) ....", kSingleOrder})
QRX_CC_TABLE(CCcBp, {185,
                     kCaption,
                     2,
                     10,
                     0.0001,
                     3e-6,
                     10,
                     "decades 1.e-001 to 1.e-012",
                     kQuietLong,
                     kSensLabel,
                     {135, 134, 152, 139, 138, 128, 321}})
QRX_CC_TABLE(
    CCcBpA,
    {351, kCaption, 320, 10, 0.0001, 2e-6, 10, kLadder, kQuietLong, kSensLabel, {321, 128, 135, 152, 139, 138, 134}})
QRX_CC_TABLE(CCcDt,
             {184, kCaption, 2, 2, 0.1, 0.005, 10, "1-5-2 ladder 1.e-003 to 5.e-011", kQuiet, kSensLabel, kSingleOrder})
QRX_CC_TABLE(CCcSm,
             {308, kCaption, 2, 3.275, 0.1, 0.005, 10, "decades 1.e-003 to 1.e-012", kQuiet, kSensLabel, kSingleOrder})
QRX_CC_TABLE(CCcSmB, {558, kCaption, 320, 10, 0.001, 2e-5, 10, "C or A/V decades", kQuietLong,
                      "&Sensitivity (C or A/V) ....", kSingleOrder})

#undef QRX_CC_TABLE

CCcMu::CCcMu() : CTableDialog<CcMuFields>(CCcMuTable()) {}
CCcMuA::CCcMuA() : CTableDialog<CcMuFields>(CCcMuATable()) {}
CCcFy::CCcFy() : CTableDialog<CcFyFields>(CCcFyTable()) {}
CCcPw::CCcPw() : CTableDialog<CcFields>(CCcPwTable()) {}
CCcHh::CCcHh() : CTableDialog<CcFields>(CCcHhTable()) {}
CCcHhA::CCcHhA() : CTableDialog<CcFields>(CCcHhATable()) {}
CCcWk::CCcWk() : CTableDialog<CcFields>(CCcWkTable()) {}
CCcWkA::CCcWkA() : CTableDialog<CcFields>(CCcWkATable()) {}
CCcWkB::CCcWkB() : CTableDialog<CcFields>(CCcWkBTable()) {}
CCcBp::CCcBp() : CTableDialog<CcFields>(CCcBpTable()) {}
CCcBpA::CCcBpA() : CTableDialog<CcFields>(CCcBpATable()) {}
CCcDt::CCcDt() : CTableDialog<CcFields>(CCcDtTable()) {}
CCcSm::CCcSm() : CTableDialog<CcFields>(CCcSmTable()) {}
CCcSmB::CCcSmB() : CTableDialog<CcFields>(CCcSmBTable()) {}

namespace {
// The catalogue stores this function, not a dialog; each call creates a new one and passes
// ownership to the caller.
template <class D>
std::unique_ptr<CTechniqueDialog> Make()
{
    return std::make_unique<D>();
}
} // namespace

// Adds 14 entries at the end without checking for existing ones, so call it once per catalogue.
// The numbers must agree with the templateId values in the tables above.
void AddChronocoulometryDialogs(std::vector<TechniqueDialogEntry>& entries)
{
    entries.insert(entries.end(), {
                                      {436, "CCcMu", Make<CCcMu>},
                                      {684, "CCcMuA", Make<CCcMuA>},
                                      {842, "CCcFy", Make<CCcFy>},
                                      {455, "CCcPw", Make<CCcPw>},
                                      {486, "CCcHh", Make<CCcHh>},
                                      {606, "CCcHhA", Make<CCcHhA>},
                                      {139, "CCcWk", Make<CCcWk>},
                                      {334, "CCcWkA", Make<CCcWkA>},
                                      {513, "CCcWkB", Make<CCcWkB>},
                                      {185, "CCcBp", Make<CCcBp>},
                                      {351, "CCcBpA", Make<CCcBpA>},
                                      {184, "CCcDt", Make<CCcDt>},
                                      {308, "CCcSm", Make<CCcSm>},
                                      {558, "CCcSmB", Make<CCcSmB>},
                                  });
}

} // namespace qrx
