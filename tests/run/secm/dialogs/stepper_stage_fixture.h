// A test fixture for the stepper stage of the generation-C probe controls: the emulated stage
// of model Sm00 on COM1's pseudo-terminal, the positioner state cleared, the scripted host
// installed; the frames the controller received and the boxes shown.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/instrument.h"
#include "link/emulator_ports.h"
#include "platform/scripted/scripted_host.h"
#include "run/secm/dialogs/stepper_commands.h"
#include "run/secm/dialogs/stepper_control.h"
#include "run/secm/secm_positioners.h"

namespace qrx::test {

class StepperStageTest : public EmulatorPortsTest {
protected:
    // `stage`: the emulator's stage settings; `type`: the stepper motor type of both sides;
    // `stepped`: the instrument runs in step with the fake clock, millisecond by millisecond.
    void Start(std::vector<std::string> stage, int type = 0, double timeScale = 1.0, bool stepped = false)
    {
        emulator::EmulatorOptions o;
        o.model = "Sm00";
        o.probeGeneration = 'C';
        o.stepperType = type;
        o.stageSettings = std::move(stage);
        o.timeScale = timeScale;
        if (stepped) StartSteppedEmulatorOn(1, o);
        else StartEmulatorOn(1, o);
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
        SetStepperMotorType(type);
        g_dStepperPositionX = g_dStepperPositionY = g_dStepperPositionZ = 0;
        g_dProbeZero[0] = g_dProbeZero[1] = g_dProbeZero[2] = 0;
        g_bStageReset = 0;
        host_.Install();
    }
    void TearDown() override
    {
        SetStepperMotorType(0);
        EmulatorPortsTest::TearDown();
    }
    std::vector<emulator::ReceivedFrame> FramesOf(uint16_t code)
    {
        Eventually([&] { return EmulatorSettled(Emu(1), *device_); });
        std::vector<emulator::ReceivedFrame> out;
        for (const auto& f : OnInstrument(1, [](emulator::Instrument& i) { return i.Frames(); }))
            if (f.code == code) out.push_back(f);
        return out;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> t;
        for (const auto& b : host_.MessageBoxes()) t.push_back(b.request.text);
        return t;
    }
    // The 32-bit value of words i (low) and i + 1 (high) of a frame.
    static uint32_t W32(const emulator::ReceivedFrame& f, size_t i)
    {
        return f.words[i] + (uint32_t{f.words[i + 1]} << 16);
    }
    platform::ScriptedHost host_;
};

} // namespace qrx::test
