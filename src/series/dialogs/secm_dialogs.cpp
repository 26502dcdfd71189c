/*
 * Builds the two SECM imaging dialogs as tables of field rows. Travel and Substrate produce the
 * groups both dialogs have, with the limits that differ passed in, and Join strings them together
 * with each dialog's own rows. Every table also gets a list of the ids to exchange. The first
 * generation keeps its radio choices through button clicks and starts from a template with two
 * controls removed, while generation B exchanges its radio groups and uses its table alone.
 */
#include "series/dialogs/secm_dialogs.h"

#include "series/dialogs/hmv_scv_probe_rows.h"
#include "series/dialogs/probe_sm_rows.h"

namespace qrx {

namespace {

using F = SecmFields;
using R = Rows<SecmFields>;
using Row = FieldRow<SecmFields>;
using SecmTable = DialogTable<SecmFields>;
using hsp::Join;

#define M(m) QRX_MEMBER(SecmFields, m)

// Ids are unique within one dialog only. Button 205 is Single Direction in the first generation,
// but in generation B it is Piezo, the third motor button after 203 and 204. Rows of the two
// dialogs therefore cannot be mixed without checking the whole run of each radio group.
constexpr int kIdProbeE = 1006, kIdSubstrateE = 1007, kIdI2On = 523, kIdEndRatio = 207, kIdStopRatio = 477;
constexpr int kIdStopCurrent = 1061, kIdMaxIncr = 1043, kIdWithdraw = 1056, kIdXDist = 1010, kIdYDist = 1011;
constexpr int kIdIncrDist = 1013, kIdIncrTime = 1014, kIdLongX = 201, kIdReturn = 1059, kIdApproachFirst = 1192;
constexpr int kIdMode = 1106, kIdTolerance = 1109, kIdSingleDirection = 205, kIdConstantCurrent = 1110;
constexpr int kIdMotor = 203, kIdHighResAdc = 1111;

// SmTemplate finds the controls it removes by comparing captions with these two constants, so the
// rows must go on using them and not a retyped text.
constexpr const char* kToleranceLabel = "Current Tolerance (%) ...";
constexpr const char* kSamplingScheme = "Data Sampling Scheme";

// The label and the upper limit of the increment time differ between the dialogs: 0.8 s in the
// first generation and 60 s in generation B. The lower limit of 0.002 s is common.
std::vector<Row> Travel(const char* incrTimeLabel, double incrTimeMax)
{
    return {
        R::Group("Probe Travel"),
        R::Real(kIdXDist, "X Distance (um) .....", -50000, 2550000, 0, M(m_fXDist)),
        R::Real(kIdYDist, "Y Distance (um) .....", -50000, 50000, 0, M(m_fYDist)),
        R::Real(kIdIncrDist, "Incr. Dist. (um) .......", 0.0001, 100, 0, M(m_fIncrDist)),
        R::Real(kIdIncrTime, incrTimeLabel, 0.002, incrTimeMax, 0, M(m_fIncrTime)),
        R::EndGroup(),
    };
}

// The potential runs from -e to e, with 3.276 V for the first generation and 10 V for generation
// B.
std::vector<Row> Substrate(double e)
{
    return {
        R::Group("Substrate Electrode"),
        R::Real(kIdSubstrateE, "Substrate E (V) ......", -e, e, 0, M(m_fSubstrateE)),
        hsp::ProbeSens<F>(kIdSens2, "Sensitivity (A/V) ....", M(m_nSensIndex2)),
        R::Check(kIdE2On, "E On", 0, M(m_bE2On)),
        R::Check(kIdI2On, "i2 &On", 0, M(m_bI2On)),
        R::EndGroup(),
    };
}

// The constructor needs this table twice, directly and through SmTemplate. Both calls get the same
// static object, so the order in which the constructor's arguments are evaluated does not matter.
const SecmTable& SmTable()
{
    static const std::vector<Row> rows = Join<F>({
        {
            R::Columns(3),
            R::Group("Probe Electrode"),
            R::Real(kIdProbeE, "Probe E (V) ...........", -3.276, 3.276, 0, M(m_fProbeE)),
            hsp::ProbeSens<F>(kIdSens, "Sensitivity (A/V) ....", M(m_nSensIndex)),
            R::EndGroup(),
        },
        Substrate(3.276),
        {
            R::Group("Reposition Probe before Run"),
            R::Radio(kIdEndRatio, "End i Ratio (%)", 0, M(m_nEndMode)).As(RowRole::FollowRadio),
            R::Real(kIdStopRatio, "", 1, 1000, 0, M(m_fStopRatio)),
            R::RadioNext(kIdEndRatio + 1, "End i Level (A)"),
            R::Real(kIdStopCurrent, "", 0, 0.01, 0, M(m_fStopCurrent)),
            R::Real(kIdMaxIncr, "Max. Incr (um) ........", 0, 1, 0, M(m_fMaxIncr)),
            R::Real(kIdWithdraw, "Withdraw Dist (um)..", 0, 10000, 0, M(m_fWithdrawDist)),
            R::Real(kIdQuietTime, "Quiet Time (s) .........", 1, 100000, 0, M(m_fQuietTime)),
            R::EndGroup(),
            R::NextColumn(),
        },
        Travel("Incr Time (s) ...........", 0.8),
        hsp::LongTravelGroup<F>(M(m_nLongAxis), true),
        {
            R::NextColumn(),
            R::Check(kIdReturn, "Return to Origin after Run", 0, M(m_bReturnToOrigin)),
            R::Check(kIdApproachFirst, "Approach Surface before Imaging", 0, M(m_bApproachFirst)),
            R::Group("SECM Mode"),
            R::Radio(kIdMode, "Amperometry", 0, M(m_nMode)).As(RowRole::FollowRadio),
            R::RadioNext(kIdMode + 1, "Potentiometry"),
            R::RadioNext(kIdMode + 2, "Constant Current").Hidden().Disabled(),
            R::EndGroup(),
            // Nobody sees these: they are not exchanged (no order) and keep their members.
            R::Real(kIdTolerance, kToleranceLabel, 1, 20, 0, M(m_fCurrentTolerance)).Hidden().Disabled(),
            R::Group(kSamplingScheme),
            R::Radio(kIdSingleDirection, "Single Direction", 0, M(m_nSamplingScheme))
                .As(RowRole::FollowRadio)
                .Hidden()
                .Disabled(),
            R::RadioNext(kIdSingleDirection + 1, "Both Directions").Hidden().Disabled(),
            R::EndGroup(),
            R::EndColumns(),
            R::Buttons(platform::IDOK),
        },
    });
    // Five ids with a member are left out on purpose. kIdEndRatio, kIdLongX and kIdMode are kept
    // by clicks, and kIdTolerance and kIdSingleDirection are hidden. Listing the tolerance would
    // put its 1..20 range in force for a value nobody can correct on the dialog.
    static const SecmTable table = hsp::Ordered(
        298, "Scanning Electrochemical Microscope Parameters", 407, 219, rows,
        {kIdIncrDist, kIdIncrTime, kIdProbeE, kIdSubstrateE, kIdXDist, kIdYDist, kIdE2On, kIdStopRatio, kIdMaxIncr,
         kIdQuietTime, kIdWithdraw, kIdReturn, kIdStopCurrent, kIdSens, kIdSens2, kIdApproachFirst, kIdI2On});
    return table;
}

// The hidden controls' label and box would only show an empty caption where nothing can be
// reached: the template leaves them out.
platform::DialogTemplate SmTemplate()
{
    // The pruning works on a local template, so the rows in SmTable stay complete.
    platform::DialogTemplate t = BuildTemplate(SmTable());
    // Kind and caption must both match. Only the label and the group box go; the hidden edit and
    // the hidden radio buttons stay in the template.
    std::erase_if(t.controls, [](const platform::ControlTemplate& c) {
        return (c.kind == platform::ControlKind::Static && c.caption == kToleranceLabel) ||
               (c.kind == platform::ControlKind::GroupBox && c.caption == kSamplingScheme);
    });
    return t;
}

} // namespace

CSecmSm::CSecmSm() : CSecmDialog(SmTable(), SmTemplate())
{
    // None of these four groups is exchanged, so the -1 defaults would stay until a click. With 0
    // the dialog starts from the first button of each group unless the caller sets another value
    // before running it.
    m_nEndMode = 0;
    m_nLongAxis = 0;
    m_nMode = 0;
    m_nSamplingScheme = 0;
    // The ratio's edit stands between the two end buttons, so the second one is connected here.
    OnCommand(kIdEndRatio + 1, [this] { m_nEndMode = 1; });
}

// The radio groups for mode, motor and long direction are all in the exchange list here, which is
// why LongTravelGroup gets false and no starting values are set: the members stay at -1 until the
// caller fills them. There are no rows for the repositioning, the approach before imaging or the
// sampling scheme, so those members pass through unchanged. The tolerance range is 0.01..5 %,
// against 1..20 % in the first generation.
CSecmSmB::CSecmSmB()
    : CSecmDialog([]() -> const SecmTable& {
          static const SecmTable t = hsp::Ordered(
              552, "Scanning Electrochemical Microscope Parameters", 417, 243,
              Join<F>({
                  {
                      R::Columns(3),
                      R::Group("Probe Electrode"),
                      R::Real(kIdProbeE, "Probe E (V) ...........", -10, 10, 0, M(m_fProbeE)),
                      R::Real(kIdQuietTime, "Quiet Time (s) .........", 1, 100000, 0, M(m_fQuietTime)),
                      hsp::ProbeSens<F>(kIdSens, "Sensitivity (A/V) ....", M(m_nSensIndex)),
                      R::EndGroup(),
                  },
                  Substrate(10),
                  Travel("Incr. Time (s) ........", 60),
                  {
                      R::NextColumn(),
                      R::Group("SECM Mode"),
                      R::Radio(kIdMode, "Amperometry", 0, M(m_nMode)),
                      R::RadioNext(kIdMode + 1, "Potentiometry"),
                      R::RadioNext(kIdMode + 2, "Constant Current"),
                      R::EndGroup(),
                      R::Group("Constant Current Mode"),
                      R::Real(kIdConstantCurrent, "Constant Current (A) .....", 5e-12, 1e-6, 0, M(m_fConstantCurrent)),
                      R::Real(kIdTolerance, kToleranceLabel, 0.01, 5, 0, M(m_fCurrentTolerance)),
                      R::Real(kIdMaxIncr, "Max Z Incr (um) ............", 0.0001, 10, 0, M(m_fMaxIncr)),
                      R::EndGroup(),
                  },
                  hsp::MotorGroup<F>(kIdMotor, M(m_nMotor)),
                  hsp::LongTravelGroup<F>(M(m_nLongAxis), false),
                  {
                      R::NextColumn(),
                      R::Check(kIdHighResAdc, "High Resolution ADC", 0, M(m_bHighResAdc)),
                      R::Check(kIdReturn, "Return to Origin after Run", 0, M(m_bReturnToOrigin)),
                      R::EndColumns(),
                      R::Buttons(platform::IDOK),
                  },
              }),
              {kIdIncrDist, kIdIncrTime, kIdProbeE, kIdSubstrateE, kIdXDist, kIdYDist, kIdE2On, kIdQuietTime, kIdReturn,
               kIdSens, kIdSens2, kIdTolerance, kIdI2On, kIdLongX, kIdMode, kIdMotor, kIdMaxIncr, kIdConstantCurrent,
               kIdHighResAdc});
          return t;
      }())
{}

} // namespace qrx
