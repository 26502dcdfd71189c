// The byte layer over the instrument's serial port: the process-wide port state, the two
// openers (the link object's own and the document's) and the reads and writes every
// instrument dialogue is made of.
//
// Every link object talks through the one port the process keeps in g_hComPort; an object
// only carries per-caller settings. Unlike a plain spin on the driver queue, every read here
// has a deadline (the "untimed" reads wait at most kBlockingReadDeadlineMs) and ends at once
// when the instrument hangs up; every write that fails is reported to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "link/protocol_constants.h"
#include "platform/serial/com_port.h"
#include "platform/serial/serial_device.h"

namespace qrx {

// Process-wide port state.
extern std::unique_ptr<platform::SerialDevice> g_hComPort; // the one open port
extern int g_nComPort;                                     // COM port number 1..12
extern int g_bFastComPort;                                 // 0: 19200 baud, 1: 115200 baud
extern int g_bLinkOk;                                      // port open and the last link check did not fail
extern int g_bSkipNextPortOpen;                            // one-shot: the next document open does nothing
extern int g_bFirstPortOpen;                               // the "Can not open COM port." box may still appear

// The port device (creates the platform's device on first use when none is installed).
platform::SerialDevice& ComPortDevice();
// Where COM n lives when the profile names a device for it (the application wires this to
// its per-port profile entry); empty function: environment and the usual devices only.
void SetComPortLookup(platform::ComPortLookup lookup);
// The device path of COM `port` (empty when there is none).
std::string ComPortPath(int port);
// 115200 when g_bFastComPort is set, else 19200.
int ComPortBaud();

inline constexpr uint32_t kLinkAnswerWaitMs = 110;         // echo and acknowledge of the link check
inline constexpr uint32_t kWriteDeadlineMs = 110;          // one byte must leave within this time
inline constexpr uint32_t kBlockingReadDeadlineMs = 10000; // bound of the "wait for an answer" reads
inline constexpr size_t kPortInputQueueBytes = 131072;     // the input queue the port is sized for
inline constexpr int kTimedReadFailed = 65535;             // value of a timed read that got nothing

// Port error codes of CSerialLink::ShowPortError.
enum PortError { kPortErrorOpen = 5, kPortErrorMode = 6, kPortErrorQueues = 7, kPortErrorApply = 8 };

class CSerialLink {
public:
    int m_bShowErrors = 1;                                      // 0: ShowPortError shows nothing
    int m_bTimedOut = 0;                                        // the last read got nothing (time-out or hang-up)
    int m_nModel = kModelNumberWk60;                            // the model the link check announces
    uint8_t m_byLastByte = 0;                                   // last byte written or read by a one-byte read
    int m_bWriteFailed = 0;                                     // a write failed since the last link check
    platform::ReadResult m_lastRead = platform::ReadResult::Ok; // how the last read ended

    // Opens and configures port g_nComPort; 1 when the port is open and configured.
    int OpenPort();

    // One queued byte 0..255, or -1 when none is queued or the read failed.
    int ReadByteNoWait();
    // One byte 0..255, waiting at most kBlockingReadDeadlineMs; -1 (timed-out flag set) when
    // nothing came or the instrument hung up.
    int ReadByte();
    // One byte, or 65535 when none arrived within `ms` (timed-out flag set).
    int ReadByteTimed(uint32_t ms);

    // Little-endian unsigned reads of 2..6 bytes, computed exactly and converted to float once.
    // On failure they return 65535.0 and set the timed-out flag; `failed`, when given, tells
    // a failure apart from a real value of 65535.
    float ReadUInt16(bool* failed = nullptr) { return ReadUInt(2, kBlockingReadDeadlineMs, failed); }
    float ReadUInt24(bool* failed = nullptr) { return ReadUInt(3, kBlockingReadDeadlineMs, failed); }
    float ReadUInt32(bool* failed = nullptr) { return ReadUInt(4, kBlockingReadDeadlineMs, failed); }
    float ReadUInt40(bool* failed = nullptr) { return ReadUInt(5, kBlockingReadDeadlineMs, failed); }
    float ReadUInt48(bool* failed = nullptr) { return ReadUInt(6, kBlockingReadDeadlineMs, failed); }
    float ReadUInt16Timed(uint32_t ms, bool* timedOut = nullptr) { return ReadUInt(2, ms, timedOut); }
    float ReadUInt24Timed(uint32_t ms, bool* timedOut = nullptr) { return ReadUInt(3, ms, timedOut); }
    float ReadUInt32Timed(uint32_t ms, bool* timedOut = nullptr) { return ReadUInt(4, ms, timedOut); }
    float ReadUInt40Timed(uint32_t ms, bool* timedOut = nullptr) { return ReadUInt(5, ms, timedOut); }
    float ReadUInt48Timed(uint32_t ms, bool* timedOut = nullptr) { return ReadUInt(6, ms, timedOut); }
    // `bytes` (2..6) bytes, each within `ms_per_byte`.
    float ReadUInt(int bytes, uint32_t ms_per_byte, bool* failed = nullptr);

    // Sends one byte within kWriteDeadlineMs; false when it could not go out. A failed write
    // also clears g_bLinkOk: the dialogue is broken until the next successful link check.
    bool WriteByte(uint8_t byte);
    // The low 16 bits of `value`, low byte first; false when either byte failed.
    bool WriteWord(uint32_t value);

    // The link check: 1 when the instrument of m_nModel answered, else 0; sets g_bLinkOk.
    // A failed check closes the port, and a check on a closed port first opens port
    // g_nComPort again (quietly), so that an instrument switched off and on, or an adapter
    // plugged in again, is found by the next check.
    int Link();

    // The port error box for codes 5..8 (beep, "Error" caption, warning icon).
    void ShowPortError(int code) const;

    // Waits at most `timeout_ms` until the input queue holds a byte; the number queued, 0 on
    // time-out or failure. Reads nothing.
    int WaitForByte(uint32_t timeout_ms = kBlockingReadDeadlineMs);
    // Reads what is queued, at most `capacity` bytes, into `buffer`; `count` tells how many.
    void ReadAvailable(uint8_t* buffer, size_t capacity, size_t& count);

private:
    int ReadOne(uint32_t timeout_ms);
};

// "Link failed." with the port and device of the last failed link check and what to check.
// When an instrument echoed the check but refused the identification, the text says that an
// instrument of another model answered and names the expected model as `modelTitle` (the
// main window's title text of it; empty: "model").
std::string LinkFailedText(const std::string& modelTitle = {});
// After a link check that failed: whether bytes came during it that were not its answers (an
// instrument that babbles, rather than one that is silent or gone).
bool LinkCheckHeardNoise();

// What the document's opener needs of the document: its error reporter (codes 1, 2, 3, 21,
// 22; the reporter applies the document's silence rules) and the start-up search option.
class PortOpenReporter {
public:
    virtual ~PortOpenReporter() = default;
    virtual void ShowError(int code) = 0;
    virtual bool AutoSearchAtStartup() const = 0;
};

// The document's opener (CLbDoc::OpenComPort calls it): 1 when it opened and configured the
// port, 0 otherwise, including when it had nothing to do.
int OpenComPortForDocument(PortOpenReporter& reporter);

} // namespace qrx
