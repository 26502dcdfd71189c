/*
 * Builds the field tables of the linear sweep voltammetry dialogs and defines their constructors.
 * Small helpers make blocks of rows, such as the sweep fields, option boxes and electrode groups;
 * Join strings the blocks together in template order, and MakeTable then numbers the fields by a
 * separate list of control ids. Single, E2Scan, E2Mode and Electrodes cover the recurring layouts,
 * while other classes call MakeTable directly. Each table is a static built on first use and
 * shared by all dialogs of its class. Dialogs with an Electrode 2 mode also derive that mode from
 * the caller's flags when they open.
 */
#include "series/dialogs/lsv_dialogs.h"

#include <algorithm>
#include <string>

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using F = LsvFields;
using R = Rows<LsvFields>;
using Row = FieldRow<LsvFields>;
using LsvTable = DialogTable<LsvFields>;

#define M(m) QRX_MEMBER(LsvFields, m)
// M names a member of LsvFields for a row to exchange, and E names element i of an array member.
#define E(m, i) QRX_ELEMENT(LsvFields, m, i)

constexpr int kIdHighResAdc = 1111;
constexpr int kIdQcmOn = 1113;
constexpr int kIdFirstChannel = 1744; // CH1; CH8 is 1751
constexpr int kIdApplyAll = 1752;
constexpr int kIdE1On = 1012;
constexpr int kIdSimultaneous = 201;
constexpr int kIdSequential = 202;
constexpr int kIdIndependentCell = 1449;
constexpr int kIdAllE = 541;
constexpr int kIdCopyAllE = 1760;
constexpr int kIdAllSens = 517;
constexpr int kIdAllOn = 531;
constexpr int kIdAllScan = 1206;
// Electrodes 2 to 8, element k for electrode k + 2.
constexpr int kIdElectrodeE[7] = {522, 535, 532, 523, 536, 533, 529};
constexpr int kIdElectrodeSens[7] = {510, 511, 512, 513, 514, 515, 516};
// These ids have gaps, as do those of the potentials, so an electrode's control must be looked up
// in the array and never computed from the first id.
constexpr int kIdElectrodeOn[7] = {521, 524, 525, 526, 527, 528, 530};
constexpr int kIdElectrodeScan[7] = {1199, 1200, 1201, 1202, 1203, 1204, 1205};
// CLsvFy, electrodes 5 to 8.
constexpr int kIdAcCoupling[4] = {1701, 1702, 1703, 1704};
constexpr int kIdGain10[4] = {1697, 1698, 1699, 1700};

constexpr const char* kCaption = "Linear Sweep Voltammetry Parameters";
constexpr const char* kInitE = "&Init E (V) ........................";
constexpr const char* kFinalE = "&Final E (V) .....................";
constexpr const char* kQuiet = "&Quiet Time (sec) ............";
constexpr const char* kSens = "&Sensitivity (A/V) ............";
constexpr const char* kE2Potential = "Potential (V) ...........";
constexpr const char* kE2Sens = "Sensitivity (A/V) .....";

// The lists of the family by their catalogue names.
constexpr const char* kLadder125 = "1-2-5 ladder";
constexpr const char* kLadder02 = "0.2 ladder";
constexpr const char* kDecadeLadder = "decade ladder";
constexpr const char* kPwDecades = "Pw decades";
constexpr const char* kHhDecades = "Hh decades";
constexpr const char* kSevenDecades = "seven decades";
constexpr const char* kTenDecades = "decades 1.e-003 to 1.e-012";
constexpr const char* kDtLadder = "Dt ladder";
constexpr const char* kShortDecades = "decades 1.e-001 to 1.e-007";
constexpr const char* kShortLadder = "1-5-2 ladder 1.e-001 to 1.e-010";

// The potential, scan rate and sample interval ranges of a class; the potentials are -e..e.
struct Ranges {
    double e;
    // The struct is filled by position, so order matters: {2, 1e-6, 10, 0.001, 0.064} means
    // potentials from -2 to 2 V, scan rates from 1e-6 to 10 V/s and sample intervals from 0.001 to
    // 0.064 V.
    double rateLow, rateHigh;
    double sampleLow, sampleHigh;
};

// Init E to Quiet Time in template order; the multi-electrode templates write two labels with
// one dot fewer.
std::vector<Row> SweepRows(const Ranges& r, bool quiet = true, bool multi = false)
{
    // The 0 in each row is its exchange order, which MakeTable fills in later. The same goes for
    // the other row helpers below.
    std::vector<Row> rows{
        R::Real(kIdInitE, kInitE, -r.e, r.e, 0, M(m_fInitE)),
        R::Real(kIdFinalE, kFinalE, -r.e, r.e, 0, M(m_fFinalE)),
        R::Real(kIdScanRate, multi ? "Scan &Rate (V/s) ..........." : "Scan &Rate (V/s) ............", r.rateLow,
                r.rateHigh, 0, M(m_fScanRate)),
        R::Real(kIdSampleInterval, multi ? "Sa&mple Interval (V) ......." : "Sa&mple Interval (V) ........",
                r.sampleLow, r.sampleHigh, 0, M(m_fSampleInterval)),
    };
    // Quiet Time is left out for CLsvBt, the one class that passes false; its exchange list omits
    // the id as well.
    if (quiet) rows.push_back(R::Real(kIdQuietTime, kQuiet, 0, 100000, 0, M(m_fQuietTime)));
    return rows;
}

