/*
 * Builds the scanning-probe parameter dialogs out of field rows. Small helpers return runs of rows
 * (an electrode, a pulse group, a motor choice), and the table functions join them with Concat,
 * column by column, into static tables. A field row ties a control to a ProbeFields member, often
 * also to a CParamSmD member, and carries an exchange position. Layout and exchange order are
 * independent: within each table the positions run from 1 without gap or repeat, however the rows
 * are arranged. The dialog classes pass their table to the base, which CProbeDialog extends by
 * filling both sensitivity lists.
 */
#include "techniques/dialogs/probe_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using F = ProbeFields;
using P = CParamSmD;
using R = Rows<ProbeFields>;
using Row = FieldRow<ProbeFields>;

// Puts the rows of b after those of a, so nested calls read in layout order, left to right. The
// first argument is taken by value: a temporary from an inner call is extended in place, while a
// named vector is copied and stays as it was.
std::vector<Row> Concat(std::vector<Row> a, const std::vector<Row>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Shared by the button row in SpcSmCTable and the handler in the CSpcSmC constructor; the button
// does its work only while both use the same id.
constexpr int kIdCreatePattern = 1335;

// "Probe E Pulse before Sampling" with its exchange positions (pulse E, duration, pulse 2 E,
// pulse 2 duration, delay, the box) and the durations' and the delay's ranges.
struct PulseOrders {
    // Filled by position in braces, so this order is what the callers rely on. {24, 26, 25, 27,
    // 28, 23} means pulse E 24, its duration 26, pulse 2 E 25, its duration 27, delay 28 and the
    // box 23. The box is drawn last, yet in each table it has the position just before pulse E.
    int pulseE, duration, pulse2E, duration2, delay, box;
};

// Both durations share maxDuration and may be 0. The limits differ by technique: imaging passes
// 500 s, with a delay of 0.001 to 500 s; the approach curves 10 s, with 0.001 to 50 s; the scan
// curves 10 s, with 0.1 to 50 s. The second pulse's label is fixed, and only the first one's comes
// from the caller, whose dotted padding differs.
std::vector<Row> PulseGroup(const char* pulseLabel, PulseOrders o, double maxDuration, double minDelay, double maxDelay)
{
    return {
        R::Group("Probe E Pulse before Sampling"),
        R::Real(1008, pulseLabel, -10, 10, o.pulseE, &F::m_fPulseE).Record(&P::m_fPulseE),
        R::Real(1260, "Pulse Duration (s) ...", 0, maxDuration, o.duration, &F::m_fPulseDuration)
            .Record(&P::m_fPulseDuration),
        R::Real(1009, "Pulse 2 E (V) ..........", -10, 10, o.pulse2E, &F::m_fPulse2E).Record(&P::m_fPulse2E),
        R::Real(1262, "Pulse 2 Duration (s)..", 0, maxDuration, o.duration2, &F::m_fPulse2Duration)
            .Record(&P::m_fPulse2Duration),
        R::Real(1261, "Delay time (s) ..........", minDelay, maxDelay, o.delay, &F::m_fDelayTime)
            .Record(&P::m_fDelayTime),
        R::Check(1259, "E1 Pulse On", o.box, &F::m_bProbePulse).Record(&P::m_bProbePulse),
        R::EndGroup(),
    };
}

// The arguments are exchange positions, not values. Quiet time starts at 1 s here, while the scan
// curves accept 0, so the row cannot be shared with them as it stands.
std::vector<Row> ImagingProbe(int probeE, int quiet, int sens)
{
    return {
        R::Group("Probe Electrode"),
        R::Real(1006, "Probe E (V) ...........", -10, 10, probeE, &F::m_fProbeE).Record(&P::m_fProbeE),
        R::Real(kIdQuietTime, "Quiet Time (s) .........", 1, 100000, quiet, &F::m_fQuietTime).Record(&P::m_fQuietTime),
        R::List(kIdSens, "Sensitivity (A/V) ....", sens, &F::m_nSens).Record(&P::m_nSensIndex),
        R::EndGroup(),
    };
}

// Unlike CurveSubstrate, this one has no way to drop the i2 box, so a caller must give it a real
// position. The box is also recorded here.
std::vector<Row> ImagingSubstrate(int e, int sens, int on, int i2)
{
    return {
        R::Group("Substrate Electrode"),
        R::Real(1007, "Substrate E (V) ......", -10, 10, e, &F::m_fSubstrateE).Record(&P::m_fSubstrateE),
        R::List(kIdSens2, "Sensitivity (A/V) ....", sens, &F::m_nSens2).Record(&P::m_nSensIndex2),
        R::Check(521, "E On", on, &F::m_bE2On).Record(&P::m_bE2On),
        R::Check(523, "i2 &On", i2, &F::m_bI2On).Record(&P::m_bI2On),
        R::EndGroup(),
    };
}

// The probe travel of the imaging dialogs: X spans the long stage, Y the short one.
std::vector<Row> ImagingTravel(double maxX)
{
    // The group is left without an EndGroup: both imaging dialogs add the step time and the return
    // box straight after these rows, so they still stand under "Probe Travel". Both pass 2550000
    // as maxX, which makes the X range lopsided, from -50000 to 2550000, while Y stays at 50000
    // either way. Positions 5, 6 and 1 are fixed, so a table using this helper must keep them
    // free.
    return {
        R::Group("Probe Travel"),
        R::Real(1010, "X Distance (um) .....", -50000, maxX, 5, &F::m_fXDistance).Record(&P::m_fXDistance),
        R::Real(1011, "Y Distance (um) .....", -50000, 50000, 6, &F::m_fYDistance).Record(&P::m_fYDistance),
        R::Real(1013, "Incr. Dist. (um) .......", 0.0001, 100, 1, &F::m_fIncrDist).Record(&P::m_fIncrDist),
    };
}

// Takes ids 201 and 202, so the other radio groups of a table that uses it start at 203 or higher.
std::vector<Row> LongTravel(int order)
{
    return {
        R::Group("Long Travel Direction"),
        R::Radio(201, "X Axis as Long Direction", order, &F::m_nLongAxis).Record(&P::m_nLongAxis),
        R::RadioNext(202, "Y Axis as Long Direction"),
        R::EndGroup(),
    };
}

// Uses three consecutive ids from `first`, which lets a table move the group clear of its other
// radios: 203 gives 203 to 205 in the imaging and conditioning tables, 206 gives 206 to 208 in the
// scan curve, where 201 to 205 are taken.
std::vector<Row> MotorAutoStepperPiezo(int first, int order)
{
    return {
        R::Group("Motor Selection"),
        R::Radio(first, "Auto", order, &F::m_nMotor).Record(&P::m_nMotor),
        R::RadioNext(first + 1, "Stepper"),
        R::RadioNext(first + 2, "Piezo"),
        R::EndGroup(),
    };
}

// The probe and substrate electrodes of the curve dialogs.
std::vector<Row> CurveProbe(int order, int sens)
{
    // An ampersand in a label marks the access key of the control, so these labels are not
    // interchangeable with those of the imaging dialogs.
    return {
        R::Group("Probe Electrode"),
        R::Real(1006, "Probe &E (V) ............", -10, 10, order, &F::m_fProbeE).Record(&P::m_fProbeE),
        R::List(kIdSens, "&Sensitivity (A/V) ......", sens, &F::m_nSens).Record(&P::m_nSensIndex),
        R::EndGroup(),
    };
}

// Here i2 is both a position and a switch: positions start at 1, so 0 is free to mean that the
// dialog has no i2 box. The constant current table passes 0, the approach and scan curves a real
// position.
std::vector<Row> CurveSubstrate(int e, int sens, int on, int i2)
{
    // Kept as a named vector with the group still open, because the optional row has to go in
    // before the group is closed.
    std::vector<Row> rows = {
        R::Group("Substrate Electrode"),
        R::Real(1007, "S&ubstrate E (V) ........", -10, 10, e, &F::m_fSubstrateE).Record(&P::m_fSubstrateE),
        R::List(kIdSens2, "Sensiti&vity (A/V) ......", sens, &F::m_nSens2).Record(&P::m_nSensIndex2),
        R::Check(521, "E2 O&n", on, &F::m_bE2On).Record(&P::m_bE2On),
    };
    if (i2 > 0) rows.push_back(R::Check(523, "i2 &On", i2, &F::m_bI2On));
    // Has to come after the optional box, or that box would fall outside the substrate group.
    rows.push_back(R::EndGroup());
    return rows;
}

// The approach curve dialogs; the second has the stepper / piezo group.
std::vector<Row> PacRows(const char* pulseLabel, bool motor)
{
    // Only a part of a table: the caller puts Columns(2) in front, and the rows end with
    // EndColumns and the buttons. These first groups fill the left column. The positions run from
    // 1 to 20, and the motor group adds 21, so both forms stay without a gap.
    std::vector<Row> rows =
        Concat(Concat(CurveProbe(4, 16), PulseGroup(pulseLabel, {7, 9, 8, 10, 11, 6}, 10, 0.001, 50)),
               CurveSubstrate(5, 17, 1, 14));
    // Joined before NextColumn, so the group lands at the foot of the left column. It offers no
    // "Auto": its first button is Stepper, whereas in MotorAutoStepperPiezo the first is Auto.
    // Code reading m_nMotor must therefore know which dialog set it.
    if (motor)
        rows = Concat(rows, {R::Group("Motor Selection"), R::Radio(204, "Stepper", 21, &F::m_nMotor),
                             R::RadioNext(205, "Piezo"), R::EndGroup()});
    // The right column. In the stop group the value fields stand between the radio rows, each
    // after the button it belongs to: 477 is the ratio for button 201, 1061 the current for button
    // 202. Moving a row there would put a value beside the wrong choice.
    return Concat(rows,
                  {
                      R::NextColumn(),
                      R::Group("Approach Speed"),
                      R::Radio(206, "Normal", 20, &F::m_nApproachSpeed).Record(&P::m_nApproachSpeed),
                      R::RadioNext(207, "Fast"),
                      R::Group("Probe Stop at Current Level"),
                      R::Radio(201, "Ratio (%) ..........", 18, &F::m_nStopMode).Record(&P::m_nStopMode),
                      R::Real(477, "", 1, 1000, 2, &F::m_fEndCurrentRatio).Record(&P::m_fEndCurrentRatio),
                      R::RadioNext(202, "Absolute (A) ...."),
                      R::Real(1061, "", 0, 0.01, 15, &F::m_fStopCurrent).Record(&P::m_fStopCurrent),
                      R::EndGroup(),
                      R::Real(1043, "Max. &Incr (um) ......................", 0.0001, 10, 3, &F::m_fMaxZIncr)
                          .Record(&P::m_fMaxZIncr),
                      R::Real(1056, "&Withdraw Distance (um) .......", 0, 10000, 13, &F::m_fWithdrawDist)
                          .Record(&P::m_fWithdrawDist),
                      R::Real(1014, "Incr &Time (s) .........................", 0.001, 0.2, 19, &F::m_fIncrTime)
                          .Record(&P::m_fIncrTime),
                      R::Real(kIdQuietTime, "&Quiet Time (s) .......................", 1, 100000, 12, &F::m_fQuietTime)
                          .Record(&P::m_fQuietTime),
                      R::EndColumns(),
                      R::Buttons(platform::IDOK),
                  });
}

// One choice governs two limits: below "<" is m_fStopCurrent and above ">" is m_fStopCurrent2,
// each from 0 to 0.01 A. In the approach curves the same m_nStopMode chooses between ratio and
// absolute instead, so its first button means "No" only in the scan curves.
std::vector<Row> StopAtCurrent(int order, int below, int above)
{
    return {
        R::Group("Probe Stop at Current Level"),
        R::Radio(204, "No", order, &F::m_nStopMode).Record(&P::m_nStopMode),
        R::RadioNext(205, "Absolute (A)"),
        R::Real(1061, "<", 0, 0.01, below, &F::m_fStopCurrent).Record(&P::m_fStopCurrent),
        R::Real(1062, ">", 0, 0.01, above, &F::m_fStopCurrent2).Record(&P::m_fStopCurrent2),
        R::EndGroup(),
    };
}

// There is a single travel distance for all three directions, and it is recorded in m_fXDistance
// even when Y or Z is chosen. Whoever reads the record has to take the direction from
// m_nScanDirection first. The group is closed before the travel rows, which therefore stand free
// below it.
std::vector<Row> ScanDirectionAndTravel(int direction, int travel, int incrDist, int incrTime, int quiet)
{
    return {
        R::Group("Scan Direction"),
        R::Radio(201, "X", direction, &F::m_nScanDirection).Record(&P::m_nScanDirection),
        R::RadioNext(202, "Y"),
        R::RadioNext(203, "Z"),
        R::EndGroup(),
        R::Real(1033, "&Travel Distance (um) ...........", -50000, 50000, travel, &F::m_fTravelDistance)
            .Record(&P::m_fXDistance),
        R::Real(1013, "&Incr. Dist. (um) .....................", 0.001, 100, incrDist, &F::m_fIncrDist)
            .Record(&P::m_fIncrDist),
        R::Real(1014, "Incr &Time (s) ........................", 0.002, 60, incrTime, &F::m_fIncrTime)
            .Record(&P::m_fIncrTime),
        R::Real(kIdQuietTime, "&Quiet Time (s) ......................", 0, 100000, quiet, &F::m_fQuietTime)
            .Record(&P::m_fQuietTime),
    };
}

// Two bare rows without a group of their own, so they appear wherever the caller places them:
// under the probe travel in imaging, at the end of the last column in the scan curve. Both ratios
// may be negative, down to -0.2.
std::vector<Row> Tilt(int x, int y)
{
    return {
        R::Real(1710, "X Tilt Ratio: ", -0.2, 0.2, x, &F::m_fXTilt).Record(&P::m_fXTilt),
        R::Real(1711, "Y Tilt Ratio: ", -0.2, 0.2, y, &F::m_fYTilt).Record(&P::m_fYTilt),
    };
}

} // namespace

