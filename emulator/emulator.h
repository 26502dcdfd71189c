// The emulated workstation on a pseudo-terminal: opens the pair, runs the Instrument on a
// thread over the master end, writes its answers, logs the wire and injects faults.
// The program (or a test) opens DevicePath() as its serial port.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator/ac_options.h"
#include "emulator/instrument.h"
#include "link/protocol_constants.h"
#include "platform/serial/pty.h"

namespace qrx::emulator {

struct EmulatorOptions {
    std::string linkPath; // a symbolic link to the slave, when not empty
    int baud = 115200;    // 19200 or 115200
    // Model name (or number) whose link check it answers: by default the model a new document
    // talks to, so that the program and the emulator link as they start.
    std::string model = "Sm00";
    double timeScale = 1.0; // emulated ms per real ms
    std::string logPath;    // wire log, when not empty
    CellParams cell;
    // Faults
    long silentAfter = -1;    // serve this many received bytes, then ignore everything
    long hangupAfter = -1;    // hang up after receiving this many bytes
    int garbage = 0;          // garbage bytes ahead of every link-check answer
    double answerDelayMs = 0; // every answer leaves this many emulated ms late
    int refuseChecks = 0;     // leave the first n link checks unanswered
    int refuseAfterCode = -1; // after the first frame of this code ...
    int refuseAfterCount = 0; // ... leave this many link checks unanswered
    // Faults inside a data stream, counted in bytes sent since the start
    long streamSilentAfter = -1;  // send this many bytes in all, then nothing more
    long streamHangupAfter = -1;  // hang up once this many bytes in all have been sent
    long streamGarbageAfter = -1; // every byte after this many is a random byte
    // The cell at rest
    bool hasRestPotential = false;      // channel 9 reads -restPotential while the cell is off
    double restPotential = 0.0;         // V
    bool referenceDisconnected = false; // the connection check finds no reference electrode
    // What answers codes 108 and 109.
    MuxPresence multiplexer = MuxPresence::Present;
    // The iR test: compensation levels (%) from which the cell rings, without and with the
    // stabilizing capacitor (none: never).
    double irOnset = 1e9;
    double irOnsetCap = 1e9;
    // Calibration memory and converters
    std::string calImagePath;    // calibration memory image (bytes from address 0)
    bool calErased = false;      // start with the memory erased instead of the factory calibration
    int calWriteFault = 0;       // break step 1..6 of every calibration write
    double adcOffsetVolts = 0.0; // zero offset of every ADC range
    double adcGain = 1.0;        // gain of every ADC range
    // The probe stage: a profile file and profile lines applied after it (probe_stage.h);
    // with either, code 7 reads the probe over the profile's substrate.
    std::string stagePath;
    std::vector<std::string> stageSettings;
    // The probe-control generation ('B', 'C'; 0: none), the stepper drive type and the length
    // of generation B's chained stages; a generation attaches the stage by itself.
    char probeGeneration = 0;
    int stepperType = 0;
    int stageLengthMm = 25;
    // The AC cell, the table memory and the AC faults.
    AcOptions ac;
};

// Parses the command line; false with `error` set on a bad option. `help` is set by --help.
bool ParseEmulatorOptions(const std::vector<std::string>& args, EmulatorOptions& options, bool& help,
                          std::string& error);
// The text of --help.
std::string EmulatorHelpText();
// Resolves a model name ("Wk60") or a number of the model table; nullptr when unknown.
const InstrumentModel* ResolveModel(const std::string& text);
// The names of the model table, comma-separated, for messages.
std::string KnownModelNames();

class Emulator {
public:
    explicit Emulator(EmulatorOptions options = {});
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Opens the pseudo-terminal and starts the loop thread; false with LastError() on failure.
    bool Start();
    // Opens the pseudo-terminal without a thread: the instrument's time stands still until
    // StepTo moves it, so a test can run the instrument in step with its own fake clock and
    // both sides see the same time however the machine schedules them.
    bool StartStepped();
    // Stepped only: sets the instrument's clock to `ms` (milliseconds from the start, on the
    // same scale as the loop thread's real time) and runs one pass: reads what has arrived,
    // lets the due events happen and writes what is due. Earlier times are ignored.
    void StepTo(uint64_t ms);
    // Stops the thread and closes the pair (the program's side then sees a hang-up).
    void Stop();
    // Asks the loop to end (safe from a signal handler); Stop() then joins it.
    void RequestStop() { stop_ = true; }
    bool StopRequested() const { return stop_.load(); }

    // The path for the program: the link when there is one, else the pseudo-terminal.
    const std::string& DevicePath() const { return pty_.DevicePath(); }
    // The pseudo-terminal itself (/dev/pts/N).
    const std::string& PtyPath() const { return pty_.SlavePath(); }
    const std::string& LastError() const { return error_; }

