// Command states: the document's update rule of every menu command and toolbar button it
// handles, and the program-wide user-interface mode flags the rules read.
//
// The rules are one table (command ids, then disabling steps in order) plus the few rules
// that do more than disable; RegisterDocumentCommandStates puts all of them into the
// document's command target. A rule runs whenever the command's appearance is refreshed,
// also inside the event pump of a run, so nearly every rule tests the run flags.
#pragma once

#include <cstdint>
#include <vector>

#include "document/ui_mode_flags.h"
#include "platform/ui/command.h"

namespace qrx {

class CLbDoc;

// The user-interface mode flags the rules read are in document/ui_mode_flags.h, the run
// request flags and g_nInstrumentModelExt in document/lb_doc.h.

// Runs started by the start-up replay; 0 at program start.
extern int32_t g_nStartupRunCount;
// Above 0 while a search of the COM ports runs (the idle port check then keeps still).
extern int32_t g_nPortSearchDepth;

// Holds g_nPortSearchDepth up for its lifetime: wrap every search of the COM ports in one.
class PortSearchScope {
public:
    PortSearchScope() { ++g_nPortSearchDepth; }
    ~PortSearchScope() { --g_nPortSearchDepth; }
    PortSearchScope(const PortSearchScope&) = delete;
    PortSearchScope& operator=(const PortSearchScope&) = delete;
};

// Registers the update rule of every command the document decides on (Present Data Plot's
// rule is the idle updater).
void RegisterDocumentCommandStates(platform::CommandTarget& target, CLbDoc& doc);

// The ids that have a document rule, in table order (for the shell and for tests).
std::vector<int> DocumentRuleCommandIds();

// Commands whose handlers do nothing while the impedance circuit editor is shown: greyed
// then, whatever their own rule says, so that no menu item looks as if it worked.
bool IsRefusedInCircuitEditor(int id);

// The close question.
inline constexpr const char* kCloseUnsavedText = "Present data has not been saved! Close without saving?!";
inline constexpr const char* kCloseUnsavedCaption = "Are you sure??";

} // namespace qrx
