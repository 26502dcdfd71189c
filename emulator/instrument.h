// The emulated workstation without any I/O: it reads the wire through a WireParser, answers
// the link check for its model, keeps the state that commands set, dispatches every frame to
// the handler registered for its code, obeys the run-control bytes and queues its answers.
//
// Adding a command means adding one handler: a function that reads the frame's words, changes
// State() and queues its answer with Send*(); register it in a CommandRegistry (see
// RegisterCoreHandlers in core_handlers.cpp). A handler that starts a run installs an
// Activity, which is ticked with the emulator's (scaled) time and sees the control bytes.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emulator/ac_state.h"
#include "emulator/cell_model.h"
#include "emulator/quiet_cell_run_state.h"
#include "emulator/time_run_state.h"
#include "emulator/unlisted_run_state.h"
#include "emulator/wire_parser.h"
#include "link/protocol_constants.h"

namespace qrx::emulator {

class Instrument;
struct ProbeStage;

// The analog self-test circuit (self_test_circuit.cpp) and its injectable errors. With the cell
// off, the current converter of channel 1 is fed from the applied potential through an internal
// 1 kOhm test resistor (switch 3 on opens its input); sensitivity word k selects the feedback
// resistor 10^k Ohm and each gain stage multiplies by 10. Channel 2 is fed from E2 likewise
// while switch 4 is on, its word k selecting 10^(k+1) Ohm. In galvanostat mode channel 1 reads
// the applied potential. A healthy instrument: offsets 0, gains 1.
struct SelfTestCircuit {
    std::array<double, 7> i1OffsetVolts{}; // converter offsets per sensitivity word
    std::array<double, 7> i2OffsetVolts{};
    double eOffsetVolts = 0.0;                               // added to the potential reading
    std::array<double, 7> feedbackGain{1, 1, 1, 1, 1, 1, 1}; // resistor errors per word
    std::array<double, 7> feedback2Gain{1, 1, 1, 1, 1, 1, 1};
    std::array<double, 3> stageGain{1, 1, 1};  // gain stage errors, channel 1
    std::array<double, 3> stage2Gain{1, 1, 1}; // channel 2
    double galvanostatGain = 1.0;
    // The instrument information: ROM version (high byte first on the wire), date digits
    // yymmdd, the two trailing bytes.
    uint16_t romVersion = 0x0102;
    std::array<uint8_t, 6> romDate{2, 6, 0, 1, 1, 5};
    std::array<uint8_t, 2> infoTrailer{0, 0};
    // Fault: the information request is never answered.
    bool infoSilent = false;
};

// What the setup and teardown of a run set beyond the plain settings, and the connection
// check's fault: with the reference (or counter) electrode not connected the potential
// channel floats to its negative limit.
struct SetupState {
    bool stabilizingCap = false; // 38 on, 39 off
    uint16_t range9Flag = 0;     // 43
    uint16_t irCompHigh = 0;     // 46
    uint16_t e2ScanSwitch = 0;   // 86
    uint16_t e2OffsetSwitch = 0; // 87
    uint16_t highCurrent = 0;    // 145
    int sineResets = 0;          // 98
    int probeIdles = 0;          // 139
    int connectionChecks = 0;    // 12
    bool referenceDisconnected = false;
    bool connectionCheckSilent = false; // fault: the check is never answered
};

// The iR compensation test's step capture (44) and step check (45), ir_test_handlers.cpp:
// the compensation levels (% of Ru) from which the potentiostat rings, without and with the
// stabilizing capacitor (above 1e6: never), and a fault that stops a capture's answer after
// this many readings (-1: none).
struct IrTestState {
    double onsetPercent = 1e9;
    double onsetCapPercent = 1e9;
    long captureReadingLimit = -1;
    int captures = 0, checks = 0;
};

// The external multiplexer behind codes 108 and 109: connected (answer 1), not connected
// (answer 0), or an instrument that never answers them.
enum class MuxPresence { Present, Absent, Silent };

// What the instrument applied when it took a reading of a run: the E1 DAC code it held, the
// potential the potentiostat applied (E1 plus the bias) in volts, and the level of its point the
// reading was taken at (0 the first: DPV's base, SWV's first half period; NPV's and DNPV's pulses
// are levels 1 and 2 after the rest at 0; a sweep's value 0).
struct AppliedReading {
    uint16_t e1Code = 32768;
    double volts = 0.0;
    int level = 0;
    double codeVolts = 0.0; // one code of the DAC that moved the potential, in volts
    bool biasDac = false;   // the bias DAC moved it (its start is the whole code the bias holds)
};

// The readings of one run in the order the instrument took them, with the code of the command
// that started it.
struct AppliedRun {
    uint16_t code = 0;
    std::vector<AppliedReading> readings;
};

// What the commands have set. Raw words as the program sent them.
struct InstrumentState {
    bool cellOn = false;
    uint16_t e1Code = 32768, e2Code = 32768, e2Mode = 0, eBiasCode = 32768, iBiasCode = 32768;
    uint16_t sensitivity = 0, sensitivity2 = 0;
    std::array<uint16_t, 3> filters{}, gainStages{}, gainStages2{}, eGainStages{};
    std::array<uint16_t, 2> filters2{};
    // Both converters start on the 10 V range, where every run leaves them: the open-circuit
    // reading converts its sum with that full scale without setting the ranges.
    std::array<uint16_t, 2> adcRanges{1, 1};
    uint16_t adcChannel = 0, eRange = 0, irComp = 0, rde = 0, cellConfig = 0;
    uint16_t potentialFilter = 0, rcFilter = 0, signalFilter = 0;
    std::array<uint16_t, 5> switches{};
    bool purging = false, stirring = false, galvanostat = false;
    uint16_t muxSwitch = 0, muxChannel = 0, outputCode = 0, outputPulse = 0;
    MuxPresence multiplexer = MuxPresence::Present;
    uint8_t hardwareOption = kNoHardwareOptionByte;
    std::vector<uint8_t> calibration = std::vector<uint8_t>(1024, 0xFF); // erased memory
    // The converter test circuit behind ADC channels 2, 3, 4, 9 and 10 and the CC test: per
    // ADC and range (0: ADC 1 at 10 V, 1: ADC 1 at 2.5 V, 2: ADC 2 at 10 V, 3: ADC 2 at 2.5 V)
    // the zero offset in volts and the gain a reading gets; the CC test capacitor's gain; the
    // gain of the fine potential ranges 2..5. A healthy instrument: 0, 1, 1, 1.
    std::array<double, 4> adcOffsetVolts{0.0, 0.0, 0.0, 0.0};
    std::array<double, 4> adcGain{1.0, 1.0, 1.0, 1.0};
    double ccCapGain = 1.0;
    std::array<double, 4> fineRangeGain{1.0, 1.0, 1.0, 1.0};
    int ccTests = 0;
    // DAC adjustments (i bias, E2, E bias, rotating disk): offset byte and full-scale value.
    std::array<uint16_t, 4> dacOffsetAdjust{}, dacFullScaleAdjust{};
    // Calibration write faults: step 1..4 echoes handshake byte n wrongly, 5 sends no ready
    // byte, 6 no completion byte (0: none). calWriteKeepBytes >= 0 stores only that many data
    // bytes and still reports completion (a memory that loses the rest).
    int calWriteFaultStep = 0;
    int calWriteKeepBytes = -1;
    int calWrites = 0;
    // Run control
    bool paused = false;
    int aborts = 0, reverses = 0, zeroCurrents = 0;
    // The bare word after Zero Current drives the current bias in the opposite sense to
    // command 11 (-1 after it, +1 after command 11): both zero the converter's output.
    int iBiasSense = 1;
    // The time-based runs (time_handlers.cpp).
    TimeRunState timeRun;
    // The potential of the cell at rest (V), read on ADC channel 9 while the cell is off;
    // none: channel 9 reads the test circuit. Codes 48 and 47 open and close the measurement.
    bool hasRestPotential = false;
    double restPotentialVolts = 0.0;
    bool restMeasurement = false;
    int restMeasurements = 0;
    // The external trigger: code 101 waits for it and sends the byte 0 when it comes, this
    // long after the command (negative: never). DC1 cancels the wait without an answer.
    double triggerDelayMs = 0.0;
    int triggerWaits = 0, triggerCancels = 0, triggersSent = 0;
    // Waits for the trigger under way (0 or 1); setting triggerPulled (a test's hook, when the
    // delay is negative) makes the wait send the trigger byte at its next tick. ESC ends a wait.
    int triggerWaitsOpen = 0;
    bool triggerPulled = false;
    // The last words of every code, for codes without a dedicated field.
    std::map<uint16_t, std::vector<uint16_t>> lastWords;
    // Cell control by the command object.
    uint16_t stirLevel = 0;      // the stir commands' line level word
    uint16_t cellOnTimeWord = 0; // second word of the timed cell-on
    int mercuryDrops = 0;
    std::array<uint16_t, 20> stepBlock{}; // the last step-functions block
    int stepStarts = 0;
    // The DAC steps of one increment of the fast sweep that code 14 set up (0: none).
    uint16_t fastSweepSteps = 0;
    // Program upload: download mode after the upload command, the program bytes received
    // (kept whole so a test can compare them with the file) and completed uploads.
    bool downloadMode = false;
    std::vector<uint8_t> uploadedProgram;
    int uploadsStarted = 0;
    // Upload faults: echo a wrong value for handshake byte n (0..3; -1 none); never send the
    // ready code.
    int uploadWrongEchoAt = -1;
    bool uploadNoReadyCode = false;
    // The self-test circuit.
    SelfTestCircuit selfTest;
    // The multi-channel series: its eight potential outputs (code 5 with eight DAC words).
    std::array<uint16_t, 8> dacOutputs{32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768};
    // The probe stage (probe_stage.h), made on first use.
    std::shared_ptr<ProbeStage> probeStage;
    // AC and impedance measurements (ac_handlers.cpp).
    AcState ac;
    // The run's setup and teardown codes (setup_handlers.cpp).
    SetupState setup;
    // LVDT, the open-circuit level between surface interrogation runs, the generators
    // (unlisted_run_handlers.cpp).
    UnlistedRunState unlisted;
    // Noise, bulk electrolysis and hydrodynamic modulation (quiet_cell_handlers.cpp).
    QuietCellRunState quietCell;
    // The iR compensation test (ir_test_handlers.cpp).
    IrTestState irTest;
    // The potentials applied for the readings of the latest runs (a run begins with every
    // command that starts an activity). When a run begins, the record keeps the latest run
    // that took readings whole and, before and after it, only the latest short ones: at most
    // kAppliedRunHistory runs and kAppliedEarlierReadings readings besides that run's
    // (Instrument::BeginAppliedRun). A run notes at most kAppliedReadingLimit readings.
    std::vector<AppliedRun> appliedRuns;
};

inline constexpr size_t kAppliedRunHistory = 1024;
inline constexpr size_t kAppliedEarlierReadings = 65536;
inline constexpr size_t kAppliedReadingLimit = 1000000;

// The memory the applied record holds (its runs and their readings as allocated), in bytes.
size_t AppliedRecordBytes(const std::vector<AppliedRun>& runs);

// A run in progress: gets the emulator's time and, first, the control bytes.
class Activity {
public:
    virtual ~Activity() = default;
    // Returns false when the activity has finished.
    virtual bool Tick(Instrument& instrument, double now_ms) = 0;
    // Returns true when it handled the byte itself (the default handling is then skipped).
    virtual bool OnControl(Instrument&, uint8_t) { return false; }
    // A byte outside any frame that is no control byte: true when the activity took it.
    virtual bool OnData(Instrument&, uint8_t) { return false; }
    // True while the activity will send data without further input (a measurement under
    // way); false for one that only holds the cell or waits for the program (a trigger).
    // A test clock takes a producing activity for an answer on its way, never for silence.
    virtual bool Producing() const { return true; }
    // True for a run that moves the cell itself, event by event in emulated time: the
    // instrument then leaves the cell's time to it while it runs (and is not paused).
    virtual bool DrivesCell() const { return false; }
};

// The clock of a timed activity under the program's pause: DC3 notes when it paused, DC1 moves
// the activity's start on by the time paused.
void FollowPauseResume(const Instrument& instrument, uint8_t byte, double& startMs, double& pausedAt);

using CommandHandler = std::function<void(Instrument&, const ReceivedFrame&)>;

// Counts the parser reads after a code beyond those of the senders' tables (so that a frame
// with a wrong count is read whole and refused by its handler), and a name for a frame's
// line in the log; both asked of the instrument as it stands.
using ExtraCountsHook = std::function<void(const Instrument&, uint16_t code, std::vector<uint16_t>& counts)>;
using FrameNameHook = std::function<std::string(const Instrument&, const ReceivedFrame&)>;

class CommandRegistry {
public:
    void Register(uint16_t code, CommandHandler handler) { handlers_[code] = std::move(handler); }
    const CommandHandler* Find(uint16_t code) const
    {
        const auto it = handlers_.find(code);
        return it == handlers_.end() ? nullptr : &it->second;
    }
    void SetExtraCounts(ExtraCountsHook hook) { extraCounts_ = std::move(hook); }
    void SetFrameName(FrameNameHook hook) { frameName_ = std::move(hook); }
    const ExtraCountsHook& ExtraCounts() const { return extraCounts_; }
    const FrameNameHook& FrameName() const { return frameName_; }

private:
    std::map<uint16_t, CommandHandler> handlers_;
    ExtraCountsHook extraCounts_;
    FrameNameHook frameName_;
};

// The handlers of the settings and queries that every run and maintenance dialogue uses.
void RegisterCoreHandlers(CommandRegistry& registry);
// Cell, purge, stir, mercury drop, rotating disk and step functions of the command object.
void RegisterCellControlHandlers(CommandRegistry& registry);
// The program upload: download mode, the memory-programming handshake, the program bytes.
void RegisterProgramUploadHandlers(CommandRegistry& registry);
// The calibration memory's write, the CC test and the DAC adjustments of the hardware test.
void RegisterCalibrationHandlers(CommandRegistry& registry);
// The memory-programming exchange after a write command: echo the four handshake bytes, send
// the ready byte, hand `length` data bytes to `store` (offset, byte), send the completion
// byte; the state's write faults break it at their step.
void ProgramMemoryWith(Instrument& instrument, uint16_t length, std::function<void(uint32_t, uint8_t)> store);
// The calibration a new instrument leaves the factory with: the ADC block at address 0 as the
// converters' own offsets and gains measure it (18 entries of four bytes: the sums of 50000
// conversions of 0 V and of the scale voltages of each range, the integrator's two extremes,
// the fine ranges' end points); the rest of the memory erased.
void StoreFactoryCalibration(Instrument& instrument);
// The multi-channel series' eight outputs (multi_channel_handlers.cpp).
void RegisterMultiChannelHandlers(CommandRegistry& registry);
// The run engine's own codes around its measurements (the open-circuit measurement's 48/47).
void RegisterRunHandlers(CommandRegistry& registry);
// Sine tables, AC and impedance measurements, the option module (ac_handlers.cpp).
void RegisterAcHandlers(CommandRegistry& registry);
// The run's setup and teardown codes: the connection check (12) and the codes whose words
// the instrument keeps (38, 39, 43, 46, 86, 87, 98, 139, 145).
void RegisterSetupHandlers(CommandRegistry& registry);
// Chronoamperometry and chronocoulometry (16, 17), i-t (26) and the sine generator of AC
// amperometry (128) (time_handlers.cpp).
void RegisterTimeHandlers(CommandRegistry& registry);
// The probe stage: stepper controller, piezo DAC words, closed-loop controller and the probe
// current over the substrate (probe_stage.h). Registered last: it wraps the handlers of codes
// 7, 63, 64 and 65 for the frames that are the probe's.
void RegisterProbeStageHandlers(CommandRegistry& registry);
// The potential sweep of cyclic and linear sweep voltammetry, 13 and 14 (sweep_handlers.cpp).
void RegisterSweepHandlers(CommandRegistry& registry);
// The pulse amperometries, 69, 70, 71 and 85 (pulse_amp_handlers.cpp).
void RegisterPulseAmperometryHandlers(CommandRegistry& registry);
// Pulse (19), differential normal pulse (72), staircase (20) and square wave (22) runs
// (step_handlers.cpp).
void RegisterStepHandlers(CommandRegistry& registry);
// Chronopotentiometry and potentiometric stripping under current control, 28 (cp_handlers.cpp).
void RegisterCpHandlers(CommandRegistry& registry);
// LVDT mode around codes 1 and 3, the open-circuit level on channel 3 (code 7), the square
// wave generator (73) and the sampling scheme's record (99 in data mode 2)
// (unlisted_run_handlers.cpp). Registered after the probe stage: it wraps codes 1, 3, 7 and 99.
void RegisterUnlistedRunHandlers(CommandRegistry& registry);
// Sweep-step functions (81), multi-potential (82) and multi-current steps (88), and the current
// ramp (68) (step_function_handlers.cpp).
void RegisterStepFunctionHandlers(CommandRegistry& registry);
// The iR compensation test's step capture and step check, 44 and 45 (ir_test_handlers.cpp).
void RegisterIrTestHandlers(CommandRegistry& registry);
// AC voltammetry and FT AC voltammetry, 24 and 21 (ac_voltammetry_handlers.cpp).
void RegisterAcVoltammetryHandlers(CommandRegistry& registry);
// Electrochemical noise (30), bulk electrolysis (27) and hydrodynamic modulation voltammetry
// (50, 51) (quiet_cell_handlers.cpp).
void RegisterQuietCellHandlers(CommandRegistry& registry);
// All of the above.
CommandRegistry CoreRegistry();

// Volts of a 16-bit offset-binary DAC or ADC code and back (stand-in full scale of 10 V).
inline constexpr double kConverterFullScaleVolts = 10.0;
// The time of one conversion of the ADCs (stand-in): a sum of N conversions reads the cell
// over N times this.
inline constexpr double kConversionSeconds = 2e-6;
double CodeToVolts(uint16_t code);
uint16_t VoltsToCode(double volts);

class Instrument final : public WireEvents {
public:
    explicit Instrument(const InstrumentModel& model, CommandRegistry registry = CoreRegistry());

