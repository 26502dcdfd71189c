// Runs started by Run Experiment on a document, end to end against the emulated instrument on
// COM1. The fixture keeps what a run reads and changes process-wide (the settings, the fast-port
// flag, the converter offset that tells a calibration is loaded, the instrument information) and
// puts it back; the document has its arrays, the run executor and the built-in loops. A test
// class starts the instrument it needs with StartInstrument.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/retrieve_format.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/link_fixture.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_box.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_executor.h"

namespace qrx::test {

template <typename Boxes = RecordingBoxes>
class DocumentRunTest : public EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        platform::SetMessageBoxHost(&boxes_);
        savedOffset_ = g_fAdcOffset[0];
        g_fAdcOffset[0] = 1e-7f; // a calibration is loaded
        g_bInstrumentInfoRead = 0;
        g_strInstrumentInfo.clear();
        savedSettings_ = g_appSettings;
        savedFast_ = g_bFastComPort;
        g_appSettings.g_bAutoSaveAfterRun = 0;
        doc_ = std::make_unique<CLbDoc>();
        ASSERT_TRUE(doc_->AllocateDataArrays(size_t(g_nDataLength)));
        doc_->m_nModel = kModelNumberSm00;
        InstallRunExecutor(*doc_);
        RegisterBuiltInRunLoops(); // other tests may have replaced them
    }
    void TearDown() override
    {
        platform::SetEventPump({});
        doc_.reset();
        g_appSettings = savedSettings_;
        g_bFastComPort = savedFast_;
        platform::SetMessageBoxHost(nullptr);
        g_fAdcOffset[0] = savedOffset_;
        g_bInstrumentInfoRead = 0;
        g_strInstrumentInfo.clear();
        ClearRunControlFlags();
        g_bRunning = 0;
        EmulatorPortsTest::TearDown();
    }
    // The emulator on COM1 with `options`, and the port open.
    void StartInstrument(const emulator::EmulatorOptions& options)
    {
        StartEmulatorOn(1, options);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // The same in step with the fake clock: the instrument's time is the program's.
    void StartSteppedInstrument(const emulator::EmulatorOptions& options)
    {
        StartSteppedEmulatorOn(1, options);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // The emulator on COM1 at 2000 times its speed with a resistor of `ohms` as its cell, and
    // the retrieve file written during runs.
    void StartOnResistor(double ohms)
    {
        g_appSettings.g_bSaveRetrieveData = 1;
        emulator::EmulatorOptions o;
        o.timeScale = 2000.0;
        o.cell.resistorOnly = true;
        o.cell.ru = ohms;
        StartInstrument(o);
    }
    // The present parameters with `technique`, from 0 V without quiet time, at 1e-4 A/V.
    ParamSet& Params(int technique)
    {
        ParamSet& p = doc_->m_presentParams;
        p.m_nTechnique = technique;
        p.m_fInitE = 0.0f;
        p.m_fQuietTime = 0.0f;
        p.m_nSensIndex = 3; // 1e-4 A/V
        p.m_fSensitivity = 1e-4f;
        return p;
    }
    // A fresh instrument on COM1 (the one before may have hung up), in step with the fake
    // clock: what it has sent when a stage begins does not depend on the machine's speed.
    void RestartSteppedInstrument()
    {
        for (auto& [port, emu] : emus_) emu->Stop();
        emus_.clear();
        if (g_hComPort) g_hComPort->Close();
        StartSteppedEmulatorOn(1);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // A saved data set of `points` points (X 100, 101, ..., Y -1) is on display.
    void HoldSavedData(int points)
    {
        for (int k = 0; k < points; ++k) {
            doc_->m_pXRaw[size_t(k)] = 100.0f + float(k);
            doc_->m_pYRaw[size_t(k)] = -1.0f;
        }
        doc_->m_presentParams.m_nPointCount = points;
        doc_->m_displayedParams.m_nPointCount = points;
        doc_->m_bDataSaved = 1;
    }
    // Run Experiment, then the paint that starts the run; the executor's result.
    int RunOnce()
    {
        OnRunExperiment(*doc_);
        doc_->m_bRunStarted = 1;
        return ExecuteRun(*doc_, nullptr);
    }

    Boxes boxes_;
    std::unique_ptr<CLbDoc> doc_;
    CAppSettings savedSettings_;
    float savedOffset_ = 0.0f;
    int32_t savedFast_ = 1;
};

// The retrieve file's values after its header, as floats: the values the run logged, before
// the parameter block that a run that ended appends.
inline std::vector<float> RetrievedValues()
{
    std::ifstream in(platform::RetrievePath(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> values;
    const auto word = [&](size_t k) {
        int32_t v = 0;
        if (4 * k + 4 <= bytes.size()) std::memcpy(&v, &bytes[4 * k], 4);
        return v;
    };
    size_t end = bytes.size();
    if (IsRunRecordEnd(word(kRetrieveRunRecordWord)) && word(kRetrieveParamBlockWord) > 0)
        end -= std::min(end, 8 * size_t(word(kRetrieveParamBlockWord)));
    for (size_t at = 169 * 4; at + 4 <= end; at += 4) {
        float v = 0.0f;
        std::memcpy(&v, &bytes[at], 4);
        values.push_back(v);
    }
    return values;
}

// Run Experiment on `doc` with Control > Reverse Scan pressed once, after the instrument has
// sent `bytes` bytes of the scan (counted from the first event pump of the scan); returns what
// ExecuteRun returns.
inline int RunReversingAfter(CLbDoc& doc, emulator::Emulator& emu, long bytes)
{
    long start = -1;
    platform::SetEventPump([&] {
        if (!g_bScanStarted || g_bReverseRequest || doc.m_bScanReversed) return;
        const long sent = static_cast<long>(emu.Counts().sent);
        if (start < 0) start = sent;
        else if (sent - start >= bytes) {
            g_bReverseRequest = 1;
            start = 1L << 40; // once
        }
    });
    OnRunExperiment(doc);
    doc.m_bRunStarted = 1;
    const int result = ExecuteRun(doc, nullptr);
    platform::SetEventPump({});
    return result;
}

} // namespace qrx::test
