// Control > Repetitive Runs on the document's command target.
#pragma once

#include <cstdint>

#include "platform/ui/command.h"

namespace qrx {

class CLbDoc;

// A run that no paint has started after this long counts as failed, and the series ends.
inline constexpr uint32_t kSeriesRunStartDeadlineMs = 20000;

// Registers Control > Repetitive Runs and makes the count-down of the hardware self test's
// repeats the series' own.
void RegisterDocumentSeriesCommands(platform::CommandTarget& target, CLbDoc& doc);

} // namespace qrx
