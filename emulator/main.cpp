// qrx-emulator: the workstation's side of the wire on a pseudo-terminal.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "emulator/emulator.h"

namespace {
qrx::emulator::Emulator* g_emulator = nullptr;
void OnSignal(int)
{
    if (g_emulator) g_emulator->RequestStop();
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    qrx::emulator::EmulatorOptions options;
    bool help = false;
    std::string error;
    if (!qrx::emulator::ParseEmulatorOptions(args, options, help, error)) {
        std::fprintf(stderr, "qrx-emulator: %s\nTry 'qrx-emulator --help'.\n", error.c_str());
        return 2;
    }
    if (help) {
        std::fputs(qrx::emulator::EmulatorHelpText().c_str(), stdout);
        return 0;
    }
    qrx::emulator::Emulator emulator(options);
    g_emulator = &emulator;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (!emulator.Start()) {
        std::fprintf(stderr, "qrx-emulator: %s\n", emulator.LastError().c_str());
        return 1;
    }
    std::printf("%s\n", emulator.PtyPath().c_str());
    std::fflush(stdout);
    // The loop runs on its own thread; this one waits for a signal.
    while (!emulator.StopRequested()) ::usleep(50 * 1000);
    emulator.Stop();
    return 0;
}