// The first imaging form. Its radio ids are 201 and 202 for the long axis and 203 to 205 for the
// mode.
const DialogTable<ProbeFields>& SecmSmCTable()
{
    // A function-local static is built once, on the first call, and that initialisation is
    // thread-safe in C++. Dialogs of this kind then share it; it holds pointers to members, not
    // values, so each dialog keeps its own fields. Column one holds probe and pulse, column two
    // substrate, mode and impedance, and column three travel and long axis. The NextColumn that
    // opens the third column sits at the end of the second one's braces.
    static const DialogTable<ProbeFields> t{
        731, "Scanning Electrochemical Microscope Parameters", 442, 253,
        Concat(Concat(Concat(std::vector<Row>{R::Columns(3)}, ImagingProbe(3, 8, 10)),
                      PulseGroup("Pulse E (V) ................", {20, 21, 22, 23, 24, 19}, 500, 0.001, 500)),
               Concat(Concat(Concat(std::vector<Row>{R::NextColumn()}, ImagingSubstrate(4, 11, 7, 12)),
                             {
                                 R::Group("SECM Mode"),
                                 R::Radio(203, "Amperometry", 14, &F::m_nMode),
                                 R::RadioNext(204, "Potentiometry"),
                                 R::RadioNext(205, "Impedance"),
                                 R::Group("Impedance mode"),
                                 R::Real(157, "Frequency (Hz) ...", 1000, 1000000, 16, &F::m_fFrequency)
                                     .Record(&P::m_fFrequency),
                                 R::Real(154, "Amplitude (V) ...", 0.0001, 0.7, 15, &F::m_fAmplitude)
                                     .Record(&P::m_fAmplitude),
                                 R::Check(1549, "Bias DC Current", 18, &F::m_bBiasDc).Record(&P::m_nBiasDcCurrent),
                                 R::Check(524, "AutoSens", 17, &F::m_bAutoSens).Record(&P::m_bAutoSens),
                                 R::NextColumn(),
                             }),
                      Concat(Concat(ImagingTravel(2550000),
                                    {
                                        R::Real(1014, "Incr. Time (s) ........", 0.002, 60, 2, &F::m_fIncrTime)
                                            .Record(&P::m_fIncrTime),
                                        R::Check(1059, "Return to Origin after Run", 9, &F::m_bReturnToOrigin)
                                            .Record(&P::m_bReturnToOrigin),
                                    }),
                             Concat(LongTravel(13), {R::EndColumns(), R::Buttons(platform::IDOK)}))))};
    // The reference stays valid after the call because the table is static, so a dialog may be
    // built on it without a copy.
    return t;
}