    // Feeding and time: `real_ms` drives the wire's windows, `emu_ms` the cell and activities.
    void Feed(uint8_t byte, uint64_t real_ms, double emu_ms);
    void Tick(uint64_t real_ms, double emu_ms);
    // Answer bytes queued since the last call.
    std::vector<uint8_t> TakeOutput();

    // For handlers.
    void Send(uint8_t byte) { out_.push_back(byte); }
    void Send(const std::vector<uint8_t>& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    // `value` as `bytes` bytes, least significant first.
    void SendUInt(uint64_t value, int bytes);
    // The sum of `n` conversions of `channel` at the cell's present state as a value of
    // `bytes` bytes (2: one conversion, n ignored), held at the largest value that width takes.
    void SendConversionSum(uint16_t channel, uint32_t n, int bytes);
    void SetRawConsumer(std::function<bool(uint8_t)> consumer) { parser_.SetRawConsumer(std::move(consumer)); }
    void StartActivity(std::unique_ptr<Activity> activity) { activity_ = std::move(activity); }
    void StopActivity() { activity_.reset(); }
    bool Running() const { return static_cast<bool>(activity_); }
    // Answers cut by ESC so far: the answer's unsent bytes are dropped here, and the emulator
    // drops what it still holds of them when this count moves.
    uint64_t Cuts() const { return cuts_; }
    // Runs of `code` begun so far (a run begins with every command that starts an activity).
    int RunsBegun(uint16_t code) const
    {
        const auto it = runsBegun_.find(code);
        return it == runsBegun_.end() ? 0 : it->second;
    }
    // A measurement is under way that will send data without further input.
    bool Producing() const { return activity_ && !state_.paused && activity_->Producing(); }
    InstrumentState& State() { return state_; }
    const InstrumentState& State() const { return state_; }
    CellModel& Cell() { return cell_; }
    double NowMs() const { return emuMs_; }
    const InstrumentModel& Model() const { return model_; }
    void SetModel(const InstrumentModel& model) { model_ = model; }
    // The line speed the instrument talks at now (0: the emulator's configured speed); the
    // program download runs at 19200 baud.
    int LineBaud() const { return lineBaud_; }
    void SetLineBaud(int baud) { lineBaud_ = baud; }
    // True outside an acknowledged frame and its raw data. Bytes that arrive there at another
    // line speed than the instrument's are noise; inside a frame a speed change is tolerated
    // (the program download switches speed right after its command).
    bool BetweenExchanges() const { return !parser_.InsideFrame(); }
    // A frame's count window is open: silence alone may still complete the frame.
    bool AwaitingCount() const { return parser_.AwaitingCount(); }
    // Parses a byte afresh (a raw consumer that has finished hands back the byte that ended it).
    void Refeed(uint8_t byte) { parser_.Feed(byte, lastRealMs_); }
    // Garbage bytes queued ahead of every link-check answer (fault injection).
    void SetGarbageBeforeAnswers(int count) { garbage_ = count; }
    // The next `count` link checks get no echo of their sync byte, so the program's check
    // times out (fault injection); the check after them is answered as usual.
    void RefuseLinkChecks(int count) { refuseChecks_ = count > 0 ? count : 0; }
    // Once a frame of `code` arrives, the next `count` link checks are refused as above (once:
    // the frames of that code after it refuse nothing more). It makes the commands that follow
    // a given one find no instrument, as one that falls silent at that moment.
    void RefuseLinkChecksAfterFrame(int code, int count)
    {
        refuseAfterCode_ = code;
        refuseAfterCount_ = count > 0 ? count : 0;
    }
    int RefusedLinkChecks() const { return refused_; }
    // The run engine's encodings of the settings (engine_decoding.cpp): E1 by the range step of
    // the potential range, the 16.16 bias and E2 words on the bias DAC scale (10 V x 1.02564 per
    // 32767 counts), the current bias on the same scale, and the current converter's gain from
    // the sensitivity code (code 0: 1 A/V, 2 A/V with hardware option 3) and the gain stages.
    double EngineE2Volts() const;
    double CurrentBiasVolts() const;
    double AmpsPerVolt() const;
    double CurrentGainStages() const;
    // Measured channel value as an ADC code: channel 0 the current, 1 the potential.
    uint16_t AdcCode(uint16_t channel) const;
    // One conversion of `channel` as an unrounded code: channels 0 and 1 as AdcCode; the test
    // circuit's channels 9 (ADC 1: E1 in its range times the gain stages, plus E bias), 10
    // (ADC 2: E bias), 2 and 4 (ADC 2: 0 V) and 3 (ADC 2: the 5 V reference), each through its
    // ADC's range, offset and gain.
    double AdcReading(uint16_t channel) const;
    // The self-test circuit's conversion of channels 0, 2 and 9 (self_test_circuit.cpp); false
    // when the channel reads as usual (channel 0 with the cell on or a run going).
    bool SelfTestReading(uint16_t channel, double& code) const;
    // The ADC code of `volts` on ADC `adc` (0 or 1) at its present range, with its errors.
    double AdcCodeOf(int adc, double volts) const;
    // E1 in volts for the present potential range; a bias DAC word in volts.
    double E1RangeVolts(uint16_t word) const;
    static double BiasDacVolts(uint16_t word);
    // The potential the potentiostat applies (E1 plus bias).
    double AppliedVolts() const;
    // Notes what is applied now as the next reading of the present run, taken at `level` of
    // its point (State().appliedRuns; nothing before the first run).
    void NoteAppliedReading(int level = 0);
    // The same for a run that steps the potential on the bias DAC: `volts` applied, at `level`.
    void NoteAppliedBiasReading(double volts, int level = 0);

    // History for tests and the log.
    const std::vector<ReceivedFrame>& Frames() const { return frames_; }
    int SyncCount() const { return syncs_; }
    int AckCount() const { return acks_; }
    // Text lines describing what happened (frames, controls, strays, drops), for the wire log.
    std::vector<std::string> TakeNotes();
    void Note(std::string text) { notes_.push_back(std::move(text)); }

    // WireEvents
    void OnSync() override;
    bool OnIdent(uint8_t ident) override;
    void OnFrame(const ReceivedFrame& frame) override;
    void OnControl(uint8_t byte) override;
    void OnStray(uint8_t byte) override;
    void OnDropped(const char* why) override;
    void AddCounts(uint16_t code, std::vector<uint16_t>& counts) override;

private:
    void SendGarbage();
    void NoteApplied(const AppliedReading& reading);
    // A run of `code` begins in the applied record; what the record drops for it, it gives
    // back to the system.
    void BeginAppliedRun(uint16_t code);
    void UpdateCell(double emu_ms);

    InstrumentModel model_;
    CommandRegistry registry_;
    WireParser parser_{*this};
    InstrumentState state_;
    CellModel cell_;
    std::unique_ptr<Activity> activity_;
    std::vector<uint8_t> out_;
    std::vector<ReceivedFrame> frames_;
    std::vector<std::string> notes_;
    double emuMs_ = 0.0;
    int syncs_ = 0, acks_ = 0, garbage_ = 0;
    uint64_t cuts_ = 0;
    std::map<uint16_t, int> runsBegun_;
    int lineBaud_ = 0;
    int refuseChecks_ = 0, refused_ = 0;
    int refuseAfterCode_ = -1, refuseAfterCount_ = 0;
    uint64_t lastRealMs_ = 0;
    uint32_t garbageSeed_ = 12345;
};

} // namespace qrx::emulator
