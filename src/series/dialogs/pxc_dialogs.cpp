/*
 * Builds the two probe scan curve dialogs from one table builder. TableFor lists the rows in the
 * order they stand on the dialog, adds those that only generation B has, and passes them to
 * hsp::Ordered with a second list that names the exchanged control ids. Each constructor gives its
 * base a table held in a function-local static, so the table is built when the first dialog of
 * that class is made and shared by the later ones.
 */
#include "series/dialogs/pxc_dialogs.h"

#include "series/dialogs/hmv_scv_probe_rows.h"
#include "series/dialogs/probe_sm_rows.h"

namespace qrx {

namespace {

using F = PxcFields;
using R = Rows<PxcFields>;
using Row = FieldRow<PxcFields>;
using PxcTable = DialogTable<PxcFields>;
using hsp::Join;

#define M(m) QRX_MEMBER(PxcFields, m)

// Only the first button of a radio group is named; the others are reached by adding to it. The
// runs touch: 201..203 for the axis, 204..205 for the stop choice, 206..208 for the motor, so a
// button added to one would take the next one's first id.
constexpr int kIdProbeE = 1006, kIdSubstrateE = 1007, kIdPulseE = 1008, kIdPulseDuration = 1260;
constexpr int kIdPulseDelay = 1261, kIdPulseOn = 1259, kIdI2On = 523, kIdStopNo = 204, kIdStopBelow = 1061;
constexpr int kIdStopAbove = 1062, kIdMode = 1106, kIdConstantCurrent = 1110, kIdTolerance = 1109;
constexpr int kIdMaxIncr = 1043, kIdMotor = 206, kIdScanX = 201, kIdTravel = 1033, kIdIncrDist = 1013;
constexpr int kIdIncrTime = 1014, kIdHighResAdc = 1111;

// Generation B when `b`; the first generation's potentials are -3.276..3.276 V.
PxcTable TableFor(bool b)
{
    const double e = b ? 10 : 3.276;
    // These two rows are used as they stand in generation B and with the FollowRadio role in the
    // first. The role must agree with the exchange list below, which carries kIdStopNo and
    // kIdScanX only when b is set.
    Row stop = R::Radio(kIdStopNo, "No", 0, M(m_nStopMode));
    Row axis = R::Radio(kIdScanX, "X", 0, M(m_nScanAxis));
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
        R::Group("Probe Stop at Current Level"),
        // The first generation keeps the stop choice and the axis by their clicks alone.
        b ? stop : stop.As(RowRole::FollowRadio),
        R::RadioNext(kIdStopNo + 1, "Absolute (A)"),
        R::Real(kIdStopBelow, "<", 0, 0.01, 0, M(m_fStopCurrent)),
        R::Real(kIdStopAbove, ">", 0, 0.01, 0, M(m_fStopCurrentHigh)),
        R::EndGroup(),
        R::NextColumn(),
        R::Group("Mode"),
        R::Radio(kIdMode, "Amperometry", 0, M(m_nMode)),
        R::RadioNext(kIdMode + 1, "Potentiometry"),
    };
    // The rows so far leave the Mode group open. Generation B adds its third button, mode value 2,
    // before closing it, while the first generation closes it at once.
    if (b)
        rows = Join<F>(
            {rows,
             {
                 R::RadioNext(kIdMode + 2, "Constant Current"),
                 R::EndGroup(),
                 R::Group("Constant Current Mode"),
                 R::Real(kIdConstantCurrent, "Constant Current (A) .....", 5e-12, 1e-6, 0, M(m_fConstantCurrent)),
                 R::Real(kIdTolerance, "Current Tolerance (%) ...", 0.01, 5, 0, M(m_fCurrentTolerance)),
                 R::Real(kIdMaxIncr, "Max Z Incr (um) ............", 0.0001, 10, 0, M(m_fMaxIncr)),
                 R::EndGroup(),
             },
             hsp::MotorGroup<F>(kIdMotor, M(m_nMotor))});
    else rows.push_back(R::EndGroup());
    rows = Join<F>(
        {rows,
         {
             R::Group("Scan Direction"),
             b ? axis : axis.As(RowRole::FollowRadio),
             R::RadioNext(kIdScanX + 1, "Y"),
             R::RadioNext(kIdScanX + 2, "Z"),
             R::EndGroup(),
             R::Real(kIdTravel, "&Travel Distance (um) ...........", -50000, 50000, 0, M(m_fTravelDist)),
             R::Real(kIdIncrDist, "&Incr. Dist. (um) .....................", b ? 0.001 : 0.0001, 100, 0,
                     M(m_fIncrDist)),
             R::Real(kIdIncrTime, "Incr &Time (s) ........................", 0.002, b ? 60 : 0.8, 0, M(m_fIncrTime)),
             R::Real(kIdQuietTime, "&Quiet Time (s) ......................", 0, 100000, 0, M(m_fQuietTime)),
         }});
    // This row must come before EndColumns to stay in the second column.
    if (b) rows.push_back(R::Check(kIdHighResAdc, "High Resolution ADC", 0, M(m_bHighResAdc)));
    rows.push_back(R::EndColumns());
    rows.push_back(R::Buttons(platform::IDOK));
    // The exchange follows this list rather than the rows: the quiet time is second here although
    // its row is among the last. A new field needs its id here as well as a row.
    std::vector<int> exchange{kIdProbeE,        kIdQuietTime,  kIdSubstrateE, kIdE2On,     kIdPulseOn,  kIdPulseE,
                              kIdPulseDuration, kIdPulseDelay, kIdTravel,     kIdIncrTime, kIdIncrDist, kIdI2On,
                              kIdStopBelow,     kIdStopAbove,  kIdSens,       kIdSens2,    kIdMode};
    if (b)
        exchange.insert(exchange.end(),
                        {kIdMotor, kIdStopNo, kIdScanX, kIdTolerance, kIdMaxIncr, kIdConstantCurrent, kIdHighResAdc});
    return hsp::Ordered(b ? 551 : 327, "Probe Scan Curve Parameters", b ? 417 : 315, b ? 276 : 275, std::move(rows),
                        exchange);
}

} // namespace

CPxcSm::CPxcSm()
    : CPxcDialog([]() -> const PxcTable& {
          static const PxcTable t = TableFor(false);
          return t;
      }())
{
    // Both members default to -1, which stands for no button. No exchange sets them in this class,
    // so with 0 an untouched dialog gives back No and X unless its caller chose otherwise.
    m_nStopMode = 0;
    m_nScanAxis = 0;
}

CPxcSmB::CPxcSmB()
    : CPxcDialog([]() -> const PxcTable& {
          static const PxcTable t = TableFor(true);
          return t;
      }())
{}

} // namespace qrx
