// The probe stage of the scanning-probe workstation: a three-axis stepper stage behind its
// stepper controller, a three-axis piezo stage driven open loop by DAC words or by the
// closed-loop controller with its position sensors, and a substrate under the probe whose
// shape and conductivity set the probe current.
//
// The stage is described by a profile (`key = value` lines, `#` comments; the README lists
// the keys and shows a disk-array profile). Positions are in um; the stepper controller counts
// in its own units of 1 nm (the program doubles its words for the 0.9 degree motor, which the
// controller does not know about). The probe sits at stepper + piezo on every axis, positive Z
// toward the substrate; the substrate's surface lies at Z = z_s(x, y), so the probe-substrate
// distance is d = z_s(x, y) - Z.
//
// Probe current: i_inf x I_T(d / a) from the analytic approach curves, over a conductor
//   I_T = 0.68 + 0.78377 / L + 0.3315 exp(-1.0672 / L)
// (Mirkin, Fan and Bard, J. Electroanal. Chem. 328 (1992) 47), over an insulator with the
// probe's RG
//   I_T = (k (L - 0.145 / RG) + 1.585) / (k (L + 0.0023 RG) + 1.57 + ln(RG) / L
//          + 2 / (pi RG) ln(1 + pi RG / (2 L))),  k = 2.08 / RG^0.358
// (Cornut and Lefrou, J. Electroanal. Chem. 604 (2007) 91). The curve of the surface element
// under the probe's centre applies (a local approximation: no edge effects).
//
// Without an attached profile no stage is connected: the stepper and piezo commands go
// unanswered and the converters read the cell model as before. Attaching a profile (the
// emulator's --stage and --stage-set options, or AttachProbeStage) connects the stage and
// makes code 7 read the probe.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qrx::emulator {

class Instrument;

// A raised (or sunken, height < 0) patch of the substrate: a disk, or a band across the
// whole stage along one axis. Height counts toward the probe.
struct SubstrateFeature {
    enum class Shape { Disk, Band } shape = Shape::Disk;
    double x = 0, y = 0, radius = 0; // disk: centre and radius (um)
    int bandAxis = 0;                // band: 0 spans x from `from` to `to`, 1 spans y
    double from = 0, to = 0;
    double height = 0; // um toward the probe
    bool conducting = true;
    double potential = 0; // open-circuit potential step over the bulk (V)
};

struct ProbeProfile {
    // Stepper stage and controller.
    std::array<double, 3> stepperUm{0, 0, 0}; // start positions X, Y, Z
    std::array<double, 3> limitLowUm{-1000, -1000, -1000};
    std::array<double, 3> limitHighUm{50000, 50000, 50000};
    bool homed = true;          // false: positions read 65535 until homed
    bool stepperSilent = false; // the controller never answers
    // Piezo stage and closed-loop controller.
    std::array<double, 3> rangeUm{10000, 10000, 10000};
    enum class Controller { Present, Absent, Silent } controller = Controller::Present;
    // True sensor counts (24 bit) at 0 and at the range; what the calibration memory holds.
    std::array<int32_t, 3> sensorLow{4388608, 4388608, 4388608};
    std::array<int32_t, 3> sensorHigh{12388608, 12388608, 12388608};
    enum class CalMemory { Stored, Erased, Inverted } calMemory = CalMemory::Stored;
    bool sensorUnplugged = false; // the position sensors read 0
    // Substrate and probe.
    double surfaceZUm = 1000; // z_s at x = y = 0
    bool surfaceConducting = false;
    double tiltX = 0, tiltY = 0; // um of z_s per um of x and y
    std::vector<SubstrateFeature> features;
    double probeRadiusUm = 5; // a
    double rg = 10;           // RG of the probe's insulating sheath
    double iInf = 1e-9;       // A, the probe current far from the substrate
    double bulkPotential = 0; // V, open-circuit potential far away
    double noise = 0;         // relative standard deviation of a current
    // The surface drifts along Z (`drift = UM_PER_S`, positive away from the probe) with the
    // emulated time, so that a height regulation has something to follow.
    double driftUmPerS = 0;
    uint32_t noiseSeed = 1;
    // The probe cell's impedance (`impedance = R_INF CDL`): the solution resistance far from
    // the substrate (ohm) and the probe's double-layer capacitance (F, 0: none). With R_INF
    // above 0 the AC measurements see R_INF / I_T(d / a) in series with CDL at the probe.
    double rInfOhm = 0;
    double cdlFarad = 0;
    // The probe-control generation the instrument serves (probe_generation_handlers.cpp):
    // 0 none, 'B' the stage chain behind code 73, 'C' the stepper controller with the move to
    // the boundary (79). The stepper drive type 0, 1, 2 (2: the program doubles its words) and
    // the length of the chained stages (25 or 50 mm).
    char generation = 0;
    int stepperType = 0;
    int stageLengthMm = 25;
    // Where the lateral touch calibrations meet their contact blocks: the probe's X and Y (um)
    // at which a move to the boundary along X or Y touches. Along Z the substrate's surface.
    std::array<double, 2> contactUm{30000, 30000};
    // Faults. The counts are used up as they strike; the transfer faults break every transfer.
    int answer33 = 0;               // the next n moves answer 33
    int transientPosition = 0;      // the next n position answers are 65534
    int silentBoundaryAt = 0;       // the n-th move to the boundary from now is never answered
    int guardWrongEchoAt = 0;       // 1..4: a wrong echo of that guard byte
    bool guardNoReady = false;      // no ready byte after the guard bytes
    bool guardNoCompletion = false; // the block is not stored: no completion byte
    bool flatSensor = false;        // the position sensors span 5000 counts over the whole range
    double sensorDriftPercent = 0;  // every sensor reading lies this % of the span too high
    bool stageSilent = false;       // the chained stages never answer
    bool stageReplyCut = false;     // a stage reply stops after its first byte
    // Generation A, the inchworm motors (probe_inchworm_handlers.cpp): where each axis starts
    // (clicks above its reverse limit) and its travel in clicks; the converters' offsets (V)
    // of channel 1, channel 2 and channel 1 with the second input, and the gains of channel 1
    // with either input. Faults: nothing is answered; a move's stream stops after n answers; a
    // calibration run overruns its count.
    std::array<int64_t, 3> inchwormStartClicks{1000, 1000, 1000};
    int64_t inchwormTravelClicks = 40000;
    std::array<double, 3> inchwormAdcOffset{0.01, -0.02, 0.015};
    std::array<double, 2> inchwormAdcGain{1.0, 1.0};
    bool inchwormSilent = false;
    int64_t inchwormCutAfter = 0;
    int64_t inchwormCalibrationOverrun = 0; // a calibration run answers n clicks beyond its count
};

