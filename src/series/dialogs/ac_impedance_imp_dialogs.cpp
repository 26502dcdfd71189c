/*
 * Builds the tables of five A.C. impedance dialogs and the behaviour they share for band
 * sensitivities. Each table function lists control ids in exchange order, and At turns an id into
 * its position while ImpRows supplies the rows the classes have in common. BandTemplate then makes
 * the platform template from the finished table, and the constructor passes both to
 * CImpBandDialog. While the dialog runs, m_bAutoSens, m_nBandSens and the Automatic box describe
 * one state, and the handlers at the end keep them in step.
 */
#include "series/dialogs/ac_impedance_imp_dialogs.h"

#include <algorithm>
#include <set>

#include "platform/text/checked_number.h"
#include "series/dialogs/ac_impedance_manual_sens_dialogs.h"
#include "techniques/dialogs/control_ids.h"
#include "techniques/dialogs/impedance_dialogs.h"
#include "techniques/dialogs/manual_sensitivity.h"

namespace qrx {

namespace {

constexpr int kIdHighFreq = 159;
constexpr int kIdLowFreq = 469;
constexpr int kIdAmplitude = 154;
constexpr int kIdZeroCorrection = 450;
constexpr int kIdTime1To100Hz = 278;
constexpr int kIdModeFt = 201;
constexpr int kIdModeSingle = 202;

// Cycle edits of the bands below 1 Hz, from 0.1 - 1 Hz down.
constexpr int kCycleIds[5] = {466, 467, 468, 470, 471};
// Points lists of the bands below 1 Hz, from 0.1 - 1 Hz down, and of CImpWkC's upper bands
// from 10K - 100K Hz down.
constexpr int kLowPointsIds[5] = {1068, 1071, 1072, 1073, 1074};
constexpr int kHighPointsIds[5] = {1075, 1076, 1077, 1078, 1079};
// Labels of the low bands in the Wk tables.
constexpr const char* kLowBandLabels[5] = {"0.1 - 1 Hz", "0.01 - 0.1 Hz", "0.001 - 0.01 Hz", ".0001 - .001 Hz",
                                           ".00001 - .0001 Hz"};

// Exchange position of control `id` in `order`; 0 when not exchanged.
int At(const std::vector<int>& order, int id)
{
    const auto it = std::find(order.begin(), order.end(), id);
    // The iterator offset counts from 0 and positions from 1: in ImpWkTable control 154 gives 1
    // and 450 gives 10.
    return it == order.end() ? 0 : int(it - order.begin()) + 1;
}

// Row builders shared by the field structs. Members of a class template are instantiated when
// used, so F needs just the members named by the builders its table calls; ImpWkTable, for one,
// calls neither Bias, Points nor FtMode.
template <class F>
struct ImpRows {
    using R = Rows<F>;
    using Row = FieldRow<F>;

    // Filled by position with six doubles: amplitude, then high frequency, then low frequency,
    // each as low and high limit. In ImpWkTable this gives an amplitude of 0.001..0.4 and a low
    // frequency of 0.0001..10000.
    struct Limits {
        double amplitudeLow, amplitudeHigh, highLow, highHigh, lowLow, lowHigh;
    };

    // The five edits every class has, in template order.
    static std::vector<Row> Upper(const std::vector<int>& order, const Limits& l)
    {
        return {
            R::Real(kIdInitE, "&Init E (V) ............................", -10, 10, At(order, kIdInitE),
                    QRX_MEMBER(F, m_fInitE)),
            R::Real(kIdHighFreq, "&High Frequency (Hz) .........", l.highLow, l.highHigh, At(order, kIdHighFreq),
                    QRX_MEMBER(F, m_fHighFreq)),
            R::Real(kIdLowFreq, "&Low Frequency (Hz) ..........", l.lowLow, l.lowHigh, At(order, kIdLowFreq),
                    QRX_MEMBER(F, m_fLowFreq)),
            R::Real(kIdAmplitude, "&Amplitude (V) .....................", l.amplitudeLow, l.amplitudeHigh,
                    At(order, kIdAmplitude), QRX_MEMBER(F, m_fAmplitude)),
            R::Real(kIdQuietTime, "&Quiet Time (sec) ...............", 0, 100000, At(order, kIdQuietTime),
                    QRX_MEMBER(F, m_fQuietTime)),
        };
    }

