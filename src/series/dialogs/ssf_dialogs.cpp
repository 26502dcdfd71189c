/*
 * Builds the row tables of the four sweep-step dialogs from shared pieces. Waveform lays out the
 * common fields and twelve sequences, with room at the end of its first column for the rows a
 * class adds, and the electrode groups follow below. Next to the rows each class assembles a list
 * of control ids, the exchange order, from CommonExchange and its own additions. hsp::Ordered
 * takes rows and list together, so a change to one usually needs a matching change to the other.
 * Each finished table is a static, built when its class is first constructed.
 */
#include "series/dialogs/ssf_dialogs.h"

#include <string>

#include "series/dialogs/hmv_scv_probe_rows.h"
#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using R = Rows<SsfFields>;
using Row = FieldRow<SsfFields>;
using SsfTable = DialogTable<SsfFields>;
using hsp::Join;

#define M(m) QRX_MEMBER(SsfFields, m)
// Binds a row to element i of an array member, where M binds it to a plain one.
#define E(m, i) QRX_ELEMENT(SsfFields, m, i)

// Sweep k (sequence 2k + 1) and step k (sequence 2k + 2).
constexpr int kIdSweepInitE[6] = {1070, 1073, 1078, 1082, 1086, 1090};
// The ids have no fixed stride (1071, 1074, 1079), so they cannot be computed from k and each is
// written out.
constexpr int kIdSweepFinalE[6] = {1071, 1074, 1079, 1083, 1087, 1091};
constexpr int kIdScanRate[6] = {351, 352, 353, 354, 355, 356};
constexpr int kIdStepE[6] = {1076, 1077, 1080, 1084, 1088, 1092};
constexpr int kIdStepTime[6] = {1072, 1075, 1081, 1085, 1089, 1093};
constexpr int kIdStepSampleInterval = 1095;
constexpr int kIdSweepSampleInterval = 1094;
// Electrodes 2 to 8, element k for electrode k + 2.
constexpr int kIdElectrodeOn[7] = {521, 524, 525, 526, 527, 528, 530};
constexpr int kIdElectrodeScan[7] = {1199, 1200, 1201, 1202, 1203, 1204, 1205};
constexpr int kIdElectrodeSens[7] = {510, 511, 512, 513, 514, 515, 516};
// Not in numeric order: electrode 3 is element 1, id 535, and electrode 5 is element 3, id 523.
// Sorting the list would tie the potentials to the wrong electrodes.
constexpr int kIdElectrodeE[7] = {522, 535, 532, 523, 536, 533, 529};
constexpr int kIdE1On = 1012;
constexpr int kIdSimultaneous = 201;
constexpr int kIdSequential = 202;
constexpr int kIdIndependentCell = 1449;
constexpr int kIdAllOn = 531;
constexpr int kIdAllScan = 1206;
constexpr int kIdAllSens = 517;
constexpr int kIdCopyAllE = 1760;
// CSsfFy, electrodes 5 to 8.
constexpr int kIdAcCoupling[4] = {1701, 1702, 1703, 1704};
// Element j is electrode j + 5, unlike the seven-element arrays above, which start at electrode 2.
constexpr int kIdGain10[4] = {1697, 1698, 1699, 1700};

// The list name given to every sensitivity row except those of CSsfBpA, which names its own two
// lists.
constexpr const char* kSevenDecades = "seven decades";

// Four columns of the twelve sequences; the builder grows the height to what the rows need.
constexpr int kWidth = 620;
constexpr int kHeight = 330;

// A class's ranges: sequence potentials -e..e, electrode potentials -electrodeE..electrodeE.
struct Ranges {
    // CSsfMu fills this by position, so the order of the members matters. The defaults serve
    // CSsfMuA and CSsfFy as they are.
    double e = 10;
    // Separate from e because the initial potential can be narrower than the sequences: by default
    // 3.276 V against 10 V.
    double initE = 3.276;
    double electrodeE = 10;
    double rateHigh = 10;
    double stepSiLow = 0.0001;
};

