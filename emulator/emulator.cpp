/*
 * Runs an instrument behind the master end of a pseudo-terminal in repeated passes, driven by a
 * background thread or, in stepped mode, by the caller. A pass reads what the program wrote, feeds
 * it to the instrument byte by byte, ticks the instrument, applies the stream faults to its
 * output, queues that with a due time and writes what is due. mutex_ guards the instrument, the
 * queue and the plain counters during a pass, so calls from other threads see the state between
 * passes. Byte counts trigger the faults: bytes received, queued (produced_) or written (sent_). A
 * separate process-wide pass counter lets other threads wait for loop progress.
 */
#include "emulator/emulator.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>

#include "emulator/loop_passes.h"
#include "emulator/probe_stage.h"

namespace qrx::emulator {

namespace {

// Shared by the loop threads of all emulators in the process. `running` counts loops started and
// not yet ended, so that a waiter can give up when no further pass can come.
struct LoopPasses {
    std::mutex mutex;
    std::condition_variable passed;
    uint64_t count = 0;
    int running = 0;
};

LoopPasses& Passes()
{
    static LoopPasses passes;
    return passes;
}

} // namespace

namespace {

constexpr size_t kReceivedHistory = 1u << 20;

uint64_t MonotonicNs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Any speed other than 9600 and 19200 maps to B115200, so Step first checks that the line has one
// of these three speeds before it compares.
speed_t SpeedConstant(int baud)
{
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    default: return B115200;
    }
}

} // namespace

// Construction reports no failure itself: an AC error is kept in acError_ and the model is
// resolved a second time in Start(), which refuses to run on either.
Emulator::Emulator(EmulatorOptions options) : options_(std::move(options))
{
    const InstrumentModel* model = ResolveModel(options_.model);
    // An unknown model is refused by Start(); until then the instrument stands as the default.
    instrument_ = std::make_unique<Instrument>(model ? *model : *FindModelByNumber(kModelNumberSm00));
    instrument_->Cell().SetParams(options_.cell);
    instrument_->SetGarbageBeforeAnswers(options_.garbage);
    instrument_->RefuseLinkChecks(options_.refuseChecks);
    instrument_->RefuseLinkChecksAfterFrame(options_.refuseAfterCode, options_.refuseAfterCount);
    InstrumentState& st = instrument_->State();
    st.calWriteFaultStep = options_.calWriteFault;
    st.adcOffsetVolts.fill(options_.adcOffsetVolts);
    st.adcGain.fill(options_.adcGain);
    silentAfter_ = options_.silentAfter;
    hangupAfter_ = options_.hangupAfter;
    streamSilentAfter_ = options_.streamSilentAfter;
    streamHangupAfter_ = options_.streamHangupAfter;
    streamGarbageAfter_ = options_.streamGarbageAfter;
    st.hasRestPotential = options_.hasRestPotential;
    st.restPotentialVolts = options_.restPotential;
    st.setup.referenceDisconnected = options_.referenceDisconnected;
    st.multiplexer = options_.multiplexer;
    st.irTest.onsetPercent = options_.irOnset;
    st.irTest.onsetCapPercent = options_.irOnsetCap;
    ApplyAcOptions(options_.ac, options_.cell, options_.baud, options_.timeScale, *instrument_, acError_);
}

Emulator::~Emulator() { Stop(); }

// Whole milliseconds since Start(), rounded down: 2,999,999 ns gives 2. In stepped mode it is the
// time StepTo last set, a plain variable, so other threads need mutex_ to read it.
uint64_t Emulator::RealMs() const { return stepped_ ? steppedMs_ : (MonotonicNs() - startNs_) / 1000000u; }

bool Emulator::StartStepped()
{
    // Must be set before Start(), which otherwise starts the loop thread.
    stepped_ = true;
    steppedMs_ = 0;
    return Start();
}

