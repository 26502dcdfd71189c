#include <cstdint>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "link/peer_clock.h"
#include "platform/clock/clock.h"
#include "platform/clock/fake_clock.h"
#include "platform/clock/local_time.h"

namespace qrx::platform {
namespace {

// A fake wait that, waited out in real time, would outlast ctest's time-out.
constexpr uint32_t kLongWaitMs = test::PeerClock::kPastTheTimeOutMs;

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int ReadEnd() const { return fds[0]; }
    void Put(char c) { ASSERT_EQ(::write(fds[1], &c, 1), 1); }
};

TEST(SystemClock, TicksAreMonotonicAndWaitSeesInput)
{
    SystemClock clock;
    const uint32_t a = clock.TickCount();
    const uint32_t b = clock.TickCount();
    // Not before a (the difference wraps past half the range when it is); how far after
    // depends on how long a loaded machine holds this thread between the two.
    EXPECT_LT(static_cast<uint32_t>(b - a), 0x80000000u);

    Pipe pipe;
    EXPECT_FALSE(clock.WaitReadable(pipe.ReadEnd(), 0));
    pipe.Put('x');
    EXPECT_TRUE(clock.WaitReadable(pipe.ReadEnd(), 60000)); // returns at once: input is there
    clock.Sleep(0);
}

TEST(Clock, GetClockIsTheSystemClockUntilOneIsInstalled)
{
    Clock* system = &GetClock();
    FakeClock fake(1234);
    {
        ScopedClock guard(fake);
        EXPECT_EQ(&GetClock(), &fake);
        EXPECT_EQ(GetClock().TickCount(), 1234u);
    }
    EXPECT_EQ(&GetClock(), system);
    SetClock(&fake);
    EXPECT_EQ(&GetClock(), &fake);
    SetClock(nullptr);
    EXPECT_EQ(&GetClock(), system);
}

TEST(FakeClock, TimeMovesOnlyWhenTold)
{
    FakeClock clock(100);
    EXPECT_EQ(clock.TickCount(), 100u);
    EXPECT_EQ(clock.TickCount(), 100u);
    clock.Advance(50);
    EXPECT_EQ(clock.TickCount(), 150u);
    clock.Sleep(25);
    EXPECT_EQ(clock.TickCount(), 175u);
    EXPECT_EQ(clock.WaitedMs(), 25u);
}

TEST(FakeClock, LongWaitOnSilentDescriptorTakesNoRealTime)
{
    FakeClock clock;
    Pipe pipe;
    bool ready = true;
    // A few ms of real polling, not the hour: waited out in real time, it would be ended by
    // ctest's time-out.
    ready = clock.WaitReadable(pipe.ReadEnd(), kLongWaitMs);
    EXPECT_FALSE(ready);
    EXPECT_EQ(clock.Now(), kLongWaitMs);
}

TEST(FakeClock, WaitReturnsAtOnceWhenInputIsThereAndKeepsFakeTime)
{
    FakeClock clock(10);
    Pipe pipe;
    pipe.Put('x');
    EXPECT_TRUE(clock.WaitReadable(pipe.ReadEnd(), 5000));
    EXPECT_EQ(clock.Now(), 10u);
}

// A peer run in step answers at fake time 0, but its answer reaches the program's end of the
// line only some polls later (the kernel moves bytes on its own time): the program's read wait
// and sleep see it at that same fake millisecond, and a command the program wrote reaches the
// peer before the fake time moves on. Without the crossing test the answer would be seen a
// millisecond or more late, by how late the kernel ran.
TEST(PeerClock, BytesStillCrossingArriveBeforeTheFakeTimeMovesOn)
{
    for (const bool sleeping : {false, true}) {
        SCOPED_TRACE(sleeping ? "sleep" : "read wait");
        test::PeerClock clock;
        Pipe pipe;
        int pollsLeft = 3; // the answer crosses after three more looks
        std::vector<uint32_t> steppedAt;
        clock.SetPeerStep([&](uint32_t now) { steppedAt.push_back(now); });
        clock.SetCrossing([&] {
            if (pollsLeft == 0) return false;
            if (--pollsLeft == 0) pipe.Put('a');
            return true;
        });
        if (sleeping) {
            clock.Sleep(0);
        } else {
            EXPECT_TRUE(clock.WaitReadable(pipe.ReadEnd(), 50));
        }
        EXPECT_EQ(clock.Now(), 0u);
        EXPECT_EQ(pollsLeft, 0);
        ASSERT_FALSE(steppedAt.empty());
        for (uint32_t t : steppedAt) EXPECT_EQ(t, 0u) << "the peer was stepped at a later time";
    }
}

TEST(FakeClock, AutoAdvanceEndsLoopsThatSpinOnTicks)
{
    FakeClock clock;
    clock.SetAutoAdvance(3);
    const uint32_t start = clock.TickCount();
    int spins = 0;
    while (clock.TickCount() - start < 100) ++spins;
    EXPECT_EQ(spins, 33);
}

TEST(FakeClock, DeadlinesWorkAcrossTheTickWrap)
{
    FakeClock clock(0xFFFFFFF0u);
    ScopedClock guard(clock);
    const uint32_t start = GetClock().TickCount();
    clock.Advance(0x30);
    EXPECT_EQ(TicksSince(start), 0x30u);
}

TEST(SleepPumping, SlicesOfTenMsWithEventsPumpedBetween)
{
    FakeClock clock;
    ScopedClock guard(clock);
    std::vector<uint32_t> pumpedAt;
    SetEventPump([&] { pumpedAt.push_back(clock.Now()); });

    SleepPumping(25);
    EXPECT_EQ(clock.Now(), 25u);
    EXPECT_EQ(pumpedAt, (std::vector<uint32_t>{0, 10, 20, 25}));

    pumpedAt.clear();
    SleepPumping(0); // no sleep, still one pump
    EXPECT_EQ(pumpedAt, (std::vector<uint32_t>{25}));

    SetEventPump(nullptr);
    PumpEvents(); // no host: nothing happens
}

TEST(PacedPump, PumpsAtTheFirstStepThenEveryTenMs)
{
    FakeClock clock(4294967290u); // across the tick wrap
    ScopedClock guard(clock);
    std::vector<uint32_t> pumpedAt;
    SetEventPump([&] { pumpedAt.push_back(clock.Now() - 4294967290u); });
    PacedPump pump;
    // Steps of 3 ms: pumps at 0, 12, 24, 36 (the first step at or past 10 ms after the last).
    int pumped = 0;
    for (int step = 0; step < 14; ++step) {
        pumped += pump.Poll() ? 1 : 0;
        clock.Advance(3);
    }
    EXPECT_EQ(pumpedAt, (std::vector<uint32_t>{0, 12, 24, 36}));
    EXPECT_EQ(pumped, 4);
    // Steps slower than the interval pump on every step.
    pumpedAt.clear();
    for (int step = 0; step < 3; ++step) {
        clock.Advance(25);
        EXPECT_TRUE(pump.Poll());
    }
    EXPECT_EQ(pumpedAt.size(), 3u);
    // Many steps within one millisecond pump once.
    PacedPump fresh;
    pumpedAt.clear();
    for (int step = 0; step < 1000; ++step) fresh.Poll();
    EXPECT_EQ(pumpedAt.size(), 1u);
    SetEventPump(nullptr);
}

// Time counted outside the clock (bytes on a line) ends an interval as the clock does;
// a pump, however it came, starts a new interval for both.
TEST(PacedPump, CountedTimeEndsTheIntervalWhileTheClockStandsStill)
{
    FakeClock clock(100);
    ScopedClock guard(clock);
    int pumps = 0;
    SetEventPump([&] { ++pumps; });
    PacedPump pump;
    EXPECT_TRUE(pump.Due());
    EXPECT_TRUE(pump.Poll()); // the first step
    // 600 us a step: the 17th step brings the count to 10.2 ms.
    int steps = 0;
    while (!pump.Due() && steps < 100) {
        pump.Count(600);
        ++steps;
    }
    EXPECT_EQ(steps, 17);
    EXPECT_TRUE(pump.Poll());
    EXPECT_EQ(pumps, 2);
    EXPECT_FALSE(pump.Due());
    // PumpNow pumps whatever is due and clears the count; the clock's 10 ms still count.
    pump.Count(9999);
    pump.PumpNow();
    EXPECT_EQ(pumps, 3);
    pump.Count(9999);
    EXPECT_FALSE(pump.Due());
    clock.Advance(10);
    EXPECT_TRUE(pump.Due());
    SetEventPump(nullptr);
}

TEST(PumpEvents, HandlerMayReplaceThePumpWhileItRuns)
{
    const std::string tag(100, 'x'); // large enough to live outside the function object
    int calls = 0;
    SetEventPump([tag, &calls] {
        SetEventPump(nullptr);
        calls += tag.size() == 100 ? 1 : 0;
    });
    PumpEvents();
    PumpEvents(); // the pump is gone now
    EXPECT_EQ(calls, 1);
}

TEST(SleepPumping, LongWaitOnFakeClockTakesNoRealTime)
{
    FakeClock clock;
    ScopedClock guard(clock);
    int pumps = 0;
    SetEventPump([&] { ++pumps; });
    SleepPumping(kLongWaitMs); // waited out in real time, ended by ctest's time-out
    SetEventPump(nullptr);
    EXPECT_EQ(clock.Now(), kLongWaitMs);
    EXPECT_EQ(pumps, 360001); // one at the start and one after every 10 ms of the hour
}

TEST(LocalTime, FixedSourceHoldsAndTheMachineClockComesBack)
{
    const LocalDateTime fixed{2026, 2, 28, 23, 59, 58};
    {
        ScopedLocalTime guard(fixed);
        EXPECT_EQ(LocalNow(), fixed);
        {
            ScopedLocalTime inner(LocalDateTime{1999, 12, 31, 0, 0, 0});
            EXPECT_EQ(LocalNow().year, 1999);
        }
        EXPECT_EQ(LocalNow(), fixed);
    }
    // The machine's date, read around the call: the same calendar fields as the C library gives.
    const LocalDateTime now = LocalNow();
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ASSERT_NE(localtime_r(&t, &tm), nullptr);
    EXPECT_EQ(now.year, tm.tm_year + 1900);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.day, 1);
    EXPECT_LE(now.day, 31);
    EXPECT_LE(now.hour, 23);
}

} // namespace
} // namespace qrx::platform