// The list name given here decides which sensitivities the row loads; the control id and the
// member are the same for all classes.
Row Sens(const char* list) { return R::List(kIdSens, kSens, 0, M(m_nSensIndex)).Loads(list); }

// The option boxes; `threshold` is the scan rate the label names (text only).
Row OcpCenter()
{
    return R::Check(kIdOcpAsCenter, "&Open Circuit Potential as the Center Potential", 0, M(m_bOcpCenter));
}
Row AutoSens(const std::string& threshold)
{
    return R::Check(kIdAutoSens, "&Auto Sens if Scan Rate <= " + threshold + " V/s", 0, M(m_bAutoSens));
}
Row AuxRecord(const std::string& threshold)
{
    return R::Check(kIdAuxRecording, "Auxiliary Signal Recording if Scan Rate <= " + threshold + " V/s", 0,
                    M(m_bAuxRecord));
}
Row HighResAdc(const std::string& threshold)
{
    return R::Check(kIdHighResAdc, "High Resolution ADC if Scan Rate <= " + threshold + " V/s", 0, M(m_bHighResAdc));
}
Row QcmOn(const std::string& label) { return R::Check(kIdQcmOn, label, 0, M(m_bQcmOn)); }
// Takes the whole label because CLsvDt02D states a scan rate limit in it and CLsvSm02B does not.
Row Swap(const std::string& label) { return R::Check(kIdSwapElectrodes, label, 0, M(m_bSwapElectrodes)); }

// Copies the rows of every part in the order given. Empty parts add nothing, so a class without
// options can pass {}. A call such as rows = Join({rows, ...}) works because the argument list
// holds its own copy of rows before the assignment.
std::vector<Row> Join(std::initializer_list<std::vector<Row>> parts)
{
    std::vector<Row> rows;
    for (const std::vector<Row>& p : parts) rows.insert(rows.end(), p.begin(), p.end());
    return rows;
}

// Tells which rows take an exchange number. Groups, buttons, column marks and Member rows fall
// outside and pass through MakeTable unchanged.
bool Exchanged(RowKind kind)
{
    return kind == RowKind::Real || kind == RowKind::Whole || kind == RowKind::List || kind == RowKind::Check ||
           kind == RowKind::Radio;
}

// A table whose exchange order is `exchange`, control ids first to last; a field not named
// there is not exchanged.
LsvTable MakeTable(int templateId, int width, int height, std::vector<Row> rows, const std::vector<int>& exchange)
{
    for (Row& r : rows) {
        if (!Exchanged(r.kind)) continue;
        auto it = std::find(exchange.begin(), exchange.end(), r.id);
        // The number is the 1-based place in the list, and 0 means not exchanged. With
        // kPlainExchange, Final E gets 1 and the sensitivity gets 6. A misspelled or forgotten id
        // therefore raises no error: the field is shown but its value is not exchanged.
        r.order = it == exchange.end() ? 0 : int(it - exchange.begin()) + 1;
    }
    // The rows were taken by value, so they can be numbered and moved without touching the
    // caller's vector.
    return LsvTable{templateId, kCaption, width, height, std::move(rows)};
}

// ---------------------------------------------------------------- one working electrode

// The common shape: the sweep rows, the sensitivity list, the option boxes, the buttons and
// the boxes the template places after them.
LsvTable Single(int templateId, int width, int height, const Ranges& r, const char* list, std::vector<Row> options,
                const std::vector<int>& exchange, std::vector<Row> afterButtons = {})
{
    // Options stand ahead of the buttons and afterButtons behind them. This settles placement
    // only, as the exchange order comes from `exchange` alone.
    return MakeTable(templateId, width, height,
                     Join({SweepRows(r), {Sens(list)}, options, {R::Buttons(platform::IDOK)}, afterButtons}), exchange);
}

// Built apart from Single, because this dialog has no Quiet Time, writes out its own sensitivity
// entries and adds the channel group.
const LsvTable& BtTable()
{
    static const LsvTable t = [] {
        // The template's own list: the dialog adds no sensitivities of its own.
        std::vector<Row> rows = SweepRows({5, 1e-6, 0.005, 0.0002, 0.064}, false);
        // The entries are fixed in the row, from index 0 for 1.0e+1 down to index 10 for 1.0e-9,
        // so inserting or moving one changes what a stored m_nSensIndex means.
        rows.push_back(R::List(kIdSens, kSens, 0, M(m_nSensIndex),
                               {"1.0e+1", "1.0e-0", "1.0e-1", "1.0e-2", "1.0e-3", "1.0e-4", "1.0e-5", "1.0e-6",
                                "1.0e-7", "1.0e-8", "1.0e-9"}));
        rows.push_back(R::Buttons(platform::IDOK));
        rows.push_back(R::Group("Also apply to"));
        // Starts with the five sweep and sensitivity fields. The loop adds the channels behind
        // them, so CH1 is exchanged sixth and CH8 thirteenth.
        std::vector<int> exchange{kIdFinalE, kIdInitE, kIdSampleInterval, kIdScanRate, kIdSens};
        // CH1 and CH2 turn by themselves; CH3 to CH8 only as the dialog sets them.
        for (int k = 0; k < 8; ++k) {
            rows.push_back(R::Check(kIdFirstChannel + k, "CH" + std::to_string(k + 1), 0, E(m_bApplyCh, k))
                               .Style(k < 2 ? CheckStyle::ThreeState : CheckStyle::ProgramSet)
                               .As(RowRole::ChannelCheck));
            exchange.push_back(kIdFirstChannel + k);
        }
        rows.push_back(R::Check(kIdApplyAll, "All", 0, M(m_bApplyAll)).As(RowRole::ChannelAll));
        rows.push_back(R::EndGroup());
        // A row without a control that carries the number of the channel being edited; its role
        // marks it as such.
        rows.push_back(R::Member(M(m_nCurChannel)).As(RowRole::CurrentChannel));
        // Comes after the loop so that the All box is exchanged last, as number 14, when the
        // channels are done.
        exchange.push_back(kIdApplyAll);
        return MakeTable(858, 221, 134, rows, exchange);
    }();
    return t;
}

