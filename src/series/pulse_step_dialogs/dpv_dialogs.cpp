/*
 * Builds the parameter dialogs of one pulse method for many instrument series from a few range
 * presets and exchange orders. Each constructor picks a preset, a control order and a sensitivity
 * list, which together form a PulseClassSpec; a shared table builder turns that spec into the
 * table CTableDialog is constructed with. The presets build on each other, Narrow on HandHeld and
 * HandHeld on Wide, so a changed limit in Wide reaches every later preset that does not override
 * it.
 */
#include "series/pulse_step_dialogs/dpv_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using namespace pulse_ids;

constexpr const char* kCaption = "Differential Pulse Voltammetry Parameters";
constexpr const char* kDecades3To9 = "decades 1.e-003 to 1.e-009";
constexpr const char* kDecades2To9 = "decades 1.e-002 to 1.e-009";
constexpr const char* kDecades3To12 = "decades 1.e-003 to 1.e-012";
constexpr const char* kLadder = "1-5-2 ladder 1.e-001 to 1.e-012";
constexpr const char* kDtLadder = "1-5-2 ladder 1.e-003 to 5.e-011";

// Amplitude, Final E, Init E, Incr E, Pulse Period, Pulse Width, Quiet Time: the order every
// layout starts its pulse fields with.
std::vector<int> Pulses() { return {kAmplitude, kIdFinalE, kIdInitE, kIdIncrE, kIdPeriod, kPulseWidth, kIdQuietTime}; }

// Takes a by value, so the ids are appended to a copy and the caller's vector stays as it was.
// Nested calls can therefore build one order from several parts.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The exchange orders of the layouts.
std::vector<int> Single() { return Join(Pulses(), {kIdSampleWidth, kIdSens}); }
// Differs from Single only at the end: after the seven pulse ids, sensitivity comes eighth and
// sampling width ninth.
std::vector<int> SensitivityFirst() { return Join(Pulses(), {kIdSens, kIdSampleWidth}); }
std::vector<int> NoSamplingWidth() { return Join(Pulses(), {kIdSens}); }
std::vector<int> SecondElectrodeFirst(bool samplingWidth)
{
    // The second electrode's ids are interleaved with the pulse ids here, so the order is written
    // out in full instead of being joined to Pulses().
    std::vector<int> order{kIdE2On,  kIdE2ScanBox, kAmplitude,  kIdE2Potential, kIdFinalE, kIdInitE,
                           kIdIncrE, kIdPeriod,    kPulseWidth, kIdQuietTime,   kIdSens,   kIdSens2};
    // The optional id goes last, so the twelve ids before it keep their places with or without it.
    if (samplingWidth) order.push_back(kIdSampleWidth);
    return order;
}
std::vector<int> SecondElectrodeLast() { return Join(Single(), {kIdE2On, kIdE2ScanBox, kIdE2Potential, kIdSens2}); }
std::vector<int> MultiChannel(bool scanMode)
{
    std::vector<int> order = Join(ElectrodeBlockOrder(7), Join(Pulses(), {kIdSampleWidth, kE1On}));
    // The mode ids go in before the All row, which moves the four All ids two places back when
    // scanMode is set.
    if (scanMode) order = Join(order, {kSimultaneous, kIndependentCell});
    return Join(order, {kAllOn, kAllScan, kAllSens, kAllE});
}

// The ranges of the ±10 V series (Wide), the hand-held series (HandHeld) and the detector and
// first microscope series (Narrow).
PulseClassSpec Wide(int id, std::vector<int> order, std::string list)
{
    PulseClassSpec s;
    s.templateId = id;
    s.caption = kCaption;
    s.exchange = std::move(order);
    // One number gives the potential limit for both signs: 10 means -10 to 10 V.
    s.e = 10;
    s.amplitude = {-0.5, 0.5};
    s.incrE = {0.001, 0.05};
    s.period = {0.01, 50};
    s.width = {0.001, 10};
    s.sample = {0.0001, 10};
    s.list = std::move(list);
    return s;
}

PulseClassSpec HandHeld(int id, std::vector<int> order, double e, std::string list)
{
    // The overrides have to follow this call, since Wide fills in every range. The pulse width,
    // 0.001 to 10, is the one range kept from Wide.
    PulseClassSpec s = Wide(id, std::move(order), std::move(list));
    s.e = e;
    // Only positive amplitudes are in range here, while Wide accepts -0.5 to 0.5.
    s.amplitude = {0.001, 0.5};
    s.incrE = {0.001, 0.02};
    s.period = {0.001, 100};
    s.sample = {0.0001, 5};
    return s;
}

PulseClassSpec Narrow(int id, std::vector<int> order, double e, std::string list)
{
    PulseClassSpec s = HandHeld(id, std::move(order), e, std::move(list));
    s.period = {0.04, 100};
    s.width = {0.02, 10};
    // The orders used with this preset leave out kIdSampleWidth, so the range inherited from
    // HandHeld is emptied.
    s.sample = {};
    return s;
}

PulseClassSpec Multi(int id, bool generationA)
{
    // The generation flag also serves as scanMode, so only generation A exchanges the mode and the
    // independent cell box.
    PulseClassSpec s = Wide(id, MultiChannel(generationA), kDecades3To9);
    s.width = generationA ? PulseRange{0.001, 10} : PulseRange{0.005, 10};
    s.period = generationA ? PulseRange{0.005, 50} : PulseRange{0.01, 50};
    s.sample = generationA ? PulseRange{0.0001, 10} : PulseRange{0.002, 10};
    // Generation A keeps the limit of 10 set by Wide; the other table is held to 3.276.
    if (!generationA) {
        s.e = 3.276;
        s.electrodes = 2;
    }
    s.dialogWidth = 560;
    s.dialogHeight = 260;
    return s;
}

} // namespace

