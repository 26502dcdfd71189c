// Commands: numeric ids routed through a chain of command targets (document, view, frame,
// application), each with a message map of {id -> handler} and {id -> update handler}.
// The router runs a command on the first target that handles it and computes the state
// (enabled, check mark, radio mark, text) that menus and toolbars show for it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qrx::platform {

// Standard ids of the dialog buttons and of the framework's commands.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int ID_HELP = 57670;         // "&Help" button of dialogs and F1
inline constexpr int ID_CONTEXT_HELP = 57669; // Shift+F1
inline constexpr int ID_HELP_FINDER = 57667;

// The update state of one command, filled in by its update handler.
class CmdUI {
public:
    explicit CmdUI(int id) : id_(id) {}

    int Id() const { return id_; }
    void Enable(bool on = true)
    {
        enabled_ = on;
        enableChanged_ = true;
    }
    // 0 clear, 1 checked, 2 indeterminate.
    void SetCheck(int state = 1) { check_ = state; }
    void SetRadio(bool on = true)
    {
        radio_ = on;
        check_ = on ? 1 : 0;
    }
    void SetText(const std::string& text) { text_ = text; }
    // Lets the update go on to the next target of the chain after this handler.
    void ContinueRouting() { continueRouting_ = true; }

    bool Enabled() const { return enabled_; }
    bool EnableChanged() const { return enableChanged_; }
    int Check() const { return check_; }
    bool Radio() const { return radio_; }
    const std::optional<std::string>& Text() const { return text_; }
    bool Handled() const { return handled_; }

private:
    friend class CommandTarget;
    friend class CommandRouter;
    int id_;
    bool enabled_ = true;
    bool enableChanged_ = false;
    int check_ = 0;
    bool radio_ = false;
    std::optional<std::string> text_;
    bool continueRouting_ = false;
    bool handled_ = false;
};

// One link of the routing chain. A message map is a table of entries; ranges cover
// consecutive ids (a handler of a range receives the id).
class CommandTarget {
public:
    using Handler = std::function<void(int id)>;
    // Returns false to let the command go on to the next target (an "extended" handler).
    using HandlerEx = std::function<bool(int id)>;
    using UpdateHandler = std::function<void(CmdUI&)>;

    struct CommandEntry {
        int first = 0;
        int last = 0;
        HandlerEx handler;
    };
    struct UpdateEntry {
        int first = 0;
        int last = 0;
        UpdateHandler handler;
    };

    virtual ~CommandTarget() = default;

    void OnCommand(int id, std::function<void()> handler);
    void OnCommandRange(int first, int last, Handler handler);
    void OnCommandEx(int id, HandlerEx handler);
    void OnUpdate(int id, UpdateHandler handler);
    void OnUpdateRange(int first, int last, UpdateHandler handler);

    // True when the map has a command handler for the id.
    bool HasCommandHandler(int id) const;
    // Runs the command's handler; false when this target does not handle it.
    virtual bool ExecuteCommand(int id);
    // Runs the update handler; false when this target has none for the id.
    virtual bool UpdateCommand(CmdUI& ui);

    const std::vector<CommandEntry>& CommandMap() const { return commands_; }
    const std::vector<UpdateEntry>& UpdateMap() const { return updates_; }

private:
    std::vector<CommandEntry> commands_;
    std::vector<UpdateEntry> updates_;
};

// Routes commands along a chain of targets. The chain is recomputed at every call from a
// provider (the active view and document change as windows are activated) or is fixed.
class CommandRouter {
public:
    using ChainProvider = std::function<std::vector<CommandTarget*>()>;

    void SetChain(std::vector<CommandTarget*> chain);
    void SetChainProvider(ChainProvider provider);
    std::vector<CommandTarget*> Chain() const;

    // Runs the command on the first target that handles it; false when none does.
    bool Route(int id);
    bool HasHandler(int id) const;
    // The state of a command: the first target with an update handler decides (unless the
    // handler continues the routing). When no handler called Enable and
    // `disableIfNoHandler` is set, the command is enabled exactly when some target has a
    // command handler for it.
    CmdUI Update(int id, bool disableIfNoHandler = true) const;

private:
    std::vector<CommandTarget*> chain_;
    ChainProvider provider_;
};

} // namespace qrx::platform
