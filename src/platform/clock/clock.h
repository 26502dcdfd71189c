// Time and the event pump. The program has one user-interface thread: every wait that must
// keep the window alive calls PumpEvents(). Tests install a FakeClock so no test waits in
// real time.
#pragma once

#include <cstdint>
#include <functional>

namespace qrx::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, monotonic, wrapping at 2^32 like GetTickCount.
    virtual uint32_t TickCount() = 0;
    // Sleeps without pumping events.
    virtual void Sleep(uint32_t ms) = 0;
    // Waits until the descriptor has input or `ms` have passed; true when it is readable
    // (or hung up / in error: the caller's read then finds out). Serial reads use this so a
    // fake clock can run their deadlines without real waiting.
    virtual bool WaitReadable(int fd, uint32_t ms) = 0;
    // The same for output room (serial writes with a deadline). The default polls once,
    // sleeps `ms` on this clock and polls again, so any clock runs write deadlines.
    virtual bool WaitWritable(int fd, uint32_t ms);
};

// The machine's monotonic clock (CLOCK_MONOTONIC), real sleeps, poll() for the waits.
class SystemClock final : public Clock {
public:
    uint32_t TickCount() override;
    void Sleep(uint32_t ms) override;
    bool WaitReadable(int fd, uint32_t ms) override;
    bool WaitWritable(int fd, uint32_t ms) override;
};

// The clock in use (the system's monotonic clock unless a test installed another).
Clock& GetClock();
// Installs a clock (nullptr restores the system clock). Not owned.
void SetClock(Clock* clock);

// Installs a clock for the lifetime of the guard and puts the previous one back.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

// Milliseconds from `start` (an earlier TickCount) to now on the clock in use; correct across
// the 2^32 wrap.
uint32_t TicksSince(uint32_t start);

// Runs the pending events of the user-interface host once (peek, translate, dispatch until
// the queue is empty). Does nothing until a host installs its pump.
void PumpEvents();
void SetEventPump(std::function<void()> pump);

// Pacing of the event pump in long computing loops (simulations, fits, runs): pumping on
// every step would spend most of a short job in the pump and in repaints. A loop calls
// Poll() on every step; it pumps on the first call and then whenever `intervalMs` have passed
// on the clock in use since the last pump, so the user's Stop, Pause and Reverse are seen
// within the interval plus one step.
class PacedPump {
public:
    static constexpr uint32_t kDefaultIntervalMs = 10;

    explicit PacedPump(uint32_t intervalMs = kDefaultIntervalMs) : interval_(intervalMs) {}
    // True when it pumped.
    bool Poll();
    // True when a pump is due now: the first call, `intervalMs` on the clock since the last
    // pump, or as much outside time counted by Count().
    bool Due() const;
    // Pumps at once and starts a new interval: a loop that is about to wait anyway (a byte
    // that is late) serves the events without looking at the interval.
    void PumpNow();
    // Counts `us` microseconds of work whose time passed outside the host (a byte on the
    // serial line takes its transfer time): once they add up to the interval a pump is due,
    // whatever the clock says. On the real line clock and count move together; on a clock
    // that stands still while bytes flow the count keeps the pump going.
    void Count(uint32_t us) { counted_ += us; }

private:
    uint32_t interval_;
    uint32_t last_ = 0;
    uint64_t counted_ = 0;
    bool started_ = false;
};

// Sleeps `ms` while pumping events (the waits of runs, link-check retries, simulations).
// Sleeps in slices of at most 10 ms and pumps before, between and after them; on a fake
// clock the slices advance fake time.
void SleepPumping(uint32_t ms);

} // namespace qrx::platform