// The second imaging form adds constant current, tilt and motor choice. The mode group gains
// "Constant Current" as its third button, which pushes "Impedance" to fourth place. The third
// button of the first form is "Impedance", so a value of m_nMode cannot be carried from one form
// to the other unchanged.
const DialogTable<ProbeFields>& SecmSm2CTable()
{
    // The helpers are the same as in the first form, but the positions are not: the pulse group
    // moves from 19 to 24 up to 23 to 28, and the mode from 14 to 22. A new row here needs the
    // next free position, 31, or a renumbering. The long axis uses ids 201 and 202, the motor 203
    // to 205 and the mode 206 to 209.
    static const DialogTable<ProbeFields> t{
        732, "Scanning Electrochemical Microscope Parameters", 518, 252,
        Concat(
            Concat(Concat(std::vector<Row>{R::Columns(3)}, ImagingProbe(3, 8, 10)),
                   PulseGroup("Pulse E (V) ................", {24, 26, 25, 27, 28, 23}, 500, 0.001, 500)),
            Concat(Concat(Concat(std::vector<Row>{R::NextColumn()}, ImagingSubstrate(4, 11, 7, 13)),
                          {
                              R::Group("SECM Mode"),
                              R::Radio(206, "Amperometry", 22, &F::m_nMode).Record(&P::m_nSecmMode),
                              R::RadioNext(207, "Potentiometry"),
                              R::RadioNext(208, "Constant Current"),
                              R::RadioNext(209, "Impedance"),
                              R::Group("Constant Current Mode"),
                              R::Real(1110, "Constant Current (A) .....", 5e-12, 1e-6, 17, &F::m_fCurrent)
                                  .Record(&P::m_fCurrent),
                              R::Real(1109, "Tolerance (%) ..............", 0.01, 5, 12, &F::m_fTolerance)
                                  .Record(&P::m_fTolerance),
                              R::Real(1043, "Max Z Incr (um) ............", 0.0001, 10, 16, &F::m_fMaxZIncr)
                                  .Record(&P::m_fMaxZIncr),
                              R::EndGroup(),
                          }),
                   Concat(Concat(Concat(Concat(std::vector<Row>{R::NextColumn()}, ImagingTravel(2550000)),
                                        Concat({R::Real(1014, "Incr. Time (s) ........", 0.002, 60, 2, &F::m_fIncrTime)
                                                    .Record(&P::m_fIncrTime),
                                                R::Check(1059, "Return to Origin after Run", 9, &F::m_bReturnToOrigin)
                                                    .Record(&P::m_bReturnToOrigin)},
                                               Tilt(29, 30))),
                                 {
                                     R::Group("Impedance mode"),
                                     R::Real(157, "Frequency (Hz) ...", 1000, 1000000, 21, &F::m_fFrequency)
                                         .Record(&P::m_fFrequency),
                                     R::Real(154, "Amplitude (V) .........", 0.0001, 0.7, 20, &F::m_fAmplitude)
                                         .Record(&P::m_fAmplitude),
                                     R::Check(1549, "Bias DC Current", 19, &F::m_bBiasDc).Record(&P::m_nBiasDcCurrent),
                                     R::Check(524, "AutoSens", 18, &F::m_bAutoSens).Record(&P::m_bAutoSens),
                                     R::EndGroup(),
                                 }),
                          Concat(Concat(MotorAutoStepperPiezo(203, 15), LongTravel(14)),
                                 {R::EndColumns(), R::Buttons(platform::IDOK)}))))};
    return t;
}