// Sequence n (1..12) as its group box.
std::vector<Row> Sequence(int n, const Ranges& g)
{
    // A sweep and the step after it share one element: n = 5 and n = 6 both give k = 2, the first
    // in the sweep arrays (ids 1078, 1079, 353), the second in the step arrays (1080, 1081).
    const int k = (n - 1) / 2;
    if (n % 2 == 1)
        return {
            R::Group("Sequence " + std::to_string(n) + ": Sweep"),
            R::Real(kIdSweepInitE[k], "Init E (V) ................", -g.e, g.e, 0, E(m_fSweepInitE, k)),
            R::Real(kIdSweepFinalE[k], "Final E (V) .............", -g.e, g.e, 0, E(m_fSweepFinalE, k)),
            R::Real(kIdScanRate[k], "Scan Rate (V/s) ...", 0.0001, g.rateHigh, 0, E(m_fScanRate, k)),
            R::EndGroup(),
        };
    return {
        R::Group("Sequence " + std::to_string(n) + ": Step"),
        R::Real(kIdStepE[k], "Step E (V) .............", -g.e, g.e, 0, E(m_fStepE, k)),
        R::Real(kIdStepTime[k], "Step Time (s) ........", 0, 10000, 0, E(m_fStepTime, k)),
        R::EndGroup(),
    };
}

// The first column (the fields before the waveform) and the twelve sequences in three more.
std::vector<Row> Waveform(const Ranges& g, std::vector<Row> firstColumnEnd)
{
    std::vector<Row> rows{
        R::Columns(4),
        R::Real(kIdInitE, "Init E (V) ...............", -g.initE, g.initE, 0, M(m_fInitE)),
        R::Real(kIdQuietTime, "Quiet Time (S) ......", 0, 100000, 0, M(m_fQuietTime)),
        R::Real(kIdStepSampleInterval, "Step S.I. (s) ..........", g.stepSiLow, 1, 0, M(m_fStepSampleInterval)),
        R::Real(kIdSweepSampleInterval, "Sweep S.I. (V) .....", 0.001, 0.05, 0, M(m_fSweepSampleInterval)),
    };
    // Joined before the first NextColumn, so the rows of the class land under the sweep sample
    // interval in the first column.
    rows = Join<SsfFields>({rows, firstColumnEnd});
    for (int n = 1; n <= 12; ++n) {
        // True for n = 1, 5 and 9, which puts sequences 1-4, 5-8 and 9-12 in columns two to four.
        if (n % 4 == 1) rows.push_back(R::NextColumn());
        rows = Join<SsfFields>({rows, Sequence(n, g)});
    }
    // The column block ends here, so a caller can append full-width rows or open a column block of
    // its own.
    rows.push_back(R::EndColumns());
    return rows;
}

// The exchange order of the waveform fields.
std::vector<int> CommonExchange()
{
    std::vector<int> ids;
    // The ids go in array by array, all six final potentials first, not sequence by sequence. The
    // pointer carries no length, so each array listed must have six elements.
    for (const int* a : {kIdSweepFinalE, kIdSweepInitE, kIdStepE, kIdStepTime, kIdScanRate})
        ids.insert(ids.end(), a, a + 6);
    ids.insert(ids.end(), {kIdInitE, kIdQuietTime, kIdStepSampleInterval, kIdSweepSampleInterval});
    return ids;
}

// The 0 is no real position: the place of this row in the exchange comes from the id list, as for
// the other rows here.
Row Sens(const char* list) { return R::List(kIdSens, "Sensitivity (A/V) ...", 0, M(m_nSensIndex)).Loads(list); }

// Electrode k + 2 with its potential, sensitivity, "On" and "SSF".
std::vector<Row> ElectrodeGroup(int k, double e)
{
    // Every id and member is taken at the same k: k = 2 is electrode 4, with potential 532,
    // sensitivity 512, On 525 and SSF 1201. SSF is tied to the potential edit because an electrode
    // that follows the waveform does not use its own potential.
    return {
        R::Group("Electrode " + std::to_string(k + 2)),
        R::Real(kIdElectrodeE[k], "Potential (V) ...........", -e, e, 0, E(m_fElectrodeE, k)),
        R::List(kIdElectrodeSens[k], "Sensitivity (A/V) .....", 0, E(m_nElectrodeSensIndex, k)).Loads(kSevenDecades),
        R::Check(kIdElectrodeOn[k], "On", 0, E(m_bElectrodeOn, k)),
        R::Check(kIdElectrodeScan[k], "SSF", 0, E(m_bElectrodeScan, k)).Toggles(kIdElectrodeE[k], 0),
        R::EndGroup(),
    };
}

std::vector<Row> ScanMode()
{
    // Only the first button carries m_nScanMode, and RadioNext continues its group, so exchange
    // lists name kIdSimultaneous alone for the pair.
    return {
        R::Group("Scan Mode"),
        R::Radio(kIdSimultaneous, "Simultaneous", 0, M(m_nScanMode)),
        R::RadioNext(kIdSequential, "Sequential"),
        R::EndGroup(),
    };
}