// Generation A's instrument side: each inchworm axis's waveform and position in clicks, and
// the settings its probe control sent.
struct InchwormInstrument {
    struct Axis {
        int pos = 3000, phase = 0, rising = 0;
        int64_t clicks = 0; // above the reverse limit
        uint16_t motorWord = 0;
    };
    std::array<Axis, 3> axes{};
    bool started = false; // the axes were placed at the profile's start
    std::array<uint16_t, 2> adcSelect{0, 0};
    uint16_t probeWord = 32768, substrateWord = 32768;
    std::array<int, 2> sensCode{0, 0}, extraGain{0, 0};
    bool probeCellOn = false, substrateCellOn = false;
    int moves = 0, calibrations = 0, statusWord = -1;
};

// One motorized stage of generation B's chain (device 1 X, 2 Y, 3 Z): its position in
// microsteps and the settings the instruction set keeps.
struct ChainStage {
    int32_t microsteps = 0;
    int32_t mode = 0;
    int32_t maxStepTime = 0, minStepTime = 0, acceleration = 0, alias = 0;
    int replies = 0;
};

// One microstep of the chained stages (um) and their travel time (um/s, a plain choice that
// finishes a full 50 mm stroke inside the program's reply wait).
inline constexpr double kChainMicrostepUm = 0.09921875;
inline constexpr double kChainSpeedUmPerS = 4000.0;

// Applies one profile line ("key = value" or "key value"); false with `error` set.
bool ApplyProbeProfileLine(ProbeProfile& profile, const std::string& line, std::string& error);
// Reads a profile file; false with `error` naming the line.
bool LoadProbeProfile(const std::string& path, ProbeProfile& profile, std::string& error);

// One point of the stage's trajectory: the emulated time, the axis (0 X, 1 Y, 2 Z) and where
// the stepper stood then (controller units, nm).
struct TrajectoryPoint {
    double ms;
    int axis;
    int64_t nm;
};

// One point of an approach curve as the stage took it: the probe's Z (um), its distance from
// the substrate (um), the probe and the substrate currents (A).
struct ApproachLogPoint {
    double zUm, distanceUm, probeAmps, substrateAmps;
};

// One reading of the constant-current mode (code 89): where the probe was (X, Y, Z and the Z
// piezo alone, um), its distance from the substrate (um) and its current (A).
struct ConstantCurrentLogPoint {
    double xUm, yUm, zUm, piezoZUm, distanceUm, probeAmps;
};

