/*
 * Describes five impedance dialogs, three with time parameters and two with potential parameters,
 * as tables of rows handed to the CTableDialog base. ImptTable and ImpeTable build the rows from a
 * small record of what differs between the classes: template, size, some limits and the optional
 * rows. Rows are added in one order and exchanged in another, which a list of control ids sets
 * through At. Each accessor builds its table on the first call and returns the same object
 * afterwards.
 */
#include "series/dialogs/ac_impedance_impt_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using R = Rows<ImptFields>;
using Row = FieldRow<ImptFields>;

#define M(m) QRX_MEMBER(ImptFields, m)

// 154, 157 and 465 serve both table builders; 156 and 158 appear in the time dialogs only.
constexpr int kIdAmplitude = 154;
constexpr int kIdFrequency = 157;
constexpr int kIdSampleIntervalImpt = 156;
constexpr int kIdRunTime = 158;
constexpr int kIdCycles = 465;

constexpr const char* kAutomaticList = "automatic 1-2-5 list";

// Exchange position of control `id` in `order`; 0 when not exchanged.
int At(const std::vector<int>& order, int id)
{
    // Positions count from 1 because 0 is taken for "not exchanged". With 154, 465, 134 in the
    // list, 465 gives 2 and 156 gives 0. An id listed twice would give its first position.
    for (size_t k = 0; k < order.size(); ++k)
        if (order[k] == id) return int(k) + 1;
    return 0;
}

// Limits that are the same in all three time dialogs, such as 0.0001 to 100000 Hz, stand in
// ImptTable; only those that vary are fields here.
struct ImptClass {
    int templateId;
    int width, height;
    double amplitudeHigh, intervalLow, runTimeLow;
    bool bias;
    bool bp; // CImptBp: its own order, the list by m_nSensLadder, one dot fewer at Quiet Time
};

DialogTable<ImptFields> ImptTable(const ImptClass& c)
{
    // The ids are plain numbers and must equal the constants passed to At below; an id that is
    // missing here leaves its row out of the exchange without any error. Sample Interval (156) is
    // exchanged fifth in the common order but seventh in CImptBp's, after Run Time (158). 1338
    // stands last, so a class with no row for it keeps the other positions unchanged.
    const std::vector<int> order = c.bp ? std::vector<int>{154, 465, 134, 157, 139, 158, 156, 321}
                                        : std::vector<int>{154, 465, 134, 157, 156, 139, 158, 321, 1338};
    DialogTable<ImptFields> t{c.templateId, "Impedance - Time Parameters", c.width, c.height, {}};
    auto& rows = t.rows;
    rows.push_back(
        R::Real(kIdInitE, "&Init E (V) .............................", -10, 10, At(order, kIdInitE), M(m_fInitE)));
    rows.push_back(R::Real(kIdAmplitude, "&Amplitude (V) ......................", 0.001, c.amplitudeHigh,
                           At(order, kIdAmplitude), M(m_fAmplitude)));
    rows.push_back(R::Real(kIdFrequency, "&Frequency (Hz) ..................", 0.0001, 100000, At(order, kIdFrequency),
                           M(m_fFrequency)));
    rows.push_back(R::Real(kIdSampleIntervalImpt, "&Sample Interval (sec) .........", c.intervalLow, 20000,
                           At(order, kIdSampleIntervalImpt), M(m_fSampleInterval)));
    rows.push_back(R::Real(kIdRunTime, "&Run Time (sec) ..................", c.runTimeLow, 500000,
                           At(order, kIdRunTime), M(m_fRunTime)));
    rows.push_back(R::Whole(kIdCycles, "&Cycles (below 10 Hz) .........", 1, 100, At(order, kIdCycles), M(m_nCycles)));
    rows.push_back(R::Real(kIdQuietTime,
                           c.bp ? "&Quiet Time (sec) ................" : "&Quiet Time (sec) .................", 0,
                           100000, At(order, kIdQuietTime), M(m_fQuietTime)));
    if (c.bias)
        rows.push_back(
            R::List(kIdBiasCurrent, "Bias DC Current ...............", At(order, kIdBiasCurrent), M(m_nBiasIndex))
                .Loads("bias current"));
    // The row is finished in two ways: CImptBp picks its list from the value of m_nSensLadder, the
    // others have one fixed list. A stored m_nSensIndex therefore means a scale only together with
    // the ladder it was chosen from.
    Row sens = R::List(kIdSens, "&Sensitivity (A/V) .................", At(order, kIdSens), M(m_nSensIndex));
    rows.push_back(
        c.bp ? sens.LoadsBy(M(m_nSensLadder), {{1, "automatic short decades"}, {2, "automatic full 1-2-5 list"}}, "")
             : sens.Loads(kAutomaticList));
    rows.push_back(R::Buttons(platform::IDOK));
    // The selector has no control, so it enters the table as a bare member with no exchange
    // position.
    if (c.bp) rows.push_back(R::Member(M(m_nSensLadder)));
    return t;
}

