// The AC measurements' answers computed from the cell and the front end (ac_measure.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/wire_parser.h"

namespace qrx::emulator {

class Instrument;

// Positions of the words in the frames of the AC measurements.
namespace acword {
// Commands 53, 54, 58 and 59 (12 words).
inline constexpr size_t kSampleCount = 0, kTableCount = 1, kCycleCount = 2, kConvCount = 3, kConvCountHigh = 4,
                        kTimerReload = 5, kTimerPrescale = 6, kTimerDividerLow = 7, kTimerDividerHigh = 8, kSumMode = 9,
                        kTickReload = 10, kPlayAddress = 11;
// Commands 52, 55 and 56: the 37-word technique group (block words 258, 263, 264 lo/hi, 292
// lo/hi, 293, 294, 295, 296, 288, 289, 317 .. 320 in the group's order).
inline constexpr size_t kGroupTimerReload = 9, kGroupTimerPrescale = 10, kGroupTimerDividerLow = 11,
                        kGroupTimerDividerHigh = 12, kGroupSampleCountLow = 15, kGroupTableCount = 17,
                        kGroupTableAddress = 18, kGroupDataMode = 19, kGroupPeriods = 20, kGroupConvCount = 21,
                        kGroupConvCountHigh = 22, kGroupAcqTableAddress = 28, kGroupAcqSampleStep = 29,
                        kGroupAcqTableLength = 30, kGroupAcqTableStep = 31;
// Commands 99 and 100: the seven generator words first (as command 98: second-divider
// reload, second divider on, first divider, phase increment low 14 bits and the rest,
// amplitude code, amplitude range).
inline constexpr size_t kGenSecondReload = 0, kGenSecondOn = 1, kGenFirstDivider = 2, kGenPhaseLow = 3,
                        kGenPhaseHigh = 4, kGenAmplitude = 5, kGenRange = 6;
inline constexpr size_t k99SampleCount = 7, k99DataMode = 12, k99CycleCount = 13, k99ClockDivider = 14;
inline constexpr size_t k100SampleCount = 7, k100DataMode = 8, k100CycleCount = 9, k100TimerReload = 10,
                        k100TimerPrescale = 11, k100TimerDividerLow = 12, k100TimerDividerHigh = 13;
} // namespace acword

// Seconds of one table step (or sample) by the timer words: (65536 - reload) ticks of 10 ns,
// twelve times longer with prescale 1 and 3, repeated `divider` times with prescale 2 and 3.
double TimerPeriodSeconds(uint16_t reload, uint16_t prescale, uint32_t divider);
// The generator's frequency (Hz) and peak amplitude (V) from its seven words.
double GeneratorHz(const std::vector<uint16_t>& words);
double GeneratorPeakVolts(const std::vector<uint16_t>& words);

struct AcMeasurement {
    bool ok = false;
    std::string error;
    double seconds = 0;         // the measuring time before the answer
    std::vector<uint8_t> bytes; // the answer
    std::string description;    // for the log
};

// Carries out the measurement of `frame` (codes 52 .. 56, 58, 59, 99, 100) on the cell.
AcMeasurement RunAcMeasurement(Instrument& ins, const ReceivedFrame& frame);

// Channel 1 while the table of `period` entries from `address` plays at `stepSeconds` an entry
// around the cell's present working point: the unrounded ADC code (noise added) of every entry,
// each converted in the middle of its step.
std::vector<double> PlayedChannel1Codes(Instrument& ins, uint32_t address, uint32_t period, double stepSeconds);

// One conversion of `channel` (0: channel 1, 9: the potential in galvanostat mode) as an
// unrounded code through the AC front end at the DC working point; false for other channels.
bool AcAdcReading(Instrument& ins, uint16_t channel, double& code);

} // namespace qrx::emulator
