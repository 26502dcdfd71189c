#include "link/serial_link.h"

#include <string>
#include <utility>

#include "platform/clock/clock.h"
#include "platform/ui/message_box.h"

namespace qrx {

using platform::ReadResult;

std::unique_ptr<platform::SerialDevice> g_hComPort;
int g_nComPort = 1;
int g_bFastComPort = 1;
int g_bLinkOk = 0;
int g_bSkipNextPortOpen = 0;
int g_bFirstPortOpen = 1;

namespace {

platform::ComPortLookup& Lookup()
{
    static platform::ComPortLookup lookup;
    return lookup;
}

} // namespace

platform::SerialDevice& ComPortDevice()
{
    if (!g_hComPort) g_hComPort = platform::CreateSerialDevice();
    return *g_hComPort;
}

void SetComPortLookup(platform::ComPortLookup lookup) { Lookup() = std::move(lookup); }

std::string ComPortPath(int port)
{
    if (port < platform::kFirstComPort || port > platform::kLastComPort) return {};
    return platform::ComPortDevicePath(port, Lookup());
}

int ComPortBaud() { return g_bFastComPort == 1 ? 115200 : 19200; }

// ---------------------------------------------------------------------------------------------
// Opening

int CSerialLink::OpenPort()
{
    g_bLinkOk = 0;
    platform::SerialDevice& port = ComPortDevice();
    port.Close();
    const std::string path = ComPortPath(g_nComPort);
    if (path.empty() || !port.Open(path)) {
        ShowPortError(kPortErrorOpen);
        return 0;
    }
    // The kernel sizes the queues of a terminal itself: there is no queue set-up to fail.
    port.Purge();
    const int baud = ComPortBaud();
    if (!platform::IsSupportedBaud(baud)) {
        ShowPortError(kPortErrorMode);
        return 0;
    }
    // A port whose line settings could not be applied talks at an unknown speed: it is not
    // counted as open.
    if (!port.Configure(baud)) {
        ShowPortError(kPortErrorApply);
        return 0;
    }
    g_bLinkOk = 1;
    return 1;
}

int OpenComPortForDocument(PortOpenReporter& reporter)
{
    if (g_bSkipNextPortOpen) {
        g_bSkipNextPortOpen = 0;
        return 0;
    }
    if (g_bLinkOk) return 0;

    platform::SerialDevice& port = ComPortDevice();
    port.Close();
    const std::string path = ComPortPath(g_nComPort);
    if (path.empty() || !port.Open(path)) {
        reporter.ShowError(1);
        if (g_bFirstPortOpen) {
            if (!reporter.AutoSearchAtStartup())
                platform::MessageBox("Can not open COM port.", "Error", platform::MbButtons::Ok,
                                     platform::MbIcon::Warning);
            g_bFirstPortOpen = 0;
        }
        return 0;
    }
    port.Purge();
    g_bFirstPortOpen = 0;
    const int baud = ComPortBaud();
    if (!platform::IsSupportedBaud(baud)) {
        reporter.ShowError(g_nComPort == 1 ? 2 : 3);
        return 0;
    }
    if (!port.Configure(baud)) {
        reporter.ShowError(22);
        return 0;
    }
    g_bLinkOk = 1;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Reads

int CSerialLink::ReadByteNoWait()
{
    platform::SerialDevice& port = ComPortDevice();
    uint8_t b = 0;
    m_lastRead = port.ReadNoWait(b);
    if (m_lastRead != ReadResult::Ok) return -1;
    m_byLastByte = b;
    return b;
}

int CSerialLink::ReadOne(uint32_t timeout_ms)
{
    m_bTimedOut = 0;
    uint8_t b = 0;
    m_lastRead = ComPortDevice().ReadByte(b, timeout_ms);
    if (m_lastRead != ReadResult::Ok) {
        m_bTimedOut = 1;
        return -1;
    }
    m_byLastByte = b;
    return b;
}

int CSerialLink::ReadByte() { return ReadOne(kBlockingReadDeadlineMs); }

int CSerialLink::ReadByteTimed(uint32_t ms)
{
    const int b = ReadOne(ms);
    return b < 0 ? kTimedReadFailed : b;
}

float CSerialLink::ReadUInt(int bytes, uint32_t ms_per_byte, bool* failed)
{
    if (failed) *failed = false;
    if (bytes < 1) bytes = 1;
    if (bytes > 6) bytes = 6;
    uint64_t value = 0;
    for (int k = 0; k < bytes; ++k) {
        const int b = ReadOne(ms_per_byte);
        if (b < 0) {
            if (failed) *failed = true;
            return static_cast<float>(kTimedReadFailed);
        }
        value |= static_cast<uint64_t>(b) << (8 * k);
    }
    return static_cast<float>(value);
}

int CSerialLink::WaitForByte(uint32_t timeout_ms)
{
    platform::SerialDevice& port = ComPortDevice();
    platform::Clock& clock = platform::GetClock();
    const uint32_t start = clock.TickCount();
    for (;;) {
        const int queued = port.BytesQueued();
        if (queued > 0) return queued;
        if (queued < 0) return 0;
        if (platform::TicksSince(start) >= timeout_ms) return 0;
        clock.Sleep(1);
    }
}

void CSerialLink::ReadAvailable(uint8_t* buffer, size_t capacity, size_t& count)
{
    count = 0;
    if (!buffer || capacity == 0) return;
    m_lastRead = ComPortDevice().Read(buffer, capacity, count, 0);
    if (count > 0) m_byLastByte = buffer[count - 1];
}

// ---------------------------------------------------------------------------------------------
// Writes and the link check

bool CSerialLink::WriteByte(uint8_t byte)
{
    m_byLastByte = byte;
    if (ComPortDevice().Write(&byte, 1, kWriteDeadlineMs)) return true;
    m_bWriteFailed = 1;
    g_bLinkOk = 0;
    return false;
}

bool CSerialLink::WriteWord(uint32_t value)
{
    if (!WriteByte(static_cast<uint8_t>(value & 0xFF))) return false;
    return WriteByte(static_cast<uint8_t>((value >> 8) & 0xFF));
}

namespace {

// Consumes input until `wanted` arrives or `ms` have passed since `start`; other bytes are
// dropped. False at the deadline or when the port failed or hung up.
// `strayBytes` is set when a byte other than the one awaited came.
bool AwaitByte(uint8_t wanted, uint32_t start, uint32_t ms, bool& strayBytes)
{
    platform::SerialDevice& port = ComPortDevice();
    for (;;) {
        const uint32_t elapsed = platform::TicksSince(start);
        if (elapsed >= ms) return false;
        uint8_t b = 0;
        const ReadResult r = port.ReadByte(b, ms - elapsed);
        if (r == ReadResult::Ok) {
            if (b == wanted) return true;
            strayBytes = true;
            continue;
        }
        if (r != ReadResult::TimedOut) return false;
    }
}

} // namespace

namespace {

// Why the last link check failed, for the "Link failed." message.
struct LinkFailure {
    bool portNotOpened = false;
    bool identRefused = false; // the sync came back, the identification was not acknowledged
    bool strayBytes = false;   // bytes came, but not the answers awaited
    std::string device;
    std::string reason;
};

LinkFailure& LastLinkFailure()
{
    static LinkFailure failure;
    return failure;
}

// The system's reason for a device that did not open, said of "it": the message names the
// device already ("Cannot open /dev/ttyUSB0: No such file or directory." gives "No such file
// or directory.", "/dev/ttyUSB0 is in use by another program." gives "it is in use by another
// program.").
std::string ReasonAboutIt(std::string reason, const std::string& device)
{
    for (size_t at = reason.find(device); !device.empty() && at != std::string::npos; at = reason.find(device, at + 2))
        reason.replace(at, device.size(), "it");
    const std::string opening = "Cannot open it: ";
    if (reason.rfind(opening, 0) == 0) reason.erase(0, opening.size());
    return reason;
}

// Opens port g_nComPort again without a message: the instrument may have come back since the
// last failed check closed it. False (reason kept) when the device cannot be opened.
bool ReopenPort()
{
    platform::SerialDevice& port = ComPortDevice();
    LinkFailure& f = LastLinkFailure();
    f.device = ComPortPath(g_nComPort);
    if (f.device.empty() || !port.Open(f.device) || !port.Configure(ComPortBaud())) {
        f.portNotOpened = true;
        f.reason =
            f.device.empty() ? std::string("no device is known for it") : ReasonAboutIt(port.LastError(), f.device);
        while (!f.reason.empty() && (f.reason.back() == '.' || f.reason.back() == ' ')) f.reason.pop_back();
        port.Close();
        return false;
    }
    port.Purge();
    return true;
}

// A failed check closes the port: a device that was switched off or unplugged stays dead
// behind its old descriptor, and the next check opens it afresh.
int LinkCheckFailed()
{
    g_bLinkOk = 0;
    ComPortDevice().Close();
    return 0;
}

} // namespace

int CSerialLink::Link()
{
    m_bWriteFailed = 0;
    LastLinkFailure() = LinkFailure{};
    if (!ComPortDevice().IsOpen() && !ReopenPort()) {
        g_bLinkOk = 0;
        return 0;
    }
    bool& stray = LastLinkFailure().strayBytes;
    if (!WriteByte(kLinkSyncByte) ||
        !AwaitByte(kLinkSyncByte, platform::GetClock().TickCount(), kLinkAnswerWaitMs, stray))
        return LinkCheckFailed();
    if (!WriteByte(IdentByteForModel(m_nModel))) return LinkCheckFailed();
    g_bLinkOk = 1;
    if (!AwaitByte(kLinkAckByte, platform::GetClock().TickCount(), kLinkAnswerWaitMs, stray)) {
        // Something on the port echoes the check: an instrument, but not one of this model.
        LastLinkFailure().identRefused = true;
        return LinkCheckFailed();
    }
    return 1;
}

bool LinkCheckHeardNoise() { return LastLinkFailure().strayBytes; }

std::string LinkFailedText(const std::string& modelTitle)
{
    const LinkFailure& f = LastLinkFailure();
    const std::string port = "COM" + std::to_string(g_nComPort);
    const std::string path = f.device.empty() ? ComPortPath(g_nComPort) : f.device;
    const std::string device = path.empty() ? std::string("no device") : path;
    std::string text = "Link failed.\n\n";
    if (f.identRefused) {
        const std::string model = modelTitle.empty() ? std::string("model") : modelTitle;
        text += "An instrument answered on " + port + " (" + device + "), but not as the " + model +
                " that this program drives: it refused that model's identification.\nConnect the " + model +
                " to this port, or name the port it is on in Setup > System. The next run tries the port again.";
        return text;
    }
    if (f.portNotOpened)
        text += port + " (" + device + ") could not be opened" + (f.reason.empty() ? "" : ": " + f.reason) + ".";
    else text += "The instrument did not answer on " + port + " (" + device + ").";
    text += "\nCheck that the instrument is switched on and its cable or USB adapter is plugged in, "
            "and that Setup > System names its port. The next run tries the port again.";
    return text;
}

void CSerialLink::ShowPortError(int code) const
{
    if (!m_bShowErrors) return;
    const char* text = nullptr;
    switch (code) {
    case kPortErrorOpen: text = "Can not open com port."; break;
    case kPortErrorMode: text = "Can not open the specified com port. It may be in use."; break;
    case kPortErrorQueues: text = "SetupComm function failed. The system may still work."; break;
    case kPortErrorApply: text = "SetCommState function failed. The system may still work."; break;
    default: return;
    }
    platform::Beep();
    platform::MessageBox(text, "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

} // namespace qrx
