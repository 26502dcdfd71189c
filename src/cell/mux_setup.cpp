// The multi-channel multiplexer setup and its ".mpl" file (see mux_setup.h).
#include "cell/mux_setup.h"

#include <cmath>
#include <cstring>
#include <string>

#include "document/file_io.h"
#include "link/instr_command.h"
#include "link/instr_command_code.h"
#include "platform/paths/paths.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

using namespace mux_mu_ids;
using platform::ControlKind;
using platform::MakeControl;

namespace {

// Each byte is widened to uint32_t before it is shifted, so a top byte of 0x80 or more never
// shifts into the sign bit of an int. The bytes 70 01 00 00 (hex) give 0x170 = 368 whatever the
// byte order of the host.
uint32_t LoadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Takes the value apart by shifts, lowest byte first, so the output does not depend on host byte
// order; it is the exact inverse of LoadLe32.
void AppendLe32(std::string& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// One field between memory and the file's little-endian bytes (fields are 4 bytes wide).
void ReadField(const uint8_t* from, void* field, int size)
{
    // Four-byte fields go through a uint32_t and memcpy, which carries int32 and float bit
    // patterns alike without aliasing trouble. A field of another size is copied as raw bytes,
    // with no byte order conversion.
    if (size == 4) {
        const uint32_t v = LoadLe32(from);
        std::memcpy(field, &v, 4);
    } else {
        std::memcpy(field, from, static_cast<size_t>(size));
    }
}

// Appends to `out` and never overwrites, so the caller must start with an empty string and pass
// the fields in file order.
void WriteField(std::string& out, const void* field, int size)
{
    if (size == 4) {
        uint32_t v = 0;
        std::memcpy(&v, field, 4);
        AppendLe32(out, v);
    } else {
        out.append(static_cast<const char*>(field), static_cast<size_t>(size));
    }
}

bool IsFlag(int32_t v) { return v == 0 || v == 1; }

// The one gate for values from a file: both DecodeMuxSetup and ReadSetupFile call it before they
// hand anything on.
bool Valid(const MuxSetupValues& v)
{
    if (!IsFlag(v.m_bGroupParam)) return false;
    for (int c = 0; c < kMuxChannels; ++c) {
        if (!IsFlag(v.m_bChannel[c]) || !IsFlag(v.m_bElectrodeOn[c]) || !IsFlag(v.m_bElectrodeScan[c])) return false;
        if (v.m_nSensitivity[c] < 0 || v.m_nSensitivity[c] >= kMuxSensitivities) return false;
        // c % 8 turns the channel into the electrode within its group, so channels 0, 8, 16 and so
        // on get the wide range: 3.0 V passes at c = 8 but is refused at c = 9.
        const float limit = MuxPotentialLimit(c % 8);
        const float e = v.m_fPotential[c];
        // The finite test is needed for NaN, which compares false against both limits and would
        // otherwise pass.
        if (!std::isfinite(e) || e < -limit || e > limit) return false;
    }
    return true;
}

// The extension of the last path component, without the dot ("" when none).
std::string ExtensionOf(const std::string& path)
{
    const size_t sep = path.find_last_of('/');
    const size_t start = sep == std::string::npos ? 0 : sep + 1;
    const size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder. For "runs.1/cv" the dot is at 4 and the
    // name starts at 7, so the result is empty.
    if (dot == std::string::npos || dot < start) return std::string();
    return path.substr(dot + 1);
}

bool IsMpl(const std::string& extension)
{
    // The length test comes first so that a longer extension is turned down without being copied.
    // The lowering below touches ASCII letters only and so does not depend on the locale; "MPL"
    // and "Mpl" are accepted.
    if (extension.size() != 3) return false;
    std::string lower = extension;
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return lower == "mpl";
}

void PlainError(const std::string& text)
{
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::None);
}

} // namespace

// The limit is symmetric: callers use -limit..limit. The parameter dialog and the file check both
// take it from here, so the two ranges change together.
float MuxPotentialLimit(int electrode) { return electrode == 0 ? 3.276f : 2.0f; }