void Emulator::StepTo(uint64_t ms)
{
    if (!stepped_ || stop_) return;
    {
        // The lock ends before Step, which takes the same non-recursive mutex. The clock never
        // runs backwards: StepTo(50) after StepTo(80) leaves it at 80 but still runs a pass.
        std::lock_guard<std::mutex> lock(mutex_);
        steppedMs_ = std::max(steppedMs_, ms);
    }
    Step(0);
}

// Options are checked before the pseudo-terminal is opened, so those failures leave nothing to
// close; a log that cannot be opened closes the pair again.
bool Emulator::Start()
{
    if (!acError_.empty()) {
        error_ = acError_;
        return false;
    }
    if (std::string why; !CheckCellParams(options_.cell, why)) {
        error_ = why;
        return false;
    }
    if (!ResolveModel(options_.model)) {
        error_ = "Unknown instrument model \"" + options_.model + "\".";
        return false;
    }
    // A new instrument holds its factory calibration; an image or --cal-erased replaces it.
    if (options_.calImagePath.empty() && !options_.calErased) StoreFactoryCalibration(*instrument_);
    if (!options_.calImagePath.empty()) {
        std::FILE* image = std::fopen(options_.calImagePath.c_str(), "rb");
        if (!image) {
            error_ = "Cannot read the calibration image " + options_.calImagePath + ": " + std::strerror(errno) + ".";
            return false;
        }
        // At most the memory's size; the rest stays erased.
        auto& mem = instrument_->State().calibration;
        const size_t n = std::fread(mem.data(), 1, mem.size(), image);
        (void)n;
        std::fclose(image);
    }
    if (!options_.stagePath.empty() || !options_.stageSettings.empty() || options_.probeGeneration) {
        // Built up in order: the generation's settings, then the profile file, then the single
        // lines, so a later source can override an earlier one.
        ProbeProfile profile;
        const int model = instrument_->Model().number;
        ApplyProbeGeneration(profile, options_.probeGeneration, options_.stepperType, options_.stageLengthMm,
                             model == kModelNumberSm10 || model == kModelNumberSm20);
        if (!options_.stagePath.empty() && !LoadProbeProfile(options_.stagePath, profile, error_)) return false;
        for (const auto& line : options_.stageSettings)
            if (!ApplyProbeProfileLine(profile, line, error_)) return false;
        AttachProbeStage(*instrument_, profile);
    }
    if (!pty_.Open(options_.linkPath)) {
        error_ = pty_.LastError();
        return false;
    }
    if (!options_.logPath.empty()) {
        log_ = std::fopen(options_.logPath.c_str(), "w");
        if (!log_) {
            error_ = "Cannot write the log " + options_.logPath + ": " + std::strerror(errno) + ".";
            pty_.Close();
            return false;
        }
    }
    startNs_ = MonotonicNs();
    stop_ = false;
    // Step tests this limit only after a received byte, so a limit of 0 has to hang up here,
    // before the program has sent anything.
    if (hangupAfter_.load() == 0) {
        pty_.CloseMaster();
        hungUp_ = true;
    }
    if (!stepped_) {
        // Counted as running from here: a wait begun before the thread's first pass waits.
        {
            std::lock_guard<std::mutex> lock(Passes().mutex);
            ++Passes().running;
        }
        thread_ = std::thread([this] { Loop(); });
    }
    return true;
}

// The order matters: the loop uses the master end and the log until it has ended, so both are
// closed after the join. Must not be called from the loop thread, which cannot join itself.
void Emulator::Stop()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    pty_.Close();
    if (log_) {
        std::fclose(log_);
        log_ = nullptr;
    }
}

Emulator::WireCounts Emulator::Counts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    WireCounts c;
    c.received = received_.load();
    c.sent = sent_.load();
    c.busy = instrument_->AwaitingCount();
    // A measurement under way will answer on its own, unless a fault has cut its stream.
    if (!hungUp_ && instrument_->Producing() && !StreamCut()) c.busy = true;
    // After a hang-up neither the queue nor a running measurement counts as busy, since nothing
    // more can leave.
    if (!hungUp_) {
        // An answer that is due but still queued (the line was full) is on its way; one that
        // is scheduled for later (a slow instrument) is not.
        const uint64_t now = RealMs();
        for (const auto& p : outQueue_)
            if (p.dueMs <= now) c.busy = true;
    }
    return c;
}

