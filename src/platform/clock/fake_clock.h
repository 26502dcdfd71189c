// A clock for tests: time moves only when told. Install it with ScopedClock (or SetClock).
//
// - Advance(ms) and Sleep(ms) move fake time forward; nothing waits in real time.
// - WaitReadable / WaitWritable poll the descriptor for a short REAL time (a few ms, so a
//   peer on a pseudo-terminal, such as the emulator, still gets its answer through); when
//   nothing arrived they advance fake time by the asked ms and return false.
// - With an auto-advance set, every TickCount() call moves time on by that many ms, so a
//   loop that spins on TickCount() alone still reaches its deadline.
// Thread-safe: the counters are atomic, so a test may read the clock from a peer thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock/clock.h"

namespace qrx::platform {

class FakeClock final : public Clock {
public:
    static constexpr uint32_t kDefaultRealPollMs = 5;

    explicit FakeClock(uint32_t start = 0) : now_(start) {}

    uint32_t TickCount() override;
    void Sleep(uint32_t ms) override;
    bool WaitReadable(int fd, uint32_t ms) override;
    bool WaitWritable(int fd, uint32_t ms) override;

    void Advance(uint32_t ms);
    // The current fake time without the auto-advance that TickCount() applies.
    uint32_t Now() const { return now_.load(); }
    // Milliseconds added after every TickCount() call (0: off, the default).
    void SetAutoAdvance(uint32_t ms_per_tick) { autoAdvance_.store(ms_per_tick); }
    // Longest real time one wait polls its descriptor before it gives up (default 5 ms).
    void SetRealPollMs(uint32_t ms) { realPollMs_.store(ms); }
    // Fake milliseconds spent in Sleep and in waits that found nothing, since construction.
    uint64_t WaitedMs() const { return waited_.load(); }

private:
    bool PollReal(int fd, short events, uint32_t ms);

    std::atomic<uint32_t> now_;
    std::atomic<uint32_t> autoAdvance_{0};
    std::atomic<uint32_t> realPollMs_{kDefaultRealPollMs};
    std::atomic<uint64_t> waited_{0};
};

} // namespace qrx::platform
