// The emulated instrument's reading of the wire fed arbitrary bytes: whatever arrives, the
// parser and the command handlers must neither crash nor read outside their buffers.
//
// Input: byte 0 picks the instrument model (low 3 bits), whether a probe stage is attached
// (bit 3) and the time that passes after every byte (high 4 bits times 4 ms, so the count
// window and the frame gap are crossed too); the rest is the wire.
#include <cstddef>
#include <cstdint>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/protocol_constants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qrx;
    if (size == 0) return 0;
    constexpr size_t kModels = sizeof(kInstrumentModels) / sizeof(kInstrumentModels[0]);
    emulator::Instrument ins(kInstrumentModels[(data[0] & 7) % kModels]);
    if (data[0] & 8) {
        emulator::ProbeProfile stage;
        stage.surfaceZUm = 20;
        stage.features.push_back({});
        stage.features.back().radius = 10;
        emulator::AttachProbeStage(ins, stage);
    }
    const uint64_t step = static_cast<uint64_t>(data[0] >> 4) * 4;
    uint64_t now = 0;
    for (size_t i = 1; i < size; ++i) {
        ins.Feed(data[i], now, static_cast<double>(now));
        now += step;
        ins.Tick(now, static_cast<double>(now));
        ins.TakeOutput();
        ins.TakeNotes();
    }
    ins.Tick(now + 10000, static_cast<double>(now + 10000));
    ins.TakeOutput();
    return 0;
}
