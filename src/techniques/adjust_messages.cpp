/*
 * Supplies numbered warning texts for parameter adjustments and puts them, or text from the
 * caller, into OK-only message boxes. Two constant arrays hold the wording; each is wrapped in a
 * table object that turns a 1-based message number into a string. The warning functions look the
 * number up in a table, optionally beep, then open the box. Nothing here adjusts a parameter, so a
 * text that says a value was changed relies on the caller having changed it.
 */
#include "techniques/adjust_messages.h"

#include <array>

#include "platform/ui/message_box.h"

namespace qrx {

namespace {
// Position is the message number, so inserting or reordering entries renumbers all that follow.
// Adjacent literals without a comma between them join into one entry: the two lines with "2e-5
// sec" are message 12 alone.
constexpr std::array<const char*, kAdjustMessageCount> kAdjustMessages{{
    "Maximum 100 V/s for two channel measurements. Automatically changed to 100 V/s.",
    "Minimum 2 points needed for X direction.\nPlease readjust distance or increment.",
    "Minimum 2 points needed for Y direction.\nPlease readjust distance or increment.",
    "Distance can not be zero.\nPlease readjust distance.",
    "Scan rate must be less than 0.25V/s for electrodes swap.",
    "No electrodes swap if both electrode potentials scan.",
    "No electrodes swap if auxiliary channel is turned on.",
    "No constant current mode for Z scan. Automatically change to Amperometric mode.",
    "No auxiliary channel when two current channels are turned on.",
    "No 2nd channel available for potentiometric mode.",
    "No 2nd channel available for constant current mode.",
    "Minimum 2e-5 sec sample interval for two channel measurements. Automatically changed to "
    "2e-5 sec.",
    "Maximum 25K Hz for two channel measurements. Automatically changed to 25K Hz.",
    "No 2nd channel available for impedance mode.",
    "The max freq for galvanostatic impedance is 10000 Hz. Automatically changed to 10000 Hz.",
    "No galvanostatic impedance mode is available. \nAutomatically changed to single frequency "
    "potentiostat mode.",
    "The max freq for FT impedance is 100000 Hz. Automatically changed to 100000 Hz.",
    "Electrode swap works if scan rate is less than 6.25V/s for single channel measurements.",
    "(Increment distance / increment time) should not exceed maximum motor moving speed "
    "(1500um/s). Automatically increase the increment time.",
    "Too many data points. Automatically increase the sample interval.",
    "Minimum sample interval 0.001V when scan rate is greater than 0.001V/s.",
    "When scan potential range exceeds 6.5535V, sample interval 0.0005V is not valid. It is "
    "adjusted to 0.001V",
    "When scan potential range exceeds 6.5535V, sample interval 0.00015V is not valid. It is "
    "adjusted to 0.0002V",
    "Minimum sample interval 0.001V, if automatic sensitivity or two electrodes swapped.",
    "Swap two electrodes is not allowed for the given parameters.",
}};

// Numbers are not interchangeable with the array above: the motor speed text is 17 here but 19
// there, and message 15 gives a limit of 1000 Hz instead of 10000 Hz. A change to shared wording
// has to be made in both arrays.
constexpr std::array<const char*, 20> kParamSmCMessages{{
    "Maximum 100 V/s for two channel measurements. Automatically changed to 100 V/s.",
    "Minimum 2 points needed for X direction.\nPlease readjust distance or increment.",
    "Minimum 2 points needed for Y direction.\nPlease readjust distance or increment.",
    "Distance can not be zero.\nPlease readjust distance.",
    "",
    "No electrodes swap if both electrode potentials scan.",
    "No electrodes swap if auxiliary channel is turned on.",
    "No constant current mode for Z scan. Automatically change to Amperometric mode.",
    "No auxiliary channel when two current channels are turned on.",
    "No 2nd channel available for potentiometric mode.",
    "No 2nd channel available for constant current mode.",
    "Minimum 2e-5 sec sample interval for two channel measurements. Automatically changed to "
    "2e-5 sec.",
    "Maximum 25K Hz for two channel measurements. Automatically changed to 25K Hz.",
    "No 2nd channel available for impedance mode.",
    "The max freq for galvanostatic impedance is 1000 Hz. Automatically changed to 1000 Hz.",
    "No galvanostatic impedance mode is available. \nAutomatically changed to single frequency "
    "potentiostat mode.",
    "(Increment distance / increment time) should not exceed maximum motor moving speed "
    "(3000um/s). Automatically increase the increment time.",
    "",
    "",
    "Too many data points. Automatically increase the sample interval.",
}};
} // namespace

const char* AdjustMessageTable::Text(int index) const
{
    // The test against first runs before the cast, since a negative difference would become a huge
    // unsigned value. With first = 1 and 20 texts, index 1 reads slot 0, index 20 reads slot 19,
    // and 0 or 21 takes the early return.
    if (index < first || static_cast<std::size_t>(index - first) >= texts.size()) return "";
    const char* text = texts[static_cast<std::size_t>(index - first)];
    // A std::array given fewer initialisers than its size fills the rest with null pointers; this
    // keeps such a slot from reaching callers as null.
    return text ? text : "";
}

const AdjustMessageTable& ParamSmDAdjustMessages()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the returned reference. The 1 makes message numbers start at one.
    static const AdjustMessageTable table{1, kAdjustMessages};
    return table;
}

const AdjustMessageTable& ParamSmCAdjustMessages()
{
    static const AdjustMessageTable table{1, kParamSmCMessages};
    return table;
}

// Numbers passed without a table are looked up in the ParamSmD set, here and in the one-argument
// ShowAdjustWarning.
const char* AdjustMessageText(int index) { return ParamSmDAdjustMessages().Text(index); }

// An index outside the table does not suppress the warning: the box still opens, with the empty
// text that Text returns.
void ShowAdjustWarning(const AdjustMessageTable& table, int index, WarningBeep beep)
{
    if (beep == WarningBeep::Yes) platform::Beep();
    platform::MessageBox(table.Text(index), "Warning", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// The beep setting is left to the default argument of the three-parameter overload.
void ShowAdjustWarning(int index) { ShowAdjustWarning(ParamSmDAdjustMessages(), index); }

void ShowWarningWithoutBeep(const std::string& text)
{
    platform::MessageBox(text, "Warning", platform::MbButtons::Ok, platform::MbIcon::Warning);
}

// Differs from the warning boxes in its caption and in passing no icon.
void ShowInformBox(const std::string& text)
{
    platform::MessageBox(text, "Inform", platform::MbButtons::Ok, platform::MbIcon::None);
}

void ShowApplicationInfoBox(const std::string& text)
{
    // An empty caption is replaced by the application's title.
    platform::MessageBox(text, "", platform::MbButtons::Ok, platform::MbIcon::None);
}

} // namespace qrx