// The exchange order before the waveform: the On flags, the first `full` electrodes' SSF
// flags, the sensitivities (321 first) and their potentials.
std::vector<int> ElectrodesExchange(int full)
{
    // All seven On flags go in whatever `full` is, since CSsfFy has them for electrodes 5 to 8
    // too. With full = 3 the list has 7 + 3 + 1 + 3 + 3 = 17 ids, with 7 it has 29; a larger value
    // would run past the arrays.
    std::vector<int> ids(std::begin(kIdElectrodeOn), std::end(kIdElectrodeOn));
    ids.insert(ids.end(), kIdElectrodeScan, kIdElectrodeScan + full);
    ids.push_back(kIdSens);
    ids.insert(ids.end(), kIdElectrodeSens, kIdElectrodeSens + full);
    ids.insert(ids.end(), kIdElectrodeE, kIdElectrodeE + full);
    return ids;
}

std::vector<int> Then(std::vector<int> a, const std::vector<int>& b)
{
    // `a` is a copy, so the caller's list is unchanged and calls can be nested to read in exchange
    // order.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// CSsfMu and CSsfMuA: seven full electrodes and the All row with its potential edit `allE`.
SsfTable Electrodes(int templateId, const char* caption, const Ranges& g, int allE, bool scanMode)
{
    // These rows end the first column of the waveform. Without scanMode the dialog has neither
    // Independent Cell nor the Scan Mode group.
    std::vector<Row> first{Sens(kSevenDecades), R::Check(kIdE1On, "E1 On", 0, M(m_bE1On))};
    if (scanMode)
        first = Join<SsfFields>(
            {first, {R::Check(kIdIndependentCell, "Independent Cell", 0, M(m_bIndependentCell))}, ScanMode()});
    std::vector<Row> rows = Waveform(g, first);
    rows.push_back(R::Columns(4));
    for (int k = 0; k < 7; ++k) {
        // A new column starts at k = 2, 4 and 6: electrodes 2-3, 4-5 and 6-7 fill three columns,
        // and electrode 8 shares the fourth with the All group.
        if (k > 0 && k % 2 == 0) rows.push_back(R::NextColumn());
        rows = Join<SsfFields>({rows, ElectrodeGroup(k, g.electrodeE)});
    }
    // The All controls find their target arrays by name in a string, so renaming one of those
    // members in SsfFields means changing the string here as well. The edit's id is a parameter
    // because the two templates differ in it, and the copy button must be given the same id.
    rows = Join<SsfFields>({rows,
                            {
                                R::Group("Channel 2-8 All"),
                                R::Real(allE, "E2-8 (V):", -g.electrodeE, g.electrodeE, 0, M(m_fAllE)),
                                R::CopyToAll(kIdCopyAllE, "^", allE, "m_fElectrodeE"),
                                R::List(kIdAllSens, "Sensitivity (A/V):", 0, M(m_nAllSensIndex))
                                    .Loads(kSevenDecades)
                                    .SetsAll("m_nElectrodeSensIndex"),
                                R::Check(kIdAllOn, "On", 0, M(m_bAllOn)).SetsAll("m_bElectrodeOn"),
                                R::Check(kIdAllScan, "SSF", 0, M(m_bAllScan)).SetsAll("m_bElectrodeScan"),
                                R::EndGroup(),
                                R::EndColumns(),
                                R::Buttons(platform::IDOK),
                            }});
    std::vector<int> exchange = Then(Then(ElectrodesExchange(7), CommonExchange()), {kIdE1On});
    // Must test the same flag as the rows above, so that these two ids are listed only when their
    // controls exist.
    if (scanMode) exchange = Then(exchange, {kIdSimultaneous, kIdIndependentCell});
    // The All row is exchanged last. Its copy button has no member and so no place in the list.
    exchange = Then(exchange, {kIdAllOn, kIdAllScan, kIdAllSens, allE});
    return hsp::Ordered(templateId, caption, kWidth, kHeight, std::move(rows), exchange);
}

} // namespace

CSsfMu::CSsfMu()
    : CSsfDialog([]() -> const SsfTable& {
          // In member order: sequences and initial potential within 3.276 V, electrode potentials
          // within 2 V, scan rate up to 0.5 V/s, step sample interval from 0.002 s.
          static const SsfTable t =
              Electrodes(444, "Parameters for Sweep-Step Functions", {3.276, 3.276, 2, 0.5, 0.002}, 541, false);
          return t;
      }())
{}