// The channel group as two rows of four boxes with "All" to their right between the rows,
// the buttons below it.
platform::DialogTemplate BtTemplate()
{
    // Starts from the standard layout and afterwards only moves and resizes what is there. No
    // control is added or removed, so the pointer to the group stays valid.
    platform::DialogTemplate t = BuildTemplate(BtTable());
    platform::ControlTemplate* group = nullptr;
    for (platform::ControlTemplate& c : t.controls)
        if (c.kind == platform::ControlKind::GroupBox) group = &c;
    // Without a group box there is nothing to arrange the channels around, so the standard layout
    // is returned as it is.
    if (!group) return t;
    group->rect.width = 176;
    group->rect.height = 44;
    // The channel boxes are placed relative to this corner, so they follow the group if rows above
    // it change.
    const int x = group->rect.x, y = group->rect.y;
    for (platform::ControlTemplate& c : t.controls) {
        if (c.id >= kIdFirstChannel && c.id < kIdFirstChannel + 8) {
            const int k = c.id - kIdFirstChannel;
            // Four boxes to a row, 34 units apart, with rows 15 units apart. CH6 has k = 5, so
            // column 1 and row 1, and lands at x + 42, y + 28.
            c.rect = {x + 8 + (k % 4) * 34, y + 13 + (k / 4) * 15, 30, 10};
        } else if (c.id == kIdApplyAll) {
            // The fourth column ends at x + 140, so All starts clear of it at x + 146 and ends at
            // x + 172, inside the group's width of 176. Its y lies between the two rows.
            c.rect = {x + 146, y + 20, 26, 10};
        }
    }
    // The buttons normally sit 20 units above the bottom of the table's height, here at 134 - 20 =
    // 114. If the group starts lower than y = 64, its height of 44 plus a gap of 6 pushes them
    // further down.
    const int buttonsY = std::max(BtTable().height - 20, y + 44 + 6);
    for (platform::ControlTemplate& c : t.controls)
        if (c.id == platform::IDOK || c.id == platform::IDCANCEL || c.id == platform::ID_HELP) c.rect.y = buttonsY;
    // Keeps the same 20 units under the top of the buttons, so the dialog grows whenever they were
    // pushed down and otherwise stays at 134.
    t.height = buttonsY + 20;
    return t;
}

// ---------------------------------------------------------------- Electrode 2

// Kinds 1 and 2: the potential, the sensitivity list and "On", with "Scan" in kind 1.
std::vector<Row> E2Group(double e, const char* list, bool scan)
{
    // The second electrode gets its own limit and list, since these can differ from those of the
    // first: CLsvBp gives it a shorter list.
    std::vector<Row> rows{
        R::Group("Electrode 2"),
        R::Real(kIdE2Potential, kE2Potential, -e, e, 0, M(m_fE2)),
        R::List(kIdSens2, kE2Sens, 0, M(m_nSensIndex2)).Loads(list),
        R::Check(kIdE2On, "On", 0, M(m_bE2On)),
    };
    // Scanning, the electrode has no potential of its own.
    if (scan) rows.push_back(R::Check(kIdE2ScanBox, "Scan", 0, M(m_bE2Scan)).Toggles(kIdE2Potential, 0));
    rows.push_back(R::EndGroup());
    return rows;
}

// Kind 1: the exchange order of all four.
const std::vector<int> kE2ScanExchange{kIdE2On,      kIdE2ScanBox,      kIdE2Potential, kIdFinalE, kIdInitE,
                                       kIdQuietTime, kIdSampleInterval, kIdScanRate,    kIdSens,   kIdSens2};

LsvTable E2Scan(int templateId, int width, int height, const Ranges& r, const char* list)
{
    return MakeTable(templateId, width, height,
                     Join({SweepRows(r), {Sens(list)}, E2Group(r.e, list, true), {R::Buttons(platform::IDOK)}}),
                     kE2ScanExchange);
}

// Kind 3: the mode buttons, both electrode fields disabled while the mode is Off.
std::vector<Row> E2ModeGroup(const char* list)
{
    // The ranges are fixed at -10 to 10 V and -0.2 to 0.2 V, whatever the class passes for its
    // sweep. Only the first radio button is bound to m_nE2Mode; the RadioNext rows continue its
    // group, so an exchange list names kIdE2Off alone.
    return {
        R::Group("Electrode 2"),
        R::Real(kIdE2Potential, kE2Potential, -10, 10, 0, M(m_fE2)).Disabled(),
        R::Real(kIdE2DiffE, "Differential E (V) ...", -0.2, 0.2, 0, M(m_fDiffE)).Disabled(),
        R::List(kIdSens2, kE2Sens, 0, M(m_nSensIndex2)).Loads(list),
        R::Radio(kIdE2Off, "Off", 0, M(m_nE2Mode)),
        R::RadioNext(kIdE2Constant, "Constant E"),
        R::RadioNext(kIdE2Scan, "Scan"),
        R::RadioNext(kIdE2DiffScan, "Diff Scan"),
        R::EndGroup(),
    };
}