// Writes its electrode and travel rows out in full, since two potentials per electrode, other
// labels and an X range of only 50000 either way do not fit the imaging helpers. There is no quiet
// time row, so m_fQuietTime plays no part in this exchange.
const DialogTable<ProbeFields>& SpcSmCTable()
{
    // Some ids have another role here than in the sibling tables: 524 is the first hold time, not
    // the AutoSens box, and 1009 is the second substrate potential, not pulse 2 E. The hold times
    // go to elements 0 and 1 of m_fStepTime. "Create New Pattern" is a plain button with neither
    // position nor member; its effect comes from the handler set in the CSpcSmC constructor.
    static const DialogTable<ProbeFields> t{
        740, "Surface Patterned Conditioning Parameters", 314, 256,
        Concat(
            {
                R::Columns(2),
                R::Group("Probe Electrode"),
                R::Real(1006, "Probe E1 (V) .......", -10, 10, 10, &F::m_fProbeE).Record(&P::m_fProbeE),
                R::Real(524, "Hold Time 1 (s) ...", 0, 4000, 12, &F::m_fHoldTime1).Record({&P::m_fStepTime, 0}),
                R::Real(539, "Probe E2 (V) .......", -10, 10, 11, &F::m_fProbeE2).Record(&P::m_fProbeE2),
                R::Real(525, "Hold Time 2 (s) ...", 0, 4000, 13, &F::m_fHoldTime2).Record({&P::m_fStepTime, 1}),
                R::List(kIdSens, "Sensitivity (A/V) ...", 3, &F::m_nSens).Record(&P::m_nSensIndex),
                R::Group("Substrate Electrode"),
                R::Real(1007, "Substrate E1 (V) ...", -10, 10, 6, &F::m_fSubstrateE).Record(&P::m_fSubstrateE),
                R::Real(1009, "Substrate E2 (V) ...", -10, 10, 7, &F::m_fSubstrateE2).Record(&P::m_fSubstrateE2),
                R::List(kIdSens2, "Sensitivity (A/V) ...", 4, &F::m_nSens2).Record(&P::m_nSensIndex2),
                R::Check(521, "E On", 1, &F::m_bE2On).Record(&P::m_bE2On),
                R::NextColumn(),
                R::Group("Probe Travel"),
                R::Real(1010, "X Distance (um) .....", -50000, 50000, 8, &F::m_fXDistance).Record(&P::m_fXDistance),
                R::Real(1011, "Y Distance (um) .....", -50000, 50000, 9, &F::m_fYDistance).Record(&P::m_fYDistance),
                R::Real(1013, "Incr. Dist. (um) .......", 0.0001, 100, 5, &F::m_fIncrDist).Record(&P::m_fIncrDist),
                R::Button(kIdCreatePattern, "Create New Pattern"),
                R::Check(1059, "Return to Origin after Run", 2, &F::m_bReturnToOrigin).Record(&P::m_bReturnToOrigin),
            },
            Concat(Concat(MotorAutoStepperPiezo(203, 15), LongTravel(14)),
                   {R::EndColumns(), R::Buttons(platform::IDOK)}))};
    return t;
}

