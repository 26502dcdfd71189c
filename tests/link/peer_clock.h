// A fake clock for tests whose serial peer is an emulator thread in the same process.
//
// Time moves only when told, as on FakeClock. A read wait, though, does not give the peer a
// fixed slice of real time: it watches the descriptor until input arrives or the peer says
// that nothing more is coming (it has read every byte the program wrote, has written every
// answer it owes and the program has taken them), and only then lets the fake time of the
// wait pass. A loaded machine may therefore schedule the peer as late as it likes without
// turning an answer into a time-out, and a silent peer still costs no real time. A wait for
// room on a full line does the same, so a long upload never meets its write deadline while
// the peer is still reading. The wait has no bound of its own: a peer that never settles is
// a broken test, ended by ctest's time-out.
//
// A peer that keeps time itself (a stream of values at the instrument's own pace) is run in
// step instead: with SetPeerStep, every wait and every sleep moves the fake time one
// millisecond at a time and lets the peer catch up to each millisecond before the program
// looks at the line, so both sides see one time and a loaded machine changes nothing.
// Bytes written by one side cross the pseudo-terminal on the kernel's time, though; with
// SetCrossing the fake time does not move on while bytes are still crossing, so a command
// reaches the peer, and an answer the program, at the same fake millisecond however late the
// kernel delivers them.
#pragma once

#include <poll.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

#include "platform/clock/clock.h"
#include "platform/clock/fake_clock.h"

namespace qrx::test {

class PeerClock final : public platform::Clock {
public:
    // A deadline on the fake clock far past ctest's longest time-out (15 minutes): a call
    // given it that waited it out in real time would be ended by the time-out, so a test shows
    // that a wait costs no real time without looking at a real clock.
    static constexpr uint32_t kPastTheTimeOutMs = 3'600'000;

    explicit PeerClock(uint32_t start = 0) : fake_(start) {}

    uint32_t TickCount() override { return fake_.TickCount(); }
    void Sleep(uint32_t ms) override
    {
        if (!step_) return fake_.Sleep(ms);
        for (uint32_t k = 0; k < ms; ++k) {
            StepAndLetCross();
            fake_.Sleep(1);
        }
        StepAndLetCross();
    }
    bool WaitReadable(int fd, uint32_t ms) override { return Wait(fd, POLLIN, ms); }
    // Output room, the same way: a full line is drained by the peer in its own time, so the
    // wait watches the descriptor until there is room again or the peer has settled (it has
    // read every byte written, so no room will come of waiting), and only then lets the
    // fake time of the wait pass. A long upload on a loaded machine therefore never runs
    // into the write deadline while the peer is still reading.
    bool WaitWritable(int fd, uint32_t ms) override { return Wait(fd, POLLOUT, ms); }

    // Waits for an event on another's time (the X server's, the kernel's, a thread's): calls
    // `poke` until `done` holds, with no bound at all: how long it takes depends on the
    // machine's load, so no verdict may. A test whose event never comes is ended by ctest's
    // time-out.
    static void Await(const std::function<bool()>& done, const std::function<void()>& poke)
    {
        while (!done()) poke();
    }

    uint32_t Now() const { return fake_.Now(); }
    void Advance(uint32_t ms) { fake_.Advance(ms); }
    uint64_t WaitedMs() const { return fake_.WaitedMs(); }
    // Milliseconds added after every TickCount() call (0: off, the default).
    void SetAutoAdvance(uint32_t ms_per_tick) { fake_.SetAutoAdvance(ms_per_tick); }
    // True when the peer has nothing more to send without new input.
    void SetSettled(std::function<bool()> settled) { settled_ = std::move(settled); }
    // A peer run in step: `step(now)` lets it do everything due up to the fake time `now`
    // (read, answer, send what falls due). Waits then ignore the settled test.
    void SetPeerStep(std::function<void(uint32_t)> step) { step_ = std::move(step); }
    // For a peer run in step: true while bytes are crossing the line between the program and
    // it (written by one side, neither read by the other nor waiting for it to read).
    void SetCrossing(std::function<bool()> crossing) { crossing_ = std::move(crossing); }

private:
    bool Wait(int fd, short events, uint32_t ms)
    {
        if (step_) return SteppedWait(fd, events, ms);
        for (;;) {
            // The settled test comes first: an answer written (or a byte read) just before it
            // is then seen by the poll that follows.
            const bool settled = !settled_ || settled_();
            pollfd pfd{fd, events, 0};
            int rc;
            do {
                rc = ::poll(&pfd, 1, settled ? 0 : 1);
            } while (rc < 0 && errno == EINTR);
            if (rc > 0 && pfd.revents != 0) return true;
            if (settled) break;
        }
        fake_.Sleep(ms);
        return false;
    }

    // The peer catches up to each millisecond of the wait before the line is looked at.
    bool SteppedWait(int fd, short events, uint32_t ms)
    {
        for (uint32_t waited = 0;; ++waited) {
            StepAndLetCross();
            pollfd pfd{fd, events, 0};
            int rc;
            do {
                rc = ::poll(&pfd, 1, 0);
            } while (rc < 0 && errno == EINTR);
            if (rc > 0 && pfd.revents != 0) return true;
            if (waited >= ms) return false;
            fake_.Sleep(1);
        }
    }

    // The peer catches up to the present fake time, and bytes on their way across the line in
    // either direction arrive before the time moves on (the peer is stepped again at the same
    // time to read them), however late the kernel hands them over. Bytes that never arrive
    // (lost on the line) keep the test waiting until ctest's time-out ends it.
    void StepAndLetCross()
    {
        const uint32_t now = fake_.Now();
        step_(now);
        if (!crossing_) return;
        Await([this] { return !crossing_(); },
              [&] {
                  std::this_thread::yield();
                  step_(now);
              });
    }

    platform::FakeClock fake_;
    std::function<bool()> settled_;
    std::function<void(uint32_t)> step_;
    std::function<bool()> crossing_;
};

} // namespace qrx::test