struct ImpeClass {
    int templateId;
    int width, height;
    double amplitudeHigh;
    bool bias;
};

DialogTable<ImptFields> ImpeTable(const ImpeClass& c)
{
    // Exchange order again differs from row order: Amplitude is the fourth row but goes first, and
    // Cycles is the sixth row but goes eighth.
    const std::vector<int> order{154, 135, 134, 157, 153, 139, 321, 465, 1338};
    DialogTable<ImptFields> t{c.templateId, "Impedance - Potential Parameters", c.width, c.height, {}};
    auto& rows = t.rows;
    rows.push_back(
        R::Real(kIdInitE, "&Init E (V) ........................", -10, 10, At(order, kIdInitE), M(m_fInitE)));
    rows.push_back(
        R::Real(kIdFinalE, "&Final E (V) .....................", -10, 10, At(order, kIdFinalE), M(m_fFinalE)));
    // The step is a size without sign: 0.001 is the smallest value in range, so zero and negative
    // steps fall outside it.
    rows.push_back(
        R::Real(kIdIncrE, "Incr &E (V) .......................", 0.001, 0.25, At(order, kIdIncrE), M(m_fIncrE)));
    rows.push_back(R::Real(kIdAmplitude, "&Amplitude (V) .................", 0.001, c.amplitudeHigh,
                           At(order, kIdAmplitude), M(m_fAmplitude)));
    rows.push_back(R::Real(kIdFrequency, "&Frequency (Hz) .............", 0.0001, 100000, At(order, kIdFrequency),
                           M(m_fFrequency)));
    rows.push_back(R::Whole(kIdCycles, "&Cycles (below 10 Hz) ....", 1, 100, At(order, kIdCycles), M(m_nCycles)));
    rows.push_back(
        R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 100000, At(order, kIdQuietTime), M(m_fQuietTime)));
    if (c.bias)
        rows.push_back(R::List(kIdBiasCurrent, "Bias DC Current ..........", At(order, kIdBiasCurrent), M(m_nBiasIndex))
                           .Loads("bias current"));
    rows.push_back(
        R::List(kIdSens, "&Sensitivity (A/V) ............", At(order, kIdSens), M(m_nSensIndex)).Loads(kAutomaticList));
    rows.push_back(R::Buttons(platform::IDOK));
    return t;
}

} // namespace

const DialogTable<ImptFields>& ImptWkTable()
{
    // The values go in by position, so their order must follow ImptClass: here amplitude up to
    // 0.25 V, interval from 5 s, run time from 100 s, then no bias row and not the CImptBp layout.
    static const auto t = ImptTable({133, 232, 124, 0.25, 5, 100, false, false});
    return t;
}
const DialogTable<ImptFields>& ImptWkbTable()
{
    static const auto t = ImptTable({544, 235, 142, 1.5, 2, 1, true, false});
    return t;
}
const DialogTable<ImptFields>& ImptBpTable()
{
    static const auto t = ImptTable({200, 232, 124, 0.25, 5, 100, false, true});
    return t;
}
const DialogTable<ImptFields>& ImpEWkTable()
{
    static const auto t = ImpeTable({352, 217, 127, 0.4, false});
    return t;
}
const DialogTable<ImptFields>& ImpeWkBTable()
{
    static const auto t = ImpeTable({545, 233, 142, 1.5, true});
    return t;
}

// All five classes share ImptFields, yet no table has a row for every member: the time dialogs
// have none for m_fFinalE and m_fIncrE, the potential dialogs none for m_fSampleInterval and
// m_fRunTime.
CImptWk::CImptWk() : CTableDialog<ImptFields>(ImptWkTable()) {}
CImptWkb::CImptWkb() : CTableDialog<ImptFields>(ImptWkbTable()) {}
CImptBp::CImptBp() : CTableDialog<ImptFields>(ImptBpTable()) {}
CImpEWk::CImpEWk() : CTableDialog<ImptFields>(ImpEWkTable()) {}
CImpeWkB::CImpeWkB() : CTableDialog<ImptFields>(ImpeWkBTable()) {}

} // namespace qrx