// One point of patterned conditioning (code 80): where the probe was (X, Y, um), the level
// applied (1 or 2) and its hold time (s).
struct ConditioningLogPoint {
    double xUm, yUm;
    int level;
    double holdSeconds;
};

// One record of the generator's sine (code 99 or 100) taken with the probe's impedance: where
// the probe was (X, Y, Z and the Z piezo alone, um), its distance from the substrate (um) and
// the |Z| it saw (ohm). The trajectory of an impedance-regulated run.
struct ImpedanceLogPoint {
    double xUm, yUm, zUm, piezoZUm, distanceUm, zOhm;
};

struct ProbeStage {
    ProbeProfile profile;
    // A profile is attached: the controllers answer and code 7 reads the probe. Without one
    // no stage is connected and its commands go unanswered, as on a workstation without it.
    bool attached = false;
    bool StepperAnswers() const { return attached && !profile.stepperSilent; }
    bool ControllerSilent() const { return !attached || profile.controller == ProbeProfile::Controller::Silent; }
    // Stepper
    std::array<int64_t, 3> stepperNm{0, 0, 0};
    bool homed = true;
    int periodNm = 16000;                // period of the loaded waveform table
    std::vector<uint16_t> waveform;      // the loaded table (entries, then the two references)
    std::vector<uint8_t> dacCalibration; // 48 bytes once written; empty: none stored
    std::array<uint16_t, 8> dacWords{};
    std::vector<TrajectoryPoint> trajectory;
    int moves = 0, aborted = 0, transfers = 0;
    uint8_t lastMoveAnswer = 0;
    double lastMoveStartMs = 0, lastMoveEndMs = 0;
    // Piezo: the open-loop DAC words and the closed-loop controller's state.
    std::array<uint16_t, 3> piezoDac{0, 0, 0};
    std::array<double, 3> piezoUm{0, 0, 0};
    bool tracking = false;
    std::array<int64_t, 3> targetCount{0, 0, 0};
    std::array<bool, 3> targetSet{false, false, false}; // a target came since the start
    std::array<uint16_t, 3> gainWords{}, rateWords{};
    uint16_t adcRateCode = 0, adcGainCode = 0, hvFilter = 0;
    std::array<uint16_t, 3> piezoControlValue{}; // value words of the last 90 frame
    std::mt19937 noise{1};
    std::vector<ApproachLogPoint> approachLog;               // the points of the last approach mode (code 75)
    std::vector<ConstantCurrentLogPoint> constantCurrentLog; // readings of the constant-current mode
    int constantCurrentModes = 0;                            // code 89 frames taken
    std::vector<ConditioningLogPoint> conditioningLog;       // the points of patterned conditioning
    std::vector<ImpedanceLogPoint> impedanceLog;             // the records of the probe's impedance
    double clockMs = 0; // the emulated time of the latest reading (the surface's drift)
    // Controller units (nm as the controller counts them) per um of the stage: 2000 for the
    // stepper type 2, whose words the program doubles.
    int unitsPerUm = 1000;
    // Generation B: the chain of stages, the piezo calibration images the instrument keeps one
    // per address (244, 246, 248), the instructions served and the last answers.
    std::array<ChainStage, 3> chain{};
    std::map<uint16_t, std::array<uint8_t, 8>> images;
    int stageInstructions = 0, boundaryMoves = 0;
    uint8_t lastBoundaryAnswer = 0xFF;
    // Generation A: the inchworm motors.
    InchwormInstrument inchworm;

