#include "platform/ui/command.h"

#include <utility>

namespace qrx::platform {

void CommandTarget::OnCommand(int id, std::function<void()> handler)
{
    commands_.push_back({id, id, [h = std::move(handler)](int) {
                             if (h) h();
                             return true;
                         }});
}

void CommandTarget::OnCommandRange(int first, int last, Handler handler)
{
    commands_.push_back({first, last, [h = std::move(handler)](int id) {
                             if (h) h(id);
                             return true;
                         }});
}

void CommandTarget::OnCommandEx(int id, HandlerEx handler) { commands_.push_back({id, id, std::move(handler)}); }

void CommandTarget::OnUpdate(int id, UpdateHandler handler) { updates_.push_back({id, id, std::move(handler)}); }

void CommandTarget::OnUpdateRange(int first, int last, UpdateHandler handler)
{
    updates_.push_back({first, last, std::move(handler)});
}

bool CommandTarget::HasCommandHandler(int id) const
{
    for (const auto& e : commands_)
        if (id >= e.first && id <= e.last && e.handler) return true;
    return false;
}

bool CommandTarget::ExecuteCommand(int id)
{
    // Copy the handler: it may change this target's map while it runs.
    for (const auto& e : commands_) {
        if (id >= e.first && id <= e.last && e.handler) {
            HandlerEx h = e.handler;
            return h(id);
        }
    }
    return false;
}

bool CommandTarget::UpdateCommand(CmdUI& ui)
{
    for (const auto& e : updates_) {
        if (ui.Id() >= e.first && ui.Id() <= e.last && e.handler) {
            UpdateHandler h = e.handler;
            h(ui);
            return true;
        }
    }
    return false;
}

void CommandRouter::SetChain(std::vector<CommandTarget*> chain)
{
    chain_ = std::move(chain);
    provider_ = nullptr;
}

void CommandRouter::SetChainProvider(ChainProvider provider) { provider_ = std::move(provider); }

std::vector<CommandTarget*> CommandRouter::Chain() const { return provider_ ? provider_() : chain_; }

bool CommandRouter::Route(int id)
{
    for (CommandTarget* t : Chain())
        if (t && t->ExecuteCommand(id)) return true;
    return false;
}

bool CommandRouter::HasHandler(int id) const
{
    for (CommandTarget* t : Chain())
        if (t && t->HasCommandHandler(id)) return true;
    return false;
}

CmdUI CommandRouter::Update(int id, bool disableIfNoHandler) const
{
    CmdUI ui(id);
    const auto chain = Chain();
    for (CommandTarget* t : chain) {
        if (!t) continue;
        ui.continueRouting_ = false;
        if (t->UpdateCommand(ui)) {
            ui.handled_ = true;
            if (!ui.continueRouting_) break;
        }
    }
    if (disableIfNoHandler && !ui.enableChanged_) {
        bool has = false;
        for (CommandTarget* t : chain)
            if (t && t->HasCommandHandler(id)) has = true;
        ui.enabled_ = has;
    }
    return ui;
}

} // namespace qrx::platform
