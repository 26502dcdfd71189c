// A generic check of a dialog's exchange table: every ranged number field accepts both
// bounds and refuses the nearest value outside each with the exact message naming both
// bounds, and every number field refuses an empty text. The dialog runs through the
// scripted host as a user would type; other ranged fields hold their minimum meanwhile.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scripted/scripted_host.h"

namespace qrx::platform {

struct ProbeMismatch {
    int controlId = 0;
    std::string typed;
    std::string expected;   // "accepted" or the message expected
    std::string got;        // "accepted" or the message shown
};

// `make` builds a fresh dialog (with the members its caller would set) for every probe.
// Returns the mismatches; empty when the table behaves.
std::vector<ProbeMismatch> ProbeExchangeTable(const std::function<std::unique_ptr<Dialog>()>& make,
                                              ScriptedHost& host);

} // namespace qrx::platform