// The three flags the caller sets and reads in place of the mode.
std::vector<Row> E2ModeFlags() { return {R::Member(M(m_bE2On)), R::Member(M(m_bE2Scan)), R::Member(M(m_bE2DiffScan))}; }

// Lays out a class with the mode group: sweep, sensitivity, Electrode 2, options, buttons. The
// flag rows come last and create no control, but they must be present because callers exchange the
// flags and not the mode.
LsvTable E2Mode(int templateId, int width, int height, const Ranges& r, const char* list, std::vector<Row> options,
                const std::vector<int>& exchange)
{
    return MakeTable(
        templateId, width, height,
        Join({SweepRows(r), {Sens(list)}, E2ModeGroup(list), options, {R::Buttons(platform::IDOK)}, E2ModeFlags()}),
        exchange);
}

// ---------------------------------------------------------------- electrodes 2 to 8

// The group of electrode k + 2 with its potential, sensitivity, On and Scan.
std::vector<Row> ElectrodeGroup(int k, double e)
{
    // All parts of a group use the same k: k = 0 gives "Electrode 2" with ids 522, 510, 521 and
    // 1199. The Scan box is tied to the potential of its own electrode, so the electrodes can be
    // set to scan independently.
    return {
        R::Group("Electrode " + std::to_string(k + 2)),
        R::Real(kIdElectrodeE[k], kE2Potential, -e, e, 0, E(m_fElectrodeE, k)),
        R::List(kIdElectrodeSens[k], kE2Sens, 0, E(m_nElectrodeSensIndex, k)).Loads(kSevenDecades),
        R::Check(kIdElectrodeOn[k], "On", 0, E(m_bElectrodeOn, k)),
        R::Check(kIdElectrodeScan[k], "Scan", 0, E(m_bElectrodeScan, k)).Toggles(kIdElectrodeE[k], 0),
        R::EndGroup(),
    };
}

// The first radio button carries m_nScanMode for the pair, so kIdSimultaneous is the only one of
// the two ids that the exchange lists need.
std::vector<Row> ScanMode()
{
    return {
        R::Group("Scan Mode"),
        R::Radio(kIdSimultaneous, "Simultaneous", 0, M(m_nScanMode)),
        R::RadioNext(kIdSequential, "Sequential"),
        R::EndGroup(),
    };
}

// The exchange order of the electrode rows: the On flags, the Scan flags, the sensitivities
// (321 first), the potentials of the first `bound` electrodes, then the sweep fields, the scan
// mode and E1 On.
std::vector<int> ElectrodesExchange(int bound)
{
    // The On ids are taken for all seven electrodes whatever `bound` is, because CLsvFy has an On
    // box even for electrodes without a potential.
    std::vector<int> ids(std::begin(kIdElectrodeOn), std::end(kIdElectrodeOn));
    // Only the first `bound` electrodes have a Scan box, a sensitivity and a potential. The value
    // must be from 0 to 7, the size of the id arrays.
    ids.insert(ids.end(), kIdElectrodeScan, kIdElectrodeScan + bound);
    ids.push_back(kIdSens);
    ids.insert(ids.end(), kIdElectrodeSens, kIdElectrodeSens + bound);
    ids.insert(ids.end(), kIdElectrodeE, kIdElectrodeE + bound);
    // These seven ids end the common part, which comes to 36 entries for a bound of 7 and 24 for a
    // bound of 3. Callers append their own ids after them.
    for (int id : {kIdFinalE, kIdInitE, kIdQuietTime, kIdSampleInterval, kIdScanRate, kIdSimultaneous, kIdE1On})
        ids.push_back(id);
    return ids;
}

// CLsvMu and CLsvMuA: seven full electrodes and the "Channel 2-8 All " row.
LsvTable Electrodes(int templateId, int width, int height, const Ranges& r, double e, bool independentCell)
{
    // Electrode 1 takes its potential limits from r.e, while electrodes 2 to 8 use the separate
    // `e`. CLsvMu needs both, with 3.276 and 2.
    std::vector<Row> rows = Join({SweepRows(r, true, true), {Sens(kSevenDecades)}});
    // Opens the two-column block in front of the sweep rows made by Join, so they fall into the
    // left column together with E1 On.
    rows.insert(rows.begin(), R::Columns(2));
    rows.push_back(R::Check(kIdE1On, "E1 On", 0, M(m_bE1On)));
    rows.push_back(R::NextColumn());
    if (independentCell) rows.push_back(R::Check(kIdIndependentCell, "Independent Cell", 0, M(m_bIndependentCell)));
    // Scan Mode ends the right column of the upper block. A second two-column block is opened at
    // once for the electrode groups.
    rows = Join({rows, ScanMode(), {R::EndColumns(), R::Columns(2)}});
    for (int k = 0; k < 7; ++k) {
        // Electrodes 2 to 4 go into the left column and electrodes 5 to 8 into the right.
        if (k == 3) rows.push_back(R::NextColumn());
        rows = Join({rows, ElectrodeGroup(k, e)});
    }
    // The row that sets electrodes 2 to 8 together. The potential is copied by its "^" button,
    // whereas the list and the two boxes are linked through SetsAll. The targets are array members
    // given by name as strings, so renaming such a member in LsvFields means changing the string
    // here too, which the compiler will not point out.
    rows = Join({rows,
                 {
                     R::EndColumns(),
                     R::Group("Channel 2-8 All "),
                     R::Real(kIdAllE, "E2-8 (V):", -e, e, 0, M(m_fAllE)),
                     R::CopyToAll(kIdCopyAllE, "^", kIdAllE, "m_fElectrodeE"),
                     R::List(kIdAllSens, "Sensitivity (A/V):", 0, M(m_nAllSensIndex))
                         .Loads(kSevenDecades)
                         .SetsAll("m_nElectrodeSensIndex"),
                     R::Check(kIdAllOn, "On", 0, M(m_bAllOn)).SetsAll("m_bElectrodeOn"),
                     R::Check(kIdAllScan, "Scan", 0, M(m_bAllScan)).SetsAll("m_bElectrodeScan"),
                     R::EndGroup(),
                     R::Buttons(platform::IDOK),
                 }});
    std::vector<int> exchange = ElectrodesExchange(7);
    // Added only when the box exists, which shifts the All fields by one: All On is number 38 with
    // the box and 37 without it.
    if (independentCell) exchange.push_back(kIdIndependentCell);
    for (int id : {kIdAllOn, kIdAllScan, kIdAllSens, kIdAllE}) exchange.push_back(id);
    return MakeTable(templateId, width, height, rows, exchange);
}

