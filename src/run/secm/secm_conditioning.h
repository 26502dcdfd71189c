// The arithmetic of patterned conditioning: the grid counts, the level a pattern value selects,
// the open-loop piezo words of a line, and the status texts of a point.
#pragma once

#include <cstdint>
#include <string>

namespace qrx::probe {

// Points along a signed distance at `incr` um: trunc(|d| / incr + 0.001); 0 without a usable
// increment.
int ConditioningGridCount(float distance, float incr);

// 0 (level 1) for a pattern value below 0.5, else 1 (level 2).
inline int ConditioningLevelOf(float value) { return value < 0.5f ? 0 : 1; }

// The hold time a level is given: at least 0.0001 s.
inline float ConditioningHoldTime(float t) { return t < 0.0001f ? 0.0001f : t; }

// The open-loop piezo DAC start code of position p (um) in range r: trunc((p / r x 9 + 0.5) x
// 65535 / 10).
int32_t ConditioningPiezoStart(float p, float r);
// The 16.16 DAC step per point of `incr` um in range r, as 2^32 minus its size when `negative`.
int64_t ConditioningPiezoIncrement(float incr, float r, bool negative);

// The status text of a point: the position, the level's potentials and hold time and the
// magnitudes of one or two currents.
struct ConditioningPoint {
    float x = 0, y = 0;
    int level = 0; // 0 level 1, 1 level 2
    float probeE = 0, substrateE = 0, holdTime = 0;
    bool twoChannels = false;
    float i1 = 0, i2 = 0;
};
std::string ConditioningStatus(const ConditioningPoint& p);

} // namespace qrx::probe
