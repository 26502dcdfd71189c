#pragma once

#include <cstdint>

// The instrument's parameter-block words and commands that the A.C. and impedance runs (and the
// probe's impedance readings) share. A run file keeps the words only it uses beside its code.
namespace qrx::ac_words {

inline constexpr int kAdcOffset1 = 74;
inline constexpr int kAdcOffset2 = 75;
inline constexpr int kAdcGain1 = 76;
inline constexpr int kAdcGain2 = 77;
inline constexpr int kClockDivider = 83;
inline constexpr int kStatusX = 100;
inline constexpr int kAdcFullScale1 = 106;
inline constexpr int kAdcFullScale2 = 107;
inline constexpr int kLinkOk = 171;
inline constexpr int kRunStopped = 172;
inline constexpr int kStatusRowY = 180;
inline constexpr int kSensCode1 = 209;
inline constexpr int kGenZero = 246;
inline constexpr int kGenOne = 247;
inline constexpr int kRecordMode = 248;
inline constexpr int kTickReload = 259;
inline constexpr int kRunSetupWord = 271;
inline constexpr int kSumMode = 286;
inline constexpr int kConvCount = 288;
inline constexpr int kConvCountHigh = 289;
inline constexpr int kAdcSumCount = 290;
inline constexpr int kAdcSumChannel = 291;
inline constexpr int kSampleCount = 292;
inline constexpr int kTableCount = 293;
inline constexpr int kDataMode = 295;
inline constexpr int kCycleCount = 297;
inline constexpr int kClockDividerWord = 318;
inline constexpr int kPlayAddress = 324;
inline constexpr int kSensAmpsPerVolt = 473;

inline constexpr uint16_t kCmdStabilizingCap = 38;
inline constexpr uint16_t kCmdRunSetup = 43;

} // namespace qrx::ac_words
