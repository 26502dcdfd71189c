// The multiplexer's channel word and the Multiplexer dialog (see multiplexer.h).
#include "cell/multiplexer.h"

#include <string>

#include "link/instr_command.h"
#include "link/instr_command_code.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

using namespace mux_ids;
using platform::ControlKind;
using platform::MakeControl;

// Packs three fields: the channel number from bit 8 up, the column within its row of eight counted
// backwards in bits 4 to 6, and the row in the low bits. Channel 10 has k = 9, so 2560 + (7 - 1) *
// 16 + 1 = 2657 (0x0A61). The range isn't checked here; both callers pass 1 to kMuxChannels.
int MultiplexerChannelWord(int channel)
{
    const int k = channel - 1;
    return channel * 256 + (7 - k % 8) * 16 + k / 8;
}

// Cuts at the first dot after the last slash, so "d.1/run.2.bin" gives "d.1/run" and dots in
// folder names don't count. A name with no dot, or one starting with a dot, comes back whole.
// Cutting a result again changes nothing, so the channel sequence can repeat it on a base name
// already cut.
std::string CutBaseName(const std::string& path)
{
    const size_t sep = path.find_last_of('/');
    const size_t start = sep == std::string::npos ? 0 : sep + 1;
    const size_t dot = path.find('.', start);
    if (dot == std::string::npos || dot == start) return path;
    return path.substr(0, dot);
}

// A path without a slash gives an empty folder, and so does a file directly under the root.
std::string FolderOfPath(const std::string& path)
{
    const size_t sep = path.find_last_of('/');
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

// Both strings are written only after a file was chosen; on false they keep what the caller had.
bool BrowseBaseName(std::string& base, std::string& folder)
{
    platform::FileDialogRequest request;
    request.save = true;
    request.filters = platform::ParseFilterString(kDataFileFilter);
    request.initialFolder = folder;
    // The chosen name is only a base. The files written add a channel number to it, and the
    // sequence itself counts and asks about those that exist.
    request.overwritePrompt = false;
    const platform::FileDialogResult result = platform::RunFileDialog(request);
    if (!result.ok || result.Path().empty()) return false;
    base = CutBaseName(result.Path());
    folder = FolderOfPath(result.Path());
    return true;
}

void ShowMuxErrorText(const char* text)
{
    platform::Beep();
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// Lays the boxes out eight to a row with consecutive ids, which the dialog's binding loop relies
// on. Channel 10 falls in row 1, column 1, at x + 33, y + 28.
void AddChannelBoxes(platform::DialogTemplate& t, int x, int y)
{
    auto& c = t.controls;
    c.push_back(MakeControl(-1, ControlKind::GroupBox, "Channel Selection", {x, y, 212, 128}));
    for (int n = 1; n <= kMuxChannels; ++n) {
        const int row = (n - 1) / 8;
        const int col = (n - 1) % 8;
        const unsigned style = platform::kStyleTabStop | (n == 1 ? platform::kStyleGroup : 0u);
        c.push_back(MakeControl(kFirstChannel + n - 1, ControlKind::CheckBox, std::to_string(n),
                                {x + 8 + col * 25, y + 14 + row * 14, 24, 10}, style));
    }
}

platform::DialogTemplate MultiplexerTemplate()
{
    platform::DialogTemplate t;
    t.id = kTemplate;
    t.caption = "Multiplexer";
    t.width = 346;
    t.height = 196;
    auto& c = t.controls;
    AddChannelBoxes(t, 7, 7);
    const unsigned group = platform::kStyleGroup | platform::kStyleTabStop;
    c.push_back(MakeControl(-1, ControlKind::GroupBox, "Prompt Before Each Run", {226, 7, 112, 52}));
    c.push_back(MakeControl(kPromptNone, ControlKind::RadioButton, "None", {234, 19, 90, 10}, group));
    // The ids follow kPromptNone in the order of the prompt values: the channel sequence takes 1
    // as the ready prompt and 2 as the trigger wait.
    c.push_back(MakeControl(kPromptNone + 1, ControlKind::RadioButton, "Manual", {234, 31, 90, 10}));
    c.push_back(MakeControl(kPromptNone + 2, ControlKind::RadioButton, "External Trigger", {234, 43, 90, 10}));
    c.push_back(MakeControl(-1, ControlKind::GroupBox, "Counter /Reference", {226, 62, 112, 40}));
    c.push_back(MakeControl(kCounterIndividual, ControlKind::RadioButton, "Individual", {234, 74, 60, 10}, group));
    c.push_back(MakeControl(kCounterIndividual + 1, ControlKind::RadioButton, "Common", {234, 86, 60, 10}));
    c.push_back(MakeControl(kSetCounterRef, ControlKind::PushButton, "S&et", {298, 78, 34, 14}, group));
    c.push_back(MakeControl(-1, ControlKind::GroupBox, "Immediate Channel Set", {226, 105, 112, 30}));
    c.push_back(MakeControl(-1, ControlKind::Static, "Channel:", {234, 119, 32, 10}));
    c.push_back(MakeControl(kImmediateChannel, ControlKind::Edit, "", {268, 117, 26, 12}, group));
    c.push_back(MakeControl(kSetChannel, ControlKind::PushButton, "&Set", {298, 116, 34, 14}, group));
    c.push_back(MakeControl(-1, ControlKind::Static, "&Base Filename ...", {7, 146, 62, 10}));
    c.push_back(MakeControl(kBaseName, ControlKind::Edit, "", {72, 144, 210, 12}, group));
    c.push_back(MakeControl(kBrowse, ControlKind::PushButton, "&Browse", {288, 143, 50, 14}, group));
    const int y = 172;
    c.push_back(
        MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {7, y, 60, 14}, platform::kStyleDefault | group));
    c.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {75, y, 60, 14}, group));
    c.push_back(MakeControl(platform::ID_HELP, ControlKind::PushButton, "&Help", {143, y, 60, 14}, group));
    c.push_back(MakeControl(kRunMultiplexer, ControlKind::PushButton, "Run Multiplexer", {258, y, 80, 14}, group));
    return t;
}