// The order of these calls is the file format: moving, adding or resizing a field makes existing
// files unreadable and must go with a change of kMuxSetupFileSize. Five 4-byte fields make a
// 20-byte record, so the potential of c = 9 lies at 9 * 20 + 16 = 196.
void TransferMuxSetup(MuxSetupValues& v, const std::function<void(void*, int)>& transfer)
{
    for (int c = 0; c < kMuxChannels; ++c) {
        transfer(&v.m_bChannel[c], 4);
        transfer(&v.m_bElectrodeOn[c], 4);
        transfer(&v.m_bElectrodeScan[c], 4);
        transfer(&v.m_nSensitivity[c], 4);
        transfer(&v.m_fPotential[c], 4);
    }
    transfer(&v.m_bGroupParam, 4);
}

std::string EncodeMuxSetup(const MuxSetupValues& values)
{
    // TransferMuxSetup hands out writable pointers and so needs a non-const object; the copy keeps
    // the caller's values const.
    MuxSetupValues v = values;
    std::string out;
    out.reserve(kMuxSetupFileSize);
    TransferMuxSetup(v, [&out](void* field, int size) { WriteField(out, field, size); });
    return out;
}

bool DecodeMuxSetup(std::span<const uint8_t> bytes, MuxSetupValues& values)
{
    // The callback below reads without a bounds check. This test is what keeps it inside the span,
    // since the transfer consumes exactly 64 * 20 + 4 = 1284 bytes.
    if (bytes.size() != kMuxSetupFileSize) return false;
    MuxSetupValues v;
    size_t at = 0;
    TransferMuxSetup(v, [&](void* field, int size) {
        ReadField(bytes.data() + at, field, size);
        at += static_cast<size_t>(size);
    });
    // Decoding goes into a local, and `values` is assigned only after the check, so a refused file
    // leaves the caller's setup as it was.
    if (!Valid(v)) return false;
    values = v;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Templates

platform::DialogTemplate MuxSetupTemplate()
{
    platform::DialogTemplate t;
    t.id = kTemplate;
    t.caption = "Multiplexer";
    t.width = 346;
    t.height = 272;
    auto& c = t.controls;
    AddChannelBoxes(t, 7, 7);
    const unsigned group = platform::kStyleGroup | platform::kStyleTabStop;
    c.push_back(MakeControl(-1, ControlKind::GroupBox, "Prompt Before Each Run", {226, 7, 112, 52}));
    c.push_back(MakeControl(mux_ids::kPromptNone, ControlKind::RadioButton, "None", {234, 19, 90, 10}, group));
    c.push_back(MakeControl(mux_ids::kPromptNone + 1, ControlKind::RadioButton, "Manual", {234, 31, 90, 10}));
    c.push_back(MakeControl(mux_ids::kPromptNone + 2, ControlKind::RadioButton, "External Trigger", {234, 43, 90, 10}));
    c.push_back(MakeControl(-1, ControlKind::GroupBox, "Immediate Group Set", {226, 62, 112, 30}));
    c.push_back(MakeControl(-1, ControlKind::Static, "Group:", {234, 76, 30, 10}));
    c.push_back(MakeControl(kImmediateGroup, ControlKind::Edit, "", {266, 74, 26, 12}, group));
    c.push_back(MakeControl(kSetGroup, ControlKind::PushButton, "&Set", {298, 73, 34, 14}, group));
    c.push_back(MakeControl(-1, ControlKind::GroupBox, "Group Selection", {226, 95, 112, 62}));
    // Two columns filled row by row: g = 5 ("Group 6") lands in column 1, row 2, at x = 286, y =
    // 131. The ids run on from kFirstGroupBox, which the binding loop in the CMplxrMu constructor
    // relies on.
    for (int g = 0; g < kMuxGroups; ++g)
        c.push_back(MakeControl(kFirstGroupBox + g, ControlKind::CheckBox, "Group " + std::to_string(g + 1),
                                {234 + (g % 2) * 52, 107 + (g / 2) * 12, 50, 10}, g == 0 ? group : 0u));
    c.push_back(MakeControl(kGroupParam, ControlKind::CheckBox, "Group Param", {234, 162, 80, 10}, group));
    c.push_back(MakeControl(-1, ControlKind::GroupBox, "Experimental Parameters", {7, 176, 331, 44}));
    // Four buttons to a row: g = 5 stands at x = 95, y = 204. The ids have gaps, so they are taken
    // from a table, not counted up.
    for (int g = 0; g < kMuxGroups; ++g)
        c.push_back(MakeControl(kGroupParamButtons[g], ControlKind::PushButton,
                                "Group " + std::to_string(g + 1) + " Param",
                                {15 + (g % 4) * 80, 188 + (g / 4) * 16, 74, 14}, g == 0 ? group : 0u));
    c.push_back(MakeControl(-1, ControlKind::Static, "&Base Filename ...", {7, 230, 62, 10}));
    c.push_back(MakeControl(mux_ids::kBaseName, ControlKind::Edit, "", {72, 228, 210, 12}, group));
    c.push_back(MakeControl(mux_ids::kBrowse, ControlKind::PushButton, "&Browse", {288, 227, 50, 14}, group));
    const int y = 250;
    c.push_back(
        MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {7, y, 50, 14}, platform::kStyleDefault | group));
    c.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {62, y, 50, 14}, group));
    c.push_back(MakeControl(platform::ID_HELP, ControlKind::PushButton, "&Help", {117, y, 50, 14}, group));
    c.push_back(MakeControl(kRead, ControlKind::PushButton, "&Read", {172, y, 50, 14}, group));
    c.push_back(MakeControl(kSave, ControlKind::PushButton, "&Save", {227, y, 50, 14}, group));
    c.push_back(
        MakeControl(mux_ids::kRunMultiplexer, ControlKind::PushButton, "Run Multiplexer", {282, y, 56, 14}, group));
    return t;
}