    // "Automatic" shows the bands' state and is not exchanged; "Manual" opens the sub-dialog.
    static std::vector<Row> Sensitivity()
    {
        // The box binds no member, so OnInitDialog, OnManualSens and OnAutoSens have to set it
        // themselves through CheckItem.
        return {R::Group("Sensitivity Scale Setting"), R::Check(kIdImpAutomatic, "Automatic", 0, {}),
                R::Button(kIdImpManual, "Manual"), R::EndGroup()};
    }

    // Cycle edit of low band `b` (0: 0.1 - 1 Hz), 1..high.
    static Row Cycles(const std::vector<int>& order, int b, const char* label, int high)
    {
        // `b` picks the control and the array element together, so it must stay within 0..4: band
        // 2 is control 468 and m_nCycles[2].
        return R::Whole(kCycleIds[b], label, 1, high, At(order, kCycleIds[b]), QRX_ELEMENT(F, m_nCycles, b));
    }

    // A points list beside the field of the row above; element `k` of m_nPointsIndex.
    static Row Points(const std::vector<int>& order, int id, int k, const char* list)
    {
        // `k` is passed apart from the id because the element depends on the class: list 1068 is
        // element 0 in ImpWkATable but element 5 in ImpWkCTable.
        return R::Beside(R::List(id, "", At(order, id), QRX_ELEMENT(F, m_nPointsIndex, k)).Loads(list));
    }

    static Row Bias(const std::vector<int>& order)
    {
        return R::List(kIdBiasCurrent, "Bias DC Current During Run :", At(order, kIdBiasCurrent),
                       QRX_MEMBER(F, m_nBiasIndex))
            .Loads("bias current");
    }

    // "FT" and "Single Freq." bound to m_bFtMode at once, without exchange.
    static std::vector<Row> FtMode()
    {
        // The radio has position 0, so the exchange does not carry the choice; the member row at
        // the end names m_bFtMode separately. ImpLxATable does not use this and exchanges its mode
        // like any other field.
        return {R::Group("Measurement Mode above 100 Hz"),
                R::Radio(kIdModeFt, "FT", 0, QRX_MEMBER(F, m_bFtMode)).As(RowRole::FlagRadio),
                R::RadioNext(kIdModeSingle, "Single Freq."), R::EndGroup(), R::Member(QRX_MEMBER(F, m_bFtMode))};
    }

