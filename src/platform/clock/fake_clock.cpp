#include "platform/clock/fake_clock.h"

#include <cerrno>
#include <poll.h>

namespace qrx::platform {

uint32_t FakeClock::TickCount() { return now_.fetch_add(autoAdvance_.load()); }

void FakeClock::Advance(uint32_t ms) { now_.fetch_add(ms); }

void FakeClock::Sleep(uint32_t ms)
{
    waited_.fetch_add(ms);
    Advance(ms);
}

bool FakeClock::PollReal(int fd, short events, uint32_t ms)
{
    const uint32_t cap = realPollMs_.load();
    const int timeout = static_cast<int>(ms < cap ? ms : cap);
    pollfd pfd{fd, events, 0};
    int rc;
    do {
        rc = ::poll(&pfd, 1, timeout);
    } while (rc < 0 && errno == EINTR);
    if (rc > 0 && pfd.revents != 0) return true;
    Sleep(ms);
    return false;
}

bool FakeClock::WaitReadable(int fd, uint32_t ms) { return PollReal(fd, POLLIN, ms); }

bool FakeClock::WaitWritable(int fd, uint32_t ms) { return PollReal(fd, POLLOUT, ms); }

} // namespace qrx::platform
