#include "platform/serial/serial_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "platform/clock/clock.h"

namespace qrx::platform {

namespace {

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

bool SpeedCode(int baud, speed_t& code)
{
    switch (baud) {
    case 9600: code = B9600; return true;
    case 19200: code = B19200; return true;
    case 115200: code = B115200; return true;
    default: return false;
    }
}

// Errors that mean the device itself went away (pty master closed, adapter unplugged).
bool IsHangUpErrno(int err) { return err == EIO || err == ENXIO || err == ENODEV; }

} // namespace

bool IsSupportedBaud(int baud)
{
    speed_t code;
    return SpeedCode(baud, code);
}

std::unique_ptr<SerialDevice> CreateSerialDevice() { return std::make_unique<TermiosSerialDevice>(); }

TermiosSerialDevice::~TermiosSerialDevice() { Close(); }

void TermiosSerialDevice::Fail(std::string text) { lastError_ = std::move(text); }

bool TermiosSerialDevice::CheckOpen()
{
    if (fd_ >= 0) return true;
    Fail("The serial port is not open.");
    return false;
}

bool TermiosSerialDevice::Open(const std::string& path)
{
    Close();
    lastError_.clear();
    if (path.empty()) {
        Fail("No serial device is assigned to this port.");
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == EBUSY) Fail(path + " is in use by another program.");
        else Fail("Cannot open " + path + ": " + ErrnoText(err) + ".");
        return false;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        Fail(path + " is not a serial device.");
        return false;
    }
    // The lock comes first: when another holder has the device, its TIOCEXCL must stay set,
    // so this descriptor gives up before it touches any terminal flag.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) Fail(path + " is in use by another program.");
        else Fail("Cannot lock " + path + ": " + ErrnoText(err) + ".");
        return false;
    }
    // Refuses further opens by programs that do not lock (root is not bound by it, the
    // flock above covers that case).
    ::ioctl(fd, TIOCEXCL);
    fd_ = fd;
    path_ = path;
    baud_ = 0;
    return true;
}

bool TermiosSerialDevice::ApplySpeed(int baud, bool raw)
{
    speed_t code;
    if (!SpeedCode(baud, code)) {
        Fail("Unsupported baud rate " + std::to_string(baud) + " (use 9600, 19200 or 115200).");
        return false;
    }
    if (!CheckOpen()) return false;
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) {
        Fail("Cannot read the settings of " + path_ + ": " + ErrnoText(errno) + ".");
        return false;
    }
    if (raw) {
        ::cfmakeraw(&tio);
        tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
    }
    ::cfsetispeed(&tio, code);
    ::cfsetospeed(&tio, code);
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
        Fail("Cannot set " + path_ + " to " + std::to_string(baud) + " baud: " + ErrnoText(errno) + ".");
        return false;
    }
    baud_ = baud;
    return true;
}

bool TermiosSerialDevice::Configure(int baud)
{
    lastError_.clear();
    if (!ApplySpeed(baud, true)) return false;
    // DTR and RTS are held inactive; a pseudo-terminal has no modem lines and refuses the
    // request, which is fine.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd_, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
        Fail("Cannot clear DTR and RTS on " + path_ + ": " + ErrnoText(errno) + ".");
        return false;
    }
    return true;
}

bool TermiosSerialDevice::SetBaud(int baud)
{
    lastError_.clear();
    return ApplySpeed(baud, false);
}

bool TermiosSerialDevice::Purge()
{
    lastError_.clear();
    if (!CheckOpen()) return false;
    keptBegin_ = keptEnd_ = 0;
    if (::tcflush(fd_, TCIFLUSH) != 0) {
        Fail("Cannot purge " + path_ + ": " + ErrnoText(errno) + ".");
        return false;
    }
    return true;
}

int TermiosSerialDevice::BytesQueued()
{
    if (fd_ < 0) return -1;
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) != 0 || queued < 0) return -1;
    return queued + static_cast<int>(keptEnd_ - keptBegin_);
}

TermiosSerialDevice::Wait TermiosSerialDevice::WaitForInput(uint32_t start, uint32_t timeout_ms)
{
    // A zero-time look first: a hang-up must end the read now, not at its deadline.
    pollfd pfd{fd_, POLLIN, 0};
    const int rc = ::poll(&pfd, 1, 0);
    if (rc < 0 && errno != EINTR) {
        Fail("Cannot wait for " + path_ + ": " + ErrnoText(errno) + ".");
        return Wait::Error;
    }
    if (rc > 0) {
        if (pfd.revents & POLLNVAL) {
            Fail("The serial port descriptor is no longer valid.");
            return Wait::Error;
        }
        if (pfd.revents & (POLLHUP | POLLERR)) return Wait::HungUp;
        if (pfd.revents & POLLIN) return Wait::Ready;
    }
    Clock& clock = GetClock();
    const uint32_t elapsed = clock.TickCount() - start;
    if (elapsed >= timeout_ms) return Wait::TimedOut;
    clock.WaitReadable(fd_, timeout_ms - elapsed);
    return Wait::Ready;
}