platform::DialogTemplate MuxGroupParamTemplate()
{
    platform::DialogTemplate t;
    t.id = kParamTemplate;
    t.caption = "Experimental Parameters for Multiplexer";
    t.width = 342;
    t.height = 116;
    auto& c = t.controls;
    const unsigned group = platform::kStyleGroup | platform::kStyleTabStop;
    c.push_back(MakeControl(-1, ControlKind::Static, "Sensitivity (A/V) .....", {7, 46, 70, 10}));
    c.push_back(MakeControl(-1, ControlKind::Static, "Potential (V) ...........", {7, 64, 70, 10}));
    // The position in this list is the stored sensitivity index: entry i stands for 10^-(3+i) A/V,
    // so index 2 is 1e-5. The order must stay, and the length must match kMuxSensitivities, or
    // saved indexes change meaning or fail the check.
    const std::vector<std::string> sens = {"1.e-003", "1.e-004", "1.e-005", "1.e-006", "1.e-007", "1.e-008", "1.e-009"};
    for (int e = 0; e < 8; ++e) {
        // Each electrode gets a column 32 units wide. The last one starts at 80 + 7 * 32 = 304 and
        // its 30-unit controls end at 334, inside the dialog's width of 342.
        const int x = 80 + e * 32;
        c.push_back(MakeControl(-1, ControlKind::Static, std::to_string(e + 1), {x + 12, 6, 8, 10}));
        c.push_back(MakeControl(kOn[e], ControlKind::CheckBox, "On", {x, 18, 30, 10}, group));
        // The first electrode has no scan box, so the ids are shifted by one: e = 1 gets
        // kFirstScan itself.
        if (e > 0) c.push_back(MakeControl(kFirstScan + e - 1, ControlKind::CheckBox, "Scan", {x, 30, 30, 10}));
        auto combo = MakeControl(kFirstSensitivity + e, ControlKind::DropList, "", {x, 44, 30, 12}, group);
        combo.items = sens;
        c.push_back(combo);
        c.push_back(MakeControl(kPotential[e], ControlKind::Edit, "", {x, 62, 30, 12}, group));
    }
    c.push_back(
        MakeControl(platform::IDOK, ControlKind::PushButton, "OK", {80, 94, 50, 14}, platform::kStyleDefault | group));
    c.push_back(MakeControl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {140, 94, 50, 14}, group));
    c.push_back(MakeControl(platform::ID_HELP, ControlKind::PushButton, "&Help", {200, 94, 50, 14}, group));
    return t;
}

// ---------------------------------------------------------------------------------------------
// CMpMuPar

CMpMuPar::CMpMuPar() : platform::Dialog(MuxGroupParamTemplate())
{
    // Ties each control to its array entry, with the same ids and the same gap at e = 0 as the
    // template; the two loops must be changed together.
    auto& b = Bind();
    for (int e = 0; e < 8; ++e) {
        b.Check(kOn[e], &m_bOn[e]);
        if (e > 0) b.Check(kFirstScan + e - 1, &m_bScan[e]);
        b.ComboIndex(kFirstSensitivity + e, &m_nSens[e]);
        const float limit = MuxPotentialLimit(e);
        b.Float(kPotential[e], &m_fPot[e], -limit, limit);
    }
}

