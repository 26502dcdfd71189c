/*
 * Describes the differential normal pulse voltammetry dialogs as PulseClassSpec values and lets
 * PulseVoltammetryTable make the tables from them. Wide fills a complete spec with the ±10 V
 * ranges, HandHeld starts from it and replaces what differs, and Wk adds a choice between two
 * sensitivity lists. Order supplies the exchange order and is also where a class states whether it
 * has the open circuit box and the second electrode. The constructors at the end pick one of these
 * paths and pass the result to CTableDialog.
 */
#include "series/pulse_step_dialogs/dnpv_dialogs.h"

#include "techniques/dialogs/control_ids.h"

namespace qrx {

namespace {

using namespace pulse_ids;

constexpr const char* kCaption = "Differential Normal Pulse Voltammetry Parameters";
constexpr const char* kShortCaption = "Differential Normal Pulse Voltammetry";

// The one exchange order of the family; a class takes the controls it has.
std::vector<int> Order(bool openCircuit, bool electrode2)
{
    // Ten ids are common to the family. The open circuit box goes in front of them and the four
    // controls of the second electrode behind, so Order(false, false) gives 10 ids and Order(true,
    // true) gives 15.
    std::vector<int> order;
    if (openCircuit) order.push_back(kOpenCircuit);
    for (int id : {kAmplitude, kIdFinalE, kIdInitE, kIdIncrE, kIdPeriod, kPulseWidth1, kPulseWidth2, kIdQuietTime,
                   kIdSampleWidth, kIdSens})
        order.push_back(id);
    if (electrode2)
        for (int id : {kIdE2On, kIdE2ScanBox, kIdE2Potential, kIdSens2}) order.push_back(id);
    return order;
}

// The labels of the power and hand-held templates, and those of the workstation and
// bipotentiostat templates (`secondWidth`: the 2nd pulse width's, which differs among these).
std::map<int, std::string> LongLabels()
{
    return {
        {kIdInitE, "&Init E (V) ............................."}, {kIdFinalE, "&Final E (V) .........................."},
        {kIdIncrE, "Incr &E (V) ............................"},  {kAmplitude, "&Amplitude (V) ......................"},
        {kPulseWidth1, "1st Pulse &Width (sec) ........."},      {kPulseWidth2, "2nd Pulse &Width (sec) ........"},
        {kIdSampleWidth, "&Sampling Width (sec) ........."},     {kIdPeriod, "&Pulse Period (sec) .............."},
        {kIdQuietTime, "&Quiet Time (sec) ................."},   {kIdSens, "&Sensitivity (A/V) ................."}};
}
std::map<int, std::string> ShortLabels(const char* secondWidth)
{
    // secondWidth must not be null, since a std::string is made from it. Wide calls this function
    // only after testing the pointer.
    return {{kIdInitE, "&Init E (V) .........................."}, {kIdFinalE, "&Final E (V) ......................."},
            {kIdIncrE, "Incr &E (V) ........................."},  {kAmplitude, "&Amplitude (V) ..................."},
            {kPulseWidth1, "1st Pulse &Width (sec) ......"},      {kPulseWidth2, secondWidth},
            {kIdSampleWidth, "&Sampling Width (sec) ......."},    {kIdPeriod, "&Pulse Period (sec) ..........."},
            {kIdQuietTime, "&Quiet Time (sec) .............."},   {kIdSens, "&Sensitivity (A/V) .............."}};
}

// The ±10 V classes: pulse period from 0.05 s, pulse widths from 0.01 s, sampling width from
// 0.001 s.
PulseClassSpec Wide(int id, const char* caption, std::vector<int> order, std::string list, const char* secondWidth)
{
    // The braced pairs below are the lower and upper limit of a field. Both pulse widths share the
    // one range in s.width.
    PulseClassSpec s;
    s.templateId = id;
    s.caption = caption;
    s.exchange = std::move(order);
    s.e = 10;
    s.amplitude = {0.001, 0.5};
    s.incrE = {0.001, 0.05};
    s.period = {0.05, 50};
    s.width = {0.01, 10};
    s.sample = {0.001, 0.5};
    s.list = std::move(list);
    // A null secondWidth selects the long labels, as CDnpvPw and the hand-held classes do;
    // otherwise the text becomes the label of the 2nd pulse width in the short set.
    s.labels = secondWidth ? ShortLabels(secondWidth) : LongLabels();
    s.dialogWidth = 226;
    return s;
}

PulseClassSpec HandHeld(int id, const char* caption, bool electrode2, double e, std::string list)
{
    // Wide comes first because the assignments after it overwrite its ranges. The amplitude of
    // 0.001 to 0.5 V and the dialog width are kept from it. The pulse widths, for example, go from
    // a minimum of 0.01 s down to 0.0002 s, and the increment's upper limit drops from 0.05 to
    // 0.02 V.
    PulseClassSpec s = Wide(id, caption, Order(false, electrode2), std::move(list), nullptr);
    s.e = e;
    s.incrE = {0.001, 0.02};
    s.period = {0.001, 100};
    s.width = {0.0002, 10};
    s.sample = {0.0001, 0.5};
    // These two labels are set for one-electrode classes too, whose exchange order has no second
    // electrode.
    s.e2Potential = "Potential (V) ..................";
    s.e2Sens = "Sensitivity (A/V) ..........";
    return s;
}

// The two labels differ only in the number of trailing dots, six here and five in the next.
constexpr const char* kWkSecondWidth = "2nd Pulse &Width (sec) ......";
constexpr const char* kBpSecondWidth = "2nd Pulse &Width (sec) .....";

PulseClassSpec Wk()
{
    // No fixed list is named here. The list cases below map m_nSensList to one, with 0 as the only
    // listed case.
    PulseClassSpec s = Wide(193, kCaption, Order(true, false), "", kWkSecondWidth);
    s.listCases = {{0, "1-5-2 ladder 1.e-001 to 1.e-012"}};
    s.otherwise = "PwA list";
    return s;
}

} // namespace

CDnpvPw::CDnpvPw()
    : CTableDialog<PulseVoltammetryFields>(
          PulseVoltammetryTable(Wide(458, kCaption, Order(true, false), "Pw list", nullptr)))
{}

// Both ±2 V classes offer the decades from 1.e-003, and the two ±2.4 V classes below those from
// 1.e-002. Within a pair the second electrode and the caption differ.
CDnpvHh::CDnpvHh()
    : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(HandHeld(
          497, "Parameters for Differential Normal Pulse Voltammetry", false, 2, "decades 1.e-003 to 1.e-009")))
{}