CSsfMuA::CSsfMuA()
    : CSsfDialog([]() -> const SsfTable& {
          // The empty braces take the default ranges, so sequences reach 10 V while the initial
          // potential stops at 3.276 V.
          static const SsfTable t = Electrodes(691, "Sweep-Step Functions Parameters", {}, 534, true);
          return t;
      }())
{}

CSsfFy::CSsfFy()
    : CSsfDialog([]() -> const SsfTable& {
          static const SsfTable t = [] {
              const Ranges g;
              std::vector<Row> rows = Waveform(
                  g, Join<SsfFields>({{Sens(kSevenDecades), R::Check(kIdE1On, "E1 On", 0, M(m_bE1On)),
                                       R::Check(kIdIndependentCell, "Independent Cell", 0, M(m_bIndependentCell))},
                                      ScanMode()}));
              rows.push_back(R::Columns(4));
              for (int k = 0; k < 3; ++k) {
                  // Electrodes 2 and 3 share the first column and electrode 4 has the second to
                  // itself.
                  if (k == 2) rows.push_back(R::NextColumn());
                  rows = Join<SsfFields>({rows, ElectrodeGroup(k, g.electrodeE)});
              }
              // The On ids of electrodes 5 to 8 are already in here, so the loop below adds only
              // their coupling and gain ids.
              std::vector<int> exchange =
                  Then(Then(ElectrodesExchange(3), CommonExchange()), {kIdE1On, kIdSimultaneous, kIdIndependentCell});
              // Electrodes 5 to 8 have no potential or sensitivity of their own.
              for (int j = 0; j < 4; ++j) {
                  // True for j = 0 and 2: electrodes 5-6 take the third column and 7-8 the fourth.
                  if (j % 2 == 0) rows.push_back(R::NextColumn());
                  // Two index bases meet here: electrode 5 (j = 0) is element 3 of the On arrays,
                  // which start at electrode 2, but element 0 of the coupling and gain arrays.
                  rows = Join<SsfFields>({rows,
                                          {
                                              R::Group("Electrode " + std::to_string(j + 5)),
                                              R::Check(kIdElectrodeOn[j + 3], "On", 0, E(m_bElectrodeOn, j + 3)),
                                              R::Check(kIdAcCoupling[j], "AC Coupling", 0, E(m_bAcCoupling, j)),
                                              R::Check(kIdGain10[j], "Gain 10", 0, E(m_bGain10, j)),
                                              R::EndGroup(),
                                          }});
                  exchange.push_back(kIdAcCoupling[j]);
                  exchange.push_back(kIdGain10[j]);
              }
              rows.push_back(R::EndColumns());
              rows.push_back(R::Buttons(platform::IDOK));
              return hsp::Ordered(850, "Sweep-Step Functions Parameters", kWidth, kHeight, std::move(rows), exchange);
          }();
          return t;
      }())
{}

CSsfBpA::CSsfBpA()
    : CSsfDialog([]() -> const SsfTable& {
          static const SsfTable t = [] {
              Ranges g;
              // Widens the initial potential to the same 10 V as the sequences; the other ranges
              // keep their defaults.
              g.initE = 10;
              std::vector<Row> rows = Waveform(g, {Sens("1-2-5 ladder")});
              // Waveform has closed its columns, so this group runs below them. It uses the
              // separate members m_fE2, m_nSensIndex2 and m_bE2On, not element 0 of the electrode
              // arrays.
              rows = Join<SsfFields>({rows,
                                      {
                                          R::Group("Electrode 2"),
                                          R::Real(kIdE2Potential, "Potential (V) ...........", -10, 10, 0, M(m_fE2)),
                                          R::List(kIdSens2, "Sensitivity (A/V) .....", 0, M(m_nSensIndex2))
                                              .Loads("1-5-2 ladder 1.e-001 to 1.e-010"),
                                          R::Check(kIdE2On, "On", 0, M(m_bE2On)),
                                          R::EndGroup(),
                                          R::Buttons(platform::IDOK),
                                      }});
              // Here the waveform is exchanged first and the sensitivities and electrode 2 after
              // it, the reverse of the other three classes.
              return hsp::Ordered(508, "Sweep-Step Function Parameters", kWidth, 200, std::move(rows),
                                  Then(CommonExchange(), {kIdSens, kIdE2On, kIdE2Potential, kIdSens2}));
          }();
          return t;
      }())
{}

} // namespace qrx
