#include "series/pulse_step_dialogs/npv_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using namespace pulse_ids;

constexpr const char* kCaption = "Normal Pulse Voltammetry Parameters";
constexpr const char* kDecades3To9 = "decades 1.e-003 to 1.e-009";
constexpr const char* kDecades2To9 = "decades 1.e-002 to 1.e-009";
constexpr const char* kDecades3To12 = "decades 1.e-003 to 1.e-012";
constexpr const char* kLadder = "1-5-2 ladder 1.e-001 to 1.e-012";
constexpr const char* kDtLadder = "1-5-2 ladder 1.e-003 to 5.e-011";

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Final E, Init E, Incr E, Pulse Period, Pulse Width, Quiet Time, then: A the sampling width
// and the sensitivity, B the sensitivity and the sampling width, C the sensitivity alone.
std::vector<int> Pulses() { return {kIdFinalE, kIdInitE, kIdIncrE, kIdPeriod, kPulseWidth, kIdQuietTime}; }
std::vector<int> A() { return Join(Pulses(), {kIdSampleWidth, kIdSens}); }
std::vector<int> B() { return Join(Pulses(), {kIdSens, kIdSampleWidth}); }
std::vector<int> C() { return Join(Pulses(), {kIdSens}); }
// The "Electrode 2" group: On, Scan and potential first, its sensitivity after the first's;
// or all four last.
std::vector<int> E2First(const std::vector<int>& pulses)
{
    std::vector<int> order{kIdE2On, kIdE2ScanBox, kIdE2Potential};
    for (int id : pulses) {
        order.push_back(id);
        if (id == kIdSens) order.push_back(kIdSens2);
    }
    return order;
}
std::vector<int> E2Last() { return Join(A(), {kIdE2On, kIdE2ScanBox, kIdE2Potential, kIdSens2}); }

PulseClassSpec Wide(int id, std::vector<int> order, std::string list)
{
    PulseClassSpec s;
    s.templateId = id;
    s.caption = kCaption;
    s.exchange = std::move(order);
    s.e = 10;
    s.incrE = {0.001, 0.05};
    s.period = {0.01, 50};
    s.width = {0.001, 10};
    s.sample = {0.0001, 10};
    s.list = std::move(list);
    return s;
}

// The templates of the hand-held, detector and first microscope series spell the increment's
// label with one dot fewer.
PulseClassSpec Narrow(int id, std::vector<int> order, double e, std::string list)
{
    PulseClassSpec s = Wide(id, std::move(order), std::move(list));
    s.e = e;
    s.incrE = {0.001, 0.02};
    s.labels = {{kIdIncrE, "Incr &E (V) ......................"}};
    return s;
}

PulseClassSpec HandHeld(int id, std::vector<int> order, double e, std::string list)
{
    PulseClassSpec s = Narrow(id, std::move(order), e, std::move(list));
    s.period = {0.001, 100};
    s.width = {0.0002, 10};
    s.sample = {0.0001, 5};
    return s;
}

// Detector and first microscope series: no sampling width.
PulseClassSpec Slow(int id, std::vector<int> order, double e, std::string list)
{
    PulseClassSpec s = Narrow(id, std::move(order), e, std::move(list));
    s.period = {0.02, 100};
    s.width = {0.01, 10};
    s.sample = {};
    return s;
}

PulseClassSpec Selected(int id, std::vector<std::pair<int, std::string>> cases, std::string otherwise)
{
    PulseClassSpec s = Wide(id, A(), "");
    s.listCases = std::move(cases);
    s.otherwise = std::move(otherwise);
    return s;
}

// Electrodes 2 to 8: the first generation of the multi-channel series at -3.276..3.276 V with
// electrodes at -2..2 V, generation A at ±10 V and faster.
PulseClassSpec Multi(int id, const char* caption, bool generationA)
{
    std::vector<int> order = Join(ElectrodeBlockOrder(7), Join(Pulses(), {kIdSampleWidth, kE1On}));
    if (generationA) order = Join(order, {kSimultaneous, kIndependentCell});
    PulseClassSpec s = Wide(id, Join(order, {kAllOn, kAllScan, kAllSens, kAllE}), kDecades3To9);
    s.caption = caption;
    if (!generationA) {
        s.e = 3.276;
        s.electrodes = 2;
        s.width = {0.005, 10};
        s.sample = {0.002, 10};
    } else {
        s.period = {0.005, 50};
    }
    s.dialogWidth = 560;
    s.dialogHeight = 260;
    return s;
}