// The caption ends in a blank, as the template has it.
CDnpvHh02::CDnpvHh02()
    : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(
          HandHeld(498, "Differential Normal Pulse Voltammetry Parameters ", true, 2, "decades 1.e-003 to 1.e-009")))
{}

CDnpvHh2A::CDnpvHh2A()
    : CTableDialog<PulseVoltammetryFields>(
          PulseVoltammetryTable(HandHeld(617, kCaption, true, 2.4, "decades 1.e-002 to 1.e-009")))
{}

CDnpvHhA::CDnpvHhA()
    : CTableDialog<PulseVoltammetryFields>(
          PulseVoltammetryTable(HandHeld(616, kShortCaption, false, 2.4, "decades 1.e-002 to 1.e-009")))
{}

// m_nSensList 0: the 1-5-2 ladder; any other value the PwA list.
CDnpvWk::CDnpvWk() : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(Wk())) { m_nSensList = 0; }

// CDnpvBpB and CDnpvBpC share ranges, labels and controls, with both the open circuit box and the
// second electrode. Only template, caption and sensitivity list set them apart.
CDnpvBpB::CDnpvBpB()
    : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(
          Wide(534, kCaption, Order(true, true), "1-5-2 ladder 1.e-001 to 1.e-012", kBpSecondWidth)))
{}

CDnpvBpC::CDnpvBpC()
    : CTableDialog<PulseVoltammetryFields>(PulseVoltammetryTable(
          Wide(660, kShortCaption, Order(true, true), "decades 1.e-001 to 1.e-012", kBpSecondWidth)))
{}

} // namespace qrx