// The check boxes are bound to m_bCheck, a working copy, so m_bChannel keeps the caller's
// selection until OnOK accepts it.
CMplexer::CMplexer() : platform::Dialog(MultiplexerTemplate())
{
    auto& b = Bind();
    for (int i = 0; i < kMuxChannels; ++i) b.Check(kFirstChannel + i, &m_bCheck[i]);
    b.Radio(kPromptNone, &m_nPrompt)
        .Text(kBaseName, &m_strBaseName, 128)
        .Int(kImmediateChannel, &m_nImmediateChannel, 1, kMuxChannels)
        .Radio(kCounterIndividual, &m_nCounterRef);
    OnCommand(kBrowse, [this] { OnBrowse(); });
    OnCommand(kSetCounterRef, [this] { OnSetCounterRef(); });
    OnCommand(kSetChannel, [this] { OnSetChannel(); });
    OnCommand(kRunMultiplexer, [this] { OnRunMultiplexer(); });
}

bool CMplexer::OnInitDialog()
{
    // Any nonzero selection becomes 1. The copy is filled before the base call so the bound values
    // are in place when it runs.
    for (int i = 0; i < kMuxChannels; ++i) m_bCheck[i] = m_bChannel[i] ? 1 : 0;
    return Dialog::OnInitDialog();
}

void CMplexer::OnOK()
{
    // A failed exchange leaves the dialog open with m_bChannel untouched; OnRunMultiplexer detects
    // this through IsOpen.
    if (!UpdateData(true)) return;
    for (int i = 0; i < kMuxChannels; ++i) m_bChannel[i] = m_bCheck[i];
    EndDialog(platform::IDOK);
}

void CMplexer::OnBrowse()
{
    // Takes in the user's edits first; otherwise the UpdateData(false) below would overwrite them
    // with older member values.
    if (!UpdateData(true)) return;
    if (BrowseBaseName(m_strBaseName, m_strFolder)) UpdateData(false);
}

// Sends one command with both multiplexer words filled in, whatever the code. A link failure is
// reported here and leaves m_nAnswer as it was, so callers must test m_bLinked before they trust
// the answer.
void CMplexer::SendMuxCommand(int code)
{
    DocumentCommandWords words;
    words.muxSwitch = m_nCounterRef;
    words.muxChannelWord = m_nChannelWord;
    m_link.m_nModel = m_nModel;
    int answer = m_nAnswer;
    m_bLinked = SendDocumentCommand(m_link, m_nModel, code, words, answer);
    if (!m_bLinked) {
        ShowMuxError(0);
        return;
    }
    m_nAnswer = answer;
}

void CMplexer::ShowMuxError(int code) { ShowMuxErrorText(code == 0 ? kMuxLinkFailed : kMuxNotFound); }

void CMplexer::OnSetCounterRef()
{
    if (!UpdateData(true)) return;
    SendMuxCommand(CMD_MUX_SWITCH);
    // An answer of 0 over a working link is reported as multiplexer not found; a failed link has
    // already shown its own message.
    if (m_bLinked && m_nAnswer == 0) ShowMuxError(1);
}

void CMplexer::OnSetChannel()
{
    // A channel outside 1..64 fails the exchange, so nothing is sent.
    if (!UpdateData(true)) return;
    if (m_nImmediateChannel < 1 || m_nImmediateChannel > kMuxChannels) return;
    m_nChannelWord = MultiplexerChannelWord(m_nImmediateChannel);
    SendMuxCommand(CMD_SELECT_MUX_CHANNEL);
    if (m_bLinked && m_nAnswer == 0) ShowMuxError(1);
}

void CMplexer::OnRunMultiplexer()
{
    // The wiring is set first; whatever it answers, the channels run.
    OnSetCounterRef();
    // Set before OnOK because OnMultiplexer reads it once DoModal has returned IDOK. Left set
    // after a failed exchange, it would make a later plain OK start the runs.
    m_bStartRuns = 1;
    OnOK();
    if (IsOpen()) m_bStartRuns = 0; // the values did not validate: nothing starts
}

// One shared set of prompts, created on the first call and returned by reference so that callers
// can install their own. For an entry left empty, the channel sequence uses its plain message box.
SeriesPrompts& MultiplexerPrompts()
{
    static SeriesPrompts prompts;
    return prompts;
}

} // namespace qrx
