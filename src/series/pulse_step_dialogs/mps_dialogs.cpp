/*
 * Builds the field tables of the multi-potential step dialogs, which come in three shapes: one
 * main electrode, several electrodes, and a form that can apply to eight channels. SingleTable,
 * MultiTable and BtTable each start from StepGroups for the step edits, add their other rows and
 * then call ExchangeOrder with a list of control ids, since the rows made here carry position 0.
 * The same Grid has to go to the rows and to that list, or their step ids would not match. Each
 * table function keeps its table in a static local, made on the first call.
 */
#include "series/pulse_step_dialogs/mps_dialogs.h"

#include "series/pulse_step_dialogs/pulse_amperometry_rows.h"

namespace qrx {

namespace {

using namespace pulse_amp;

constexpr const char* kCaption = "Multi-Potential Steps Parameters";
constexpr const char* kCaptionFor = "Parameters for Multi-Potential Steps";

enum class Grid { Six, A, B };

// The Step E and Step Time edits of steps 1..12: steps 1 to 6 are the same everywhere, steps
// 7 to 12 sit on grid A or grid B (1094 and 1096 are a time and a potential in grid A, a
// potential and a time in grid B).
std::vector<int> StepEIds(Grid g)
{
    // Grid::Six matches neither test and returns the six shared ids. Element k belongs to step k +
    // 1: step 7 is 1078 on grid A and 1094 on grid B.
    std::vector<int> ids = {1076, 1077, 1080, 1084, 1088, 1092};
    if (g == Grid::A) ids.insert(ids.end(), {1078, 1079, 1083, 1087, 1091, 1096});
    if (g == Grid::B) ids.insert(ids.end(), {1094, 1097, 1099, 1101, 1103, 1105});
    return ids;
}
std::vector<int> StepTimeIds(Grid g)
{
    // Must stay as long as the list from StepEIds for the same grid, since StepGroups counts the
    // potential ids and uses the same index here. Step 12 is 1097 on grid A and 1106 on grid B.
    std::vector<int> ids = {1072, 1075, 1081, 1085, 1089, 1093};
    if (g == Grid::A) ids.insert(ids.end(), {1073, 1082, 1086, 1090, 1094, 1097});
    if (g == Grid::B) ids.insert(ids.end(), {1096, 1098, 1100, 1102, 1104, 1106});
    return ids;
}

// The "Step n" groups, three (six steps) or four to a row; a step's time has the minimum
// `timeMin`[n] (0 past the given ones) and the maximum 10000 s.
template <class F>
std::vector<FieldRow<F>> StepGroups(Grid g, double e, std::vector<double> timeMin, const char* eLabel,
                                    const char* timeLabel)
{
    using R = Rows<F>;
    const std::vector<int> es = StepEIds(g), ts = StepTimeIds(g);
    const int perRow = g == Grid::Six ? 3 : 4;
    std::vector<FieldRow<F>> rows;
    for (int k = 0; k < int(es.size()); ++k) {
        // A new row of groups starts at k = 0 and 3 for six steps, and at k = 0, 4 and 8 for
        // twelve. The row before it is closed first, except at k = 0, when none is open; the last
        // one is closed after the loop.
        if (k % perRow == 0) {
            if (k > 0) rows.push_back(R::EndColumns());
            rows.push_back(R::Columns(perRow));
        } else rows.push_back(R::NextColumn());
        // With timeMin {0.001}, step 1 starts from 0.001 s and the others from 0. BtTable's {1, 1}
        // raises steps 1 and 2, and an empty list gives 0 throughout.
        const double lo = size_t(k) < timeMin.size() ? timeMin[size_t(k)] : 0;
        // F needs at least as many m_fStepE and m_fStepTime elements as the grid has steps,
        // because k runs over the whole grid, from 0.
        Append(rows, {
                         R::Group("Step " + std::to_string(k + 1)),
                         R::Real(es[size_t(k)], eLabel, -e, e, 0, QRX_ELEMENT(F, m_fStepE, k)),
                         R::Real(ts[size_t(k)], timeLabel, lo, 10000, 0, QRX_ELEMENT(F, m_fStepTime, k)),
                         R::EndGroup(),
                     });
    }
    rows.push_back(R::EndColumns());
    return rows;
}

// What sets one single-electrode dialog apart.
struct SingleClass {
    int templateId;
    const char* caption;
    Grid grid;
    double e;
    double time1Min; // Step Time 1 from this, the others from 0
    double siLow, siHigh;
    const char* list; // "" chosen by m_nSensList (the cases below)
    std::vector<std::pair<int, std::string>> cases = {};
    const char* otherwise = "";
    // Filled by position after cases and otherwise, so CStepBpA has to give those two as well,
    // although its fixed list leaves them unused.
    bool electrode2 = false; // CStepBpA's "Electrode 2" group
};

template <class F>
DialogTable<F> SingleTable(const SingleClass& c)
{
    using R = Rows<F>;
    std::vector<FieldRow<F>> rows =
        StepGroups<F>(c.grid, c.e, {c.time1Min}, "Step E (V) .............", "Step Time (s) ........");
    FieldRow<F> sens = R::List(321, "Sensitivity (A/V) ...", 0, QRX_MEMBER(F, m_nSensitivity));
    // A fixed list ignores cases and otherwise. Without one, the choice follows m_nSensList, which
    // the Member row further down brings into the table.
    sens = *c.list ? sens.Loads(c.list) : sens.LoadsBy(QRX_MEMBER(F, m_nSensList), c.cases, c.otherwise);
    Append(rows, {
                     R::Columns(2),
                     R::Real(134, "Init E (V) ...............", -c.e, c.e, 0, QRX_MEMBER(F, m_fInitE)),
                     R::Whole(128, "No. of Cycles .......", 1, 10000, 0, QRX_MEMBER(F, m_nCycles)),
                     R::Real(1095, "Smpl Intv (s) .........", c.siLow, c.siHigh, 0, QRX_MEMBER(F, m_fSampleInterval)),
                     R::NextColumn(),
                     R::Real(139, "Quiet Time (S) ......", 0, 100000, 0, QRX_MEMBER(F, m_fQuietTime)),
                     sens,
                     R::EndColumns(),
                 });
    if (c.electrode2)
        Append(rows, {
                         R::Group("Electrode 2"),
                         R::Real(522, "Potential (V) ...........", -10, 10, 0, QRX_MEMBER(F, m_fE2)),
                         R::List(510, "Sensitivity (A/V) ......", 0, QRX_MEMBER(F, m_nE2Sens))
                             .Loads("1-5-2 ladder 1.e-001 to 1.e-010"),
                         R::Check(521, "On", 0, QRX_MEMBER(F, m_bE2On)),
                         R::EndGroup(),
                     });
    if (!*c.list) rows.push_back(R::Member(QRX_MEMBER(F, m_nSensList)));
    rows.push_back(R::Buttons(platform::IDOK));

    // For six steps this puts the cycles at 1, Init E at 2, the step potentials at 3 to 8, the
    // quiet time at 9, the step times at 10 to 15, the interval at 16 and the sensitivity at 17. A
    // new control needs both a row above and an id here.
    std::vector<int> order = {128, 134};
    for (int id : StepEIds(c.grid)) order.push_back(id);
    order.push_back(139);
    for (int id : StepTimeIds(c.grid)) order.push_back(id);
    order.insert(order.end(), {1095, 321});
    if (c.electrode2) order.insert(order.end(), {521, 522, 510});
    ExchangeOrder(rows, order);
    return {c.templateId, c.caption, c.grid == Grid::Six ? 390 : 500, 160, rows};
}

// What sets one multi-electrode dialog apart.
struct MultiClass {
    int templateId;
    const char* caption;
    Grid grid;
    // e bounds Init E and the step potentials, elecE the potentials of the other electrodes:
    // CStepMu uses 3.276 V and 2 V.
    double e, elecE, siLow;
    bool generationA; // Scan Mode and Independent Cell
    bool allRow;      // the "Channel 2-8 All " row
};

template <class F>
DialogTable<F> MultiTable(const MultiClass& c, int n)
{
    using R = Rows<F>;
    std::vector<FieldRow<F>> rows =
        StepGroups<F>(c.grid, c.e, {}, "Step E (V) .............", "Step Time (s) ........");
    Append(rows, {
                     R::Columns(3),
                     R::Real(134, "Init E (V) ...............", -c.e, c.e, 0, QRX_MEMBER(F, m_fInitE)),
                     R::Whole(128, "Number of Cycles .", 1, 10000, 0, QRX_MEMBER(F, m_nCycles)),
                     R::NextColumn(),
                     R::Real(1095, "Step S.I. (s) ..........", c.siLow, 1, 0, QRX_MEMBER(F, m_fSampleInterval)),
                     R::Real(139, "Quiet Time (S) ......", 0, 100000, 0, QRX_MEMBER(F, m_fQuietTime)),
                     R::NextColumn(),
                     R::List(321, "Sensitivity (A/V) ...", 0, QRX_MEMBER(F, m_nSensitivity)).Loads(kSevenDecades),
                     R::Check(kIdE1On, "E1 On", 0, QRX_MEMBER(F, m_bE1On)),
                     R::EndColumns(),
                 });
    // The code below counts on a column block still being open afterwards. For n = 3 it is closed
    // at k = 0; otherwise the All group goes into its next column, and the block is closed after
    // that.
    AddElectrodeGroups<F>(rows, n, c.elecE, kElecOnIds, kSevenDecades);
    if (n == 3) {
        // The outer groups take elements 3 to 6 of the electrode boxes. Groups 0 to 2 fill one
        // row, and group 3 starts another on its own.
        for (int k = 0; k < 4; ++k) {
            if (k % 3 == 0) rows.insert(rows.end(), {R::EndColumns(), R::Columns(3)});
            else rows.push_back(R::NextColumn());
            Append(rows, FyOuterGroup<F>(k, kElecOnIds[k + 3], QRX_ELEMENT(F, m_bElecOn, k + 3)));
        }
    }
    if (c.allRow) {
        rows.push_back(R::NextColumn());
        Append(rows, AllGroup<F>(c.elecE, 541, 531, kSevenDecades));
    }
    rows.push_back(R::EndColumns());
    if (c.generationA)
        Append(rows, {
                         R::Check(kIdIndependentCell, "Independent Cell", 0, QRX_MEMBER(F, m_bIndependentCell)),
                         R::Group("Scan Mode"),
                         R::Radio(kIdSimultaneous, "Simultaneous", 0, QRX_MEMBER(F, m_nScanMode)),
                         R::RadioNext(kIdSequential, "Sequential"),
                         R::EndGroup(),
                     });
    rows.push_back(R::Buttons(platform::IDOK));

    std::vector<int> order = ElectrodeBlockOrder(kElecOnIds, 7, n);
    for (int id : StepEIds(c.grid)) order.push_back(id);
    for (int id : StepTimeIds(c.grid)) order.push_back(id);
    order.insert(order.end(), {134, 139, 1095, 128, 1012});
    // The conditions here repeat those used for the rows above, so ids and controls are added
    // together. Change both places at once.
    if (c.generationA) order.insert(order.end(), {201, 1449});
    if (c.allRow) order.insert(order.end(), {531, 1206, 517, 541});
    if (n == 3)
        for (int k = 0; k < 4; ++k) order.insert(order.end(), {kAcCouplingIds[k], kGain10Ids[k]});
    ExchangeOrder(rows, order);
    return {c.templateId, c.caption, 440, 200, rows};
}

// Has no Init E, quiet time or electrode groups, so it shares only the step groups with the other
// two shapes.
DialogTable<Step12Fields> BtTable()
{
    using F = Step12Fields;
    using R = Rows<F>;
    std::vector<FieldRow<F>> rows = StepGroups<F>(Grid::B, 5, {1, 1}, "Step E (V) ..........", "Step Time (s) ....");
    Append(rows, {
                     R::Columns(2),
                     R::Whole(128, "No. of Cycles ....", 1, 10000, 0, QRX_MEMBER(F, m_nCycles)),
                     R::Real(1095, "Smpl Intv (s) .....", 0.2, 500, 0, QRX_MEMBER(F, m_fSampleInterval)),
                     R::NextColumn(),
                     // The list comes with the template, so the first exchange already selects it.
                     R::List(321, "Sensitivity (A/V) :", 0, QRX_MEMBER(F, m_nSensitivity),
                             {"1.0e+1", "1.0e-0", "1.0e-1", "1.0e-2", "1.0e-3", "1.0e-4", "1.0e-5", "1.0e-6", "1.0e-7",
                              "1.0e-8"}),
                     R::EndColumns(),
                     R::Group("Also apply to"),
                 });
    // Ids 1744 to 1751 stand for CH1 to CH8. The first two boxes are three-state, and the other
    // six get the ProgramSet style.
    for (int k = 0; k < 8; ++k)
        rows.push_back(R::Check(1744 + k, "CH" + std::to_string(k + 1), 0, QRX_ELEMENT(F, m_bApplyCh, k))
                           .Style(k < 2 ? CheckStyle::ThreeState : CheckStyle::ProgramSet)
                           .As(RowRole::ChannelCheck));
    Append(rows, {
                     R::Check(1752, "All", 0, QRX_MEMBER(F, m_bApplyAll)).As(RowRole::ChannelAll),
                     R::EndGroup(),
                     R::Buttons(platform::IDOK),
                     R::Member(QRX_MEMBER(F, m_nCurrentChannel)).As(RowRole::CurrentChannel),
                 });
    std::vector<int> order = {128};
    for (int id : StepEIds(Grid::B)) order.push_back(id);
    for (int id : StepTimeIds(Grid::B)) order.push_back(id);
    order.insert(order.end(), {1095, 321});
    // Nine ids, 1744 to 1752: the eight channels and then All.
    for (int k = 0; k < 9; ++k) order.push_back(1744 + k);
    ExchangeOrder(rows, order);
    return {889, kCaptionFor, 400, 160, rows};
}

// Only value 0 is a case, so in CStepWkBTable any other m_nSensList falls through to the PwA list.
// This global must be set up before that function is first called.
const std::vector<std::pair<int, std::string>> kLadderOrPwA = {{0, kLadder}};

} // namespace

const DialogTable<StepMuFields>& CStepMuTable()
{
    // The trailing 7 is the number of electrode groups. The static local lives to the end of the
    // program, so the returned reference stays valid for the dialogs.
    static const auto t = MultiTable<StepMuFields>({445, kCaptionFor, Grid::Six, 3.276, 2, 0.002, false, true}, 7);
    return t;
}
const DialogTable<StepMuAFields>& CStepMuATable()
{
    static const auto t = MultiTable<StepMuAFields>({692, kCaption, Grid::A, 10, 10, 0.0001, true, true}, 7);
    return t;
}
const DialogTable<StepMuAFields>& CStepFyTable()
{
    // Same field type and limits as CStepMuA, but with 3 electrode groups plus the four outer ones
    // that MultiTable adds for n = 3, and no All group.
    static const auto t = MultiTable<StepMuAFields>({851, kCaption, Grid::A, 10, 10, 0.0001, true, false}, 3);
    return t;
}
const DialogTable<Step12Fields>& CStepHhATable()
{
    static const auto t =
        SingleTable<Step12Fields>({627, kCaption, Grid::B, 2.4, 0.001, 0.0001, 1, "decades 1.e-002 to 1.e-009"});
    return t;
}
const DialogTable<Step12Fields>& CStepBtTable()
{
    static const auto t = BtTable();
    return t;
}
const DialogTable<Step12Fields>& CStepWkBTable()
{
    static const auto t =
        SingleTable<Step12Fields>({536, kCaption, Grid::B, 10, 0.001, 0.0001, 1, "", kLadderOrPwA, "PwA list"});
    return t;
}
const DialogTable<MpsFields>& CStepBpATable()
{
    static const auto t =
        SingleTable<MpsFields>({509, kCaption, Grid::Six, 10, 0.001, 0.0001, 1, kLadder, {}, "", true});
    return t;
}
const DialogTable<Step12Fields>& CStepSmBTable()
{
    static const auto t =
        SingleTable<Step12Fields>({576, kCaption, Grid::B, 10, 0.001, 0.0001, 1, "decades 1.e-003 to 1.e-012"});
    return t;
}
const DialogTable<MpsFields>& CMpsTable()
{
    // m_nSensList 0: the 1-5-2 ladder, 1: the decades, any other value: no list.
    static const auto t = SingleTable<MpsFields>(
        {361, kCaption, Grid::Six, 10, 0.001, 0.0001, 1, "", {{0, kLadder}, {1, "decades 1.e-001 to 1.e-012"}}, ""});
    return t;
}
const DialogTable<MpsFields>& CMpsPwTable()
{
    static const auto t =
        SingleTable<MpsFields>({465, "Multi-Potential Step Parameters", Grid::Six, 10, 0.001, 0.0001, 1, "Pw list"});
    return t;
}

// The table is fetched while the base is being constructed, so its field type has to match that of
// the base.
CStepMu::CStepMu() : CTableDialog<StepMuFields>(CStepMuTable()) {}
CStepMuA::CStepMuA() : CTableDialog<StepMuAFields>(CStepMuATable()) {}
CStepFy::CStepFy() : CTableDialog<StepMuAFields>(CStepFyTable()) {}
CStepHhA::CStepHhA() : CTableDialog<Step12Fields>(CStepHhATable()) {}
CStepBt::CStepBt() : CTableDialog<Step12Fields>(CStepBtTable()) {}
CStepWkB::CStepWkB() : CTableDialog<Step12Fields>(CStepWkBTable()) {}
CStepBpA::CStepBpA() : CTableDialog<MpsFields>(CStepBpATable()) {}
CStepSmB::CStepSmB() : CTableDialog<Step12Fields>(CStepSmBTable()) {}
CMps::CMps() : CTableDialog<MpsFields>(CMpsTable()) {}
CMpsPw::CMpsPw() : CTableDialog<MpsFields>(CMpsPwTable()) {}

} // namespace qrx
