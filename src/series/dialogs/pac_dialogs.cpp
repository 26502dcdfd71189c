/*
 * Describes the two generations of the probe approach curve dialog as tables of field rows bound
 * to PacFields members. TableFor builds either table from one shared list, adding or altering rows
 * for generation B. Each constructor passes its base a table that is built on first use and then
 * shared by all dialogs of that class.
 */
#include "series/dialogs/pac_dialogs.h"

#include "series/dialogs/hmv_scv_probe_rows.h"
#include "series/dialogs/probe_sm_rows.h"

namespace qrx {

namespace {

using F = PacFields;
using R = Rows<PacFields>;
using Row = FieldRow<PacFields>;
using PacTable = DialogTable<PacFields>;
using hsp::Join;

#define M(m) QRX_MEMBER(PacFields, m)

// The second buttons of two radio pairs have no constant of their own: they use kIdRatio + 1 (202)
// and kIdSpeed + 1 (207), so those ids must stay free.
constexpr int kIdProbeE = 1006, kIdSubstrateE = 1007, kIdPulseE = 1008, kIdPulseDuration = 1260;
constexpr int kIdPulseDelay = 1261, kIdPulseOn = 1259, kIdI2On = 523, kIdRatio = 201, kIdStopRatio = 477;
constexpr int kIdStopCurrent = 1061, kIdMaxIncr = 1043, kIdWithdraw = 1056, kIdIncrTime = 1014;
constexpr int kIdMotor = 203, kIdSpeed = 206, kIdHighResAdc = 1111;

// Generation B when `b`; the first generation's potentials are -3.276..3.276 V and its largest
// increment 1 um.
PacTable TableFor(bool b)
{
    const double e = b ? 10 : 3.276;
    // Built ahead of the list because its role depends on the generation when it is placed below.
    Row ratio = R::Radio(kIdRatio, "Ratio (%) ..........", 0, M(m_nStopMode));
    std::vector<Row> rows{
        R::Columns(2),
        R::Group("Probe Electrode"),
        R::Real(kIdProbeE, "Probe &E (V) ............", -e, e, 0, M(m_fProbeE)),
        hsp::ProbeSens<F>(kIdSens, "&Sensitivity (A/V) ......", M(m_nSensIndex)),
        R::EndGroup(),
        R::Group("Probe E Pulse before Sampling"),
        R::Real(kIdPulseE, "Pulse E (V) ................", -e, e, 0, M(m_fPulseE)),
        R::Real(kIdPulseDuration, "Pulse Duration (s) ...", 0, 10, 0, M(m_fPulseDuration)),
        R::Real(kIdPulseDelay, "Delay time (s) ..........", 0.1, 50, 0, M(m_fPulseDelay)),
        R::Check(kIdPulseOn, "E1 Pulse On", 0, M(m_bPulseOn)),
        R::EndGroup(),
        R::Group("Substrate Electrode"),
        R::Real(kIdSubstrateE, "S&ubstrate E (V) ........", -e, e, 0, M(m_fSubstrateE)),
        hsp::ProbeSens<F>(kIdSens2, "Sensiti&vity (A/V) ......", M(m_nSensIndex2)),
        R::Check(kIdE2On, "E2 O&n", 0, M(m_bE2On)),
        R::Check(kIdI2On, "i2 &On", 0, M(m_bI2On)),
        R::EndGroup(),
        R::NextColumn(),
    };
    // The list so far ends with NextColumn, so whatever is joined from here on lands in the second
    // column, and these two groups stand above the stop level.
    if (b)
        rows = Join<F>({rows,
                        hsp::MotorGroup<F>(kIdMotor, M(m_nMotor)),
                        {
                            R::Group("Approach Speed"),
                            R::Radio(kIdSpeed, "Normal", 0, M(m_nApproachSpeed)),
                            R::RadioNext(kIdSpeed + 1, "Fast"),
                            R::EndGroup(),
                        }});
    // Each stop button is followed by the edit it governs, so the pair is split: Ratio, its edit,
    // Absolute, its edit.
    rows = Join<F>(
        {rows,
         {
             R::Group("Probe Stop at Current Level"),
             // The first generation keeps the choice by its clicks alone.
             b ? ratio : ratio.As(RowRole::FollowRadio),
             R::Real(kIdStopRatio, "", 1, 1000, 0, M(m_fStopRatio)),
             R::RadioNext(kIdRatio + 1, "Absolute (A) ...."),
             R::Real(kIdStopCurrent, "", 0, 0.01, 0, M(m_fStopCurrent)),
             R::EndGroup(),
             R::Real(kIdMaxIncr, "Max. &Incr (um) ......................", 0.0001, b ? 10 : 1, 0, M(m_fMaxIncr)),
             R::Real(kIdWithdraw, "&Withdraw Distance (um) .......", 0, 10000, 0, M(m_fWithdrawDist)),
         }});
    if (b)
        rows.push_back(R::Real(kIdIncrTime, "Incr &Time (s) .........................", 0.001, 0.2, 0, M(m_fIncrTime)));
    rows.push_back(R::Real(kIdQuietTime, "&Quiet Time (s) .......................", 1, 100000, 0, M(m_fQuietTime)));
    if (b) rows.push_back(R::Check(kIdHighResAdc, "High Resolution ADC", 0, M(m_bHighResAdc)));
    rows.push_back(R::EndColumns());
    rows.push_back(R::Buttons(platform::IDOK));
    // Exchange order is independent of the order on screen. These 15 ids exist in both
    // generations; B appends five more. The first generation leaves out kIdRatio, so m_nStopMode
    // is not exchanged there. A new value row needs its id here too, and an id whose row is
    // conditional belongs in the conditional insert.
    std::vector<int> exchange{kIdE2On,     kIdStopRatio, kIdMaxIncr,       kIdProbeE,     kIdSubstrateE,
                              kIdPulseOn,  kIdPulseE,    kIdPulseDuration, kIdPulseDelay, kIdQuietTime,
                              kIdWithdraw, kIdI2On,      kIdStopCurrent,   kIdSens,       kIdSens2};
    if (b) exchange.insert(exchange.end(), {kIdRatio, kIdMotor, kIdIncrTime, kIdSpeed, kIdHighResAdc});
    return hsp::Ordered(b ? 550 : 303, "Probe Approach Curve Parameters", b ? 412 : 315, b ? 215 : 211, std::move(rows),
                        exchange);
}

} // namespace

// The lambda returns a reference, so the table is static and outlives every dialog using it. The
// stop mode starts at 0, Ratio, on each construction, matching the first button; clicking Absolute
// (id 202) sets it to 1.
CPacSm::CPacSm()
    : CPacDialog([]() -> const PacTable& {
          static const PacTable t = TableFor(false);
          return t;
      }())
{
    m_nStopMode = 0;
    // The ratio's edit stands between the two buttons, so the second one is connected here.
    OnCommand(kIdRatio + 1, [this] { m_nStopMode = 1; });
}

// Has its own static table, so the generations never mix. No click handler is needed: the ratio
// row keeps its plain radio role here and kIdRatio is in the exchange list.
CPacSmB::CPacSmB()
    : CPacDialog([]() -> const PacTable& {
          static const PacTable t = TableFor(true);
          return t;
      }())
{}

} // namespace qrx
