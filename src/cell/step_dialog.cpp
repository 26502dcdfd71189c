// The Step Functions dialog (see step_dialog.h).
#include "cell/step_dialog.h"

#include <algorithm>

#include "cell/countdown_prompts.h"
#include "link/instr_command.h"
#include "platform/ui/message_box.h"

namespace qrx {

using namespace step_ids;
using platform::ControlKind;

platform::DialogTemplate StepTemplate()
{
    using K = ControlKind;
    platform::DialogTemplate t;
    t.id = kTemplateId;
    t.caption = "Step Functions";
    t.width = 260;
    t.height = 106;
    auto& c = t.controls;
    const unsigned tab = platform::kStyleTabStop;
    const unsigned group = platform::kStyleGroup | platform::kStyleTabStop;
    auto add = [&](int id, K kind, const char* caption, int x, int y, int w, int h, unsigned style = 0) {
        c.push_back(platform::MakeControl(id, kind, caption, {x, y, w, h}, style));
    };
    auto field = [&](const char* label, int id, int x, int y) {
        add(-1, K::Static, label, x, y + 2, 62, 10);
        add(id, K::Edit, "", x + 64, y, 54, 12, group);
    };
    field("Start E (V)", kStartE, 8, 8);
    field("Duration (s)", kDuration, 132, 8);
    field("Step E1 (V) / i1 (A)", kLevel1, 8, 26);
    field("Step Time 1 (s)", kTime1, 132, 26);
    field("Step E2 (V) / i2 (A)", kLevel2, 8, 44);
    field("Step Time 2 (s)", kTime2, 132, 44);
    field("Step Segment", kSegments, 8, 62);
    add(kGalvanostatic, K::CheckBox, "Galvanostatic Mode", 132, 64, 100, 10, group);
    add(kRun, K::PushButton, "&Run", 8, 84, 50, 14, group);
    add(platform::IDOK, K::PushButton, "OK", 88, 84, 50, 14, platform::kStyleDefault | group);
    add(platform::IDCANCEL, K::PushButton, "Cancel", 144, 84, 50, 14, tab);
    add(platform::ID_HELP, K::PushButton, "&Help", 200, 84, 50, 14, tab);
    return t;
}

CStep::CStep() : platform::Dialog(StepTemplate())
{
    Bind()
        .Float(kStartE, &m_fStartE, -10.0f, 10.0f)
        .Float(kLevel1, &m_fLevel1, -10.0f, 10.0f)
        .Float(kLevel2, &m_fLevel2, -10.0f, 10.0f)
        .Float(kDuration, &m_fDuration, 0.0f, 100000.0f)
        .Float(kTime1, &m_fTime1, 0.0001f, 100000.0f)
        .Float(kTime2, &m_fTime2, 0.0001f, 100000.0f)
        .Check(kGalvanostatic, &m_bGalvanostatic)
        .Int(kSegments, &m_nSegments, 1, 2147483647);
    OnCommand(kRun, [this] { OnRun(); });
    OnCommand(kGalvanostatic, [this] { OnGalvanostaticMode(); });
}

void CStep::Warn(int number)
{
    platform::Beep();
    platform::MessageBox(kStepMessages[number], "Error", platform::MbButtons::Ok, platform::MbIcon::Error);
}

int CStep::CurrentMessage() const
{
    if (m_fLevel1 > 2.0f || m_fLevel1 < -2.0f) return 3;
    if (m_fLevel2 > 2.0f || m_fLevel2 < -2.0f) return 4;
    return 0;
}

void CStep::OnRun()
{
    if (!UpdateData(true) || m_nSegments == 0) return;
    // The window warning is only a warning: the run goes on after it. It looks at the numbers
    // whether they are potentials or currents.
    const float lo = std::min({m_fStartE, m_fLevel1, m_fLevel2});
    const float hi = std::max({m_fStartE, m_fLevel1, m_fLevel2});
    const float window = hi - lo;
    if (m_fWindowLimit < 7.0f && m_fWindowLimit < window) Warn(1);
    else if (m_fWindowLimit > 7.0f && m_fWindowLimit < 14.0f && m_fWindowLimit < window) Warn(2);

    CStepPrm prompt;
    prompt.m_nSteps = m_nSegments;
    prompt.m_fDuration = m_fDuration;
    prompt.m_fTime1 = m_fTime1;
    prompt.m_fTime2 = m_fTime2;
    CInstrCommand cmd;
    cmd.m_nModel = m_nModel;
    cmd.m_fStartPotential = m_fStartE;
    cmd.m_fStartDuration = m_fDuration;
    cmd.m_fStep1 = m_fLevel1;
    cmd.m_fStepTime1 = m_fTime1;
    cmd.m_fStep2 = m_fLevel2;
    cmd.m_fStepTime2 = m_fTime2;
    cmd.m_nSegments = m_nSegments;
    cmd.m_bGalvanostatic = m_bGalvanostatic;
    cmd.PrepareStepBlock();
    if (cmd.m_bInputRefused) return; // the command object has said why; nothing was sent
    if (!cmd.m_nLinkResult) {
        platform::Beep();
        platform::MessageBox("Link Failed.", "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
        return;
    }
    prompt.DoModal();
    cmd.AbortAndZero();
}

void CStep::OnGalvanostaticMode()
{
    if (!m_bGalvanostatPresent) {
        m_bGalvanostatic = 0;
        CheckItem(kGalvanostatic, 0);
        return;
    }
    if (!UpdateData(true) || !m_bGalvanostatic) return;
    if (const int message = CurrentMessage()) Warn(message);
}

void CStep::OnOK()
{
    if (!UpdateData(true)) return;
    if (m_bGalvanostatic) {
        if (const int message = CurrentMessage()) return Warn(message);
    }
    EndDialog(platform::IDOK);
}

} // namespace qrx