std::vector<uint8_t> Emulator::ReceivedBytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return receivedBytes_;
}

// Read this before an action and hand the value to WaitForLoopPass, so that a pass finished in
// between is not missed.
uint64_t LoopPassCount()
{
    std::lock_guard<std::mutex> lock(Passes().mutex);
    return Passes().count;
}

// Returns at once if passes have gone by since `seen`: with seen 41 and a count of 44 it sets seen
// to 44 and returns true. It returns false, with `seen` unchanged, only when no loop is running
// and there was no new pass. A pass of any emulator in the process counts.
bool WaitForLoopPass(uint64_t& seen)
{
    LoopPasses& p = Passes();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.passed.wait(lock, [&] { return p.count != seen || p.running == 0; });
    if (p.count == seen) return false;
    seen = p.count;
    return true;
}

void Emulator::Loop()
{
    LoopPasses& p = Passes();
    while (!stop_) {
        Step(2);
        {
            std::lock_guard<std::mutex> lock(p.mutex);
            // Counted after Step has returned and released mutex_, so a woken waiter finds the
            // effects of that pass complete.
            ++p.count;
        }
        p.passed.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        --p.running;
    }
    // Wakes waiters even without a new pass; otherwise they would sleep on after the last loop has
    // ended.
    p.passed.notify_all();
}

// One line per chunk, '<' from the program and '>' to it, stamped in emulated seconds: 1500 real
// ms at a timeScale of 2 prints 3.000. Each line is flushed, so the log can be followed while the
// emulator runs.
void Emulator::Log(char dir, const std::vector<uint8_t>& bytes, uint64_t real_ms)
{
    if (!log_ || bytes.empty()) return;
    std::fprintf(log_, "%10.3f %c", EmuMs(real_ms) / 1000.0, dir);
    for (uint8_t b : bytes) std::fprintf(log_, " %02X", b);
    std::fputc('\n', log_);
    std::fflush(log_);
}

void Emulator::LogNotes(uint64_t real_ms)
{
    auto notes = instrument_->TakeNotes();
    if (!log_) return;
    for (const auto& n : notes) std::fprintf(log_, "%10.3f # %s\n", EmuMs(real_ms) / 1000.0, n.c_str());
    if (!notes.empty()) std::fflush(log_);
}

// Writes from the front and stops at the first answer not yet due or not fully accepted, which
// keeps the bytes in order. A full line leaves the answer queued; any other write error drops the
// whole queue.
void Emulator::FlushOutput(uint64_t real_ms)
{
    const int fd = pty_.MasterFd();
    while (!outQueue_.empty() && outQueue_.front().dueMs <= real_ms) {
        auto& p = outQueue_.front();
        if (fd < 0 || hungUp_) {
            outQueue_.clear();
            return;
        }
        const ssize_t n = ::write(fd, p.bytes.data(), p.bytes.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) return; // try again on the next pass
            outQueue_.clear();
            return;
        }
        // The line may take only part of an answer: of 100 bytes with 60 accepted, sent_ grows by
        // 60 and the other 40 stay at the front for the next pass.
        sent_ += static_cast<uint64_t>(n);
        std::vector<uint8_t> sent(p.bytes.begin(), p.bytes.begin() + n);
        Log('>', sent, real_ms);
        p.bytes.erase(p.bytes.begin(), p.bytes.begin() + n);
        if (!p.bytes.empty()) return;
        outQueue_.erase(outQueue_.begin());
    }
}