// The table of CLsvFy, where electrodes 2 to 4 are complete and electrodes 5 to 8 have only
// switches. That is why it does not go through Electrodes, which gives all seven the full group.
const LsvTable& FyTable()
{
    static const LsvTable t = [] {
        std::vector<Row> rows = Join({{R::Columns(2)},
                                      SweepRows({10, 1e-6, 10000, 0.001, 0.02}, true, true),
                                      {Sens(kSevenDecades), R::Check(kIdE1On, "E1 On", 0, M(m_bE1On))}});
        // The three complete electrodes follow E1 On in the left column; the four reduced ones
        // fill the right.
        for (int k = 0; k < 3; ++k) rows = Join({rows, ElectrodeGroup(k, 10)});
        rows.push_back(R::NextColumn());
        // A bound of 3 leaves out the Scan, sensitivity and potential ids of electrodes 5 to 8,
        // which have no such rows here.
        std::vector<int> exchange = ElectrodesExchange(3);
        exchange.push_back(kIdIndependentCell);
        // Electrodes 5 to 8 have no potential or sensitivity of their own.
        for (int j = 0; j < 4; ++j) {
            // Two indexes are in play: the AC Coupling and Gain 10 arrays start at electrode 5,
            // but the On arrays start at electrode 2. For j = 0 the group is "Electrode 5", with
            // element 0 of the former and element 3 of the latter.
            rows = Join({rows,
                         {
                             R::Group("Electrode " + std::to_string(j + 5)),
                             R::Check(kIdAcCoupling[j], "AC Coupling", 0, E(m_bAcCoupling, j)),
                             R::Check(kIdGain10[j], "Gain 10", 0, E(m_bGain10, j)),
                             R::Check(kIdElectrodeOn[j + 3], "On", 0, E(m_bElectrodeOn, j + 3)),
                             R::EndGroup(),
                         }});
            // The On box needs no entry here, as ElectrodesExchange has already listed all seven.
            exchange.push_back(kIdAcCoupling[j]);
            exchange.push_back(kIdGain10[j]);
        }
        // Its place in the exchange was fixed before the loop, ahead of the AC Coupling and Gain
        // 10 boxes, although it is shown below them.
        rows.push_back(R::Check(kIdIndependentCell, "Independent Cell", 0, M(m_bIndependentCell)));
        rows = Join({rows, ScanMode(), {R::EndColumns(), R::Buttons(platform::IDOK)}});
        return MakeTable(847, 380, 278, rows, exchange);
    }();
    return t;
}

// CLsvDt02C's exchange order, which CLsvDt02D ends with the swap box.
const std::vector<int> kDt02CExchange{kIdE2Potential, kIdInitE,       kIdQuietTime, kIdSampleInterval, kIdScanRate,
                                      kIdSens,        kIdSens2,       kIdE2DiffE,   kIdE2Off,          kIdAuxRecording,
                                      kIdFinalE,      kIdOcpAsCenter, kIdAutoSens};

// Takes the list by value, so a shared order such as kWkAExchange can be extended for one class
// without changing it for the others.
std::vector<int> Then(std::vector<int> ids, int id)
{
    ids.push_back(id);
    return ids;
}

} // namespace

// Connect runs in the body, after the base class has been constructed from the table.
CLsvE2ModeDialog::CLsvE2ModeDialog(const DialogTable<LsvFields>& table) : CLsvDialog(table) { Connect(*this); }

// The order of the steps matters. The base opens the dialog first; DeriveMode then works out the
// mode, because callers set the three flags and not the radio; Show comes last since it depends on
// that mode.
bool CLsvE2ModeDialog::OnInitDialog()
{
    CLsvDialog::OnInitDialog();
    DeriveMode();
    Show(*this);
    return true;
}

// ---------------------------------------------------------------- the classes

namespace {

// Used by CLsvWkA, CLsvWkB, CLsvQzB, CLsvBpB and CLsvBpC, so a new limit here reaches all five.
const Ranges kWide{10, 1e-6, 20000, 1e-6, 0.064}; // CLsvWkA and its like

} // namespace

