// The passes of the emulators' loop threads, counted for anyone who waits on the instrument:
// each pass reads what has arrived, lets what is due happen and writes what is due, so a wait
// that follows the passes keeps the emulator's pace however the machine schedules it.
#pragma once

#include <cstdint>

namespace qrx::emulator {

// Passes made so far by every loop thread of this process.
uint64_t LoopPassCount();
// Blocks until a loop thread has made a pass after `seen` and stores the new count in `seen`;
// false at once when no loop thread runs (nothing more will happen by waiting).
bool WaitForLoopPass(uint64_t& seen);

} // namespace qrx::emulator
