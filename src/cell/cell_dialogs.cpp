// Cell Control and its variants (see cell_dialogs.h): templates first, then the class's
// exchange, its handlers and the variants' own Cell On sequences.
#include "cell/cell_dialogs.h"

#include <algorithm>
#include <cmath>

#include "cell/countdown_prompts.h"
#include "link/command_frame.h"
#include "link/instr_command.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"

namespace qrx {

using namespace cell_ids;
using platform::ControlKind;

namespace {

constexpr const char* kLinkFailed = "Link Failed.";
constexpr const char* kNoPotential = "No potential is enabled.";

// Pause after a command of the own sender's Cell On sequence.
void PauseMs(uint32_t ms) { platform::GetClock().Sleep(ms); }

} // namespace

CellDialogShape CellShape()
{
    // The techniques listed are those for which the automatic setting switches the capacitor on;
    // the rest of the shape keeps its defaults.
    CellDialogShape s;
    s.capacitorTechniques = {TECH_BE, TECH_HMV, TECH_CP, TECH_PSA, TECH_CPCR, TECH_ISTEP};
    return s;
}

platform::DialogTemplate CellTemplate(const CellDialogShape& shape)
{
    using K = ControlKind;
    // The left column is laid out with y and the right one with ry. A section that the shape lacks
    // adds neither controls nor height, so the following ones move up.
    platform::DialogTemplate t;
    t.id = shape.templateId;
    t.caption = "Cell Control";
    auto& c = t.controls;
    const unsigned tab = platform::kStyleTabStop;
    const unsigned group = platform::kStyleGroup | platform::kStyleTabStop;
    // Controls are appended in call order, which later code relies on when it adjusts the last one
    // through c.back().
    auto add = [&](int id, K kind, const char* caption, int x, int y, int w, int h, unsigned style = 0) {
        c.push_back(platform::MakeControl(id, kind, caption, {x, y, w, h}, style));
    };
    auto field = [&](const char* label, int id, int x, int y) {
        // The label is added before the edit, so c.back() is the edit field after a call.
        add(-1, K::Static, label, x + 6, y + 2, 78, 10);
        add(id, K::Edit, "", x + 86, y, 52, 12, group);
    };

    // Left column: the immediate actions.
    int y = 4;
    if (shape.stirPurgeDrops) {
        add(-1, K::GroupBox, "Immediate Stir", 8, y, 150, 44);
        field("Stir Time (sec)", kStirTime, 8, y + 12);
        add(kStir, K::PushButton, "&Stir", 94, y + 27, 52, 13, group);
        y += 48;
        add(-1, K::GroupBox, "Immediate Purge", 8, y, 150, 44);
        field("Purge Time (sec)", kPurgeTime, 8, y + 12);
        add(kPurge, K::PushButton, "P&urge", 94, y + 27, 52, 13, group);
        y += 48;
    }
    // Rows of the group: one or two potentials plus the time. The box is 77 high with three rows
    // and 62 with two.
    const int cellOnRows = shape.twoPotentials ? 3 : 2;
    add(-1, K::GroupBox, "Immediate Cell On", 8, y, 150, 16 + 15 * cellOnRows + 16);
    if (shape.twoPotentials) {
        field("E 1 (V)", kCellOnPotential, 8, y + 12);
        // Narrows the edit from 52 to 36: it starts at x 94 and now ends at 130, just clear of the
        // On box at 132.
        c.back().rect.width = 36;
        add(kE1On, K::CheckBox, "On", 132, y + 13, 22, 10, tab);
        field("E 2 (V)", kE2Potential, 8, y + 27);
        c.back().rect.width = 36;
        add(kE2On, K::CheckBox, "On", 132, y + 28, 22, 10, tab);
    } else {
        field("Potential (V)", kCellOnPotential, 8, y + 12);
    }
    // The time takes the last row, at offset 42 with two potentials and 27 with one; the button
    // sits 15 below it.
    field("Time (sec)", kCellOnTime, 8, y + 12 + 15 * (cellOnRows - 1));
    add(kCellOn, K::PushButton, "&Cell On", 94, y + 12 + 15 * cellOnRows, 52, 13, group);
    y += 16 + 15 * cellOnRows + 20;
    if (shape.stirPurgeDrops) {
        add(-1, K::GroupBox, "Mercury Drop Collection", 8, y, 150, 60);
        field("Number of Drops", kDropCount, 8, y + 12);
        field("Time Interval (sec)", kDropInterval, 8, y + 27);
        add(kCollect, K::PushButton, "C&ollect", 94, y + 43, 52, 13, group);
        y += 64;
        add(-1, K::Static, "SMDE Drops Before Run", 14, y + 2, 80, 10);
        add(kSmdeDrops, K::Edit, "", 94, y, 52, 12, group);
        y += 16;
    }

    // Right column: the settings.
    int ry = 8;
    // Moves ry on only when a box is really added, so options left out leave no gap.
    auto check = [&](int id, const char* caption) {
        add(id, K::CheckBox, caption, 170, ry, 150, 10, tab);
        ry += 13;
    };
    if (shape.stirPurgeDrops) {
        check(kPurgeBetweenRuns, shape.pluralRunLabels ? "Purge Bet&ween Runs" : "Purge Bet&ween Run");
        check(kStirBetweenRuns, shape.pluralRunLabels ? "Stir &Between Runs" : "Stir &Between Run");
        check(kTogether, "Stir and Purge Simultaneously");
    }
    check(kCellOnBetweenRuns, "Cell On Between Runs");
    check(kReturnToInitE, "Return to Init E after Run");
    if (shape.fourElectrodes) check(kFourElectrodes, "4 Electrodes");
    check(kDummyCell, "Test with Internal Dummy Cell");
    ry += 4;
    if (shape.capacitor) {
        add(-1, K::GroupBox, "Stabilizing Capacitor", 166, ry, 156, 40);
        add(kCapacitorAuto, K::CheckBox, "&Automatic Setting", 174, ry + 12, 100, 10, group);
        add(kCapacitorOn, K::RadioButton, "O&n", 174, ry + 25, 50, 10, group);
        // Without the group style this button belongs to the group opened by the one before it, so
        // the pair must stay adjacent and in this order. The stir level pair below works the same
        // way.
        add(kCapacitorOff, K::RadioButton, "O&ff", 230, ry + 25, 50, 10);
        ry += 44;
    }
    if (shape.stirPurgeDrops) {
        add(-1, K::GroupBox, "Control Level of Stir Line", 166, ry, 156, 26);
        add(kStirHigh, K::RadioButton, "Active &High", 174, ry + 12, 60, 10, group);
        add(kStirLow, K::RadioButton, "Active &Low", 240, ry + 12, 60, 10);
        ry += 30;
    }
    if (shape.crystalFrequency) {
        add(-1, K::Static, "Ref. Crystal Frequency (Hz)", 170, ry + 2, 96, 10);
        add(kCrystalFrequency, K::Edit, "", 268, ry, 52, 12, group);
        ry += 18;
    }
    if (shape.electrode2) {
        add(-1, K::GroupBox, "Electrode 2 (No Data Acquisition)", 166, ry, 156, 28);
        add(-1, K::Static, "Potential (V)", 174, ry + 14, 50, 10);
        add(kElectrode2Potential, K::Edit, "", 226, ry + 12, 52, 12, group);
        add(kElectrode2On, K::CheckBox, "On", 284, ry + 13, 30, 10, tab);
        ry += 32;
    }

    // The button row goes under the longer of the two columns, and the dialog's height follows
    // from it.
    const int by = std::max(y, ry) + 4;
    add(platform::IDOK, K::PushButton, "OK", 128, by, 50, 14, platform::kStyleDefault | group);
    add(platform::IDCANCEL, K::PushButton, "Cancel", 184, by, 50, 14, tab);
    add(platform::ID_HELP, K::PushButton, "&Help", 240, by, 50, 14, tab);
    t.width = 330;
    t.height = by + 20;
    return t;
}

// ---------------------------------------------------------------------------------------------
// CCell

CCell::CCell() : CCell(CellShape()) {}

// The base is built first, from the still intact parameter, and only then is the shape moved into
// shape_. The body must therefore read shape_ and not the parameter.
CCell::CCell(CellDialogShape shape) : platform::Dialog(CellTemplate(shape)), shape_(std::move(shape))
{
    m_nModel = shape_.defaultModel;
    m_bE1On = shape_.e1OnByDefault ? 1 : 0;
    // Needs shape_ in place, because the potential limits are taken from it.
    Bindings();
    // Stir, purge and drop handlers are bound for each shape, even where the template has no such
    // buttons; the capacitor handlers depend on the shape.
    OnCommand(kStir, [this] { OnStir(); });
    OnCommand(kPurge, [this] { OnPurge(); });
    OnCommand(kCellOn, [this] { OnCellOn(); });
    OnCommand(kCollect, [this] { OnCollect(); });
    OnCommand(kStirHigh, [this] { OnStirLevel(kStirHigh); });
    OnCommand(kStirLow, [this] { OnStirLevel(kStirLow); });
    if (shape_.capacitor) {
        OnCommand(kCapacitorOn, [this] { OnCapacitor(kCapacitorOn); });
        OnCommand(kCapacitorOff, [this] { OnCapacitor(kCapacitorOff); });
        OnCommand(kCapacitorAuto, [this] { OnCapacitorAuto(); });
    }
}

CCell::~CCell() = default; // the own sender's link object goes with the dialog; the port stays open

void CCell::Bindings()
{
    const float lo = shape_.potentialMin, hi = shape_.potentialMax;
    // One field list serves all the variants, with the two cell potentials limited by the shape.
    // The times may be 0, which the handlers take as nothing to do, while the drop count starts at
    // 1 so that OnCollect's remaining count cannot go below 0. The radio pairs are not bound here;
    // OnInitDialog and their handlers keep them in step.
    Bind()
        .Check(kPurgeBetweenRuns, &m_bPurgeBetweenRuns)
        .Check(kCapacitorAuto, &m_bCapacitorAuto)
        .Check(kStirBetweenRuns, &m_bStirBetweenRuns)
        .Int(kCellOnTime, &m_nCellOnTime, 0, 32767)
        .Int(kDropCount, &m_nDropCount, 1, 1000)
        .Int(kSmdeDrops, &m_nSmdeDrops, 0, 20)
        .Int(kPurgeTime, &m_nPurgeTime, 0, 32767)
        .Int(kStirTime, &m_nStirTime, 0, 32767)
        .Float(kDropInterval, &m_fDropInterval, 0.5f, 10.0f)
        .Float(kCellOnPotential, &m_fCellOnPotential, lo, hi)
        .Check(kE1On, &m_bE1On)
        .Float(kE2Potential, &m_fE2, lo, hi)
        .Check(kE2On, &m_bE2On)
        .Check(kFourElectrodes, &m_bFourElectrode)
        .Check(kCellOnBetweenRuns, &m_bCellOnBetweenRuns)
        .Check(kReturnToInitE, &m_bReturnToInitE)
        .Check(kTogether, &m_bStirPurgeTogether)
        .Check(kDummyCell, &m_bDummyCell)
        .Float(kCrystalFrequency, &m_fCrystalFrequency, 1000000.0f, 10000000.0f)
        .Float(kElectrode2Potential, &m_fElectrode2Potential, -10.0f, 10.0f)
        .Check(kElectrode2On, &m_bElectrode2On);
}

int CCell::AutomaticCapacitor() const
{
    const auto& list = shape_.capacitorTechniques;
    // Gives 1 when the current technique is in the shape's list and 0 for any other.
    return std::find(list.begin(), list.end(), m_nTechnique) != list.end() ? 1 : 0;
}

void CCell::ShowCapacitor()
{
    // Index 0 is On and 1 is Off, so m_bCapacitorOn = 1 marks kCapacitorOn + 0. This needs the Off
    // id to follow the On id directly and the flag to be exactly 0 or 1.
    m_nCapacitorIndex = 1 - m_bCapacitorOn;
    CheckRadioButton(kCapacitorOn, kCapacitorOff, kCapacitorOn + m_nCapacitorIndex);
}

bool CCell::OnInitDialog()
{
    const bool focus = Dialog::OnInitDialog();
    // Shapes with ruleOnOpen apply the automatic rule to the current technique before the radio
    // buttons are set. The others open with the stored value and apply the rule only when a
    // capacitor control is used.
    if (shape_.ruleOnOpen && m_bCapacitorAuto) m_bCapacitorOn = AutomaticCapacitor();
    m_nStirIndex = 1 - m_bStirActiveHigh;
    m_nCapacitorIndex = 1 - m_bCapacitorOn;
    CheckRadioButton(kStirHigh, kStirLow, kStirHigh + m_nStirIndex);
    CheckRadioButton(kCapacitorOn, kCapacitorOff, kCapacitorOn + m_nCapacitorIndex);
    return focus;
}

int CCell::Send(CellOp op)
{
    // Each operation gets a fresh command object, so the model and stir level are copied in before
    // the call. Callers read a result of 0 as a failed link.
    CInstrCommand cmd;
    cmd.m_nModel = m_nModel;
    cmd.m_nStirLineLevel = m_bStirActiveHigh;
    switch (op) {
    case CellOp::StirOn: cmd.StirOn(); break;
    case CellOp::StirOff: cmd.StirOff(); break;
    case CellOp::PurgeOn: cmd.PurgeOn(); break;
    case CellOp::PurgeOff: cmd.PurgeOff(); break;
    case CellOp::Drop: cmd.NewMercuryDrop(); break;
    }
    return cmd.m_nLinkResult;
}

int CCell::SendOwn(int code, int word)
{
    // The model is copied before each command, since it may have changed since the dialog was
    // built. The word travels as the single parameter, and the result is both kept in
    // m_nLinkResult and returned, 0 meaning failure.
    m_link.m_nModel = m_nModel;
    m_nLinkResult = SendCommand(m_link, CommandSender::CellDialog, static_cast<uint16_t>(code), {int64_t{word}});
    return m_nLinkResult;
}

void CCell::ReportLinkFailure()
{
    platform::Beep();
    platform::MessageBox(kLinkFailed, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

bool CCell::CheckPotentialEnabled()
{
    // One enabled potential is enough; with neither, the message appears and the caller sends
    // nothing.
    if (m_bE1On || m_bE2On) return true;
    platform::Beep();
    platform::MessageBox(kNoPotential, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
    return false;
}

void CCell::OnStir()
{
    // Reads the fields first so that the current entries count; a rejected entry or a time of 0
    // ends here with nothing sent.
    if (!UpdateData(true) || m_nStirTime == 0) return;
    CStirPrm prompt;
    prompt.m_nTotal = prompt.m_nRemaining = m_nStirTime;
    int linked = Send(CellOp::StirOn);
    if (m_bStirPurgeTogether) linked = Send(CellOp::PurgeOn);
    if (!linked) return ReportLinkFailure();
    // Stirring lasts as long as the prompt is open. Its result is not looked at, so the off
    // commands follow however it ends.
    prompt.DoModal();
    Send(CellOp::StirOff);
    if (m_bStirPurgeTogether) Send(CellOp::PurgeOff);
}

void CCell::OnPurge()
{
    if (!UpdateData(true) || m_nPurgeTime == 0) return;
    CPurgePrm prompt;
    prompt.m_nTotal = prompt.m_nRemaining = m_nPurgeTime;
    // The counterpart of OnStir: purge leads, and stir joins in when both are to run together.
    int linked = Send(CellOp::PurgeOn);
    if (m_bStirPurgeTogether) linked = Send(CellOp::StirOn);
    if (!linked) return ReportLinkFailure();
    prompt.DoModal();
    Send(CellOp::PurgeOff);
    if (m_bStirPurgeTogether) Send(CellOp::StirOff);
}

void CCell::OnCellOn()
{
    if (!UpdateData(true) || m_nCellOnTime == 0) return;
    CCleanPrm prompt;
    prompt.m_nTotal = prompt.m_nRemaining = m_nCellOnTime;
    // The same object starts and ends the prompt, so the model and potential set here serve both
    // calls.
    CInstrCommand cmd;
    cmd.m_nModel = m_nModel;
    cmd.m_fCellOnPotential = m_fCellOnPotential;
    cmd.StartCellOnPrompt(); // 36 with the bias word and a second word 0
    if (!cmd.m_nLinkResult) return ReportLinkFailure();
    prompt.DoModal();
    cmd.EndCellOnPrompt();
}

void CCell::OnCollect()
{
    if (!UpdateData(true)) return;
    CDropPrm prompt;
    prompt.m_nTotal = m_nDropCount;
    // The first drop is sent before the prompt, which is left with the others: a count of 5 gives
    // one drop now and 4 remaining.
    prompt.m_nRemaining = m_nDropCount - 1;
    prompt.m_fInterval = m_fDropInterval;
    prompt.m_nModel = m_nModel;
    const int linked = Send(CellOp::Drop); // the first drop falls at once
    if (m_nDropCount == 1) return;
    if (!linked) return ReportLinkFailure();
    prompt.DoModal();
}

void CCell::OnStirLevel(int id)
{
    // Nothing is sent here; the new level takes effect with the next command that carries it.
    m_bStirActiveHigh = id == kStirHigh ? 1 : 0;
    m_nStirIndex = 1 - m_bStirActiveHigh;
    CheckRadioButton(kStirHigh, kStirLow, kStirHigh + m_nStirIndex);
}

void CCell::OnCapacitor(int id)
{
    // The exchange comes before the rule because it reads the automatic box, which the test below
    // depends on.
    if (shape_.capacitorHandlersExchange && !UpdateData(true)) return;
    m_bCapacitorOn = id == kCapacitorOn ? 1 : 0;
    // The automatic setting overrides the click: in the default shape with TECH_CP, clicking Off
    // sets the flag to 0, the rule sets it back to 1, and ShowCapacitor moves the mark back to On.
    if (m_bCapacitorAuto) m_bCapacitorOn = AutomaticCapacitor();
    ShowCapacitor();
}

void CCell::OnCapacitorAuto()
{
    if (shape_.capacitorHandlersExchange) {
        if (!UpdateData(true)) return;
    } else {
        m_bCapacitorAuto = Item(kCapacitorAuto).GetCheck() ? 1 : 0; // the box has toggled itself
    }
    // Turning the automatic setting off keeps the capacitor as it was; turning it on applies the
    // rule at once.
    if (!m_bCapacitorAuto) return;
    m_bCapacitorOn = AutomaticCapacitor();
    ShowCapacitor();
}

// ---------------------------------------------------------------------------------------------
// The variants

namespace {

CellDialogShape HhShape()
{
    CellDialogShape s;
    s.templateId = 503;
    s.defaultModel = kModelNumberHh32;
    // Without these sections the left column holds only the Cell On group, and the right one only
    // check boxes.
    s.stirPurgeDrops = false;
    s.capacitor = false;
    s.fourElectrodes = false;
    s.potentialMin = -2.0f;
    s.potentialMax = 2.0f;
    return s;
}

CellDialogShape QzShape()
{
    CellDialogShape s;
    s.templateId = 432;
    s.crystalFrequency = true;
    s.capacitorTechniques = {TECH_BE, TECH_HMV};
    // The stored capacitor value is replaced on opening whenever the automatic setting is on.
    s.ruleOnOpen = true;
    return s;
}

CellDialogShape BpShape()
{
    // Takes over the two-technique list and the rule on opening, so a change to QzShape reaches
    // this variant too. The crystal field gives way to the second electrode.
    CellDialogShape s = QzShape();
    s.templateId = 431;
    s.crystalFrequency = false;
    s.electrode2 = true;
    return s;
}

CellDialogShape DtShape()
{
    CellDialogShape s;
    s.templateId = 140;
    s.defaultModel = kModelNumberDt00;
    s.capacitor = false;
    s.fourElectrodes = false;
    s.pluralRunLabels = true;
    s.potentialMin = -2.0f;
    s.potentialMax = 2.0f;
    return s;
}

CellDialogShape SmShape()
{
    // Inherits the default model and the missing capacitor and four-electrode options from
    // DtShape.
    CellDialogShape s = DtShape();
    s.templateId = 300;
    s.pluralRunLabels = false;
    s.twoPotentials = true;
    // Just inside the scale of CCellSm::PotentialWord: 3.276 V gives 65528 and -3.276 V gives 8,
    // so neither end is clamped.
    s.potentialMin = -3.276f;
    s.potentialMax = 3.276f;
    return s;
}

CellDialogShape SmBShape()
{
    CellDialogShape s;
    s.templateId = 578;
    s.defaultModel = kModelNumberDt00;
    s.twoPotentials = true;
    // With E 1 enabled from the start, the check for an enabled potential passes unless the user
    // clears the box.
    s.e1OnByDefault = true;
    s.capacitorTechniques = {TECH_BE, TECH_HMV, TECH_CP, TECH_PSA, TECH_CPCR, TECH_ISTEP, TECH_ICHRG};
    s.capacitorHandlersExchange = true;
    s.ownSender = true;
    return s;
}

// Clamps a word value to 0..65535 and truncates it.
int LimitedWord(double value)
{
    // Must precede the clamp, which would let a NaN through. 32768 is the word that all three
    // voltage conversions give for 0 V.
    if (!std::isfinite(value)) return 32768;
    // Clamping before the conversion makes a voltage out of range stop at an end of the scale;
    // otherwise the word could leave the 16-bit range.
    return platform::TruncHeld<int>(std::trunc(std::clamp(value, 0.0, 65535.0)));
}

} // namespace

CCellHh::CCellHh() : CCell(HhShape()) {}

void CCellHh::OnCellOn()
{
    // This series' Cell On prepares its prompt and sends nothing.
    if (!UpdateData(true) || m_nCellOnTime == 0) return;
    CCleanPrm prompt;
    prompt.m_nTotal = prompt.m_nRemaining = m_nCellOnTime;
}

CCellQz::CCellQz() : CCell(QzShape()) {}
CCellBp::CCellBp() : CCell(BpShape()) {}
CCellDt::CCellDt() : CCell(DtShape()) {}
CCellSm::CCellSm() : CCell(SmShape()) {}
CCellSmB::CCellSmB() : CCell(SmBShape()) {}

int CCellSm::PotentialWord(float volts)
{
    // One step is 0.1 mV around a midpoint of 32768: 1 V gives 42768.01 and so 42768, -1 V gives
    // 22768. The added 0.01 keeps a result that rounding left just under a whole number from being
    // truncated one too low.
    return LimitedWord(static_cast<double>(volts) / 3.2768 * 32768.0 + 32768.0 + 0.01);
}

void CCellSm::OnCellOn()
{
    if (!UpdateData(true) || m_nCellOnTime == 0) return;
    if (!CheckPotentialEnabled()) return;
    CCleanPrm prompt;
    prompt.m_nTotal = prompt.m_nRemaining = m_nCellOnTime;
    // Index n stands for switch n + 1, so these are switches 3 and 4.
    m_nSwitch[2] = m_nSwitch[3] = 1;
    // Only this first command decides whether the link works; the results of the later ones are
    // not tested.
    if (!SendOwn(CMD_SET_SWITCH_4, 1)) return ReportLinkFailure();
    SendOwn(CMD_SET_SWITCH_3, 1);
    if (m_bE1On) {
        // The potential goes out before its switch, so the switch is not turned on with an earlier
        // value. E 2 below keeps the same order.
        SendOwn(CMD_SET_E1, PotentialWord(m_fCellOnPotential));
        SendOwn(CMD_SET_SWITCH_1, 1);
        m_nSwitch[0] = 1;
    }
    if (m_bE2On) {
        SendOwn(CMD_SET_E_BIAS, PotentialWord(m_fE2));
        SendOwn(CMD_SET_SWITCH_2, 1);
        m_nSwitch[1] = 1;
    }
    prompt.DoModal();
    // The single cell-off command ends the sequence without separate switch commands, so the
    // record of all switches is cleared in one go.
    std::fill(std::begin(m_nSwitch), std::end(m_nSwitch), 0);
    SendOwn(CMD_CELL_OFF);
}

// One step is about 0.305 mV, so roughly ±10 V spans the word. 1 V gives 36044.9, truncated to
// 36044; 10 V comes to just over 65536 and is clamped to 65535.
int CCellSmB::E1Word(float volts) { return LimitedWord(static_cast<double>(volts) / 0.00030517581 + 32768.0 + 0.1); }

// The sign is reversed against E1Word: a higher voltage gives a lower word, 1 V becoming 29491.
int CCellSmB::E2Word(float volts) { return LimitedWord(32768.0 - static_cast<double>(volts) / 0.00030517581 + 0.1); }

int CCellSmB::Send(CellOp op)
{
    switch (op) {
    // The stir commands carry the active level as their word; purge and drop use the default word.
    case CellOp::StirOn: return SendOwn(CMD_STIR_ON, m_bStirActiveHigh ? 1 : 0);
    case CellOp::StirOff: return SendOwn(CMD_STIR_OFF, m_bStirActiveHigh ? 1 : 0);
    case CellOp::PurgeOn: return SendOwn(CMD_PURGE_ON);
    case CellOp::PurgeOff: return SendOwn(CMD_PURGE_OFF);
    case CellOp::Drop: return SendOwn(CMD_MERCURY_DROP);
    }
    // Reached only by a value outside the enumeration; callers take the 0 as a failed link.
    return 0;
}

void CCellSmB::OnCellOn()
{
    if (!UpdateData(true) || m_nCellOnTime == 0) return;
    if (!CheckPotentialEnabled()) return;
    CCleanPrm prompt;
    prompt.m_nTotal = prompt.m_nRemaining = m_nCellOnTime;
    const int linked = SendOwn(CMD_SET_SWITCH_3, 1);
    // Each command in this sequence is followed by a short pause, which comes here even before the
    // result is tested.
    PauseMs(3);
    if (!linked) return ReportLinkFailure();
    // The switch is recorded only after the link has proved to work, so a failed start leaves the
    // record unchanged.
    m_nSwitch[2] = 1;
    SendOwn(CMD_SET_SENSITIVITY, 0);
    PauseMs(2);
    SendOwn(CMD_SET_RANGES, 0);
    PauseMs(2);
    // Switch 2 is turned on whichever potentials are enabled; here it does not belong to E 2 as it
    // does in CCellSm.
    SendOwn(CMD_SET_SWITCH_2, 1);
    PauseMs(3);
    m_nSwitch[1] = 1;
    // Set to 1 before either potential is sent and put back to 0 after the prompt.
    SendOwn(CMD_SET_E_RANGE, 1);
    PauseMs(3);
    if (m_bE1On) {
        SendOwn(CMD_SET_E1, E1Word(m_fCellOnPotential));
        PauseMs(3);
        SendOwn(CMD_SET_SWITCH_1, 1);
        PauseMs(3);
        m_nSwitch[0] = 1;
    }
    if (m_bE2On) {
        // E 2 uses the reversed scale and switch 4, hence index 3 in the record.
        SendOwn(CMD_SET_E_BIAS, E2Word(m_fE2));
        PauseMs(3);
        SendOwn(CMD_SET_SWITCH_4, 1);
        PauseMs(3);
        m_nSwitch[3] = 1;
    }
    prompt.DoModal();
    // The cell goes off first and the E range is reset afterwards, so the range does not change
    // while the cell is on.
    SendOwn(CMD_CELL_OFF);
    PauseMs(5);
    SendOwn(CMD_SET_E_RANGE, 0);
    PauseMs(3);
    std::fill(std::begin(m_nSwitch), std::end(m_nSwitch), 0);
}

} // namespace qrx