CLsvPw::CLsvPw()
    : CLsvDialog([]() -> const LsvTable& {
          // The pattern of the constructors below: the base needs a reference to a finished table,
          // and a lambda allows a static to be declared inside the initializer. The static
          // outlives the dialog, so the reference does too. In this class the OCP box is shown
          // first among the options but exchanged last.
          static const LsvTable t =
              Single(461, 220, 124, {10, 1e-6, 500, 0.001, 0.064}, kPwDecades, {OcpCenter(), AutoSens("0.01")},
                     {kIdAutoSens, kIdFinalE, kIdInitE, kIdQuietTime, kIdSampleInterval, kIdScanRate, kIdSens,
                      kIdOcpAsCenter});
          return t;
      }())
{}

CLsvPwA::CLsvPwA()
    : CLsvDialog([]() -> const LsvTable& {
          // Against CLsvPw it goes up to 2000 V/s, allows intervals down to 1e-6 V and adds the
          // Auxiliary box, whose id follows Auto Sens in the exchange.
          static const LsvTable t = Single(597, 218, 139, {10, 1e-6, 2000, 1e-6, 0.064}, kLadder02,
                                           {OcpCenter(), AutoSens("0.01"), AuxRecord("0.25")},
                                           {kIdAutoSens, kIdAuxRecording, kIdFinalE, kIdInitE, kIdQuietTime,
                                            kIdSampleInterval, kIdScanRate, kIdSens, kIdOcpAsCenter});
          return t;
      }())
{}

namespace {
// The order for classes without option boxes: CLsvHh, CLsvHhA, CLsvDt00 and CLsvSm00. A class with
// an option needs a longer list, or the box would not be exchanged.
const std::vector<int> kPlainExchange{kIdFinalE, kIdInitE, kIdQuietTime, kIdSampleInterval, kIdScanRate, kIdSens};
}

CLsvHh::CLsvHh()
    : CLsvDialog([]() -> const LsvTable& {
          static const LsvTable t =
              Single(482, 218, 99, {2, 1e-6, 10, 0.001, 0.064}, kSevenDecades, {}, kPlainExchange);
          return t;
      }())
{}

CLsvHhA::CLsvHhA()
    : CLsvDialog([]() -> const LsvTable& {
          // Widens the potential range of CLsvHh from 2 to 2.4 V and loads another list; rates,
          // intervals and exchange order are the same.
          static const LsvTable t =
              Single(608, 219, 101, {2.4, 1e-6, 10, 0.001, 0.064}, kHhDecades, {}, kPlainExchange);
          return t;
      }())
{}

CLsvQz::CLsvQz()
    : CLsvDialog([]() -> const LsvTable& {
          // The exchange order is its own: the sensitivity comes second, and the scan rate goes
          // before the sample interval.
          static const LsvTable t = Single(
              362, 217, 126, {10, 1e-6, 20000, 0.001, 0.05}, kLadder125,
              {AutoSens("0.01"), QcmOn("QCM on if Scan Rate <= 1V/s")},
              {kIdAutoSens, kIdSens, kIdFinalE, kIdInitE, kIdQuietTime, kIdScanRate, kIdSampleInterval, kIdQcmOn});
          return t;
      }())
{}

namespace {
// CLsvWkA's exchange order, which several classes share with or without a last box.
const std::vector<int> kWkAExchange{kIdAutoSens,  kIdAuxRecording,   kIdFinalE,   kIdInitE,
                                    kIdQuietTime, kIdSampleInterval, kIdScanRate, kIdSens};
} // namespace

CLsvQzA::CLsvQzA()
    : CLsvDialog([]() -> const LsvTable& {
          // kWkAExchange has eight ids, so the nested Then calls make High Resolution ADC number 9
          // and QCM number 10.
          static const LsvTable t =
              Single(583, 217, 159, {10, 1e-6, 2000, 1e-6, 0.064}, kLadder125,
                     {AutoSens("0.01"), AuxRecord("0.25"), HighResAdc("0.5"), QcmOn("QCM on if Scan Rate <= 0.25 V/s")},
                     Then(Then(kWkAExchange, kIdHighResAdc), kIdQcmOn));
          return t;
      }())
{}

CLsvQzB::CLsvQzB()
    : CLsvDialog([]() -> const LsvTable& {
          // The OCP box heads the options on screen but is exchanged ninth, right before QCM.
          static const LsvTable t =
              Single(774, 216, 156, kWide, kDecadeLadder,
                     {OcpCenter(), AutoSens("0.01"), AuxRecord("0.25"), QcmOn("QCM on if Scan Rate <= 0.25 V/s")},
                     Then(Then(kWkAExchange, kIdOcpAsCenter), kIdQcmOn));
          return t;
      }())
{}

CLsvWk::CLsvWk()
    : CLsvDialog([]() -> const LsvTable& {
          // Auto Sens is passed as afterButtons, so it stands behind the buttons, yet it is still
          // exchanged first.
          static const LsvTable t =
              Single(163, 216, 110, {10, 1e-6, 20000, 0.001, 0.064}, kLadder125, {},
                     {kIdAutoSens, kIdFinalE, kIdInitE, kIdQuietTime, kIdSampleInterval, kIdScanRate, kIdSens},
                     {AutoSens("0.01")});
          return t;
      }())
{}

CLsvWkA::CLsvWkA()
    : CLsvDialog([]() -> const LsvTable& {
          // The 0.2 and 0.5 are label text. CLsvWkB uses the same ranges, list and exchange order
          // but names 0.5 for the High Resolution ADC box.
          static const LsvTable t = Single(346, 216, 159, kWide, kLadder125,
                                           {OcpCenter(), AutoSens("0.01"), AuxRecord("0.5"), HighResAdc("0.2")},
                                           Then(Then(kWkAExchange, kIdHighResAdc), kIdOcpAsCenter));
          return t;
      }())
{}

