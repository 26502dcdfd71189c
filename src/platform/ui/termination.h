// Termination requests (SIGTERM from the session or `kill`, SIGINT from a terminal) as the
// host delivers them on the user-interface thread. By default the host closes the main window
// as File > Exit does; a part of the program that must wind down first (a macro with a run
// under way) takes the request over while it is busy.
#pragma once

#include <functional>

namespace qrx::platform {

// Returns true when it took the request over; the host then does nothing more with it.
using TerminationHandler = std::function<bool(int signalNumber)>;

// Installs the handler (an empty one removes it) and returns the one it replaces.
TerminationHandler SetTerminationHandler(TerminationHandler handler);
// Offers a request to the installed handler; true when it took it over.
bool OfferTermination(int signalNumber);

} // namespace qrx::platform