    // Safe access to the instrument from another thread (tests).
    template <typename F>
    auto WithInstrument(F&& f)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(*instrument_);
    }
    uint64_t BytesReceived() const { return received_.load(); }
    // Where the dialogue stands, taken at one moment between two passes of the loop: bytes
    // read from the program, bytes written back, and whether the instrument still has
    // something to do without further input (an answer held up by a full line, or a code
    // whose count window is open). A test clock uses it to tell "no answer will come" apart
    // from "the answer is on its way".
    struct WireCounts {
        uint64_t received = 0;
        uint64_t sent = 0;
        bool busy = false;
    };
    WireCounts Counts() const;
    std::vector<uint8_t> ReceivedBytes() const;
    bool HungUp() const { return hungUp_.load(); }
    // Fault switches that tests flip while the emulator runs.
    void SetSilentAfter(long bytes) { silentAfter_ = bytes; }
    void SetHangupAfter(long bytes) { hangupAfter_ = bytes; }
    // Faults inside a data stream, in bytes sent since the start (-1: off): no byte beyond
    // the count leaves; a hang-up once the count has left; random bytes beyond the count.
    void SetStreamSilentAfter(long sent) { streamSilentAfter_ = sent; }
    void SetStreamHangupAfter(long sent) { streamHangupAfter_ = sent; }
    void SetStreamGarbageAfter(long sent) { streamGarbageAfter_ = sent; }
    // The data stream falls silent `bytes` after the `ordinal`-th run of `code` began (the
    // answers of the pass that began it counted in), however late a test would have seen the
    // run begin: the emulator arms the fault itself, at its own count of what it sent.
    void SetStreamSilentInRun(uint16_t code, int ordinal, long bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        silentInRun_ = {code, ordinal, bytes, true};
    }
    // Calls `call` once, on the emulator's thread, when `bytes` more answer bytes have left than
    // had left when the `ordinal`-th run of `code` began: a test acts at a point of a run by the
    // emulator's own count, however late it would have seen the run begin.
    void CallInRun(uint16_t code, int ordinal, long bytes, std::function<void()> call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callInRun_ = {code, ordinal, bytes, true};
        callInRunAt_ = -1;
        callInRunCall_ = std::move(call);
    }
    // Leaves the next `count` link checks unanswered (no echo of the sync byte).
    void RefuseLinkChecks(int count)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        instrument_->RefuseLinkChecks(count);
    }
    // Leaves `count` link checks unanswered from the first frame of `code` on.
    void RefuseLinkChecksAfterFrame(int code, int count)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        instrument_->RefuseLinkChecksAfterFrame(code, count);
    }

private:
    void Loop();
    void Step(int poll_ms);
    void FlushOutput(uint64_t real_ms);
    void Log(char dir, const std::vector<uint8_t>& bytes, uint64_t real_ms);
    void LogNotes(uint64_t real_ms);
    uint64_t RealMs() const;
    double EmuMs(uint64_t real_ms) const { return static_cast<double>(real_ms) * options_.timeScale; }

    EmulatorOptions options_;
    platform::PtyPair pty_;
    std::unique_ptr<Instrument> instrument_;
    mutable std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<uint64_t> received_{0};
    std::atomic<uint64_t> sent_{0};
    std::atomic<long> silentAfter_{-1};
    std::atomic<long> hangupAfter_{-1};
    std::atomic<long> streamSilentAfter_{-1};
    std::atomic<long> streamHangupAfter_{-1};
    std::atomic<long> streamGarbageAfter_{-1};
    uint64_t produced_ = 0; // answer bytes queued since the start
    uint64_t cutsSeen_ = 0; // answers cut by ESC that the queue has dropped
    std::string acError_;   // the AC cell could not be built
    uint32_t streamGarbageSeed_ = 777;
    struct RunFault {
        uint16_t code = 0;
        int ordinal = 0;
        long bytes = 0;
        bool armed = false;
    };
    RunFault silentInRun_;
    RunFault callInRun_;
    long callInRunAt_ = -1; // bytes sent at which callInRunCall_ is due (-1: none)
    std::function<void()> callInRunCall_;
    // Applies the data-stream faults to answer bytes about to be queued.
    void ApplyStreamFaults(std::vector<uint8_t>& out);
    bool StreamCut() const;
    std::vector<uint8_t> receivedBytes_;
    struct Pending {
        uint64_t dueMs;
        std::vector<uint8_t> bytes;
    };
    std::vector<Pending> outQueue_;
    std::FILE* log_ = nullptr;
    std::string error_;
    uint64_t startNs_ = 0;
    bool stepped_ = false;
    uint64_t steppedMs_ = 0;
};

} // namespace qrx::emulator