// Two like sets of rows, substrate in the first column and probe in the second, each with sweep
// and step values side by side and a radio pair to choose between them. The third column says what
// happens between the two runs.
const DialogTable<ProbeFields>& SisecmTable()
{
    // The record reuses members under names that do not describe the content, so its readers must
    // follow this mapping. In m_fStepE2 (initial E), m_fStepTime2 (final E), m_fSweepRate (scan
    // rate) and m_fStepTime (step sample interval), element 0 is the substrate and element 1 the
    // probe. The other pairs are split: segments go to m_fCycles and to element 6 of
    // m_fAvrgCycles, quiet times to m_fQuietTime and m_fRunTime. The sweep or step choices go to
    // m_nScanDirection and m_nSmplChannel, the action to m_nMotor and the OCP value to
    // m_fTolerance.
    static const DialogTable<ProbeFields> t{
        761,
        "Surface Interrogation SECM Parameters",
        470,
        225,
        {
            R::Columns(3),
            R::Group("Substrate Electrode "),
            R::Real(kIdInitE, "&Init E (V) ........................", -10, 10, 6, &F::m_fInitE)
                .Record({&P::m_fStepE2, 0}),
            R::Real(kIdFinalE, "Final E (V) ....................", -10, 10, 4, &F::m_fFinalE)
                .Record({&P::m_fStepTime2, 0}),
            R::Whole(128, "Se&gments .....................", 1, 100, 3, &F::m_nSegments).Record(&P::m_fCycles),
            R::Real(kIdQuietTime, "&Quiet Time (sec) ............", 0, 50000, 8, &F::m_fQuietTime)
                .Record(&P::m_fQuietTime),
            R::List(kIdSens, "&Sensitivity (A/V) ............", 1, &F::m_nSens).Record(&P::m_nSensIndex),
            R::Text("Sweep:"),
            R::Real(137, "Scan &Rate (V/s) ...........", 1e-6, 3, 12, &F::m_fScanRate).Record({&P::m_fSweepRate, 0}),
            R::Real(138, "Sa&mple Interval (V) .......", 0.001, 0.02, 10, &F::m_fSampleInterval)
                .Record(&P::m_fSampleInterval),
            R::Text("Step:"),
            R::Real(152, "Pulse Width (s) .........", 0.01, 1000, 15, &F::m_fPulseWidth).Record(&P::m_fPulseWidth),
            R::Real(1552, "Sample Interval (s) .....", 0.0005, 10, 17, &F::m_fStepSampleInterval)
                .Record({&P::m_fStepTime, 0}),
            R::Radio(201, "Sweep", 21, &F::m_nSubstrateMode).Record(&P::m_nScanDirection),
            R::RadioNext(202, "Step"),
            R::NextColumn(),
            R::Group("Probe Electrode"),
            R::Real(1073, "&Init E (V) ........................", -10, 10, 7, &F::m_fProbeInitE)
                .Record({&P::m_fStepE2, 1}),
            R::Real(1074, "Final E (V) ....................", -10, 10, 5, &F::m_fProbeFinalE)
                .Record({&P::m_fStepTime2, 1}),
            R::Whole(129, "Se&gments .....................", 1, 100, 14, &F::m_nProbeSegments)
                .Record({&P::m_fAvrgCycles, 6}),
            R::Real(143, "&Quiet Time (sec) ............", 0, 50000, 9, &F::m_fProbeQuietTime).Record(&P::m_fRunTime),
            R::List(kIdSens2, "&Sensitivity (A/V) ............", 2, &F::m_nSens2).Record(&P::m_nSensIndex2),
            R::Text("Sweep:"),
            R::Real(141, "Scan &Rate (V/s) ...........", 1e-6, 3, 13, &F::m_fProbeScanRate)
                .Record({&P::m_fSweepRate, 1}),
            R::Real(1211, "Sa&mple Interval (V) .......", 0.001, 0.02, 11, &F::m_fProbeSampleInterval)
                .Record(&P::m_fSampleWidth),
            R::Text("Step:"),
            R::Real(540, "Pulse Width (s) .........", 0.01, 1000, 16, &F::m_fProbePulseWidth)
                .Record(&P::m_fPulseWidth2),
            R::Real(1212, "Sample Interval (s) .....", 0.0005, 10, 18, &F::m_fProbeStepSampleInterval)
                .Record({&P::m_fStepTime, 1}),
            R::Radio(203, "Sweep", 22, &F::m_nProbeMode).Record(&P::m_nSmplChannel),
            R::RadioNext(204, "Step"),
            R::NextColumn(),
            // The two values stand beside their buttons inside the group; they are no positions.
            R::Group("Action between Two Runs"),
            R::Radio(205, "Delay", 23, &F::m_nAction).Record(&P::m_nMotor),
            R::Real(1261, "", 0, 10000, 19, &F::m_fDelayTime).Record(&P::m_fDelayTime),
            R::RadioNext(206, "Manual"),
            R::RadioNext(207, "OCP"),
            R::Real(1553, "", -10, 10, 20, &F::m_fOcpValue).Record(&P::m_fTolerance),
            R::EndGroup(),
            R::EndColumns(),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

// The approach curve without the motor group, so its positions end at 20.
const DialogTable<ProbeFields>& PacSmCTable()
{
    // Columns(2) is added here because PacRows supplies the closing EndColumns but not the opening
    // row.
    static const DialogTable<ProbeFields> t{735, "Probe Approach Curve Parameters", 315, 242,
                                            Concat({R::Columns(2)}, PacRows("Pulse E (V) .............", false))};
    return t;
}

// The same rows with the stepper and piezo choice added. A change inside PacRows reaches both
// forms, so a row meant for one of them has to depend on its `motor` argument.
const DialogTable<ProbeFields>& PacSm2CTable()
{
    static const DialogTable<ProbeFields> t{736, "Probe Approach Curve Parameters", 383, 244,
                                            Concat({R::Columns(2)}, PacRows("Pulse E (V) ................", true))};
    return t;
}

// The first scan curve form, with three modes and no motor choice or tilt.
const DialogTable<ProbeFields>& PxcSmCTable()
{
    // Radio ids are split so that no two groups meet: 201 to 203 for the direction, 204 and 205
    // for the current stop, 207 to 209 for the mode. Frequency may go down to 1 Hz here, while the
    // second form starts at 1000 Hz, so the impedance rows are not the same in both.
    static const DialogTable<ProbeFields> t{
        733, "Probe Scan Curve Parameters", 389, 303,
        Concat(
            Concat(Concat(Concat(std::vector<Row>{R::Columns(2)}, CurveProbe(1, 17)),
                          PulseGroup("Pulse E (V) ................", {6, 7, 8, 9, 10, 5}, 10, 0.1, 50)),
                   Concat(CurveSubstrate(3, 18, 4, 14), {R::NextColumn()})),
            Concat(
                Concat(
                    StopAtCurrent(19, 15, 16),
                    {
                        R::Group("Mode"),
                        R::Radio(207, "Amperometry", 21, &F::m_nMode),
                        R::RadioNext(208, "Potentiometry"),
                        R::RadioNext(209, "Impedance"),
                        R::Group("Impedance mode"),
                        R::Real(157, "Frequency (Hz) ...", 1, 1000000, 23, &F::m_fFrequency).Record(&P::m_fFrequency),
                        R::Real(154, "Amplitude (V) ...", 0.0001, 0.7, 25, &F::m_fAmplitude).Record(&P::m_fAmplitude),
                        R::Check(1549, "Bias DC Current", 24, &F::m_bBiasDc).Record(&P::m_nBiasDcCurrent),
                        R::Check(524, "AutoSens", 22, &F::m_bAutoSens).Record(&P::m_bAutoSens),
                        R::EndGroup(),
                    }),
                Concat(ScanDirectionAndTravel(20, 11, 13, 12, 2), {R::EndColumns(), R::Buttons(platform::IDOK)})))};
    return t;
}

// The second scan curve form has five modes, of which the third is "Constant Current" where the
// first form has "Impedance". As with imaging, the meaning of m_nMode depends on the form.
const DialogTable<ProbeFields>& PxcSm2CTable()
{
    // The mode group starts at id 1654 and goes on with 1222 to 1225, so its buttons belong
    // together through the order of the rows, not through consecutive ids; a row put between them
    // must not start another group. The constant current limit is 1e-8 A, against 1e-6 A in the
    // imaging form, and the amplitude may go down to 1e-5 V.
    static const DialogTable<ProbeFields> t{
        734, "Probe Scan Curve Parameters", 560, 239,
        Concat(Concat(Concat(Concat(std::vector<Row>{R::Columns(3)}, CurveProbe(1, 15)),
                             PulseGroup("Pulse E (V) ............", {5, 7, 6, 8, 9, 4}, 10, 0.1, 50)),
                      Concat(CurveSubstrate(3, 16, 28, 29),
                             {
                                 R::NextColumn(),
                                 R::Group("Mode"),
                                 R::Radio(1654, "Amperometry", 30, &F::m_nMode).Record(&P::m_nSecmMode),
                                 R::RadioNext(1222, "Potentiometry"),
                                 R::RadioNext(1223, "Constant Current"),
                                 R::RadioNext(1224, "Impedance"),
                                 R::RadioNext(1225, "Constant Impedance"),
                                 R::Group("Constant Current Mode"),
                                 R::Real(1110, "Constant Current (A) .....", 5e-12, 1e-8, 22, &F::m_fCurrent)
                                     .Record(&P::m_fCurrent),
                                 R::Real(1109, "Tolerance (%) ..............", 0.01, 5, 20, &F::m_fTolerance)
                                     .Record(&P::m_fTolerance),
                                 R::Real(1043, "Max Z Incr (um) ............", 0.0001, 10, 21, &F::m_fMaxZIncr)
                                     .Record(&P::m_fMaxZIncr),
                                 R::EndGroup(),
                             })),
               Concat(Concat(StopAtCurrent(18, 13, 14),
                             {
                                 R::NextColumn(),
                                 R::Group("Impedance mode"),
                                 R::Real(157, "Frequency (Hz) ...", 1000, 1000000, 26, &F::m_fFrequency)
                                     .Record(&P::m_fFrequency),
                                 R::Real(154, "Amplitude (V) .......", 1e-5, 0.7, 25, &F::m_fAmplitude)
                                     .Record(&P::m_fAmplitude),
                                 R::Real(1636, "Impedance (ohm) ..", 1000, 1000000, 27, &F::m_fImpedance)
                                     .Record(&P::m_fImpedance),
                                 R::Check(1549, "Bias DC Current", 24, &F::m_bBiasDc).Record(&P::m_nBiasDcCurrent),
                                 R::Check(524, "AutoSens", 23, &F::m_bAutoSens).Record(&P::m_bAutoSens),
                                 R::EndGroup(),
                             }),
                      Concat(Concat(MotorAutoStepperPiezo(206, 17), ScanDirectionAndTravel(19, 10, 12, 11, 2)),
                             Concat(Tilt(31, 32), {R::EndColumns(), R::Buttons(platform::IDOK)}))))};
    return t;
}

// A single-choice dialog for holding the current: m_nScanDirection and its record member carry the
// substrate property here, not an axis. The sample interval goes to m_fTimeInterval, although the
// interrogation table records its substrate sweep interval in m_fSampleInterval.
const DialogTable<ProbeFields>& ZcccSmCTable()
{
    // The lowest sample interval is a little under 1/60 s, as the instrument takes it.
    static const DialogTable<ProbeFields> t{
        796, "Z Probe Constant Current Control Parameters", 298, 180,
        Concat(
            Concat(Concat(std::vector<Row>{R::Columns(2)}, CurveProbe(1, 5)), CurveSubstrate(3, 6, 4, 0)),
            {
                R::NextColumn(),
                R::Group("Constant Current Mode"),
                R::Real(1110, "Constant Current (A) .....", 5e-12, 1e-8, 8, &F::m_fCurrent).Record(&P::m_fCurrent),
                R::Real(1043, "Max Z Incr (um) ............", 0.0001, 10, 7, &F::m_fMaxZIncr).Record(&P::m_fMaxZIncr),
                R::EndGroup(),
                R::Real(138, "S&ample Interval (sec) .....", 0.016666, 1, 9, &F::m_fSampleInterval)
                    .Record(&P::m_fTimeInterval),
                R::Real(158, "Run &Time (sec) ..............", 5, 5000, 10, &F::m_fRunTime).Record(&P::m_fRunTime),
                R::Real(kIdQuietTime, "&Quiet Time (sec) .............", 0, 100000, 2, &F::m_fQuietTime)
                    .Record(&P::m_fQuietTime),
                R::Group("Substrate Property"),
                R::Radio(201, "Insulator", 11, &F::m_nScanDirection).Record(&P::m_nScanDirection),
                R::RadioNext(202, "Conductor"),
                R::EndGroup(),
                R::EndColumns(),
                R::Buttons(0),
            })};
    // The table has eleven positions; the 0 given to CurveSubstrate is not one of them, as that
    // row is never made.
    return t;
}

// ---------------------------------------------------------------- classes

bool CProbeDialog::OnInitDialog()
{
    // The radio groups show what the load exchange set: -1 checks no button.
    CTechniqueDialog::OnInitDialog();
    // Comes after the base call, which has already run the load exchange. Every table in use here
    // has a List row for both ids, the probe's and the substrate's, and each call gets the member
    // that the row exchanges.
    FillSensitivityList(kIdSens, 1, m_nSens);
    FillSensitivityList(kIdSens2, 1, m_nSens2);
    return true;
}

// The constructors differ only in the table they bind. The first object of a kind causes its table
// to be built; later ones reuse it.
CSecmSmC::CSecmSmC() : CProbeDialog(SecmSmCTable()) {}
CSecmSm2C::CSecmSm2C() : CProbeDialog(SecmSm2CTable()) {}
CPacSmC::CPacSmC() : CProbeDialog(PacSmCTable()) {}
CPacSm2C::CPacSm2C() : CProbeDialog(PacSm2CTable()) {}
CPxcSmC::CPxcSmC() : CProbeDialog(PxcSmCTable()) {}
CPxcSm2C::CPxcSm2C() : CProbeDialog(PxcSm2CTable()) {}
CSisecm::CSisecm() : CProbeDialog(SisecmTable()) {}
CZcccSmC::CZcccSmC() : CProbeDialog(ZcccSmCTable()) {}

// The handler is registered at construction, before the dialog runs. It captures `this`, so it
// belongs to this very object and must not outlive it.
CSpcSmC::CSpcSmC() : CProbeDialog(SpcSmCTable())
{
    // A new pattern is made from the fields as they stand: the button is OK under another name.
    OnCommand(kIdCreatePattern, [this] {
        // Set before OnOK, so that it is already in place when the dialog closes and the caller
        // looks at it.
        m_bCreateNewPattern = 1;
        // Goes through the ordinary OK path, so the fields are exchanged just as for the OK button
        // and the caller gets them together with the flag.
        OnOK();
        // A failed exchange keeps the dialog open: the next close may be a plain OK.
        if (IsOpen()) m_bCreateNewPattern = 0;
    });
}

} // namespace qrx
