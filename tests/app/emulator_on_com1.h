// The emulator on its own thread as the instrument on COM1 of a shell test, watched by the
// test's clock: a wait of the program on the line lasts until the emulator has answered or has
// nothing more to say (it has read every byte written to it, owes no answer, and the program
// has taken what it sent), never a slice of real time, so a loaded machine that schedules the
// emulator's thread late turns no answer into a time-out.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "emulator/emulator.h"
#include "link/emulator_ports.h"
#include "link/peer_clock.h"
#include "link/serial_link.h"
#include "platform/profile/profile.h"
#include "platform/serial/serial_device.h"

namespace qrx::test {

// Starts the emulator and points COM1 at it; the profile at `iniPath` turns the search at
// start-up off, and the program's port records what crosses it so that `clock` can tell when
// the emulator has settled. The emulator must outlive the program's use of the port (the test
// fixture forgets the settled test when the test ends). Fails with the emulator's error when
// it does not start.
inline ::testing::AssertionResult StartEmulatorOnCom1(emulator::Emulator& emu, const std::string& iniPath,
                                                      PeerClock& clock)
{
    if (!emu.Start()) return ::testing::AssertionFailure() << emu.LastError();
    setenv("QRX_COM1", emu.DevicePath().c_str(), 1);
    platform::Profile(iniPath).WriteProfileInt("CLbApp", "AutoscanDisabledOnStartup", 1);
    platform::Profile::ClearCache();
    if (g_hComPort) g_hComPort->Close();
    auto device = std::make_unique<RecordingDevice>(platform::CreateSerialDevice());
    RecordingDevice* recorder = device.get();
    g_hComPort = std::move(device);
    clock.SetSettled([&emu, recorder] {
        if (recorder->openPath != emu.DevicePath()) return true; // another port: nothing answers
        return EmulatorSettled(emu, *recorder);
    });
    return ::testing::AssertionSuccess();
}

} // namespace qrx::test
