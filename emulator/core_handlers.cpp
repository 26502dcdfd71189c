// The handlers of the instrument settings and of the queries that the link, the command object,
// the hardware test and the run set-up use. Later commands add their own handlers the same way.
#include <algorithm>
#include <cmath>
#include <string>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"

namespace qrx::emulator {

namespace {

// Word i of the frame; 0 when the sender did not send it (a bare frame of such a code).
uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }

// The length of the destination, not of the frame, sets how many words are written. A short frame
// clears the rest: two words sent to an array of four leave the last two at 0, and words beyond N
// are ignored.
template <size_t N>
void CopyWords(std::array<uint16_t, N>& to, const ReceivedFrame& f)
{
    for (size_t i = 0; i < N; ++i) to[i] = W(f, i);
}

} // namespace

// The setters up to the queries store the raw words in the instrument's state and send nothing
// back; converting them to volts or amperes is left to the code that reads the state. The queries,
// the multiplexer commands and the output lines answer through Send.
void RegisterCoreHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    r.Register(CMD_SET_SENSITIVITY, [](Instrument& i, F f) { i.State().sensitivity = W(f, 0); });
    // The data encoder takes word w as 10^-(w+1) A/V, so 3 means 1e-4 A/V.
    r.Register(CMD_SET_SENSITIVITY2, [](Instrument& i, F f) { i.State().sensitivity2 = W(f, 0); });
    // Just the flag changes here; a running DataStreamActivity passes it to the cell when it
    // prepares its next point.
    r.Register(CMD_CELL_OFF, [](Instrument& i, F) { i.State().cellOn = false; });
    r.Register(CMD_CELL_ON, [](Instrument& i, F) { i.State().cellOn = true; });
    r.Register(CMD_CELL_ON_TIMED, [](Instrument& i, F) { i.State().cellOn = true; });
    r.Register(CMD_CELL_ON_TIMED_END, [](Instrument& i, F) { i.State().cellOn = false; });
    r.Register(CMD_SET_E1, [](Instrument& i, F f) { i.State().e1Code = W(f, 0); });
    r.Register(CMD_SET_E_BIAS, [](Instrument& i, F f) { i.State().eBiasCode = W(f, 0); });
    // Mode 1 makes the second electrode follow the applied potential in the data encoder. A frame
    // with one word sets mode 0, since W gives 0 for the missing one.
    r.Register(CMD_SET_E2, [](Instrument& i, F f) {
        i.State().e2Code = W(f, 0);
        i.State().e2Mode = W(f, 1);
    });
    r.Register(CMD_SET_FILTERS, [](Instrument& i, F f) { CopyWords(i.State().filters, f); });
    r.Register(CMD_SET_FILTERS2, [](Instrument& i, F f) { CopyWords(i.State().filters2, f); });
    r.Register(CMD_SET_GAIN_STAGES, [](Instrument& i, F f) { CopyWords(i.State().gainStages, f); });
    r.Register(CMD_SET_GAIN_STAGES2, [](Instrument& i, F f) { CopyWords(i.State().gainStages2, f); });
    r.Register(CMD_SET_E_GAIN_STAGES, [](Instrument& i, F f) { CopyWords(i.State().eGainStages, f); });
    r.Register(CMD_SET_RANGES, [](Instrument& i, F f) { CopyWords(i.State().adcRanges, f); });
    r.Register(CMD_SELECT_ADC_CHANNEL, [](Instrument& i, F f) { i.State().adcChannel = W(f, 0); });
    r.Register(CMD_SET_I_BIAS, [](Instrument& i, F f) {
        i.State().iBiasCode = W(f, 0);
        i.State().iBiasSense = 1;
    });
    r.Register(CMD_SET_E_RANGE, [](Instrument& i, F f) { i.State().eRange = W(f, 0); });
    r.Register(CMD_SET_IR_COMP, [](Instrument& i, F f) { i.State().irComp = W(f, 0); });
    r.Register(CMD_SET_RDE, [](Instrument& i, F f) { i.State().rde = W(f, 0); });
    r.Register(CMD_SET_CELL_CONFIG, [](Instrument& i, F f) { i.State().cellConfig = W(f, 0); });
    r.Register(CMD_SET_POTENTIAL_FILTER, [](Instrument& i, F f) { i.State().potentialFilter = W(f, 0); });
    r.Register(CMD_SET_RC_FILTER, [](Instrument& i, F f) { i.State().rcFilter = W(f, 0); });
    r.Register(CMD_SET_SIGNAL_FILTER, [](Instrument& i, F f) { i.State().signalFilter = W(f, 0); });
    // The five codes must be consecutive from CMD_SET_SWITCH_1: k = 3 registers that code plus 3
    // for switches[3]. The handler captures k by value because it runs after the loop has ended.
    for (uint16_t k = 0; k < 5; ++k)
        r.Register(static_cast<uint16_t>(CMD_SET_SWITCH_1 + k),
                   [k](Instrument& i, F f) { i.State().switches[k] = W(f, 0); });
    r.Register(CMD_PURGE_ON, [](Instrument& i, F) { i.State().purging = true; });
    r.Register(CMD_PURGE_OFF, [](Instrument& i, F) { i.State().purging = false; });
    r.Register(CMD_STIR_ON, [](Instrument& i, F) { i.State().stirring = true; });
    r.Register(CMD_STIR_OFF, [](Instrument& i, F) { i.State().stirring = false; });
    // Shares the sensitivity field with CMD_SET_SENSITIVITY; switching the galvanostat off does
    // not restore the earlier value.
    r.Register(CMD_GALVANOSTAT_ON, [](Instrument& i, F f) {
        i.State().galvanostat = true;
        i.State().sensitivity = W(f, 0);
    });
    r.Register(CMD_GALVANOSTAT_OFF, [](Instrument& i, F) { i.State().galvanostat = false; });

    // Queries.
    r.Register(CMD_QUERY_HARDWARE_OPTION, [](Instrument& i, F) { i.Send(i.State().hardwareOption); });
    r.Register(CMD_READ_ADC_SUM, [](Instrument& i, F f) {
        // Sum of N conversions of the channel, four bytes little-endian; the test circuit's
        // fractions of a count add up over the N conversions.
        const double sum = std::round(i.AdcReading(W(f, 0)) * W(f, 1));
        // Rounding follows the multiplication: a reading of 100.25 over 4 conversions gives 401,
        // where rounding first would give 400. The cap is 2^32 - 1, the most that four bytes hold.
        i.SendUInt(static_cast<uint64_t>(std::min(sum, 4294967295.0)), 4);
    });
    r.Register(CMD_READ_INSTRUMENT_INFO, [](Instrument& i, F) {
        // 16 bytes of identity (a serial number text "EMU" and the model number, padded with
        // blanks), the ROM version as high and low byte, six date digits (yymmdd), two further
        // bytes.
        if (i.State().selfTest.infoSilent) return;
        std::vector<uint8_t> info(16, ' ');
        // Model number 7 gives "EMU7" and twelve blanks; the copy stops at 16 characters so that
        // the fields after it keep their places.
        const std::string id = "EMU" + std::to_string(i.Model().number);
        std::copy_n(id.begin(), std::min<size_t>(id.size(), info.size()), info.begin());
        i.Send(info);
        const SelfTestCircuit& c = i.State().selfTest;
        i.Send(static_cast<uint8_t>(c.romVersion >> 8));
        i.Send(static_cast<uint8_t>(c.romVersion & 0xFF));
        i.Send(std::vector<uint8_t>(c.romDate.begin(), c.romDate.end()));
        i.Send(std::vector<uint8_t>(c.infoTrailer.begin(), c.infoTrailer.end()));
    });
    r.Register(CMD_READ_CALIBRATION, [](Instrument& i, F f) {
        const auto& mem = i.State().calibration;
        // The reply has as many bytes as word 1 asks for, even past the end of the memory: with
        // 256 bytes stored, a start of 254 and a count of 4 send two stored bytes and then 0xFF
        // twice.
        for (uint32_t k = 0; k < W(f, 1); ++k) {
            const size_t at = static_cast<size_t>(W(f, 0)) + k;
            i.Send(at < mem.size() ? mem[at] : 0xFF);
        }
    });
    // The multiplexer answers 1 when connected, 0 when not, nothing when silent.
    const auto muxAnswer = [](Instrument& i) {
        switch (i.State().multiplexer) {
        case MuxPresence::Present: i.Send(1); break;
        case MuxPresence::Absent: i.Send(0); break;
        case MuxPresence::Silent: break;
        }
    };
    // The switch word is stored before the answer and whatever the answer is, so an absent or
    // silent multiplexer still changes the state. muxAnswer is captured by value because the local
    // is gone when the handler runs.
    r.Register(CMD_MUX_SWITCH, [muxAnswer](Instrument& i, F f) {
        i.State().muxSwitch = W(f, 0);
        muxAnswer(i);
    });
    r.Register(CMD_SELECT_MUX_CHANNEL, [muxAnswer](Instrument& i, F f) {
        i.State().muxChannel = W(f, 0);
        muxAnswer(i);
    });
    r.Register(CMD_SET_OUTPUT_LINES, [](Instrument& i, F f) {
        i.State().outputCode = W(f, 0);
        i.State().outputPulse = W(f, 1);
        i.Send(1);
    });
}

// Builds a new registry on each call; a further group of handlers joins it by a call here.
CommandRegistry CoreRegistry()
{
    CommandRegistry r;
    RegisterCoreHandlers(r);
    RegisterCellControlHandlers(r);
    RegisterProgramUploadHandlers(r);
    RegisterCalibrationHandlers(r);
    RegisterMultiChannelHandlers(r);
    RegisterRunHandlers(r);
    RegisterAcHandlers(r);
    RegisterAcVoltammetryHandlers(r);
    RegisterSetupHandlers(r);
    RegisterTimeHandlers(r);
    RegisterSweepHandlers(r);
    RegisterPulseAmperometryHandlers(r);
    RegisterStepHandlers(r);
    // The run registered here writes its own sensitivity code into the state at each record, so
    // what CMD_SET_SENSITIVITY stored does not survive it.
    RegisterCpHandlers(r);
    RegisterStepFunctionHandlers(r);
    RegisterIrTestHandlers(r);
    RegisterQuietCellHandlers(r);
    RegisterProbeStageHandlers(r);
    RegisterUnlistedRunHandlers(r);
    RegisterProbeGenerationHandlers(r);
    return r;
}

} // namespace qrx::emulator