CLsvWkB::CLsvWkB()
    : CLsvDialog([]() -> const LsvTable& {
          static const LsvTable t = Single(523, 222, 154, kWide, kLadder125,
                                           {OcpCenter(), AutoSens("0.01"), AuxRecord("0.5"), HighResAdc("0.5")},
                                           Then(Then(kWkAExchange, kIdHighResAdc), kIdOcpAsCenter));
          return t;
      }())
{}

CLsvDt00::CLsvDt00()
    : CLsvDialog([]() -> const LsvTable& {
          static const LsvTable t = Single(205, 216, 95, {2, 1e-6, 0.5, 0.001, 0.064}, kDtLadder, {}, kPlainExchange);
          return t;
      }())
{}

CLsvDt00C::CLsvDt00C()
    : CLsvDialog([]() -> const LsvTable& {
          // The OCP box is placed behind the buttons, unlike the other options, and is exchanged
          // last.
          static const LsvTable t =
              Single(745, 216, 156, {10, 1e-6, 500, 0.0001, 0.064}, kTenDecades, {AutoSens("0.01"), AuxRecord("0.1")},
                     {kIdInitE, kIdQuietTime, kIdScanRate, kIdSampleInterval, kIdSens, kIdAutoSens, kIdAuxRecording,
                      kIdFinalE, kIdOcpAsCenter},
                     {OcpCenter()});
          return t;
      }())
{}

CLsvSm00::CLsvSm00()
    : CLsvDialog([]() -> const LsvTable& {
          static const LsvTable t =
              Single(317, 216, 98, {3.275, 1e-6, 0.5, 0.001, 0.064}, kTenDecades, {}, kPlainExchange);
          return t;
      }())
{}

CLsvSm00B::CLsvSm00B()
    : CLsvDialog([]() -> const LsvTable& {
          // High Resolution ADC is the box behind the buttons here. There is no Auto Sens, so its
          // id is missing from the exchange too.
          static const LsvTable t = Single(554, 218, 131, {10, 1e-6, 10, 0.001, 0.064}, kTenDecades, {AuxRecord("0.1")},
                                           {kIdInitE, kIdQuietTime, kIdScanRate, kIdSampleInterval, kIdSens,
                                            kIdAuxRecording, kIdFinalE, kIdHighResAdc},
                                           {HighResAdc("0.5")});
          return t;
      }())
{}

CLsvSm00C::CLsvSm00C()
    : CLsvDialog([]() -> const LsvTable& {
          // The lowest scan rate is 0.001 V/s, where every other class here accepts 1e-6.
          static const LsvTable t = Single(719, 219, 130, {10, 0.001, 10000, 0.0001, 0.064}, kDecadeLadder,
                                           {AutoSens("0.01"), AuxRecord("0.1")},
                                           {kIdInitE, kIdQuietTime, kIdScanRate, kIdSampleInterval, kIdSens,
                                            kIdAutoSens, kIdAuxRecording, kIdFinalE});
          return t;
      }())
{}

// The one class that passes a template of its own along with the table. BtTemplate calls BtTable
// itself, so it does not matter which argument is evaluated first.
CLsvBt::CLsvBt() : CLsvDialog(BtTable(), BtTemplate()) {}

CLsvHh02::CLsvHh02()
    : CLsvDialog([]() -> const LsvTable& {
          // Both electrodes get the range of -2 to 2 V and the seven decades, since E2Scan applies
          // one set to the two of them.
          static const LsvTable t = E2Scan(483, 219, 154, {2, 1e-6, 10, 0.001, 0.064}, kSevenDecades);
          return t;
      }())
{}

CLsvHh02A::CLsvHh02A()
    : CLsvDialog([]() -> const LsvTable& {
          static const LsvTable t = E2Scan(609, 220, 151, {2.4, 1e-6, 10, 0.001, 0.064}, kHhDecades);
          return t;
      }())
{}

CLsvDt02::CLsvDt02()
    : CLsvDialog([]() -> const LsvTable& {
          static const LsvTable t = E2Scan(206, 216, 150, {2, 1e-6, 0.5, 0.001, 0.064}, kDtLadder);
          return t;
      }())
{}

CLsvSm02::CLsvSm02()
    : CLsvDialog([]() -> const LsvTable& {
          static const LsvTable t = E2Scan(318, 216, 151, {3.275, 1e-6, 0.5, 0.001, 0.064}, kTenDecades);
          return t;
      }())
{}

CLsvBp::CLsvBp()
    : CLsvDialog([]() -> const LsvTable& {
          // Calls MakeTable directly because the second electrode has its own list and no Scan
          // box, neither of which E2Scan allows.
          static const LsvTable t = MakeTable(204, 216, 150,
                                              Join({SweepRows({10, 1e-6, 10000, 0.001, 0.064}),
                                                    {Sens(kDecadeLadder)},
                                                    E2Group(10, kShortDecades, false),
                                                    {R::Buttons(platform::IDOK)}}),
                                              {kIdE2On, kIdE2Potential, kIdFinalE, kIdInitE, kIdQuietTime,
                                               kIdSampleInterval, kIdScanRate, kIdSens, kIdSens2});
          return t;
      }())
{}