size_t TermiosSerialDevice::TakeKept(uint8_t* buffer, size_t capacity)
{
    const size_t n = std::min(capacity, keptEnd_ - keptBegin_);
    std::memcpy(buffer, kept_ + keptBegin_, n);
    keptBegin_ += n;
    if (keptBegin_ == keptEnd_) keptBegin_ = keptEnd_ = 0;
    return n;
}

ReadResult TermiosSerialDevice::ReadByte(uint8_t& byte, uint32_t timeout_ms)
{
    lastError_.clear();
    if (!CheckOpen()) return ReadResult::Error;
    if (TakeKept(&byte, 1) == 1) return ReadResult::Ok;
    size_t count = 0;
    const ReadResult result = ReadFromPort(kept_, sizeof kept_, count, timeout_ms);
    if (result != ReadResult::Ok) return result;
    keptBegin_ = 0;
    keptEnd_ = count;
    TakeKept(&byte, 1);
    return ReadResult::Ok;
}

ReadResult TermiosSerialDevice::Read(uint8_t* buffer, size_t capacity, size_t& count, uint32_t timeout_ms)
{
    count = 0;
    lastError_.clear();
    if (!CheckOpen()) return ReadResult::Error;
    if (capacity == 0) return ReadResult::Ok;
    if (!buffer) {
        Fail("No buffer to read into.");
        return ReadResult::Error;
    }
    count = TakeKept(buffer, capacity);
    if (count == capacity) return ReadResult::Ok;
    return ReadFromPort(buffer, capacity, count, timeout_ms);
}

ReadResult TermiosSerialDevice::ReadFromPort(uint8_t* buffer, size_t capacity, size_t& count, uint32_t timeout_ms)
{
    const uint32_t start = GetClock().TickCount();
    bool peerGone = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer + count, capacity - count);
        if (n > 0) {
            count += static_cast<size_t>(n);
            if (count == capacity) break;
            continue;
        }
        if (n == 0) { // end of file: the far side closed
            peerGone = true;
            break;
        }
        const int err = errno;
        if (err == EINTR) continue;
        if (err == EAGAIN || err == EWOULDBLOCK) {
            if (count > 0 || peerGone) break;
            switch (WaitForInput(start, timeout_ms)) {
            case Wait::Ready: continue;
            case Wait::HungUp: peerGone = true; continue; // one last read takes what is left
            case Wait::TimedOut: Fail("Timed out reading " + path_ + "."); return ReadResult::TimedOut;
            case Wait::Error: return ReadResult::Error;
            }
        }
        if (IsHangUpErrno(err)) {
            peerGone = true;
            break;
        }
        Fail("Cannot read " + path_ + ": " + ErrnoText(err) + ".");
        return count > 0 ? ReadResult::Ok : ReadResult::Error;
    }
    if (count > 0) return ReadResult::Ok;
    Fail(path_ + " hung up.");
    return ReadResult::HungUp;
}

bool TermiosSerialDevice::Write(const uint8_t* data, size_t size, uint32_t timeout_ms, size_t* written)
{
    size_t done = 0;
    if (written) *written = 0;
    lastError_.clear();
    if (!CheckOpen()) return false;
    if (size > 0 && !data) {
        Fail("No data to write.");
        return false;
    }
    Clock& clock = GetClock();
    const uint32_t start = clock.TickCount();
    bool ok = true;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        const int err = n < 0 ? errno : EAGAIN;
        if (err == EINTR) continue;
        if (err == EAGAIN || err == EWOULDBLOCK) {
            const uint32_t elapsed = clock.TickCount() - start;
            if (elapsed >= timeout_ms) {
                Fail("Timed out writing to " + path_ + " (" + std::to_string(done) + " of " + std::to_string(size) +
                     " bytes sent).");
                ok = false;
                break;
            }
            clock.WaitWritable(fd_, timeout_ms - elapsed);
            continue;
        }
        Fail(IsHangUpErrno(err) ? path_ + " hung up." : "Cannot write to " + path_ + ": " + ErrnoText(err) + ".");
        ok = false;
        break;
    }
    if (written) *written = done;
    return ok;
}

void TermiosSerialDevice::Close()
{
    if (fd_ < 0) return;
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    baud_ = 0;
    keptBegin_ = keptEnd_ = 0;
}

} // namespace qrx::platform
