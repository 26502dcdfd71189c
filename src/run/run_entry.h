// What the run entry (CRunEngine::Run, run_entry.cpp) keeps beyond one run, and the options
// of the configuration it reads.
#pragma once

#include <cstdint>
#include <string>

namespace qrx {

// The instrument information, read on the first run after the program starts and again only
// while the text is empty: 16 characters of identity and the instrument program version.
extern std::string g_strInstrumentInfo;
extern int32_t g_nInstrumentProgramVersion;
extern int32_t g_bInstrumentInfoRead;
// Set when a probe run (imaging, approach or scan curve) starts; the second with a second
// electrode. The probe commands and the retrieve file read them.
extern int32_t g_bProbeRun1, g_bProbeRun2;

// Configuration options of the run's setup and teardown.
struct RunEntryOptions {
    int32_t suppressRange9Flag = 0;  // never send block word 271 = 1 with command 43
    int32_t forceHighCurrent = 0;    // high-current flag (block word 251) on for every run
    int32_t highCurrentAfterRun = 0; // high-current flag left on after the run
};
extern RunEntryOptions g_runEntryOptions;

// Time a byte of the instrument information or of the connection check may take.
inline constexpr uint32_t kSetupAnswerWaitMs = 1000;
// The two trailing bytes of the information are each awaited at most this long, and dropped.
inline constexpr uint32_t kInfoTrailerWaitMs = 100;

} // namespace qrx
