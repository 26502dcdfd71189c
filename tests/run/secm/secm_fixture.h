// The emulated scanning-probe workstation (model Sm20 with a probe stage) for the positioner
// and imaging tests, with the process-wide probe state put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/protocol_constants.h"
#include "platform/ui/message_box.h"
#include "run/run_engine.h"
#include "run/run_executor.h"
#include "run/secm/dialogs/stepper_commands.h"
#include "run/secm/secm_positioners.h"

namespace qrx::test {

class SecmBoxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        boxes.push_back(r);
        return platform::MbResult::Ok;
    }
    void Beep() override { ++beeps; }
    bool Shown(const std::string& text) const { return Count(text) > 0; }
    // Boxes showing `text`, alone or followed by further lines (a lost link names its port).
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const auto& b : boxes) n += b.text == text || b.text.rfind(text + "\n", 0) == 0 ? 1 : 0;
        return n;
    }
    std::vector<platform::MessageBoxRequest> boxes;
    int beeps = 0;
};

// The probe cell's impedance far from any surface ("impedance = 10000 0").
inline constexpr double kProbeRInf = 10000.0;

// The normalised approach current over an insulator at L = d / a for RG `rg`, transcribed
// from the model's formula, independent of the emulator's code.
inline double InsulatorIt(double L, double rg = 10.0)
{
    const double pi = 3.14159265358979323846;
    const double k = 2.08 / std::pow(rg, 0.358);
    return (k * (L - 0.145 / rg) + 1.585) /
           (k * (L + 0.0023 * rg) + 1.57 + std::log(rg) / L + 2.0 / (pi * rg) * std::log(1.0 + pi * rg / (2.0 * L)));
}

class SecmTest : public EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        platform::SetMessageBoxHost(&boxes_);
        savedOffset_ = g_fAdcOffset[0];
        g_fAdcOffset[0] = 1e-7f;
        for (int k = 0; k < 3; ++k) g_fPiezoRange[k] = 100.0f;
        ResetProbeState();
    }
    void TearDown() override
    {
        platform::SetEventPump({});
        platform::SetMessageBoxHost(nullptr);
        g_fAdcOffset[0] = savedOffset_;
        for (int k = 0; k < 3; ++k) g_fPiezoRange[k] = 10000.0f;
        ResetProbeState();
        SetStepperMotorType(0);
        ClearRunControlFlags();
        EmulatorPortsTest::TearDown();
    }
    static void ResetProbeState()
    {
        g_fPiezoPositionX = g_fPiezoPositionY = g_fPiezoPositionZ = 0.0f;
        g_dStepperPositionX = g_dStepperPositionY = g_dStepperPositionZ = 0.0;
        g_bStepperReady = 0;
        g_bClosedLoopPiezo = 0;
    }
    // The workstation (`model`, silent after `silentAfter` bytes when not negative) with a
    // probe stage of piezo range 100 um and the profile lines `stage`.
    void Begin(std::vector<std::string> stage = {}, double scale = 1000.0, const char* model = "Sm20",
               long silentAfter = -1)
    {
        emulator::EmulatorOptions o;
        o.model = model;
        o.timeScale = scale;
        o.silentAfter = silentAfter;
        o.stageSettings = {"range = 100"};
        for (auto& s : stage) o.stageSettings.push_back(s);
        if (const char* log = std::getenv("QRX_DEBUG_LOG")) o.logPath = log;
        StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    std::unique_ptr<CRunEngine> Engine()
    {
        auto e = std::make_unique<CRunEngine>();
        e->m_nModel = kModelNumberSm20;
        e->m_link.m_nModel = kModelNumberSm20;
        e->m_block.I(85) = 50000;
        e->m_block.I(84) = 3000;
        return e;
    }
    // A document of the workstation (model Sm20) with its data arrays; null when they could
    // not be had.
    static std::unique_ptr<CLbDoc> WorkstationDocument()
    {
        auto doc = std::make_unique<CLbDoc>();
        if (!doc->AllocateDataArrays(size_t(g_nDataLength))) return nullptr;
        doc->m_nModel = kModelNumberSm20;
        return doc;
    }
    // Run Experiment on `doc` through the run executor, then the paint that starts the run;
    // what the run returned.
    static int RunFromDocument(CLbDoc& doc)
    {
        InstallRunExecutor(doc);
        OnRunExperiment(doc);
        doc.m_bRunStarted = 1;
        return ExecuteRun(doc, nullptr);
    }
    // A stage whose probe cell is kProbeRInf / I_T(d / a) (no capacitance unless `more` gives
    // one), probe radius 5 um, RG 10, with the further profile lines `more`, a million times
    // faster than real time. An earlier run found the steppers within their travel (a piezo
    // scan reads them not).
    void BeginProbeCell(std::vector<std::string> more = {}, const char* model = "Sm20", long silentAfter = -1)
    {
        std::vector<std::string> stage = {"impedance = 10000 0", "probe = 5 10"};
        for (auto& l : more) stage.push_back(l);
        Begin(stage, 1e6, model, silentAfter);
        g_bStepperReady = 1;
    }
    // Sets `e` to measure the probe cell's impedance at 20 kHz and 10 mV, a point every 0.1 s,
    // without quiet time or dropped points, on the 10 V ranges.
    static void MeasureImpedance(CRunEngine& e)
    {
        e.m_fFrequency = 20000.0f;
        e.m_fAmplitude = 0.01f;
        e.m_fIncrTime = 0.1f;
        e.m_fQuietTime = 0.0f;
        e.m_nDropCount = 0;
        e.m_block.F(73) = 2e-6f;
        e.m_nLineFrequency = 50;
        e.SetRanges(1, 1);
        e.SetERange(1);
    }
    std::vector<emulator::ReceivedFrame> Frames(int code = -1)
    {
        Eventually([&] { return EmulatorSettled(Emu(1), *device_); });
        auto all = OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
        std::vector<emulator::ReceivedFrame> out;
        for (auto& f : all)
            if (code < 0 || f.code == code) out.push_back(f);
        return out;
    }
    emulator::ProbeStage Stage()
    {
        Eventually([&] { return EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) { return emulator::ProbeStageOf(i); });
    }
    static uint32_t W32(const emulator::ReceivedFrame& f, size_t i)
    {
        return f.words[i] + (uint32_t{f.words[i + 1]} << 16);
    }

    SecmBoxes boxes_;
    float savedOffset_ = 0.0f;
};

} // namespace qrx::test
