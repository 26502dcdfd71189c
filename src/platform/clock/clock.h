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
};

// The clock in use (the system's monotonic clock unless a test installed another).
Clock& GetClock();
// Installs a clock (nullptr restores the system clock). Not owned.
void SetClock(Clock* clock);

// Runs the pending events of the user-interface host once (peek, translate, dispatch until
// the queue is empty). Does nothing until a host installs its pump.
void PumpEvents();
void SetEventPump(std::function<void()> pump);

// Sleeps `ms` while pumping events (the waits of runs, link-check retries, simulations).
void SleepPumping(uint32_t ms);

} // namespace qrx::platform