// Call this before DoModal. `group` is 1..8 and is not checked; group 3 copies entries 16..23.
void CMpMuPar::SetGroup(const MuxSetupValues& v, int group)
{
    const int first = 8 * (group - 1);
    for (int e = 0; e < 8; ++e) {
        m_bOn[e] = v.m_bElectrodeOn[first + e];
        m_bScan[e] = v.m_bElectrodeScan[first + e];
        m_nSens[e] = v.m_nSensitivity[first + e];
        m_fPot[e] = v.m_fPotential[first + e];
    }
}

// Mirror of SetGroup, to be called with the same group number. The scan flag of the first
// electrode is written back as it came in, because no control changes it.
void CMpMuPar::GetGroup(MuxSetupValues& v, int group) const
{
    const int first = 8 * (group - 1);
    for (int e = 0; e < 8; ++e) {
        v.m_bElectrodeOn[first + e] = m_bOn[e];
        v.m_bElectrodeScan[first + e] = m_bScan[e];
        v.m_nSensitivity[first + e] = m_nSens[e];
        v.m_fPotential[first + e] = m_fPot[e];
    }
}

// ---------------------------------------------------------------------------------------------
// CMplxrMu

CMplxrMu::CMplxrMu() : platform::Dialog(MuxSetupTemplate())
{
    auto& b = Bind();
    // The boxes are bound to m_bCheck, not to m_bChannel, so ticking a box leaves the setup alone
    // until CopyBoxesToChannels runs.
    for (int i = 0; i < kMuxChannels; ++i) b.Check(mux_ids::kFirstChannel + i, &m_bCheck[i]);
    b.Radio(mux_ids::kPromptNone, &m_nPrompt)
        .Text(mux_ids::kBaseName, &m_strBaseName, 128)
        .Int(kImmediateGroup, &m_nImmediateGroup, 1, kMuxGroups);
    for (int g = 0; g < kMuxGroups; ++g) b.Check(kFirstGroupBox + g, &m_bGroup[g]);
    b.Check(kGroupParam, &m_bGroupParam);
    for (int g = 0; g < kMuxGroups; ++g) {
        // g is captured by value, because the handlers run long after the loop variable is gone.
        // The handlers take 1-based group numbers, the arrays 0-based ones.
        OnCommand(kFirstGroupBox + g, [this, g] { OnGroup(g + 1); });
        OnCommand(kGroupParamButtons[g], [this, g] { OnGroupParam(g + 1); });
    }
    OnCommand(kSetGroup, [this] { OnSetGroup(); });
    OnCommand(mux_ids::kBrowse, [this] { OnBrowse(); });
    OnCommand(kSave, [this] { OnSaveSetup(); });
    OnCommand(kRead, [this] { OnReadSetup(); });
    OnCommand(mux_ids::kRunMultiplexer, [this] {
        // The flag is raised before OnOK so that it is already set when the dialog ends. If OnOK
        // turns the input down, the dialog stays open and the flag is taken back; otherwise a
        // later plain OK would also report a run.
        m_bStartRuns = 1;
        OnOK();
        if (IsOpen()) m_bStartRuns = 0;
    });
}

// Marks a group as soon as one of its eight channels is selected: channel index 20 marks
// m_bGroup[2]. It only sets flags, so a caller that needs a fresh state must clear them first, as
// OnReadSetup does.
void CMplxrMu::MarkSelectedGroups()
{
    for (int c = 0; c < kMuxChannels; ++c)
        if (m_bChannel[c]) m_bGroup[c / 8] = 1;
}

void CMplxrMu::CopyBoxesToChannels()
{
    for (int c = 0; c < kMuxChannels; ++c) m_bChannel[c] = m_bCheck[c];
}

bool CMplxrMu::OnInitDialog()
{
    // The owner may have put any nonzero value into m_bChannel; the boxes get a plain 0 or 1. The
    // members are filled before the base class call, so that it finds them ready.
    for (int c = 0; c < kMuxChannels; ++c) m_bCheck[c] = m_bChannel[c] ? 1 : 0;
    MarkSelectedGroups();
    return Dialog::OnInitDialog();
}

