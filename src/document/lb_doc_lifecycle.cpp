// Construction and destruction of the document: the configuration file, the port of the first
// document, the data length and arrays, and the running of a macro file named at start-up.
#include <algorithm>
#include <cstdio>
#include <new>
#include <unistd.h>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/instrument_search.h"
#include "platform/clock/clock.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_box.h"
#include "techniques/technique_catalogue.h"

namespace qrx {

int32_t g_nInstrumentModelExt = 4;
int32_t g_nInstrumentProgramVersion = 0;
int32_t g_nLoopsPerMs = 1000;
int32_t g_bStopRequest = 0;
int32_t g_bPaused = 0;
int32_t g_bReverseRequest = 0;
int32_t g_bZeroCurrentRequest = 0;
int32_t g_bZeroTimeRequest = 0;
int32_t g_bSkipRequest = 0;
int32_t g_bScanStarted = 0;
int32_t g_bRedrawRequest = 0;
int32_t g_bPlotToggleRequest = 0;

void ClearRunControlFlags()
{
    g_bSkipRequest = 0;
    g_bScanStarted = 0;
    g_bStopRequest = 0;
    g_bPaused = 0;
    g_bReverseRequest = 0;
    g_bZeroCurrentRequest = 0;
    g_bZeroTimeRequest = 0;
}

namespace {
RetrieveRestorer* g_retrieveRestorer = nullptr;
} // namespace

void SetRetrieveRestorer(RetrieveRestorer* restorer) { g_retrieveRestorer = restorer; }
RetrieveRestorer* GetRetrieveRestorer() { return g_retrieveRestorer; }

namespace {

bool g_bFirstDocumentDone = false;
size_t g_nArrayMemoryLimit = 0;

// Arrays of one point each that a document holds: six data arrays, two point-state arrays,
// and the channel store's X, Y and point-state arrays.
constexpr size_t kArraysPerDocument = 6 + 2 + kChannelCount * 3;
constexpr size_t kBytesPerPoint = kArraysPerDocument * 4;
// The fallback never goes below this many points.
constexpr size_t kMinimumDataLength = 4096;

size_t ArrayMemoryBudget()
{
    if (g_nArrayMemoryLimit) return g_nArrayMemoryLimit;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return SIZE_MAX;
    return size_t(pages) / 4 * 3 * size_t(pageSize);
}

} // namespace

void ResetFirstDocumentState() { g_bFirstDocumentDone = false; }
void SetDataArrayMemoryLimit(size_t bytes) { g_nArrayMemoryLimit = bytes; }

void BusyWaitMs(uint32_t ms)
{
    // The tick count of the clock in use is monotonic; a fake clock advances on Sleep.
    const uint32_t start = platform::GetClock().TickCount();
    while (platform::TicksSince(start) < ms) platform::GetClock().Sleep(1);
}

int32_t CalibrateLoopsPerMs()
{
    // Count loop turns for a window of 100 ms of the monotonic clock (at most 10,000,000
    // turns). The elapsed time is measured, never assumed, and a window that did not advance
    // the clock counts as 1 ms, so the quotient is always defined.
    platform::Clock& clock = platform::GetClock();
    const uint32_t t0 = clock.TickCount();
    volatile uint32_t turns = 0;
    while (turns < 10000000u && uint32_t(clock.TickCount() - t0) < 100u) turns = turns + 1;
    const uint32_t elapsed = std::max<uint32_t>(1, uint32_t(clock.TickCount() - t0));
    return int32_t(std::max<uint32_t>(1, turns / elapsed));
}

void CLbDoc::ReleaseDataArrays()
{
    for (ZeroedFloatArray* a : {&m_pXRaw, &m_pYRaw, &m_pY2Raw, &m_pXDisp, &m_pYDisp, &m_pY2Disp})
        *a = ZeroedFloatArray();
    m_pPointStateRaw = ZeroedIntArray();
    m_pPointStateDisp = ZeroedIntArray();
    for (ChannelSlot& slot : m_channels) {
        slot.m_pX = ZeroedFloatArray();
        slot.m_pY = ZeroedFloatArray();
        slot.m_pPointState = ZeroedIntArray();
    }
}

size_t CLbDoc::AllocateDataArraysWithFallback(size_t length)
{
    const size_t budget = ArrayMemoryBudget();
    size_t n = length;
    while (n > 0) {
        const bool fits = n <= budget / kBytesPerPoint;
        if (fits && AllocateDataArrays(n)) return n;
        if (n <= kMinimumDataLength) break;
        n = std::max(kMinimumDataLength, n / 2);
    }
    ReleaseDataArrays();
    return 0;
}

void CLbDoc::Construct(bool takeLastRun)
{
    // Configuration paths and the defaults that the file may override.
    SetConfigPaths(platform::ConfigPath(), "");
    g_nInstrumentModelExt = 5;
    CTechName tech;
    tech.m_nId = m_presentParams.m_nTechnique;
    tech.m_bPolarographic = m_presentParams.m_bPolarographic;
    tech.m_bStripping = m_presentParams.m_bStripping;
    tech.Describe();
    // The data set that a run fills carries the technique's names as well.
    m_strTechAbbrev = m_presentParams.m_strTechAbbrev = tech.m_strAbbrev;
    m_strTechName = m_presentParams.m_strTechName = tech.m_strName;
    ResetData();
    g_bFastComPort = 1;
    g_appSettings.g_bFastComPort = 1;

    // The configuration file: read the one that exists, else create it with the defaults.
    OpenConfiguration();
    g_nComPort = std::clamp<int>(g_appSettings.g_nComPort, 1, 12);
    g_bFastComPort = g_appSettings.g_bFastComPort ? 1 : 0;

    const bool first = !g_bFirstDocumentDone;
    if (first) {
        AutoScanOption* option = GetAutoScanOption();
        if (option && option->IsAutoScanEnabled()) DetectInstrument();
        else OpenComPort();
    }
    // Every document opens the port when the link is down.
    OpenComPort();

    if (first) {
        g_nDataLength = DataLengthForIndex(g_appSettings.g_nDataLengthIndex, g_nDataLength);
        g_nLoopsPerMs = CalibrateLoopsPerMs();
        g_bFirstDocumentDone = true;
    }

    const size_t wanted = size_t(std::max<int32_t>(g_nDataLength, 0));
    const size_t got = AllocateDataArraysWithFallback(wanted);
    if (got < wanted) {
        // Every reader indexes up to g_nDataLength: lower it to what this document holds
        // (documents made earlier hold longer arrays, which stay valid).
        g_nDataLength = int32_t(got);
        char text[300];
        std::snprintf(text, sizeof text,
                      "Not enough memory for data arrays of %zu points.\n"
                      "The data length is reduced to %zu points.",
                      wanted, got);
        platform::Beep();
        platform::MessageBox(text, "Warning", platform::MbButtons::Ok, platform::MbIcon::Warning);
    }

    CommitSetupToData();
    ResetData();

    if (takeLastRun && g_appSettings.g_bSaveRetrieveData && g_retrieveRestorer) g_retrieveRestorer->Restore(*this);
}

int CLbDoc::RunMacroFile(const std::string& path)
{
    g_bStopRequest = 0;
    m_bStopRequested = 0;
    m_bRunFailed = 0;
    m_bMacroTestMode = 0;
    // The macro library reads and runs the file; without it nothing is run and the Macro
    // Command text stays as it was.
    return m_runMacroFile ? m_runMacroFile(path) : 0;
}

} // namespace qrx
