// Shared set-up of the shell tests: a fresh program base per test, the process-wide state of
// the frames, the document and the link put back, every COM port pointed at nothing (so the
// start-up search ends at once), and a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/app_settings.h"
#include "document/doc_messages.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/instrument_search.h"
#include "link/serial_link.h"
#include "link/peer_clock.h"
#include "platform/profile/profile.h"

namespace qrx::test {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        const char* tmp = std::getenv("QRX_TEST_TMP");
        home_ = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                ("shell-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_);
        setenv("QRX_HOME", home_.c_str(), 1);
        for (int n = 1; n <= 12; ++n) setenv(("QRX_COM" + std::to_string(n)).c_str(), "/nonexistent/qrx-port", 1);
        ResetProcessState();
        // Every reading of the clock moves it on, so that loops timed on it end at once.
        clock_.SetAutoAdvance(1);
    }
    void TearDown() override
    {
        ResetProcessState();
        clock_.SetSettled(nullptr);
        g_hComPort.reset();
        for (int n = 1; n <= 12; ++n) unsetenv(("QRX_COM" + std::to_string(n)).c_str());
        std::filesystem::remove_all(home_);
    }
    static void ResetProcessState()
    {
        platform::Profile::ClearCache();
        ResetFirstDocumentState();
        SetDataArrayMemoryLimit(0);
        g_nDataLength = 256000;
        g_appSettings = CAppSettings();
        g_bRunning = g_nCurrentTechnique = g_bSimToolbarShown = g_bCircuitEditorMode = 0;
        g_bCvMechanismRequest = g_bReplotRequest = g_bReapplyToolbars = 0;
        g_nCvFitDepth = g_bImpFitRunning = g_bImpFitStopRequest = 0;
        g_nPlotWidth = 640;
        g_nPlotHeight = 480;
        g_nInstrumentModelExt = 4;
        if (g_hComPort) g_hComPort->Close();
        g_nComPort = 1;
        g_bLinkOk = 0;
        g_bSkipNextPortOpen = 0;
        g_bFirstPortOpen = 1;
        g_bInstrumentDetected = 0;
        SetAppInitialized(false);
    }
    std::string Path(const std::string& name) const { return (home_ / name).string(); }
    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path home_;
    // Waits on a line without a watched peer (no emulator, or one not started on COM1 with
    // StartEmulatorOnCom1) find nothing at once and let their fake time pass.
    PeerClock clock_{1000};
    platform::ScopedClock scopedClock_{clock_};
};

} // namespace qrx::test