void CMplxrMu::OnOK()
{
    // If a field does not convert or is out of range, the dialog stays open and m_bChannel keeps
    // its old selection.
    if (!UpdateData(true)) return;
    CopyBoxesToChannels();
    MarkSelectedGroups(); // a group box is never cleared here
    EndDialog(platform::IDOK);
}

// Sets all eight channel boxes of the group to the state of its group box: ticking "Group 2" ticks
// box indexes 8..15, and clearing it clears them. The controls are read first, so that the write
// back does not undo other unsaved entries.
void CMplxrMu::OnGroup(int group)
{
    if (!UpdateData(true)) return;
    for (int e = 0; e < 8; ++e) m_bCheck[8 * (group - 1) + e] = m_bGroup[group - 1];
    UpdateData(false);
}

void CMplxrMu::OnGroupParam(int group)
{
    // A new dialog each time, loaded from this object's setup values. Its entries go back only on
    // OK, so Cancel drops the edits for the group; the other groups are never touched.
    CMpMuPar dlg;
    dlg.SetGroup(*this, group);
    if (dlg.DoModal() == platform::IDOK) dlg.GetGroup(*this, group);
}

void CMplxrMu::SendMuxCommand(int code)
{
    m_link.m_nModel = m_nModel;
    if (code == CMD_SELECT_MUX_CHANNEL) {
        DocumentCommandWords words;
        words.muxChannelWord = m_nChannelWord;
        // The answer goes through a local, so m_nAnswer changes only after a successful exchange
        // and keeps its previous value when the link fails.
        int answer = m_nAnswer;
        m_bLinked = SendDocumentCommand(m_link, m_nModel, code, words, answer);
        if (m_bLinked) m_nAnswer = answer;
    } else {
        // Any other code is sent as a bare word: no data words follow, no answer is read and
        // m_nAnswer stays as it was.
        m_bLinked = m_link.Link();
        if (m_bLinked) m_bLinked = m_link.WriteWord(static_cast<uint32_t>(code)) ? 1 : 0;
    }
    // A link failure is reported here, so callers need not report it again; they look only at
    // m_bLinked and the answer.
    if (!m_bLinked) ShowMuxError(0);
}

void CMplxrMu::ShowMuxError(int code)
{
    // Codes not listed show nothing.
    switch (code) {
    case 0: ShowMuxErrorText(kMuxLinkFailed); break;
    case 1: ShowMuxErrorText(kMuxNotFound); break;
    case 7: ShowMuxErrorText(kNotMuxFile); break;
    case 8: ShowMuxErrorText(kMplExtensionNeeded); break;
    case 9: ShowMuxErrorText(kMplFileExists); break;
    default: break;
    }
}

void CMplxrMu::OnSetGroup()
{
    if (!UpdateData(true)) return;
    // In this dialog the word is the 0-based group number, not the packed value of
    // MultiplexerChannelWord: group 3 sends 2.
    m_nChannelWord = m_nImmediateGroup - 1;
    SendMuxCommand(CMD_SELECT_MUX_CHANNEL);
    // m_bLinked is tested first because after a failed link m_nAnswer is left from an earlier
    // command, and the failure has already been shown.
    if (m_bLinked && m_nAnswer == 0) ShowMuxError(1);
}

void CMplxrMu::OnBrowse()
{
    // The controls are read into the members before browsing; without this, the UpdateData(false)
    // after it would overwrite whatever the user had typed with old values.
    if (!UpdateData(true)) return;
    if (BrowseBaseName(m_strBaseName, m_strFolder)) UpdateData(false);
}

void CMplxrMu::TransferField(void* field, int size)
{
    if (m_bLoading) {
        // A field that would run past the end is left untouched and the position does not move.
        // The transfer still visits the remaining fields, so the caller must test m_fileShort
        // afterwards.
        if (m_filePos + static_cast<size_t>(size) > m_file.size()) {
            m_fileShort = true;
            return;
        }
        ReadField(reinterpret_cast<const uint8_t*>(m_file.data()) + m_filePos, field, size);
        m_filePos += static_cast<size_t>(size);
    } else {
        WriteField(m_file, field, size);
    }
}

bool CMplxrMu::WriteSetupFile(const std::string& path, int* error)
{
    // The mode must be set and the buffer emptied before the transfer: TransferField picks its
    // direction from m_bLoading, and writing appends to m_file.
    m_bLoading = 0;
    m_file.clear();
    TransferMuxSetup(*this, [this](void* field, int size) { TransferField(field, size); });
    const bool written = WriteFileAtomically(path, m_file, error);
    m_file.clear();
    return written;
}

