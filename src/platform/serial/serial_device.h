// The serial byte layer: one open port, raw 8N1, no flow control, timed reads that end at
// once when the far side hangs up, writes with a deadline that report failure.
//
// Reads take what the port has queued in one system call and keep it; single-byte reads are
// then served from memory, so a run reading a long record byte by byte does not pay a call a
// byte. BytesQueued counts those kept bytes too, and Purge and Close drop them.
//
// Every wait goes through GetClock().WaitReadable / WaitWritable, so a test's FakeClock
// runs the deadlines without real waiting. Nothing here pumps events or shows messages:
// failures come back as results, with a readable text in LastError().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qrx::platform {

enum class ReadResult {
    Ok,       // at least one byte was read
    TimedOut, // nothing arrived before the deadline (or, for ReadNoWait, nothing queued)
    HungUp,   // the far side is gone (device unplugged, pty master closed); returned at once
    Error,    // port not open or an unexpected device error; see LastError()
};

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Opens the device for exclusive use. Any port this object held is closed first. A
    // device that another program or another SerialDevice holds is refused with a text
    // that says it is in use. Does not configure the line: call Configure next.
    virtual bool Open(const std::string& path) = 0;
    // Raw 8 data bits, no parity, 1 stop bit, receiver on, modem lines ignored, no flow
    // control of any kind, DTR and RTS inactive, at `baud` (9600, 19200 or 115200; any
    // other speed is refused and the line left as it was). Neither purges nor reopens.
    virtual bool Configure(int baud) = 0;
    // Changes only the speed of the open port (same speeds as Configure); the queues are
    // kept and the change is immediate, bytes still in the output queue included.
    virtual bool SetBaud(int baud) = 0;
    // Drops whatever the far side sent that is still queued for reading. Bytes written and
    // not yet on the line stay queued: a stop byte written just before must still go out.
    virtual bool Purge() = 0;
    // Bytes waiting in the input queue; -1 when the port is not open or the query failed.
    virtual int BytesQueued() = 0;

    // One byte, waiting at most `timeout_ms` (0: only what is already queued).
    virtual ReadResult ReadByte(uint8_t& byte, uint32_t timeout_ms) = 0;
    ReadResult ReadNoWait(uint8_t& byte) { return ReadByte(byte, 0); }
    // Waits at most `timeout_ms` for the first byte, then takes whatever else is queued, up
    // to `capacity` bytes. `count` tells how many were stored; never more than `capacity`.
    // Ok whenever count > 0 (a hang-up right after some bytes is reported by the next call).
    virtual ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, uint32_t timeout_ms) = 0;

    // Writes all `size` bytes before `timeout_ms` have passed; false (with LastError) when
    // any byte could not be written in time or the port failed. `written`, when given,
    // receives the number of bytes that did go out.
    virtual bool Write(const uint8_t* data, size_t size, uint32_t timeout_ms, size_t* written = nullptr) = 0;
    bool WriteByte(uint8_t byte, uint32_t timeout_ms) { return Write(&byte, 1, timeout_ms); }

    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The speed last set by Configure / SetBaud (0 while none was set).
    virtual int Baud() const = 0;
    // Text of the last failure, empty when the last operation succeeded.
    virtual const std::string& LastError() const = 0;
};

// True for the speeds the instrument uses: 9600, 19200 and 115200 baud.
bool IsSupportedBaud(int baud);

// A serial device on a POSIX terminal (a serial port, a USB adapter or a pseudo-terminal).
// Opening uses O_NONBLOCK, TIOCEXCL and an exclusive flock() on the descriptor.
class TermiosSerialDevice final : public SerialDevice {
public:
    TermiosSerialDevice() = default;
    ~TermiosSerialDevice() override;
    TermiosSerialDevice(const TermiosSerialDevice&) = delete;
    TermiosSerialDevice& operator=(const TermiosSerialDevice&) = delete;

    bool Open(const std::string& path) override;
    bool Configure(int baud) override;
    bool SetBaud(int baud) override;
    bool Purge() override;
    int BytesQueued() override;
    ReadResult ReadByte(uint8_t& byte, uint32_t timeout_ms) override;
    ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, uint32_t timeout_ms) override;
    bool Write(const uint8_t* data, size_t size, uint32_t timeout_ms, size_t* written = nullptr) override;
    void Close() override;
    bool IsOpen() const override { return fd_ >= 0; }
    int Baud() const override { return baud_; }
    const std::string& LastError() const override { return lastError_; }

    const std::string& Path() const { return path_; }

private:
    enum class Wait { Ready, TimedOut, HungUp, Error };
    Wait WaitForInput(uint32_t start, uint32_t timeout_ms);
    bool CheckOpen();
    bool ApplySpeed(int baud, bool raw);
    void Fail(std::string text);
    // The system read loop: waits at most `timeout_ms` while count is 0, then takes what is
    // queued up to `capacity`, adding to `count`.
    ReadResult ReadFromPort(uint8_t* buffer, size_t capacity, size_t& count, uint32_t timeout_ms);
    size_t TakeKept(uint8_t* buffer, size_t capacity);

    int fd_ = -1;
    // Bytes read ahead and not yet taken: kept_[keptBegin_, keptEnd_).
    uint8_t kept_[4096];
    size_t keptBegin_ = 0;
    size_t keptEnd_ = 0;
    int baud_ = 0;
    std::string path_;
    std::string lastError_;
};

// A new device of the kind this platform uses (TermiosSerialDevice).
std::unique_ptr<SerialDevice> CreateSerialDevice();

} // namespace qrx::platform
