#include "link/download_dialog.h"

#include <cctype>
#include <filesystem>
#include <iterator>

#include "link/command_frame.h"
#include "link/instr_command_code.h"
#include "link/program_file_check.h"
#include "link/protocol_constants.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

namespace {

constexpr int kStandardBaud = 19200;
constexpr int kFastBaud = 115200;
constexpr float kByteDelayMs = 0.5f;
constexpr float kHandshakeDelayMs = 100.0f;

const char* const kErrorTexts[] = {
    /* 0 */ "Not a hex file.",
    /* 1 */ "Link Failed.",
    /* 2 */ "Can not open the specified com port. It may be in use.",
    /* 3 */ "Faied to find instrument. Please set the instrument at program mode and turn the power on.",
    /* 4 */ "Can not find the specified download file. Please use Browse to find the file.",
    /* 5 */ "Can not open the specified download file. Please check the file name.",
    /* 6 */ "This is not a proper file.",
    /* 7 */ "File must have a .hex extension.",
    /* 8 */ "Failed to download.",
    /* 9 */ "Failed to read hex file.",
    /* 10 */ "Erase failed.",
    /* 11 */ "Can not change baud rate to 19.2K. Upload terminated.",
    /* 12 */ "The program file is larger than the instrument's program memory (196608 bytes). Upload terminated.",
};

void InformationBox(const char* text) {
    platform::MessageBox(text, "Information", platform::MbButtons::Ok, platform::MbIcon::None);
}

platform::ControlTemplate Control(int id, platform::ControlKind kind, const char* caption, platform::DluRect rect,
                                  unsigned style = platform::kStyleTabStop) {
    return platform::MakeControl(id, kind, caption, rect, style);
}

} // namespace

platform::DialogTemplate DownloadDialogTemplate() {
    using platform::ControlKind;
    platform::DialogTemplate t;
    t.id = kDownloadDialogId;
    t.caption = "Update Flash Memory in the Instrument";
    t.width = 260;
    t.height = 86;
    t.controls = {
        Control(-1, ControlKind::Static, "Filename:", {7, 10, 36, 8}, platform::kStyleNone),
        Control(kDownloadFileEditId, ControlKind::Edit, "", {46, 8, 150, 12}),
        Control(kDownloadBrowseId, ControlKind::PushButton, "&Browse", {203, 7, 50, 14}),
        Control(kDownloadUpdateId, ControlKind::PushButton, "&Update", {203, 26, 50, 14}),
        Control(kDownloadProgressId, ControlKind::Static, "", {7, 30, 189, 10}, platform::kStyleNone),
        Control(platform::IDOK, ControlKind::PushButton, "OK", {203, 45, 50, 14},
                platform::kStyleTabStop | platform::kStyleDefault),
        Control(platform::ID_HELP, ControlKind::PushButton, "&Help", {203, 64, 50, 14}),
    };
    return t;
}

const char* DownloadErrorText(int code) {
    if (code < 0 || code >= static_cast<int>(std::size(kErrorTexts))) return "";
    return kErrorTexts[code];
}

CDownld::CDownld() : platform::Dialog(DownloadDialogTemplate()) {
    Bind().Text(kDownloadFileEditId, &m_strFilePath);
    OnCommand(kDownloadBrowseId, [this] { OnBrowse(); });
    OnCommand(kDownloadUpdateId, [this] { OnUpdate(); });
}

bool CDownld::OnInitDialog() {
    const bool focus = platform::Dialog::OnInitDialog();
    SetProgress(0);
    return focus;
}

void CDownld::ShowError(int code) {
    const char* text = DownloadErrorText(code);
    if (!*text) return;
    platform::Beep();
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

void CDownld::SetProgress(int position) {
    m_nProgress = position;
    m_progressHistory.push_back(position);
    SetItemText(kDownloadProgressId, std::to_string(position));
}

void CDownld::OnBrowse() {
    platform::FileDialogRequest request;
    request.filters = platform::ParseFilterString("Data Files (*.hex) |*.hex||");
    request.fileMustExist = true;
    if (!m_strFilePath.empty()) request.initialFolder = std::filesystem::path(m_strFilePath).parent_path().string();
    const platform::FileDialogResult result = platform::RunFileDialog(request);
    if (!result.ok || result.Path().empty()) return;
    std::string ext = std::filesystem::path(result.Path()).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".hex") {
        ShowError(0);
        return;
    }
    m_strFilePath = std::filesystem::absolute(result.Path()).string();
    UpdateData(false);
}