bool CMplxrMu::ReadSetupFile(const std::string& path, bool& opened)
{
    // One byte more than a setup file holds tells a longer file from a whole one.
    const std::optional<std::string> bytes = ReadFileBytes(path, kMuxSetupFileSize + 1);
    opened = bytes.has_value();
    // Both failures return false; `opened` tells the caller whether the file could not be read at
    // all or was read but has the wrong size.
    if (!opened || bytes->size() != kMuxSetupFileSize) return false;
    m_bLoading = 1;
    m_file = *bytes;
    m_filePos = 0;
    m_fileShort = false;
    // The fields are read into a separate object, so a refused file cannot leave the dialog with
    // half of its values.
    MuxSetupValues read;
    TransferMuxSetup(read, [this](void* field, int size) { TransferField(field, size); });
    m_bLoading = 0;
    m_file.clear();
    if (m_fileShort || !Valid(read)) return false;
    // The cast assigns only the MuxSetupValues part. The prompt, base name, link state and channel
    // boxes keep their values, so the caller has to refresh the boxes.
    static_cast<MuxSetupValues&>(*this) = read;
    return true;
}

void CMplxrMu::OnSaveSetup()
{
    if (!UpdateData(true)) return;
    platform::FileDialogRequest request;
    request.save = true;
    request.filters = platform::ParseFilterString(kMuxFileFilter);
    request.initialFolder = m_strFolder;
    // The file dialog does not ask about replacing a file; the extension rule below decides that
    // instead.
    request.overwritePrompt = false;
    const platform::FileDialogResult result = platform::RunFileDialog(request);
    if (!result.ok || result.Path().empty()) return;
    std::string path = result.Path();
    const std::string extension = ExtensionOf(path);
    if (!extension.empty() && !IsMpl(extension)) return ShowMuxError(8);
    // Typing "cv" gives "cv.mpl", and if that file exists the save is refused. Choosing "cv.mpl"
    // itself skips this branch and replaces the file.
    if (extension.empty()) {
        // Only a name chosen with its extension may replace a file.
        path += ".mpl";
        if (FileExists(path)) return ShowMuxError(9);
    }
    // The file carries m_bChannel, so the boxes must be copied before writing. This comes after
    // the refusals above, so a refused name leaves the selection alone; a save that goes on keeps
    // the copied selection even if the write fails.
    CopyBoxesToChannels();
    MarkSelectedGroups();
    if (int error = 0; !WriteSetupFile(path, &error))
        PlainError(platform::SaveRefusalText("Can not open file for write.", path, error));
}

void CMplxrMu::OnReadSetup()
{
    platform::FileDialogRequest request;
    request.filters = platform::ParseFilterString(kMuxFileFilter);
    request.initialFolder = m_strFolder;
    request.fileMustExist = true;
    const platform::FileDialogResult result = platform::RunFileDialog(request);
    if (!result.ok || result.Path().empty()) return;
    const std::string path = result.Path();
    // The extension is tested before the file is opened, so a file of another type gets the same
    // message as one with bad contents.
    if (!IsMpl(ExtensionOf(path))) return ShowMuxError(7);
    bool opened = false;
    if (!ReadSetupFile(path, opened)) {
        if (!opened) PlainError("Can not open file for read.");
        else ShowMuxError(7);
        return;
    }
    // MarkSelectedGroups only sets flags; without this clearing, groups marked by the previous
    // setup would stay ticked.
    for (int g = 0; g < kMuxGroups; ++g) m_bGroup[g] = 0;
    MarkSelectedGroups();
    // Only the boxes the file sets are shown afresh; what is typed elsewhere stays.
    for (int c = 0; c < kMuxChannels; ++c) {
        // A plain copy is enough here, because the file check has already limited the flags to 0
        // and 1.
        m_bCheck[c] = m_bChannel[c];
        CheckItem(mux_ids::kFirstChannel + c, m_bCheck[c]);
    }
    for (int g = 0; g < kMuxGroups; ++g) CheckItem(kFirstGroupBox + g, m_bGroup[g]);
    CheckItem(kGroupParam, m_bGroupParam);
}

} // namespace qrx