    // The band sensitivities, not exchanged.
    static std::vector<Row> BandSens()
    {
        std::vector<Row> rows;
        // The count comes from the array's type, so a class with more or fewer bands needs no
        // change here.
        for (int b = 0; b < int(std::tuple_size_v<decltype(F::m_nBandSens)>); ++b)
            rows.push_back(R::Member(QRX_ELEMENT(F, m_nBandSens, b)));
        return rows;
    }
};

// Appends copies of the rows, so a table can be put together from whole groups. `b` must not be
// `a` itself, since a vector's range insert may not read from the vector it changes.
template <class F>
std::vector<FieldRow<F>>& operator+=(std::vector<FieldRow<F>>& a, const std::vector<FieldRow<F>>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The template of a table whose points lists stand beside their band's edit: laid out as if
// they were edits, then made drop-down lists again. Controls `last` move to the end of the
// tab order.
template <class F>
platform::DialogTemplate BandTemplate(const DialogTable<F>& table, const std::set<int>& last = {})
{
    // Works on a copy, because the table is a shared constant whose rows must remain lists.
    DialogTable<F> layout = table;
    std::set<int> lists;
    for (FieldRow<F>& r : layout.rows)
        if (r.kind == RowKind::List && r.beside) {
            // Just the lists beside another field are disguised; one on a row of its own, such as
            // the bias list, keeps its kind. The id is noted so that the control can be found
            // again after the build.
            r.kind = RowKind::Whole;
            lists.insert(r.id);
        }
    // Must run between the two changes of kind: the layout has to see edits, and the controls to
    // restore exist only afterwards.
    platform::DialogTemplate t = BuildTemplate(layout);
    for (platform::ControlTemplate& c : t.controls)
        if (lists.count(c.id)) c.kind = platform::ControlKind::DropList;
    // Stable, so both the controls that stay and those that move keep their order among
    // themselves. With an empty `last` nothing moves.
    std::stable_partition(t.controls.begin(), t.controls.end(),
                          [&last](const platform::ControlTemplate& c) { return !last.count(c.id); });
    return t;
}

constexpr const char* kCaption = "A.C. Impedance Parameters";

} // namespace

// ---------------------------------------------------------------- tables

const DialogTable<ImpLxAFields>& ImpLxATable()
{
    using F = ImpLxAFields;
    using I = ImpRows<F>;
    using R = Rows<F>;
    static const DialogTable<F> t = [] {
        // Positions follow this list and not the rows. The top band's edit 283 is the first in its
        // group, yet it is exchanged 27th, after 279 at 24.
        const std::vector<int> order = {154,  134,  159,  469,  139,  466,  467,  468,  470,  471,
                                        1338, 1429, 1428, 1427, 1426, 1425, 1424, 1423, 1420, 1421,
                                        1422, 1419, 1409, 279,  280,  281,  283,  282,  201};
        DialogTable<F> d{671, kCaption, 250, 378, I::Upper(order, {0.00001, 0.7, 0.0001, 2000000, 0.00001, 100000})};
        d.rows += I::Sensitivity();
        d.rows.push_back(R::Group("Measuring Time or Cycles and Points"));
        d.rows.push_back(R::Heads("Freq Range", {"Avrg/Cycles", "Points / Decade Freq"}));
        struct Band {
            const char* label;
            int avrgId; // the averaging or cycle edit
            double high;
            int pointsId;
        };
        // The order of the entries fixes the array elements, since the loop index selects
        // m_nPoints[b] and, for the first six, m_fAvrgCycles[b]. Moving an entry would bind its
        // label to another band's value.
        const Band bands[11] = {
            {"100K - 1M Hz :", 283, 4, 1419},
            {"10K - 100K Hz :", 279, 4, 1420},
            {"1K - 10K Hz :", 280, 4, 1421},
            {"100 - 1K Hz :", 281, 256, 1422},
            {"10 - 100 Hz :", 282, 256, 1423},
            {"1 - 10 Hz :", 1409, 256, 1424},
            {"0.1 - 1 Hz (cycles)", 466, 25, 1425},
            {"0.01 - 0.1 Hz (cycles)", 467, 25, 1426},
            {"0.001 - 0.01 Hz (cycles)", 468, 25, 1427},
            {".0001 - .001 Hz (cycles)", 470, 16, 1428},
            {".00001 - .0001 Hz (cyc)", 471, 4, 1429},
        };
        for (int b = 0; b < 11; ++b) {
            const Band& k = bands[b];
            // The first six bands take real numbers, from 0.1 where the high limit is below 10 and
            // from 1 otherwise: 0.1..4 for 10K - 100K Hz, 1..256 for 10 - 100 Hz. The other five
            // take whole cycles, and b - 6 restarts their index at 0, so band 8 is control 468 and
            // m_nCycles[2].
            if (b < 6)
                d.rows.push_back(R::Real(k.avrgId, k.label, k.high < 10 ? 0.1 : 1, k.high, At(order, k.avrgId),
                                         QRX_ELEMENT(F, m_fAvrgCycles, b)));
            else d.rows.push_back(I::Cycles(order, b - 6, k.label, platform::TruncHeld<int>(k.high)));
            // Whole-number edits and not lists, so BandTemplate leaves them as they are. 0 is
            // accepted.
            d.rows.push_back(
                R::Beside(R::Whole(k.pointsId, "", 0, 100, At(order, k.pointsId), QRX_ELEMENT(F, m_nPoints, b))));
        }
        d.rows.push_back(R::EndGroup());
        d.rows.push_back(I::Bias(order));
        d.rows.push_back(R::Buttons(platform::IDOK));
        // The measurement mode comes last in the tab order.
        d.rows.push_back(R::Group("Measurement Mode above 100 Hz"));
        // Last in the exchange as well, at position 29.
        d.rows.push_back(R::Radio(kIdModeFt, "FT", At(order, kIdModeFt), QRX_MEMBER(F, m_nMeasureMode)));
        d.rows.push_back(R::RadioNext(kIdModeSingle, "Single Freq."));
        d.rows.push_back(R::EndGroup());
        d.rows += I::BandSens();
        return d;
    }();
    return t;
}

const DialogTable<ImpWkFields>& ImpWkTable()
{
    using F = ImpWkFields;
    using I = ImpRows<F>;
    using R = Rows<F>;
    static const DialogTable<F> t = [] {
        const std::vector<int> order = {154, 466, 467, 468, 470, 134, 469, 159, 139, 450};
        DialogTable<F> d{156, kCaption, 234, 178, I::Upper(order, {0.001, 0.4, 0.001, 100000, 0.0001, 10000})};
        // Four cycle edits, for bands 0 to 3; the fifth element of kCycleIds has no row here. The
        // high limit falls from 4096 to 16 towards the slower bands.
        d.rows.push_back(I::Cycles(order, 0, "&Cycles (0.1-1Hz) ................", 4096));
        d.rows.push_back(I::Cycles(order, 1, "C&ycles (0.01-0.1Hz) ...........", 4096));
        d.rows.push_back(I::Cycles(order, 2, "Cycl&es (0.001-0.01Hz) .......", 256));
        d.rows.push_back(I::Cycles(order, 3, "Cycle&s (.0001-.001Hz) .......", 16));
        d.rows.push_back(R::Check(kIdZeroCorrection, "Zero Correction", At(order, kIdZeroCorrection),
                                  QRX_MEMBER(F, m_bZeroCorrection)));
        d.rows += I::Sensitivity();
        d.rows.push_back(R::Buttons(platform::IDOK));
        d.rows += I::BandSens();
        return d;
    }();
    return t;
}

const DialogTable<ImpWkAFields>& ImpWkATable()
{
    using F = ImpWkAFields;
    using I = ImpRows<F>;
    using R = Rows<F>;
    static const DialogTable<F> t = [] {
        const std::vector<int> order = {154, 466, 467, 468, 470, 134, 159, 469, 139, 1068, 1071, 1072, 1073};
        DialogTable<F> d{336, kCaption, 237, 262, I::Upper(order, {0.0001, 0.4, 0.001, 100000, 0.0001, 10000})};
        d.rows += I::Sensitivity();
        d.rows.push_back(R::Group("Cycles and Points"));
        d.rows.push_back(R::Heads("Freq Range", {"Cycles", "Points / Decade Freq"}));
        const int high[4] = {25, 25, 25, 16};
        // Each pass adds a cycle edit and then its points list. The list must follow directly,
        // because Points attaches it to the row above.
        for (int b = 0; b < 4; ++b) {
            d.rows.push_back(I::Cycles(order, b, kLowBandLabels[b], high[b]));
            d.rows.push_back(I::Points(order, kLowPointsIds[b], b, "points per decade"));
        }
        d.rows.push_back(R::EndGroup());
        d.rows += I::FtMode();
        d.rows.push_back(R::Buttons(platform::IDOK));
        d.rows += I::BandSens();
        return d;
    }();
    return t;
}

const DialogTable<ImpWkBFields>& ImpWkBTable()
{
    using F = ImpWkBFields;
    using I = ImpRows<F>;
    using R = Rows<F>;
    static const DialogTable<F> t = [] {
        const std::vector<int> order = {154, 466,  467,  468,  470,  471,  134,  159, 469,
                                        139, 1068, 1071, 1072, 1073, 1074, 1338, 278};
        DialogTable<F> d{525, kCaption, 239, 307, I::Upper(order, {0.0001, 1.5, 0.001, 100000, 0.00001, 10000})};
        d.rows += I::Sensitivity();
        d.rows.push_back(R::Group("Measuring Time or Cycles and Points"));
        d.rows.push_back(R::Heads("Freq Range", {"Time/Cycles", "Points / Decade Freq"}));
        // This band has no points list beside it. It heads the group on screen but is exchanged
        // last, at position 17.
        d.rows.push_back(R::Real(kIdTime1To100Hz, "1 - 100 Hz (sec)", 1, 10, At(order, kIdTime1To100Hz),
                                 QRX_MEMBER(F, m_fTime1To100Hz)));
        // High limits of the cycle edits by band, matched by index with kLowBandLabels, kCycleIds
        // and kLowPointsIds.
        const int high[5] = {25, 25, 25, 16, 4};
        for (int b = 0; b < 5; ++b) {
            d.rows.push_back(I::Cycles(order, b, kLowBandLabels[b], high[b]));
            d.rows.push_back(I::Points(order, kLowPointsIds[b], b, "points per decade"));
        }
        d.rows.push_back(R::EndGroup());
        d.rows.push_back(I::Bias(order));
        d.rows += I::FtMode();
        d.rows.push_back(R::Buttons(platform::IDOK));
        d.rows += I::BandSens();
        return d;
    }();
    return t;
}

const DialogTable<ImpWkCFields>& ImpWkCTable()
{
    using F = ImpWkCFields;
    using I = ImpRows<F>;
    using R = Rows<F>;
    static const DialogTable<F> t = [] {
        // Lists 1079, 1078, 1075, 1076, 1077 are exchanged in this order; each still binds the
        // element of its own band.
        const std::vector<int> order = {154,  466,  467,  468,  470, 471, 134, 159, 469,  139,  1068, 1071, 1072,
                                        1073, 1074, 1338, 1409, 282, 279, 280, 281, 1079, 1078, 1075, 1076, 1077};
        DialogTable<F> d{664, kCaption, 226, 359, I::Upper(order, {0.0001, 1.5, 0.001, 100000, 0.00001, 10000})};
        d.rows += I::Sensitivity();
        d.rows.push_back(R::Group("Measuring Time or Cycles and Points"));
        d.rows.push_back(R::Heads("Freq Range", {"Time/Cycles", "Points / Decade Freq"}));
        constexpr const char* kHighLabels[5] = {"10K - 100K Hz", "1K - 10K Hz", "100 - 1K Hz", "10 - 100 Hz",
                                                "1 - 10 Hz"};
        // Matched by index with kHighLabels and kHighPointsIds, so the three arrays must change
        // together.
        constexpr int kTimeIds[5] = {279, 280, 281, 282, 1409};
        // The upper bands fill elements 0 to 4 of m_nPointsIndex. List 1079 belongs to the last of
        // them and binds element 4, though it is exchanged at 22, before 1075 at 24.
        for (int b = 0; b < 5; ++b) {
            d.rows.push_back(R::Whole(kTimeIds[b], kHighLabels[b], 1, 100, At(order, kTimeIds[b]),
                                      QRX_ELEMENT(F, m_nTimeCycles, b)));
            d.rows.push_back(I::Points(order, kHighPointsIds[b], b, "points per decade and 0"));
        }
        const int high[5] = {25, 25, 25, 16, 4};
        // The low bands go on at 5 + b, so their lists use elements 5 to 9 and don't overlap the
        // upper ones. Their cycle counts are in an array of their own and still start at 0.
        for (int b = 0; b < 5; ++b) {
            d.rows.push_back(I::Cycles(order, b, kLowBandLabels[b], high[b]));
            d.rows.push_back(I::Points(order, kLowPointsIds[b], 5 + b, "points per decade and 0"));
        }
        d.rows.push_back(R::EndGroup());
        d.rows.push_back(I::Bias(order));
        d.rows += I::FtMode();
        d.rows.push_back(R::Buttons(platform::IDOK));
        d.rows += I::BandSens();
        return d;
    }();
    return t;
}

// ---------------------------------------------------------------- the shared behaviour

template <class F, class S>
bool CImpBandDialog<F, S>::OnInitDialog()
{
    // The base sets the dialog up first; the Automatic box is not exchanged and is set afterwards.
    CTableDialog<F>::OnInitDialog();
    // Derived afresh from the bands at each opening, so a value the caller left in m_bAutoSens is
    // overwritten. It must come before CheckItem, which shows it.
    this->m_bAutoSens = AutoSensFlag(this->m_nBandSens);
    this->CheckItem(kIdImpAutomatic, this->m_bAutoSens);
    return true;
}

template <class F, class S>
void CImpBandDialog<F, S>::OnManualSens()
{
    // The sub-dialog has room for every band of the class; bands it has beyond them open
    // without a choice and are not taken back.
    S manual;
    // Any result but OK leaves the box as it was. The call receives the bands and the flag
    // together, so that both can change in one edit.
    if (EditBandSensitivities(manual, this->m_nBandSens, this->m_bAutoSens) != platform::IDOK) return;
    // The edit may have changed the flag, so the box is brought back in line with it.
    this->CheckItem(kIdImpAutomatic, this->m_bAutoSens);
}

template <class F, class S>
void CImpBandDialog<F, S>::OnAutoSens()
{
    // The box toggled itself; it only ever returns every band to automatic.
    if (!this->m_bAutoSens) {
        // Flag and bands change together, with 0 as the automatic setting of a band. Going back to
        // manual values takes OnManualSens.
        this->m_bAutoSens = 1;
        this->m_nBandSens.fill(0);
    }
    // Runs on both paths. A click on a checked box clears it on screen while m_bAutoSens is still
    // 1, and this call checks it again.
    this->CheckItem(kIdImpAutomatic, this->m_bAutoSens);
}

// The member bodies stand in this source file, so other files can't instantiate them; these lines
// emit them for each pair of fields and sub-dialog. A further pair needs its own line.
template class CImpBandDialog<ImpLxAFields, CImpSnsLxA>;
template class CImpBandDialog<ImpWkFields, CImpsnsWk>;
template class CImpBandDialog<ImpWkAFields, CImpsnsWk>;
template class CImpBandDialog<ImpWkBFields, CImpsnsWk>;
template class CImpBandDialog<ImpWkCFields, CImpSnsWkC>;

// ---------------------------------------------------------------- classes

CImpLxA::CImpLxA() : CImpBandDialog(ImpLxATable(), BandTemplate(ImpLxATable()))
{
    // Starting values that lie within the edits' limits: cycles begin at 1, points run 0..100, and
    // 1.0 fits both the 0.1..4 and the 1..256 averaging ranges. Bias 0 selects the first entry of
    // its list.
    m_nCycles.fill(1);
    m_nBiasIndex = 0;
    m_nPoints.fill(10);
    m_fAvrgCycles.fill(1.0f);
}

// This table has no lists beside other fields, so BandTemplate amounts to a plain build.
CImpWk::CImpWk() : CImpBandDialog(ImpWkTable(), BandTemplate(ImpWkTable())) {}
CImpWkA::CImpWkA() : CImpBandDialog(ImpWkATable(), BandTemplate(ImpWkATable())) {}
CImpWkB::CImpWkB() : CImpBandDialog(ImpWkBTable(), BandTemplate(ImpWkBTable())) {}

// The nine ids are the time edits of the four bands from 10 Hz up and the points lists of all five
// upper bands. They move behind the remaining controls in the tab order; edit 1409 of the 1 - 10
// Hz band stays in place.
CImpWkC::CImpWkC()
    : CImpBandDialog(ImpWkCTable(), BandTemplate(ImpWkCTable(), {279, 280, 281, 282, 1075, 1076, 1077, 1078, 1079}))
{
    // Both arrays start at 1, the lowest value their edits accept.
    m_nCycles.fill(1);
    m_nTimeCycles.fill(1);
}

} // namespace qrx
