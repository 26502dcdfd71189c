// The handlers of the command object's cell-control commands: cell on with a bias, purge and
// stir with the stir-line level, mercury drops, the rotating disk and the step functions,
// which run until the abort byte.
#include "emulator/instrument.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }

// Step functions hold the cell at the programmed steps until the program aborts them; the
// abort byte ends this activity.
class StepFunctionsActivity final : public Activity {
public:
    bool Tick(Instrument&, double) override { return true; }
    bool Producing() const override { return false; }
};

} // namespace

void RegisterCellControlHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    r.Register(CMD_CELL_ON_TIMED, [](Instrument& i, F f) {
        i.State().cellOn = true;
        i.State().eBiasCode = W(f, 0);
        i.State().cellOnTimeWord = W(f, 1);
    });
    r.Register(CMD_STIR_ON, [](Instrument& i, F f) {
        i.State().stirring = true;
        i.State().stirLevel = W(f, 0);
    });
    r.Register(CMD_STIR_OFF, [](Instrument& i, F f) {
        i.State().stirring = false;
        i.State().stirLevel = W(f, 0);
    });
    r.Register(CMD_MERCURY_DROP, [](Instrument& i, F) { ++i.State().mercuryDrops; });
    r.Register(CMD_START_STEP_FUNCTIONS, [](Instrument& i, F f) {
        for (size_t k = 0; k < i.State().stepBlock.size(); ++k) i.State().stepBlock[k] = W(f, k);
        ++i.State().stepStarts;
        i.State().e1Code = W(f, 0);
        i.State().cellOn = true;
        i.StartActivity(std::make_unique<StepFunctionsActivity>());
    });
}

} // namespace qrx::emulator
