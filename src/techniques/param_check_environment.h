// The program-wide settings that the parameter checks read: the data-array length, the serial
// speed and the text format's data point interval. Their owners (the application settings and
// the document) hand them over here; the checks never reach into those subsystems.
#pragma once

#include <array>

namespace qrx {

// Data array length at data-length setting 0 (256 K points).
inline constexpr int kBaseDataLength = 262144;

// The "Data Point Interval" option value (range 1..10000) that switches the run engine's
// sparse recording of multi-potential steps on; the point-count limit of multi-potential
// steps is then not applied. Shared with the run engine.
inline constexpr int kSparseStepRecordingDataPointInterval = 9999;

struct ParamCheckEnvironment {
    int dataLength = kBaseDataLength; // points per data array (g_nDataLength)
    int fastComPort = 0;              // the fast serial speed is selected (g_bFastComPort)
    int dataPointInterval = 1;        // text format "Data Point Interval" (g_nDataPointInterval)
    // The battery tester's eight channels, entry k for channel k + 1: nonzero = busy, so that
    // its dialogs cannot choose the channel (g_bChannelBusy). All free until a record says so.
    std::array<int, 8> channelBusy{};
};

// What CParamSmD::CheckParameters() uses; the application updates it whenever one of the
// three settings changes. Defaults until then.
const ParamCheckEnvironment& CurrentParamCheckEnvironment();
void SetParamCheckEnvironment(const ParamCheckEnvironment& environment);

} // namespace qrx