PulseClassSpec Fy()
{
    std::vector<int> order =
        Join(ElectrodeBlockOrder(3), Join(Pulses(), {kIdSampleWidth, kE1On, kSimultaneous, kIndependentCell}));
    PulseClassSpec s = Wide(848, Join(order, FyCouplingOrder()), kDecades3To9);
    s.period = {0.005, 50};
    s.dialogWidth = 560;
    s.dialogHeight = 230;
    return s;
}

PulseClassSpec Hh02A()
{
    PulseClassSpec s = HandHeld(615, E2First(B()), 2.4, kDecades2To9);
    s.caption = "Normal Pulse Voltammetry Parameter";
    return s;
}

// Model 02 of the hand-held series pulses from 0.1 ms.
PulseClassSpec Hh02()
{
    PulseClassSpec s = HandHeld(490, E2First(B()), 2, kDecades3To9);
    s.width = {0.0001, 10};
    return s;
}

PulseClassSpec Sm00B()
{
    PulseClassSpec s = Wide(560, A(), kDecades3To12);
    s.caption = "Normal Pulse Voltammetry";
    return s;
}

} // namespace

using F = PulseVoltammetryFields;

CNpvMu::CNpvMu()
    : CTableDialog<MultiElectrodePulseFields>(
          MultiElectrodePulseTable(Multi(438, "Parameters for Normal Pulse Voltammetry", false)))
{}
CNpvMuA::CNpvMuA() : CTableDialog<MultiElectrodePulseFields>(MultiElectrodePulseTable(Multi(682, kCaption, true))) {}
CNpvFy::CNpvFy() : CTableDialog<FyPulseFields>(FyPulseTable(Fy())) {}
CNpvPw::CNpvPw() : CTableDialog<F>(PulseVoltammetryTable(Wide(462, A(), "Pw list"))) {}
CNpvHh::CNpvHh() : CTableDialog<F>(PulseVoltammetryTable(HandHeld(489, B(), 2, kDecades3To9))) {}
CNpvHhA::CNpvHhA() : CTableDialog<F>(PulseVoltammetryTable(HandHeld(614, B(), 2.4, kDecades2To9))) {}
CNpvHh02::CNpvHh02() : CTableDialog<F>(PulseVoltammetryTable(Hh02())) {}
CNpvHh02A::CNpvHh02A() : CTableDialog<F>(PulseVoltammetryTable(Hh02A())) {}
// m_nSensList 0: the 1-5-2 ladder; any other value the PwA list.
CNpvWk::CNpvWk() : CTableDialog<F>(PulseVoltammetryTable(Selected(173, {{0, kLadder}}, "PwA list")))
{
    m_nSensList = 0;
}
// m_nSensList 1: twelve decades; 2: the 1-5-2 ladder; any other value no list at all.
CNpvBp::CNpvBp()
    : CTableDialog<F>(PulseVoltammetryTable(Selected(207, {{1, "decades 1.e-001 to 1.e-012"}, {2, kLadder}}, "")))
{
    m_nSensList = 1;
}
CNpvBpB::CNpvBpB() : CTableDialog<F>(PulseVoltammetryTable(Wide(533, E2Last(), kLadder))) {}
CNpvDt00::CNpvDt00() : CTableDialog<F>(PulseVoltammetryTable(Slow(208, C(), 2, kDtLadder))) {}
CNpvDt02::CNpvDt02() : CTableDialog<F>(PulseVoltammetryTable(Slow(209, E2First(C()), 2, kDtLadder))) {}
CNpvSm00::CNpvSm00() : CTableDialog<F>(PulseVoltammetryTable(Slow(319, C(), 3.275, kDecades3To12))) {}
CNpvSm02::CNpvSm02() : CTableDialog<F>(PulseVoltammetryTable(Slow(320, E2First(C()), 3.275, kDecades3To12))) {}
CNpvSm00B::CNpvSm00B() : CTableDialog<F>(PulseVoltammetryTable(Sm00B())) {}
CNpvSm02B::CNpvSm02B() : CTableDialog<F>(PulseVoltammetryTable(Wide(561, E2Last(), kDecades3To12))) {}

} // namespace qrx