CLsvBpA::CLsvBpA()
    : CLsvDialog([]() -> const LsvTable& {
          // The options follow the Electrode 2 group. Their exchange numbers are spread out: the
          // Auxiliary box is first, Auto Sens eleventh and High Resolution ADC twelfth.
          static const LsvTable t =
              MakeTable(348, 217, 193,
                        Join({SweepRows({10, 1e-6, 10000, 0.001, 0.064}),
                              {Sens(kLadder125)},
                              E2Group(10, kShortLadder, false),
                              {AutoSens("0.01"), AuxRecord("0.5"), HighResAdc("0.2"), R::Buttons(platform::IDOK)}}),
                        {kIdAuxRecording, kIdE2On, kIdE2Potential, kIdFinalE, kIdInitE, kIdQuietTime, kIdSampleInterval,
                         kIdScanRate, kIdSens, kIdSens2, kIdAutoSens, kIdHighResAdc});
          return t;
      }())
{}

CLsvBpB::CLsvBpB()
    : CLsvE2ModeDialog([]() -> const LsvTable& {
          // kIdE2Off at the end stands for the whole mode group, which is exchanged as one number
          // after the second electrode's fields.
          static const LsvTable t = E2Mode(
              524, 220, 233, kWide, kLadder125, {OcpCenter(), AutoSens("0.005"), AuxRecord("0.5"), HighResAdc("0.5")},
              {kIdAutoSens, kIdAuxRecording, kIdFinalE, kIdInitE, kIdQuietTime, kIdSampleInterval, kIdScanRate, kIdSens,
               kIdHighResAdc, kIdOcpAsCenter, kIdE2Potential, kIdSens2, kIdE2DiffE, kIdE2Off});
          return t;
      }())
{}

CLsvBpC::CLsvBpC()
    : CLsvE2ModeDialog([]() -> const LsvTable& {
          // As CLsvBpB but without High Resolution ADC, so both the box and its id are left out.
          static const LsvTable t =
              E2Mode(647, 217, 219, kWide, kDecadeLadder, {OcpCenter(), AutoSens("0.005"), AuxRecord("0.25")},
                     {kIdAutoSens, kIdAuxRecording, kIdFinalE, kIdInitE, kIdQuietTime, kIdSampleInterval, kIdScanRate,
                      kIdSens, kIdOcpAsCenter, kIdE2Potential, kIdSens2, kIdE2DiffE, kIdE2Off});
          return t;
      }())
{}

CLsvDt02C::CLsvDt02C()
    : CLsvE2ModeDialog([]() -> const LsvTable& {
          static const LsvTable t = E2Mode(746, 221, 220, {10, 1e-6, 500, 0.001, 0.064}, kTenDecades,
                                           {OcpCenter(), AutoSens("0.005"), AuxRecord("0.1")}, kDt02CExchange);
          return t;
      }())
{}

CLsvDt02D::CLsvDt02D()
    : CLsvE2ModeDialog([]() -> const LsvTable& {
          // The swap box is shown first among the options but exchanged last, as number 14,
          // because Then adds it behind the 13 ids of CLsvDt02C. The sample interval also goes
          // lower than in that class, to 0.0001 V.
          static const LsvTable t = E2Mode(830, 221, 234, {10, 1e-6, 500, 0.0001, 0.064}, kTenDecades,
                                           {Swap("Swap Electrode 1 and 2 if Scan Rate is <= 25 V/s  "), OcpCenter(),
                                            AutoSens("0.005"), AuxRecord("0.1")},
                                           Then(kDt02CExchange, kIdSwapElectrodes));
          return t;
      }())
{}

// E2Mode would put the buttons after the options, so the rows are joined here by hand. E2ModeFlags
// must then be added explicitly, or the caller's flags would be missing from the table.
CLsvSm02B::CLsvSm02B()
    : CLsvE2ModeDialog([]() -> const LsvTable& {
          // OK, Cancel and Help come straight after the sensitivity row in tab order.
          static const LsvTable t =
              MakeTable(555, 221, 219,
                        Join({SweepRows({10, 1e-6, 100, 0.001, 0.064}),
                              {Sens(kTenDecades), R::Buttons(platform::IDOK)},
                              E2ModeGroup(kTenDecades),
                              {AuxRecord("0.1"), Swap("Swap Electrode 1 and 2"), HighResAdc("0.5")},
                              E2ModeFlags()}),
                        {kIdE2Potential, kIdInitE, kIdQuietTime, kIdSampleInterval, kIdScanRate, kIdSwapElectrodes,
                         kIdSens, kIdSens2, kIdE2DiffE, kIdE2Off, kIdAuxRecording, kIdFinalE, kIdHighResAdc});
          return t;
      }())
{}

CLsvFy::CLsvFy() : CLsvDialog(FyTable()) {}

CLsvMu::CLsvMu()
    : CLsvDialog([]() -> const LsvTable& {
          // Electrode 1 is limited to 3.276 V either way and electrodes 2 to 8 to 2 V; false
          // leaves out the Independent Cell box.
          static const LsvTable t = Electrodes(426, 382, 320, {3.276, 1e-6, 500, 0.001, 0.02}, 2, false);
          return t;
      }())
{}

CLsvMuA::CLsvMuA()
    : CLsvDialog([]() -> const LsvTable& {
          // All eight electrodes share the limit of 10 V, and true adds the Independent Cell box
          // together with its exchange id.
          static const LsvTable t = Electrodes(686, 380, 318, {10, 1e-6, 10000, 0.001, 0.02}, 10, true);
          return t;
      }())
{}

} // namespace qrx
