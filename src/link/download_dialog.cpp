#include "link/download_dialog.h"

#include <cctype>
#include <filesystem>
#include <iterator>

#include "link/command_frame.h"
#include "link/program_file_check.h"
#include "link/program_upload.h"
#include "link/protocol_constants.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

namespace {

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

void InformationBox(const char* text)
{
    platform::MessageBox(text, "Information", platform::MbButtons::Ok, platform::MbIcon::None);
}

platform::ControlTemplate Control(int id, platform::ControlKind kind, const char* caption, platform::DluRect rect,
                                  unsigned style = platform::kStyleTabStop)
{
    return platform::MakeControl(id, kind, caption, rect, style);
}

} // namespace

platform::DialogTemplate DownloadDialogTemplate()
{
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

const char* DownloadErrorText(int code)
{
    if (code < 0 || code >= static_cast<int>(std::size(kErrorTexts))) return "";
    return kErrorTexts[code];
}

CDownld::CDownld() : platform::Dialog(DownloadDialogTemplate())
{
    Bind().Text(kDownloadFileEditId, &m_strFilePath);
    OnCommand(kDownloadBrowseId, [this] { OnBrowse(); });
    OnCommand(kDownloadUpdateId, [this] { OnUpdate(); });
}

bool CDownld::OnInitDialog()
{
    const bool focus = platform::Dialog::OnInitDialog();
    SetProgress(0);
    return focus;
}

void CDownld::ShowError(int code)
{
    const char* text = DownloadErrorText(code);
    if (!*text) return;
    platform::Beep();
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

void CDownld::SetProgress(int position)
{
    m_nProgress = position;
    m_progressHistory.push_back(position);
    SetItemText(kDownloadProgressId, std::to_string(position));
}

void CDownld::OnBrowse()
{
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

int CDownld::HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void CDownld::WaitMs(uint32_t ms)
{
    const uint32_t start = platform::GetClock().TickCount();
    while (platform::TicksSince(start) < ms) platform::GetClock().Sleep(1);
}

void CDownld::PumpMessages() { platform::PumpEvents(); }

int CDownld::OnUpdate()
{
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

    // The bar starts and the wait cursor shows once the instrument is in its upload mode.
    class Progress final : public UploadProgress {
    public:
        explicit Progress(CDownld& dialog) : dialog_(dialog) {}
        void Started() override
        {
            started = true;
            dialog_.SetProgress(0);
            platform::SetCursor(platform::CursorShape::Wait);
        }
        void SetProgress(int percent) override { dialog_.SetProgress(percent); }
        bool started = false;

    private:
        CDownld& dialog_;
    } progress(*this);

    CSerialLink link;
    const ProgramUploadResult result = UploadProgram(link, m_nModel, image, g_bFastComPort == 1, &progress);
    switch (result.code) {
    case kUploadOk: InformationBox("Upload successful."); break;
    case kUploadLinkFailed: ShowError(1); break;
    case kUploadSpeedChangeFailed:
        ShowError(2);
        ShowError(11);
        break;
    case kUploadHandshakeFailed: {
        static const char* const kSteps[] = {"", "Error 1.", "Error 2.", "Error 3.", "Error 4.", "Error 5."};
        const int step = result.handshakeStep;
        InformationBox(step > 0 && step < static_cast<int>(std::size(kSteps)) ? kSteps[step] : "");
        ShowError(8);
        break;
    }
    default: ShowError(8); break;
    }
    if (result.speedRestoreFailed) ShowError(2);
    if (progress.started) platform::SetCursor(platform::CursorShape::Arrow);
    return result.code == kUploadOk ? 1 : 0;
}

} // namespace qrx
