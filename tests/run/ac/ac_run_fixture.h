// A test fixture for the impedance runs against the emulated instrument's impedance cell: the
// run state cleared before and after, the instrument a million times faster than real time
// with patient uploads, one engine of model Sm00 on ranges 1, the boxes recorded; the stored
// points, the frames the instrument received and its state; a run through the document with
// the program-wide settings it touches given back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "link/serial_link.h"
#include "platform/ui/message_box.h"
#include "run/ac/ac_measure_point.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_executor.h"

namespace qrx::test {

// The program-wide settings a run through the document touches, kept and given back: a stored
// current offset (no calibration prompt), the identity to be read again, no connection check.
class DocumentRunGlobals {
public:
    DocumentRunGlobals() : settings_(g_appSettings), offset_(g_fAdcOffset[0])
    {
        ClearRunControlFlags();
        g_fAdcOffset[0] = 1e-7f;
        g_bInstrumentInfoRead = 0;
        g_strInstrumentInfo.clear();
        g_appSettings.g_bCheckConnection = 0;
    }
    ~DocumentRunGlobals()
    {
        g_appSettings = settings_;
        g_fAdcOffset[0] = offset_;
        g_bRunning = 0;
    }
    DocumentRunGlobals(const DocumentRunGlobals&) = delete;
    DocumentRunGlobals& operator=(const DocumentRunGlobals&) = delete;

private:
    CAppSettings settings_;
    float offset_;
};

class AcRunTest : public EmulatorPortsTest {
protected:
    // The instrument's options for `cell`: a rest potential and time a million times faster.
    static emulator::EmulatorOptions CellOptions(const std::string& cell, double restPotential = 0.0)
    {
        emulator::EmulatorOptions o;
        o.hasRestPotential = true;
        o.restPotential = restPotential;
        o.timeScale = 1e6;
        o.ac.cell.spec = cell;
        return o;
    }
    // The instrument on COM1, the port opened. At this time scale the instrument would give up
    // an upload after 2 s of real time without a word: a busy machine must not cut it.
    void StartInstrument(const emulator::EmulatorOptions& o)
    {
        StartEmulatorOn(1, o);
        OnInstrument(1, [](emulator::Instrument& i) {
            i.State().ac.uploadGapMs = 1e15;
            return 0;
        });
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // The run state cleared, the boxes recorded, the instrument started and a new engine.
    void StartRun(const emulator::EmulatorOptions& o)
    {
        ResetCalibrationValues();
        ForgetSineTableSet();
        ClearRunControlFlags();
        platform::SetMessageBoxHost(&boxes_);
        StartInstrument(o);
        NewEngine();
    }
    // An engine of model Sm00 on current and potential range 1.
    void NewEngine()
    {
        e_ = std::make_unique<CRunEngine>();
        E().m_nModel = kModelNumberSm00;
        E().m_link.m_nModel = kModelNumberSm00;
        E().m_block.F(73) = 2e-6f;
        E().SetRanges(1, 1);
        E().SetERange(1);
    }
    // No quiet time, 50 Hz mains, no points dropped.
    void QuickStart()
    {
        E().m_fQuietTime = 0.0f;
        E().m_nLineFrequency = 50;
        E().m_nDropCount = 0;
    }
    // For a run through the document: the instrument with `cell`, the boxes recorded, the
    // program-wide settings kept until the test ends.
    void StartDocumentRun(const std::string& cell)
    {
        StartInstrument(CellOptions(cell));
        platform::SetMessageBoxHost(&boxes_);
        globals_.emplace();
    }
    // A document of model Sm00 with its data arrays; false when they cannot be had.
    static bool PrepareDocument(CLbDoc& doc)
    {
        doc.m_nModel = kModelNumberSm00;
        return doc.AllocateDataArrays(size_t(g_nDataLength));
    }
    // Run Experiment, then the run: the executor's result.
    static int RunExperiment(CLbDoc& doc)
    {
        OnRunExperiment(doc);
        doc.m_bRunStarted = 1;
        return ExecuteRun(doc, nullptr);
    }
    void TearDown() override
    {
        globals_.reset();
        device_->onWrite = {};
        platform::SetEventPump({});
        e_.reset();
        platform::SetMessageBoxHost(nullptr);
        ResetCalibrationValues();
        ForgetSineTableSet();
        ClearRunControlFlags();
        EmulatorPortsTest::TearDown();
    }
    CRunEngine& E() { return *e_; }

    // The stored points after the end-of-run rearrangement: X[i], Z' at Y[i], Z'' at Y[n + i].
    struct Stored {
        float x, re, im;
    };
    std::vector<Stored> Points()
    {
        const int n = E().m_nPointCount;
        std::vector<Stored> out;
        for (int i = 0; i < n; ++i) out.push_back({E().XBuffer()[i], E().YBuffer()[i], E().YBuffer()[n + i]});
        return out;
    }
    // |Z| within `magTol` of `z` (relative) and the phase within `phaseTolDeg`.
    static void ExpectImpedance(const Stored& p, std::complex<double> z, double magTol, double phaseTolDeg)
    {
        ASSERT_TRUE(std::isfinite(p.re) && std::isfinite(p.im)) << p.x;
        EXPECT_NEAR(std::hypot(p.re, p.im) / std::abs(z), 1.0, magTol) << p.x;
        EXPECT_NEAR(std::atan2(p.im, p.re) * 180 / M_PI, std::arg(z) * 180 / M_PI, phaseTolDeg) << p.x;
    }

    // The instrument has read everything and answered.
    void AwaitInstrument()
    {
        EXPECT_TRUE(Eventually([&] { return EmulatorSettled(Emu(1), *device_); }));
    }
    std::vector<emulator::ReceivedFrame> Frames()
    {
        AwaitInstrument();
        return OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); });
    }
    // The frames of `code` from frame `from` on.
    std::vector<emulator::ReceivedFrame> FramesOf(uint16_t code, size_t from = 0)
    {
        std::vector<emulator::ReceivedFrame> out;
        const auto all = Frames();
        for (size_t k = from; k < all.size(); ++k)
            if (all[k].code == code) out.push_back(all[k]);
        return out;
    }
    size_t Count(uint16_t code) { return FramesOf(code).size(); }
    emulator::InstrumentState State()
    {
        AwaitInstrument();
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }

    std::unique_ptr<CRunEngine> e_;
    RecordingBoxes boxes_;
    std::optional<DocumentRunGlobals> globals_;
};

} // namespace qrx::test