// The wait for input happens before mutex_ is taken, so other threads can reach the instrument
// meanwhile. One `now`, read after the wait, then serves the whole pass.
void Emulator::Step(int poll_ms)
{
    const int fd = pty_.MasterFd();
    if (fd >= 0 && !hungUp_) {
        pollfd pfd{fd, POLLIN, 0};
        ::poll(&pfd, 1, poll_ms);
    } else {
        ::usleep(static_cast<useconds_t>(poll_ms) * 1000);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t now = RealMs();
    if (fd >= 0 && !hungUp_) {
        uint8_t buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            std::vector<uint8_t> in(buf, buf + n);
            Log('<', in, now);
            // A line set to another speed than the instrument's delivers only noise.
            // A byte that starts an exchange while the line is set to another speed than the
            // instrument's is noise; a speed change in the middle of an exchange (the program
            // download switches speed right after its command) is tolerated.
            termios tio{};
            bool speedDiffers = false;
            // A pseudo-terminal carries bytes whatever speed is set, so a mismatch has to be
            // detected from the settings. A LineBaud() of 0 falls back to the configured speed,
            // and a line speed outside the three known ones is not treated as a mismatch.
            if (::tcgetattr(fd, &tio) == 0) {
                const speed_t s = cfgetispeed(&tio);
                const int instrumentBaud = instrument_->LineBaud() ? instrument_->LineBaud() : options_.baud;
                speedDiffers = (s == B9600 || s == B19200 || s == B115200) && s != SpeedConstant(instrumentBaud);
            }
            for (uint8_t b : in) {
                // Asked anew for each byte, since the byte fed before it may have begun or ended
                // an exchange.
                const bool garbled = speedDiffers && instrument_->BetweenExchanges();
                if (hungUp_) break;
                // At 1,048,576 bytes the older half is dropped in one go, so ReceivedBytes() may
                // lack the start of a long dialogue while received_ still counts all of it.
                if (receivedBytes_.size() >= kReceivedHistory)
                    receivedBytes_.erase(receivedBytes_.begin(), receivedBytes_.begin() + kReceivedHistory / 2);
                receivedBytes_.push_back(b);
                const uint64_t count = ++received_;
                const long silent = silentAfter_.load();
                if (garbled) {
                    instrument_->Note("byte dropped: the line speed differs from the instrument's");
                } else if (silent < 0 || count <= static_cast<uint64_t>(silent)) {
                    // With silentAfter at 10, bytes 1 to 10 are fed; from the 11th on they are
                    // still recorded and counted, but the instrument does not see them.
                    instrument_->Feed(b, now, EmuMs(now));
                    // An answer cut by ESC: what is still queued of it never leaves.
                    if (instrument_->Cuts() != cutsSeen_) {
                        cutsSeen_ = instrument_->Cuts();
                        outQueue_.clear();
                    }
                }
                // Tested after the feed, so the byte that reaches the limit is still handled, but
                // its answer never leaves because the output part below is skipped. The rest of
                // the buffer is discarded.
                const long hang = hangupAfter_.load();
                if (hang >= 0 && count >= static_cast<uint64_t>(hang)) {
                    LogNotes(now);
                    if (log_) std::fprintf(log_, "%10.3f # hanging up\n", EmuMs(now) / 1000.0);
                    pty_.CloseMaster();
                    hungUp_ = true;
                }
            }
        }
    }
    if (!hungUp_) {
        instrument_->Tick(now, EmuMs(now));
        auto out = instrument_->TakeOutput();
        // Evaluated before this pass's output is added to produced_, so the answers of the pass
        // that began the run count towards the limit: with 200 bytes produced and `bytes` 50, the
        // stream stops at 250.
        if (silentInRun_.armed && instrument_->RunsBegun(silentInRun_.code) >= silentInRun_.ordinal) {
            silentInRun_.armed = false;
            streamSilentAfter_ = static_cast<long>(produced_) + silentInRun_.bytes;
        }
        // Measured in bytes written, not queued, so answers still waiting from before the run
        // count as well. With `bytes` 0 the call comes in this same pass.
        if (callInRun_.armed && instrument_->RunsBegun(callInRun_.code) >= callInRun_.ordinal) {
            callInRun_.armed = false;
            callInRunAt_ = static_cast<long>(sent_.load()) + callInRun_.bytes;
        }
        // Comes before the stream faults, so that output dropped here does not advance produced_.
        if (!out.empty() && silentAfter_.load() >= 0 && received_.load() > static_cast<uint64_t>(silentAfter_.load()))
            out.clear();
        ApplyStreamFaults(out);
        if (!out.empty()) {
            const double delay_real = options_.timeScale > 0 ? options_.answerDelayMs / options_.timeScale : 0;
            // The delay is given in emulated time: 100 ms at a timeScale of 10 becomes 10 real ms.
            // As it is the same for each answer and the clock never goes back, the queue stays
            // sorted by due time, which FlushOutput relies on.
            outQueue_.push_back({now + static_cast<uint64_t>(delay_real), std::move(out)});
        }
        FlushOutput(now);
        if (callInRunAt_ >= 0 && sent_.load() >= static_cast<uint64_t>(callInRunAt_)) {
            // Disarmed first so that the call happens once. It runs with mutex_ held, so it must
            // not use methods that lock it, such as Counts() or WithInstrument().
            callInRunAt_ = -1;
            const std::function<void()> call = std::move(callInRunCall_);
            if (call) call();
        }
        // Compared with the bytes written, so that answers held up by a delay or a full line go
        // out before the line drops.
        const long hangAt = streamHangupAfter_.load();
        if (hangAt >= 0 && sent_.load() >= static_cast<uint64_t>(hangAt) && !hungUp_) {
            if (log_) std::fprintf(log_, "%10.3f # hanging up inside the data stream\n", EmuMs(now) / 1000.0);
            pty_.CloseMaster();
            hungUp_ = true;
            outQueue_.clear();
        }
    }
    LogNotes(now);
}

