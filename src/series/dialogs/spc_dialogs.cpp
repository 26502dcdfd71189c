/*
 * Builds the row tables of the two surface patterned conditioning dialogs, which share their
 * fields and differ in potential range, motor group, template id and width. TableFor lays out the
 * rows in two columns and, beside them, a list of control ids for the exchange order, then hands
 * both to hsp::Ordered. Each constructor passes its own finished table to the CSpcDialog base.
 */
#include "series/dialogs/spc_dialogs.h"

#include "series/dialogs/hmv_scv_probe_rows.h"
#include "series/dialogs/probe_sm_rows.h"

namespace qrx {

namespace {

using F = SpcFields;
using R = Rows<SpcFields>;
using Row = FieldRow<SpcFields>;
using SpcTable = DialogTable<SpcFields>;
using hsp::Join;

#define M(m) QRX_MEMBER(SpcFields, m)

constexpr int kIdProbeE = 1006, kIdHoldTime1 = 524, kIdProbeE2 = 539, kIdHoldTime2 = 525, kIdSubstrateE = 1007;
constexpr int kIdSubstrateE2 = 1009, kIdXDist = 1010, kIdYDist = 1011, kIdIncrDist = 1013, kIdNewPattern = 1335;
constexpr int kIdReturn = 1059, kIdMotor = 203, kIdLongX = 201;

// Generation B when `b`; the first generation's potentials are -3.276..3.276 V.
SpcTable TableFor(bool b)
{
    // One limit serves all four probe and substrate potentials, so generation B accepts -10..10 V
    // in each; hold times and distances do not depend on it.
    const double e = b ? 10 : 3.276;
    std::vector<Row> rows{
        R::Columns(2),
        R::Group("Probe Electrode"),
        R::Real(kIdProbeE, "Probe E1 (V) .......", -e, e, 0, M(m_fProbeE)),
        R::Real(kIdHoldTime1, "Hold Time 1 (s) ...", 0, 4000, 0, M(m_fHoldTime1)),
        R::Real(kIdProbeE2, "Probe E2 (V) .......", -e, e, 0, M(m_fProbeE2)),
        R::Real(kIdHoldTime2, "Hold Time 2 (s) ...", 0, 4000, 0, M(m_fHoldTime2)),
        hsp::ProbeSens<F>(kIdSens, "Sensitivity (A/V) ...", M(m_nSensIndex)),
        R::EndGroup(),
        R::Group("Substrate Electrode"),
        R::Real(kIdSubstrateE, "Substrate E1 (V) ...", -e, e, 0, M(m_fSubstrateE)),
        R::Real(kIdSubstrateE2, "Substrate E2 (V) ...", -e, e, 0, M(m_fSubstrateE2)),
        hsp::ProbeSens<F>(kIdSens2, "Sensitivity (A/V) ...", M(m_nSensIndex2)),
        R::Check(kIdE2On, "E On", 0, M(m_bE2On)),
        R::EndGroup(),
        R::Group("Probe Travel"),
        R::Real(kIdXDist, "X Distance (um) .....", -50000, 50000, 0, M(m_fXDist)),
        R::Real(kIdYDist, "Y Distance (um) .....", -50000, 50000, 0, M(m_fYDist)),
        R::Real(kIdIncrDist, "Incr. Dist. (um) .......", 0.0001, 100, 0, M(m_fIncrDist)),
        R::EndGroup(),
        R::NextColumn(),
        R::OkWithFlag(kIdNewPattern, "Create New Pattern", M(m_bNewPattern)),
        R::Check(kIdReturn, "Return to Origin after Run", 0, M(m_bReturnToOrigin)),
    };
    // Joined after NextColumn and before the long travel rows, so the motor group stands between
    // them in the second column.
    if (b) rows = Join<F>({rows, hsp::MotorGroup<F>(kIdMotor, M(m_nMotor))});
    rows =
        Join<F>({rows, hsp::LongTravelGroup<F>(M(m_nLongAxis), false), {R::EndColumns(), R::Buttons(platform::IDOK)}});
    // The exchange order differs from the screen order. kIdNewPattern is left out because its
    // button sets m_bNewPattern itself before acting as OK.
    std::vector<int> exchange{kIdE2On,  kIdReturn, kIdSens,   kIdSens2,   kIdIncrDist,  kIdSubstrateE, kIdSubstrateE2,
                              kIdXDist, kIdYDist,  kIdProbeE, kIdProbeE2, kIdHoldTime1, kIdHoldTime2,  kIdLongX};
    // Under the same condition as the motor rows, so the list names the motor only when the dialog
    // has it.
    if (b) exchange.push_back(kIdMotor);
    return hsp::Ordered(b ? 553 : 542, "Surface Patterned Conditioning Parameters", b ? 314 : 270, 257, std::move(rows),
                        exchange);
}

} // namespace

CScSm::CScSm()
    : CSpcDialog([]() -> const SpcTable& {
          // Static, so the reference stays valid after the lambda returns and one table, built at
          // the first construction, serves every later instance.
          static const SpcTable t = TableFor(false);
          return t;
      }())
{}

CSpcSmB::CSpcSmB()
    : CSpcDialog([]() -> const SpcTable& {
          static const SpcTable t = TableFor(true);
          return t;
      }())
{}

} // namespace qrx
