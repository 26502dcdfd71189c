#include "platform/clock/clock.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <poll.h>
#include <utility>

namespace qrx::platform {

namespace {

constexpr uint32_t kPumpSliceMs = 10;

std::atomic<Clock*> g_clock{nullptr};
std::function<void()> g_pump;

int PollTimeout(uint32_t ms) { return ms > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(ms); }

// One poll() for `events`, restarted after signals with the time that is left. True when
// the descriptor reported anything (ready, hung up or in error).
bool PollFor(int fd, short events, uint32_t ms, Clock& clock)
{
    const uint32_t start = clock.TickCount();
    for (;;) {
        const uint32_t elapsed = clock.TickCount() - start;
        const uint32_t left = elapsed >= ms ? 0 : ms - elapsed;
        pollfd pfd{fd, events, 0};
        const int rc = ::poll(&pfd, 1, PollTimeout(left));
        if (rc > 0) return pfd.revents != 0;
        if (rc == 0) return false;
        if (errno != EINTR) return false;
    }
}

} // namespace

bool Clock::WaitWritable(int fd, uint32_t ms)
{
    pollfd pfd{fd, POLLOUT, 0};
    if (::poll(&pfd, 1, 0) > 0 && pfd.revents != 0) return true;
    if (ms == 0) return false;
    Sleep(ms);
    pfd.revents = 0;
    return ::poll(&pfd, 1, 0) > 0 && pfd.revents != 0;
}

uint32_t SystemClock::TickCount()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void SystemClock::Sleep(uint32_t ms)
{
    timespec request{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    timespec remaining{};
    while (::nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
}

bool SystemClock::WaitReadable(int fd, uint32_t ms) { return PollFor(fd, POLLIN, ms, *this); }

bool SystemClock::WaitWritable(int fd, uint32_t ms) { return PollFor(fd, POLLOUT, ms, *this); }

Clock& GetClock()
{
    static SystemClock system;
    Clock* clock = g_clock.load(std::memory_order_acquire);
    return clock ? *clock : system;
}

void SetClock(Clock* clock) { g_clock.store(clock, std::memory_order_release); }

ScopedClock::ScopedClock(Clock& clock) : previous_(g_clock.load(std::memory_order_acquire)) { SetClock(&clock); }

ScopedClock::~ScopedClock() { SetClock(previous_); }

uint32_t TicksSince(uint32_t start) { return GetClock().TickCount() - start; }

void PumpEvents()
{
    if (!g_pump) return;
    // A copy, so a handler that installs another pump does not destroy the one running.
    const std::function<void()> pump = g_pump;
    pump();
}

void SetEventPump(std::function<void()> pump) { g_pump = std::move(pump); }

bool PacedPump::Poll()
{
    const uint32_t now = GetClock().TickCount();
    if (started_ && now - last_ < interval_ && counted_ < uint64_t(interval_) * 1000) return false;
    started_ = true;
    last_ = now;
    counted_ = 0;
    PumpEvents();
    return true;
}

bool PacedPump::Due() const
{
    return !started_ || counted_ >= uint64_t(interval_) * 1000 || GetClock().TickCount() - last_ >= interval_;
}

void PacedPump::PumpNow()
{
    started_ = true;
    last_ = GetClock().TickCount();
    counted_ = 0;
    PumpEvents();
}

void SleepPumping(uint32_t ms)
{
    Clock& clock = GetClock();
    const uint32_t start = clock.TickCount();
    PumpEvents();
    for (;;) {
        const uint32_t elapsed = clock.TickCount() - start;
        if (elapsed >= ms) break;
        const uint32_t left = ms - elapsed;
        clock.Sleep(left < kPumpSliceMs ? left : kPumpSliceMs);
        PumpEvents();
    }
}

} // namespace qrx::platform