// Lets Counts() stop reporting a measurement as busy once its remaining bytes can no longer leave;
// a test clock would otherwise wait for them. Call with mutex_ held, as produced_ is not atomic.
bool Emulator::StreamCut() const
{
    const long silent = streamSilentAfter_.load();
    const long hang = streamHangupAfter_.load();
    return (silent >= 0 && produced_ >= static_cast<uint64_t>(silent)) ||
           (hang >= 0 && produced_ >= static_cast<uint64_t>(hang));
}

// Limits are positions in the whole output since the start, not in `out`. With a silent limit of
// 100 and 98 bytes produced, a chunk of 5 keeps two bytes and loses three.
void Emulator::ApplyStreamFaults(std::vector<uint8_t>& out)
{
    const long silent = streamSilentAfter_.load();
    const long hang = streamHangupAfter_.load();
    const long garbage = streamGarbageAfter_.load();
    std::vector<uint8_t> kept;
    kept.reserve(out.size());
    for (uint8_t b : out) {
        const uint64_t index = produced_;
        if ((silent >= 0 && index >= static_cast<uint64_t>(silent)) ||
            (hang >= 0 && index >= static_cast<uint64_t>(hang)))
            continue; // the stream is cut here
        // Only kept bytes advance the count, so it stands still at the limit and all later bytes
        // are cut too.
        ++produced_;
        if (garbage >= 0 && index >= static_cast<uint64_t>(garbage)) {
            // A linear congruential generator with a fixed seed, so the garbage is the same in
            // each run. Bits 16 to 23 are used because the low bits of such a generator repeat
            // after short periods.
            streamGarbageSeed_ = streamGarbageSeed_ * 1103515245u + 12345u;
            b = static_cast<uint8_t>(streamGarbageSeed_ >> 16);
        }
        kept.push_back(b);
    }
    // Garbage replaces bytes one for one, so a differing size always means a cut.
    if (kept.size() != out.size()) instrument_->Note("data stream cut by a fault");
    out.swap(kept);
}

} // namespace qrx::emulator