    // Where the probe is (um) on axis 0..2: stepper + piezo.
    double ProbeUm(int axis) const;
    double StepperUm(int axis) const
    {
        return static_cast<double>(stepperNm[static_cast<size_t>(axis)]) / static_cast<double>(unitsPerUm);
    }
    // Generation B: a chained stage's position (um) and the stepper position it gives the probe
    // (the Z stage counts away from the substrate, so the probe's Z is its negative).
    double ChainUm(int axis) const { return chain[static_cast<size_t>(axis)].microsteps * kChainMicrostepUm; }
    void SyncChainToStepper(int axis);
    // The chained stages' travel (um) by the stage length.
    double ChainTravelUm() const { return profile.stageLengthMm == 50 ? 55000.0 : 28000.0; }
    // How far (um) the probe may still go along +axis before it touches: X and Y to their
    // contact blocks, Z to the substrate under it. At or below 0 it touches.
    double ContactGapUm(int axis) const;
    // The substrate: surface height at (x, y), the feature under it (nullptr: the plane),
    // distance from the probe, the probe current, the substrate's current, the potential.
    double SurfaceZ(double x, double y) const;
    const SubstrateFeature* FeatureAt(double x, double y) const;
    bool ConductingAt(double x, double y) const;
    double DistanceUm() const;
    double ProbeCurrent();               // A, with the profile's noise
    double SubstrateCurrent() const;     // A
    double OpenCircuitPotential() const; // V
    // The probe cell's impedance at `hz` (probe_impedance.cpp): the solution resistance
    // R_INF / I_T(d / a), rising over an insulator and falling over a conductor, in series with
    // the double-layer capacitance. Only meaningful while ProbeImpedanceSet().
    bool ProbeImpedanceSet() const { return attached && profile.rInfOhm > 0; }
    std::complex<double> ProbeImpedance(double hz) const;
    // The sensor count of a piezo axis at its present position (24 bit, clamped).
    int64_t SensorCount(int axis) const;
    // The 134 answer words of an axis: table address and period count.
    void PositionWords(int axis, uint16_t& address, uint16_t& periods) const;
    void Record(double ms, int axis);
};

// Normalised approach currents (L = d / a).
double ConductorApproachCurrent(double L);
double InsulatorApproachCurrent(double L, double rg);

// The stage of `instrument` (made with the default profile on first use).
ProbeStage& ProbeStageOf(Instrument& instrument);
// Installs `profile`: positions, controller, calibration memory at 80, 88 and 96, substrate;
// code 7 then reads the probe.
void AttachProbeStage(Instrument& instrument, const ProbeProfile& profile);

// The piezo's position for an open-loop DAC code and for a sensor count (um).
double PiezoOpenLoopUm(uint16_t code, double range);
double PiezoCountToUm(const ProbeStage& stage, size_t axis, double count);
// The converter code of a current of `amps` on ADC `adc` (0 the probe, 1 the substrate) as the
// setters left the front end, and a sum of `n` such conversions sent in 4 bytes.
double ProbeCurrentCode(const Instrument& ins, int adc, double amps);
void SendProbeSum(Instrument& ins, double code, uint16_t n);

class CommandRegistry;
// The halves of RegisterProbeStageHandlers (instrument.h): the stepper controller's codes
// 130..140, and the piezo's DAC words, ramp, closed-loop controller and probe readings.
void RegisterProbeStepperHandlers(CommandRegistry& registry);
void RegisterProbePiezoHandlers(CommandRegistry& registry);
// Code 76: one raster line of an imaging run (probe_scan_handler.cpp).
void RegisterProbeScanHandler(CommandRegistry& registry);
// Code 75: the approach mode of an approach curve (probe_approach_handler.cpp).
void RegisterProbeApproachHandler(CommandRegistry& registry);
// Code 89: the constant-current mode of the height-regulating runs
// (probe_constant_current_handler.cpp).
void RegisterProbeConstantCurrentHandler(CommandRegistry& registry);
// The words of the probe's impedance runs the instrument only keeps: code 83, the amplitude
// code of the generator (probe_impedance.cpp).
void RegisterProbeImpedanceHandlers(CommandRegistry& registry);
// Code 80: one line of patterned conditioning (probe_conditioning_handler.cpp).
void RegisterProbeConditioningHandler(CommandRegistry& registry);
// The probe-control generations (probe_generation_handlers.cpp): generation C's move to the
// boundary (79) and 137, generation B's stage chain behind 73, its move to the boundary (79),
// the controller's presence answer of model Sm10 and the piezo calibration images at 244, 246
// and 248; each generation's frames checked against its own payload table. Registered last:
// it wraps 73, 79, 90, 111 and 112 and passes on what is not the generation's.
void RegisterProbeGenerationHandlers(CommandRegistry& registry);
// Generation A, the inchworm motors (probe_inchworm_handlers.cpp): its poll, converters, phase
// queries, moves and calibration runs; registered by RegisterProbeGenerationHandlers.
void RegisterProbeInchwormHandlers(CommandRegistry& registry);
// Sets a profile up for a generation ('A', 'B' or 'C') before its file and lines: the generation,
// the stepper type (0..2), the stage length (25 or 50), the piezo range of 86 um and, for
// model Sm00 (no closed-loop controller), the controller absent.
void ApplyProbeGeneration(ProbeProfile& profile, char generation, int stepperType, int stageLengthMm,
                          bool closedLoopModel);
// The one-line names of the codes a generation's dialogs send (for the decoded log); empty
// for a code outside its table.
std::string ProbeGenerationCodeName(char generation, uint16_t code);

} // namespace qrx::emulator
