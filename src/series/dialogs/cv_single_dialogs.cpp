/*
 * Builds the field tables of the one-electrode cyclic voltammetry dialogs and hands each one to
 * its dialog class. Most tables start as a SingleClass literal that SingleTable expands into rows:
 * the common parameters, the sensitivity list, the buttons, then the check boxes the exchange list
 * names. A few classes change single rows afterwards through Find, and the eight-channel one
 * assembles its rows by itself. Each table is a function-local static, built on the first call and
 * shared by every later dialog of its class, so nothing belonging to one run of a dialog may be
 * stored in it.
 */
#include "series/dialogs/cv_single_dialogs.h"

#include "series/dialogs/cv_rows.h"

namespace qrx {

using namespace cv;

namespace {

constexpr const char* kCaption = "Cyclic Voltammetry Parameters";

// What sets one class apart: template, caption, size, exchange order, ranges, list and the
// scan-rate thresholds its check boxes show.
struct SingleClass {
    int templateId;
    const char* caption;
    int width, height;
    // Control ids in exchange order. The list does double duty: FurtherChecks adds a check box
    // only when its id is found here, so adding or removing an id changes what the dialog shows as
    // well as when the field is exchanged.
    std::vector<int> order;
    // Callers name just the limits that differ, as in {.rateHi = 500}; the limits left out keep
    // the defaults of Ranges.
    Ranges ranges;
    std::string sens;          // the list of box 321
    // Goes into the label text and nowhere else in this file, so changing it alters what the box
    // says and no limit. The same holds for hiRes.
    std::string aux = "0.5";   // threshold of 1062
    std::string hiRes = "0.5"; // threshold of 1111
    // The whole label and not just a number, because the wording varies too: CCvQz writes "1V/s"
    // without the space.
    std::string qcm = "QCM On if Scan Rate <= 0.25 V/s";
};

// The class's check boxes after the sensitivity row, in template order; the order decides
// which it has.
std::vector<Row> FurtherChecks(const SingleClass& c, const Order& o)
{
    // The sequence of these tests fixes where the boxes stand, while o(id) supplies the exchange
    // position, and the two are independent. In kWkAOrder, for instance, 1062 is second in the
    // exchange although its box comes after the Auto Sens box here.
    std::vector<Row> rows;
    if (o.Has(kIdAutoSens)) rows.push_back(R::Check(kIdAutoSens, kAutoSensLabel, o(kIdAutoSens), CV_M(m_bAutoSens)));
    if (o.Has(kIdCompleteCycles))
        rows.push_back(
            R::Check(kIdCompleteCycles, "Scan Complete Cycles", o(kIdCompleteCycles), CV_M(m_bCompleteCycles)));
    if (o.Has(kIdEnableFinalE))
        rows.push_back(R::Check(kIdEnableFinalE, "Enable Final E", o(kIdEnableFinalE), CV_M(m_bEnableFinalE)));
    if (o.Has(kIdAuxRecording))
        rows.push_back(R::Check(kIdAuxRecording, AuxLabel(c.aux), o(kIdAuxRecording), CV_M(m_bAuxRecord)));
    if (o.Has(kIdHighResAdc))
        rows.push_back(R::Check(kIdHighResAdc, HighResLabel(c.hiRes), o(kIdHighResAdc), CV_M(m_bHighResAdc)));
    if (o.Has(kIdQcmOn)) rows.push_back(R::Check(kIdQcmOn, c.qcm, o(kIdQcmOn), CV_M(m_bQcmOn)));
    return rows;
}

// Expands one class description into its table. The rows are appended in template order, with the
// buttons ahead of the check boxes, so a class that needs another arrangement has to build its
// rows itself, as CCvBtTable does.
DialogTable<CvFields> SingleTable(const SingleClass& c)
{
    // Has to exist before any row is made, since the row builders ask it for exchange positions
    // and FurtherChecks asks it which boxes to add.
    const Order o(c.order);
    DialogTable<CvFields> t{c.templateId, c.caption, c.width, c.height, ParameterRows(o, c.ranges)};
    t.rows.push_back(SensRow(o, c.sens));
    t.rows.push_back(R::Buttons(platform::IDOK));
    Append(t.rows, FurtherChecks(c, o));
    return t;
}

// Returns a pointer into t.rows so that a caller can replace the row in place, or null when no row
// has the id. Group rows are passed over even if their id matches. The callers dereference the
// result at once, so the id must be one the class's order list gives a row. The pointer is good
// only until a row is added, because growing the vector may move its elements.
Row* Find(DialogTable<CvFields>& t, int id)
{
    for (Row& r : t.rows)
        if (r.id == id && r.kind != RowKind::Group) return &r;
    return nullptr;
}

// Shared by CCvWkA and CCvWkB, so an edit here changes both dialogs.
const std::vector<int> kWkAOrder{523, 1062, 1069, 128, 149, 134, 150, 139, 138, 137, 436, 321, 1111};
// The same sequence that CCvDt00CTable writes out inline. The two lists are separate, so a change
// meant for both has to be made twice.
const std::vector<int> kSm00COrder{128, 149, 134, 150, 139, 137, 138, 436, 321, 523, 1062, 1461, 135};

} // namespace

const DialogTable<CvFields>& CCvWkTable()
{
    // Neither 1062 nor 1111 is in this list, so the default thresholds reach no label.
    static const auto t = SingleTable(
        {144, kCaption, 216, 167, {128, 149, 134, 150, 139, 138, 137, 523, 1069, 436, 321}, {}, "1-2-5 ladder"});
    return t;
}

const DialogTable<CvFields>& CCvWkATable()
{
    // The strings after the list name fill aux and hiRes by position: 0.5 V/s for the box of 1062
    // and 0.2 V/s for that of 1111.
    static const auto t =
        SingleTable({345, kCaption, 216, 197, kWkAOrder, {.siLo = 1e-6}, "1-2-5 ladder", "0.5", "0.2"});
    return t;
}

const DialogTable<CvFields>& CCvWkBTable()
{
    // Differs from CCvWkATable in template, size and the threshold of 1111, here 0.5 where the
    // other has 0.2.
    static const auto t =
        SingleTable({522, kCaption, 219, 196, kWkAOrder, {.siLo = 1e-6}, "1-2-5 ladder", "0.5", "0.5"});
    return t;
}

const DialogTable<CvFields>& CCvWkCTable()
{
    // The lambda lets the table be altered before it is bound to the const static. Toggles yields
    // a row, which is assigned back over the one Find located; both lookups rely on the Enable
    // Final E and Final E ids being in the list above.
    static const auto t = [] {
        auto d = SingleTable({635,
                              kCaption,
                              216,
                              201,
                              {523, 1062, 128, 134, 139, 138, 137, 321, 135, 1461, 149, 150, 436},
                              {},
                              "decade ladder",
                              "0.25"});
        // Enable Final E governs the Final E edit, which opens disabled with the flag clear.
        *Find(d, kIdEnableFinalE) = Find(d, kIdEnableFinalE)->Toggles(kIdFinalE, 1);
        Find(d, kIdFinalE)->disabled = true;
        return d;
    }();
    return t;
}

const DialogTable<CvFields>& CCvPwTable()
{
    // Just the upper scan rate limit is set; the other limits stay at their defaults.
    static const auto t = SingleTable({452,
                                       kCaption,
                                       216,
                                       170,
                                       {523, 1069, 128, 149, 134, 150, 139, 138, 137, 436, 321},
                                       {.rateHi = 500},
                                       "Pw decades"});
    return t;
}

const DialogTable<CvFields>& CCvPwATable()
{
    // Only aux is given after the list name, because the order has 1062 but not 1111.
    static const auto t = SingleTable({596,
                                       kCaption,
                                       216,
                                       184,
                                       {523, 1062, 1069, 128, 149, 134, 150, 139, 138, 137, 436, 321},
                                       {.rateHi = 2000, .siLo = 1e-6},
                                       "0.2 ladder",
                                       "0.25"});
    return t;
}

const DialogTable<CvFields>& CCvHhTable()
{
    // The order has no 523, 1062 or 1111, so the dialog goes without those check boxes.
    static const auto t = SingleTable({481,
                                       kCaption,
                                       219,
                                       157,
                                       {128, 149, 134, 150, 139, 138, 137, 1069, 436, 321},
                                       {.e = 2, .rateHi = 10},
                                       "seven decades"});
    return t;
}

const DialogTable<CvFields>& CCvHhATable()
{
    // Uses the same exchange order as CCvHhTable; the ranges differ in e alone, 2.4 against 2.
    static const auto t = SingleTable({607,
                                       kCaption,
                                       220,
                                       155,
                                       {128, 149, 134, 150, 139, 138, 137, 1069, 436, 321},
                                       {.e = 2.4, .rateHi = 10},
                                       "Hh decades"});
    return t;
}

const DialogTable<CvFields>& CCvBtTable()
{
    // Assembled by hand and not through SingleTable, because the sensitivity row carries its
    // entries itself and the channel group follows the buttons.
    static const auto t = [] {
        // The channel ids are listed one by one because each box looks up its own place with
        // o(id).
        const Order o({128, 149, 134, 150, 138, 137, 436, 321, 1744, 1745, 1746, 1747, 1748, 1749, 1750, 1751, 1752});
        DialogTable<CvFields> d{
            857, kCaption, 225, 178,
            ParameterRows(o, {.e = 5, .rateHi = 0.005, .siLo = 0.0001, .siHi = 0.01, .segMax = 65535})};
        // The template's own list: the instrument's ranges written its own way.
        d.rows.push_back(R::List(
            kIdSens, "&Sensitivity (A/V) ............", o(kIdSens), CV_M(m_nSensIndex),
            {"1.0e+1", "1.0e-0", "1.0e-1", "1.0e-2", "1.0e-3", "1.0e-4", "1.0e-5", "1.0e-6", "1.0e-7", "1.0e-8"}));
        d.rows.push_back(R::Buttons(platform::IDOK));
        d.rows.push_back(R::Group("Also apply to"));
        d.rows.push_back(R::Columns(2));
        for (int k = 0; k < 8; ++k) {
            // Starts the second column after four boxes, giving CH1 to CH4 on the left and CH5 to
            // CH8 on the right.
            if (k == 4) d.rows.push_back(R::NextColumn());
            // The channel ids are consecutive, so k gives id, label and array element together: k
            // = 5 is the box CH6, bound to element 5 of m_bApplyCh.
            const int id = kIdFirstChannel + k;
            d.rows.push_back(R::Check(id, "CH" + std::to_string(k + 1), o(id), CV_E(m_bApplyCh, k))
                                 .Style(CheckStyle::ProgramSet)
                                 .As(RowRole::ChannelCheck));
        }
        d.rows.push_back(R::EndColumns());
        d.rows.push_back(R::Check(kIdAllChannels, "All", o(kIdAllChannels), CV_M(m_bApplyAll)).As(RowRole::ChannelAll));
        d.rows.push_back(R::EndGroup());
        // Adds no control. It brings the edited channel into the table, and its role tells that
        // member apart from ordinary ones.
        d.rows.push_back(R::Member(CV_M(m_nCurChannel)).As(RowRole::CurrentChannel));
        return d;
    }();
    return t;
}

const DialogTable<CvFields>& CCvQzTable()
{
    static const auto t = [] {
        // Both thresholds are spelled out only because qcm comes after them in SingleClass. The
        // order has neither 1062 nor 1111, so they appear in no label.
        auto d = SingleTable({363,
                              kCaption,
                              217,
                              183,
                              {523, 1069, 321, 128, 149, 134, 150, 139, 138, 137, 436, 1113},
                              {.siHi = 0.05, .segMax = 10000},
                              "1-2-5 ladder",
                              "0.5",
                              "0.5",
                              "QCM On if Scan Rate <= 1V/s"});
        // QCM On and Auto Sens exclude each other in this class only.
        *Find(d, kIdQcmOn) = Find(d, kIdQcmOn)->As(RowRole::Excludes, kIdAutoSens);
        return d;
    }();
    return t;
}

const DialogTable<CvFields>& CCvQzATable()
{
    // The QCM label is left out and so keeps its default of 0.25 V/s.
    static const auto t = SingleTable({582,
                                       kCaption,
                                       220,
                                       215,
                                       {523, 1062, 1069, 128, 149, 134, 150, 139, 138, 137, 436, 321, 1111, 1113},
                                       {.rateHi = 2000, .siLo = 1e-6},
                                       "1-2-5 ladder",
                                       "0.25",
                                       "0.5"});
    return t;
}

const DialogTable<CvFields>& CCvQzBTable()
{
    // hiRes is left at its default, which no label uses, since 1111 is not in the order.
    static const auto t = SingleTable({773,
                                       kCaption,
                                       229,
                                       212,
                                       {128, 149, 134, 150, 139, 137, 138, 436, 321, 523, 1062, 1461, 135, 1113},
                                       {.rateHi = 10000, .siLo = 0.0001},
                                       "decade ladder",
                                       "0.25"});
    return t;
}

const DialogTable<CvFields>& CCvDt00Table()
{
    // The caption is written out because it ends in the singular "Parameter", unlike kCaption.
    static const auto t = SingleTable({188,
                                       "Cyclic Voltammetry Parameter",
                                       216,
                                       154,
                                       {128, 149, 134, 150, 139, 138, 137, 1069, 436, 321},
                                       {.e = 2, .rateHi = 0.5},
                                       "Dt ladder"});
    return t;
}

const DialogTable<CvFields>& CCvDt00CTable()
{
    static const auto t = SingleTable({743,
                                       kCaption,
                                       231,
                                       199,
                                       {128, 149, 134, 150, 139, 137, 138, 436, 321, 523, 1062, 1461, 135},
                                       {.rateHi = 5000, .siLo = 0.0001},
                                       "low decades",
                                       "0.1"});
    return t;
}

const DialogTable<CvFields>& CCvSm00Table()
{
    // Here 137 is exchanged before 138, the reverse of the CCvHhTable order, so the two lists are
    // not interchangeable.
    static const auto t = SingleTable({309,
                                       kCaption,
                                       216,
                                       158,
                                       {128, 149, 134, 150, 139, 137, 138, 1069, 436, 321},
                                       {.e = 3.275, .rateHi = 0.5},
                                       "low decades"});
    return t;
}

const DialogTable<CvFields>& CCvSm00BTable()
{
    // Has its own caption, and 1062 and 1111 without 523, so the Auxiliary and High Resolution
    // boxes appear with thresholds 0.1 and 0.5.
    static const auto t = SingleTable({547,
                                       "Parameters for Cyclic Voltammetry",
                                       217,
                                       186,
                                       {128, 149, 134, 150, 139, 137, 138, 1069, 436, 321, 1062, 1111},
                                       {.rateHi = 30},
                                       "low decades",
                                       "0.1",
                                       "0.5"});
    return t;
}

const DialogTable<CvFields>& CCvSm00CTable()
{
    static const auto t = [] {
        // The sensitivity row made here is replaced just below by one that picks its list from
        // m_nSensLadder.
        auto d = SingleTable({721, kCaption, 229, 199, kSm00COrder, {.rateHi = 10000, .siLo = 0.0001}, "", "0.25"});
        // The caller's selector chooses the list; a value no case takes loads none.
        *Find(d, kIdSens) =
            Find(d, kIdSens)
                ->LoadsBy(CV_M(m_nSensLadder),
                          {{0, "low decades"}, {1, "decade ladder"}, {2, "2.e-001 and decades 1.e-002 to 1.e-012"}},
                          "");
        // Brings the selector into the table without a control. It is added after the Find calls,
        // since push_back may move the rows and leave an earlier pointer dangling.
        d.rows.push_back(R::Member(CV_M(m_nSensLadder)));
        return d;
    }();
    return t;
}

// Each constructor fetches its table in the base initializer, so a table is built when its first
// dialog is made. The shared order vectors above are filled during static initialization, so no
// dialog may be constructed before that has happened.
CCvWk::CCvWk() : CCvSeriesDialog(CCvWkTable()) {}
CCvWkA::CCvWkA() : CCvSeriesDialog(CCvWkATable()) {}
CCvWkB::CCvWkB() : CCvSeriesDialog(CCvWkBTable()) {}
CCvWkC::CCvWkC() : CCvSeriesDialog(CCvWkCTable()) {}
CCvPw::CCvPw() : CCvSeriesDialog(CCvPwTable()) {}
CCvPwA::CCvPwA() : CCvSeriesDialog(CCvPwATable()) {}
CCvHh::CCvHh() : CCvSeriesDialog(CCvHhTable()) {}
CCvHhA::CCvHhA() : CCvSeriesDialog(CCvHhATable()) {}
CCvBt::CCvBt() : CCvSeriesDialog(CCvBtTable()) {}
CCvQz::CCvQz() : CCvSeriesDialog(CCvQzTable()) {}
CCvQzA::CCvQzA() : CCvSeriesDialog(CCvQzATable()) {}
CCvQzB::CCvQzB() : CCvSeriesDialog(CCvQzBTable()) {}
CCvDt00::CCvDt00() : CCvSeriesDialog(CCvDt00Table()) {}
CCvDt00C::CCvDt00C() : CCvSeriesDialog(CCvDt00CTable()) {}
CCvSm00::CCvSm00() : CCvSeriesDialog(CCvSm00Table()) {}
CCvSm00B::CCvSm00B() : CCvSeriesDialog(CCvSm00BTable()) {}
CCvSm00C::CCvSm00C() : CCvSeriesDialog(CCvSm00CTable()) {}

} // namespace qrx
