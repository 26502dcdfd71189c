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

// What every record's CheckParameters() uses. The settings' owner installs a source that
// reads the settings as they stand, so every check sees the latest change; until then (and in
// tests and tools that fix the values) it is the environment last set.
const ParamCheckEnvironment& CurrentParamCheckEnvironment();
// Fixes the environment to `environment`; a source installed before is removed.
void SetParamCheckEnvironment(const ParamCheckEnvironment& environment);
// Installs the settings' live view: `read` writes the settings it owns into the environment
// before each check (nullptr removes it and keeps the last values read).
void SetParamCheckEnvironmentSource(void (*read)(ParamCheckEnvironment&));

} // namespace qrx
