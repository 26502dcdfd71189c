#include "platform/ui/termination.h"

#include <utility>

namespace qrx::platform {

namespace {
TerminationHandler& Installed()
{
    static TerminationHandler handler;
    return handler;
}
} // namespace

TerminationHandler SetTerminationHandler(TerminationHandler handler)
{
    TerminationHandler previous = std::move(Installed());
    Installed() = std::move(handler);
    return previous;
}

bool OfferTermination(int signalNumber)
{
    // A copy: the handler may replace itself while it runs.
    const TerminationHandler handler = Installed();
    return handler && handler(signalNumber);
}

} // namespace qrx::platform