int CDownld::SendCommand(int code) {
    m_link.m_nModel = m_nModel;
    m_nLinkResult = m_link.Link();
    if (!m_nLinkResult) return 0;
    if (!SendWord(code)) return m_nLinkResult = 0;
    if (code == CMD_FIRMWARE_UPLOAD && !SendWord(0)) return m_nLinkResult = 0;
    return 1;
}

bool CDownld::SendWord(int word) { return m_link.WriteWord(static_cast<uint32_t>(word)); }

bool CDownld::SendByte(uint8_t byte) { return m_link.WriteByte(byte); }

int CDownld::SetBaudRate(int rate) {
    // Only the speed of the open port changes (8N1, no flow control stay); it is not reopened.
    platform::SerialDevice& port = ComPortDevice();
    if (!port.IsOpen() || !platform::IsSupportedBaud(rate) || !port.SetBaud(rate)) {
        ShowError(2);
        return 0;
    }
    return 1;
}

void CDownld::Delay(float ms) {
    if (!(ms > 0.0f)) return;
    m_fDelayCarryMs += ms;
    const uint32_t whole = static_cast<uint32_t>(m_fDelayCarryMs);
    if (whole == 0) return;
    m_fDelayCarryMs -= static_cast<float>(whole);
    platform::GetClock().Sleep(whole);
}

int CDownld::HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void CDownld::WaitMs(uint32_t ms) {
    const uint32_t start = platform::GetClock().TickCount();
    while (platform::TicksSince(start) < ms) platform::GetClock().Sleep(1);
}

void CDownld::PumpMessages() { platform::PumpEvents(); }

bool CDownld::Handshake() {
    static const char* const kBoxes[] = {"", "Error 1.", "Error 2.", "Error 3.", "Error 4.", "Error 5."};
    const int step = RunMemoryHandshake(m_link);
    if (step == kMemoryWriteOk) return true;
    InformationBox(kBoxes[step]);
    ShowError(8);
    return false;
}

int CDownld::OnUpdate() {
    UpdateData(true);
    m_progressHistory.clear();

    // The file is checked before the instrument is told anything: a refused file leaves the
    // instrument in its normal mode and the port at its speed.
    std::vector<uint8_t> image;
    const int status = CheckProgramFile(m_strFilePath, image);
    if (status != kProgramFileOk) {
        ShowError(status);
        return 0;
    }

    if (!SendCommand(CMD_FIRMWARE_UPLOAD)) {
        ShowError(1);
        return 0;
    }

    const bool fast = g_bFastComPort == 1;
    if (fast && !SetBaudRate(kStandardBaud)) {
        ShowError(11);
        // Whatever the failed change left, the open port goes back to its own speed.
        platform::SerialDevice& port = ComPortDevice();
        if (port.IsOpen() && port.Baud() != kFastBaud) port.SetBaud(kFastBaud);
        return 0;
    }

    SetProgress(0);
    platform::SetCursor(platform::CursorShape::Wait);
    int ok = 0;
    Delay(kHandshakeDelayMs);
    if (Handshake()) {
        const size_t size = image.size();
        bool sent = true;
        for (size_t p = 0; p < size; ++p) {
            if (!SendByte(image[p])) {
                sent = false;
                break;
            }
            SetProgress(static_cast<int>(p * 100 / size + 1));
            Delay(kByteDelayMs);
        }
        if (sent) {
            SetProgress(100);
            InformationBox("Upload successful.");
            ok = 1;
        } else {
            ShowError(8);
        }
    }
    if (fast) SetBaudRate(kFastBaud);
    platform::SetCursor(platform::CursorShape::Arrow);
    return ok;
}

} // namespace qrx
