// A generic check of a dialog's exchange table, run through the scripted host as a user would
// type (other ranged fields hold their minimum meanwhile):
// - every ranged number field accepts both bounds and refuses the nearest value outside each
//   with the exact message naming both bounds;
// - every number field refuses an empty text, also while disabled;
// - a real field refuses "nan", "inf" and "0x10" as no number; an integer field refuses
//   "99999999999" (beyond 32 bits) and never stores a wrapped value;
// - a failing field gets the focus with its whole text selected, and the dialog stays open;
// - of two bad fields only the first in exchange order is reported;
// - filled with no number, infinity, 3e38 or the nearest value outside a bound (as a file
//   may hold them), every number field offers a value OK accepts, and OK stores what it showed;
// - Cancel closes without any message whatever the fields hold, and changes no member.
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
    std::string expected; // "accepted" or the message expected
    std::string got;      // "accepted" or the message shown
};

// The message a number field of this binding shows for text that is no number at all, and
// for digits beyond what it can hold ("Enter an integer between 1 and 100." when ranged).
std::string NoNumberMessage(const Binding& b);
std::string TooLargeIntegerMessage(const Binding& b);

// `make` builds a fresh dialog (with the members its caller would set) for every probe.
// Returns the mismatches; empty when the table behaves.
std::vector<ProbeMismatch> ProbeExchangeTable(const std::function<std::unique_ptr<Dialog>()>& make, ScriptedHost& host);

} // namespace qrx::platform