CDpvMu::CDpvMu() : CTableDialog<MultiElectrodePulseFields>(MultiElectrodePulseTable(Multi(437, false))) {}

CDpvMuA::CDpvMuA() : CTableDialog<MultiElectrodePulseFields>(MultiElectrodePulseTable(Multi(681, true))) {}

namespace {
PulseClassSpec Fy()
{
    // Three electrodes go into the block, and there are no All row ids. The coupling and gain ids
    // are joined on at the very end, in the spec below.
    std::vector<int> order =
        Join(ElectrodeBlockOrder(3), Join(Pulses(), {kIdSampleWidth, kE1On, kSimultaneous, kIndependentCell}));
    PulseClassSpec s = Wide(845, Join(order, FyCouplingOrder()), kDecades3To9);
    s.period = {0.005, 50};
    s.dialogWidth = 560;
    s.dialogHeight = 230;
    return s;
}
} // namespace

CDpvFy::CDpvFy() : CTableDialog<FyPulseFields>(FyPulseTable(Fy())) {}

CDpvPw::CDpvPw() : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(Wide(459, Single(), "Pw list"))) {}

CDpvHh::CDpvHh()
    : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(HandHeld(487, SensitivityFirst(), 2, kDecades3To9)))
{}

CDpvHh02::CDpvHh02()
    : CTableDialog<PulseVoltammetryFields>(
          PulseVoltammetryTable(HandHeld(488, SecondElectrodeFirst(true), 2, kDecades3To9)))
{}

CDpvHh02A::CDpvHh02A()
    : CTableDialog<PulseVoltammetryFields>(
          PulseVoltammetryTable(HandHeld(613, SecondElectrodeFirst(true), 2.4, kDecades2To9)))
{}

CDpvHhA::CDpvHhA()
    : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(HandHeld(612, SensitivityFirst(), 2.4, kDecades2To9)))
{}

namespace {
PulseClassSpec Selected(int id, std::vector<std::pair<int, std::string>> cases, std::string otherwise)
{
    // The fixed list stays empty because the list is picked from listCases by m_nSensList, with
    // otherwise used for a value that matches no case.
    PulseClassSpec s = Wide(id, Single(), "");
    s.listCases = std::move(cases);
    s.otherwise = std::move(otherwise);
    return s;
}
} // namespace

// m_nSensList 0: the 1-5-2 ladder; any other value the PwA list.
CDpvWk::CDpvWk()
    : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(Selected(148, {{0, kLadder}}, "PwA list")))
{
    // An inherited member cannot be set in the initializer list, so it is set here, once the base
    // exists. The value 0 matches the single case, the ladder.
    m_nSensList = 0;
}

// m_nSensList 1: twelve decades; 2: the 1-5-2 ladder; any other value no list at all.
CDpvBp::CDpvBp()
    : CTableDialog<PulseVoltammetryFields>(
          PulseVoltammetryTable(Selected(196, {{1, "decades 1.e-001 to 1.e-012"}, {2, kLadder}}, "")))
{
    // Starts on the first case. Unlike in CDpvWk, 0 matches no case here and would leave the list
    // empty.
    m_nSensList = 1;
}

CDpvBpB::CDpvBpB()
    : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(Wide(531, SecondElectrodeLast(), kLadder)))
{}

CDpvDt00::CDpvDt00()
    : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(Narrow(197, NoSamplingWidth(), 2, kDtLadder)))
{}

CDpvDt02::CDpvDt02()
    : CTableDialog<PulseVoltammetryFields>(
          PulseVoltammetryTable(Narrow(198, SecondElectrodeFirst(false), 2, kDtLadder)))
{}

namespace {
PulseClassSpec Sm00()
{
    // Shares Narrow's ranges with the detectors; only the potential limit, the list and the
    // shorter caption differ.
    PulseClassSpec s = Narrow(311, NoSamplingWidth(), 3.275, kDecades3To12);
    s.caption = "Differential Pulse Voltammetry";
    return s;
}
// Model 02 of the first microscope series pulses faster than model 00 and the detectors.
PulseClassSpec Sm02()
{
    PulseClassSpec s = Narrow(312, SecondElectrodeFirst(false), 3.275, kDecades3To12);
    // Lowers the minimum period from 0.04 to 0.004 and the minimum width from 0.02 to 0.01; the
    // upper limits stay as Narrow set them.
    s.period = {0.004, 100};
    s.width = {0.01, 10};
    return s;
}
} // namespace

CDpvSm00::CDpvSm00() : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(Sm00())) {}

// The B classes of this series start from Wide instead of Narrow, so they have the ±10 V limit and
// a sampling width but keep the twelve-decade style list of their series.
CDpvSm00B::CDpvSm00B() : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(Wide(562, Single(), kDecades3To12)))
{}

CDpvSm02::CDpvSm02() : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(Sm02())) {}

CDpvSm02B::CDpvSm02B()
    : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(Wide(563, SecondElectrodeLast(), kDecades3To12)))
{}

} // namespace qrx
