// A run engine driven straight against the emulated instrument on COM1, whose cell is a
// resistor. The fixture keeps the settings and the message box host and puts them back; a
// test starts each engine and instrument with BeginOnResistor and sets the technique's own
// words after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "document/app_settings.h"
#include "document/ui_mode_flags.h"
#include "link/emulator_ports.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_box.h"
#include "run/run_engine.h"

namespace qrx::test {

template <typename Boxes>
class EngineOnResistorTest : public EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        platform::SetMessageBoxHost(&boxes_);
        saved_ = g_appSettings;
    }
    void TearDown() override
    {
        platform::SetEventPump({});
        platform::SetMessageBoxHost(nullptr);
        g_appSettings = saved_;
        ClearRunControlFlags();
        EmulatorPortsTest::TearDown();
    }
    // A fresh engine and a fresh emulator with a resistor of `ohms`, `scale` times faster than
    // real time (`stepped`: the instrument keeps the program's fake time). The engine talks to
    // an Sm00 at 1e-4 A/V (index 4 on the instrument) without dropped points or quiet time.
    void BeginOnResistor(double ohms, double scale, bool stepped = false)
    {
        for (auto& [port, emu] : emus_) emu->Stop();
        emus_.clear();
        if (g_hComPort) g_hComPort->Close();
        ClearRunControlFlags();
        boxes_ = Boxes();
        eng_ = std::make_unique<CRunEngine>();
        emulator::EmulatorOptions o;
        o.timeScale = scale;
        o.cell.resistorOnly = true;
        o.cell.ru = ohms;
        if (stepped) StartSteppedEmulatorOn(1, o);
        else StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        CRunEngine& e = *eng_;
        e.m_link.m_nModel = kModelNumberSm00;
        e.m_nDropCount = 0;
        e.m_fQuietTime = 0.0f;
        e.m_bCathodicPositive = 1;
        e.m_fSens = 1e-4f;
        e.m_block.F(473) = 1e-4f;
        e.SetSensitivityIndex(4);
        e.SetRanges(1, 1);
        e.SetERange(1);
    }
    // How many frames of command `code` the instrument has had.
    int Count(uint16_t code)
    {
        return OnInstrument(1, [code](emulator::Instrument& i) {
            int n = 0;
            for (const auto& f : i.Frames()) n += f.code == code;
            return n;
        });
    }
    CRunEngine& e() { return *eng_; }

    Boxes boxes_;
    std::unique_ptr<CRunEngine> eng_;
    CAppSettings saved_;
};

} // namespace qrx::test
