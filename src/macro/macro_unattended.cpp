#include "macro/macro_unattended.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/lb_doc.h"
#include "macro/macro_executor.h"
#include "platform/ui/message_box.h"

namespace qrx {

namespace {

bool EnvironmentFlag(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

class UnattendedBoxes final : public platform::MessageBoxHost {
public:
    platform::MessageBoxHost* behind = nullptr;

    platform::MbResult Show(const platform::MessageBoxRequest& request) override
    {
        const std::string caption = request.caption.empty() ? platform::ApplicationTitle() : request.caption;
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), request.text.c_str());
        std::fflush(stderr);
        return platform::DefaultMessageBoxAnswer(request);
    }
    void Beep() override
    {
        if (behind) behind->Beep();
    }
};

UnattendedBoxes g_unattendedBoxes;

} // namespace

bool UnattendedMode() { return EnvironmentFlag("QRX_UNATTENDED"); }

void InstallUnattendedMessageBoxes()
{
    platform::MessageBoxHost* current = platform::GetMessageBoxHost();
    if (current == &g_unattendedBoxes) return;
    g_unattendedBoxes.behind = current;
    platform::SetMessageBoxHost(&g_unattendedBoxes);
}

void RemoveUnattendedMessageBoxes()
{
    if (platform::GetMessageBoxHost() != &g_unattendedBoxes) return;
    platform::SetMessageBoxHost(g_unattendedBoxes.behind);
    g_unattendedBoxes.behind = nullptr;
}

MacroTerminationScope::MacroTerminationScope(CLbDoc& doc)
{
    CLbDoc* d = &doc;
    previous_ = platform::SetTerminationHandler([d](int signalNumber) {
        std::fprintf(stderr, "Signal %d: the macro stops and the program closes.\n", signalNumber);
        std::fflush(stderr);
        // Stop Run, whether an experiment is under way or the macro is between lines.
        g_bStopRequest = 1;
        d->m_bStopRequested = 1;
        g_bMacroQuitRequested = 1;
        g_nMacroExitCode = 128 + signalNumber;
        return true;
    });
}

MacroTerminationScope::~MacroTerminationScope() { platform::SetTerminationHandler(std::move(previous_)); }

void MacroTrace(const std::string& text)
{
    if (!EnvironmentFlag("QRX_TRACE")) return;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace qrx
