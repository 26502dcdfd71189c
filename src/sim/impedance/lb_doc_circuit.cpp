// The document's side of the circuit editor: the simulation toolbar's commands and their
// update handlers, the one way they set the editor's pending command, the ".imp" file
// command with its title, Exit, Sim > Mechanism in the impedance technique, and the
// entries the plot view calls.
#include <algorithm>
#include <memory>

#include "commands/command_ids.h"
#include "document/idle_update.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "platform/ui/message_box.h"
#include "sim/impedance/circuit_view_entry.h"
#include "sim/impedance/imp_sim.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using platform::CmdUI;

// Codes that need a complete circuit.
bool NeedsCompleteCircuit(int code)
{
    return code == 3 || code == 4 || code == 12 || code == 14 || code == 15 || code == 16 || code == 17 ||
           (code >= 21 && code <= 24) || (code >= 26 && code <= 29);
}

void InvalidCircuit()
{
    platform::Beep();
    platform::MessageBox("Invalid circuit!", "Error!");
}

struct PlaceCommand {
    int id;
    int code;
};
constexpr PlaceCommand kPlaceCommands[] = {
    {ID_CIRCUIT_RESISTANCE, 6}, {ID_CIRCUIT_CAPACITANCE, 7}, {ID_CIRCUIT_INDUCTANCE, 8},     {ID_CIRCUIT_WARBURG, 9},
    {ID_CIRCUIT_CPE, 10},       {ID_CIRCUIT_COLE_COLE, 31},  {ID_CIRCUIT_COLE_DAVIDSON, 32}, {ID_CIRCUIT_OPEN_FLD, 33},
    {ID_CIRCUIT_FLD, 34},       {ID_CIRCUIT_GERISCHER, 35},
};

} // namespace

CImpSim& CLbDoc::ImpSim()
{
    if (!m_impSim) m_impSim = std::make_shared<CImpSim>();
    if (!m_impSim->m_sendCommand)
        m_impSim->m_sendCommand = [this](int id) {
            if (id == ID_CIRCUIT_EXIT) OnCircuitExit();
            else if (m_sendToMainFrame) m_sendToMainFrame(id);
        };
    return *m_impSim;
}

int CLbDoc::IsCircuitEditorShown() const
{
    return m_presentParams.m_nTechnique == TECH_IMP && m_bCircuitEditorOn ? 1 : 0;
}

void CLbDoc::CircuitCommand(int code)
{
    CImpSim& sim = ImpSim();
    if (g_bImpFitRunning && code != 16) {
        platform::Beep();
        return;
    }
    if (!sim.IsCircuitComplete() && NeedsCompleteCircuit(code)) {
        platform::Beep();
        return;
    }
    sim.m_nPendingCommand = code;
    UpdateAllViews();
}

void CLbDoc::OnCircuitMechanism()
{
    if (m_presentParams.m_nTechnique != TECH_IMP) {
        m_bCircuitEditorOn = 0;
        return;
    }
    ImpSim();
    m_bCircuitEditorOn = 1;
    g_bCircuitEditorMode = 1;
    if (m_sendToMainFrame) m_sendToMainFrame(ID_ENTER_SIMULATION_MODE);
    else g_bSimToolbarShown = 1;
    UpdateAllViews();
}

void CLbDoc::OnCircuitFileCommand(int open)
{
    CImpSim& sim = ImpSim();
    sim.m_bFileChosen = 0;
    sim.m_strFileName.clear();
    sim.m_bFileChosen = sim.ChooseImpFile(open);
    if (!sim.m_bFileChosen) return;
    // The window shows the document's title with the circuit file's name.
    const std::string path = sim.m_strFileName.substr(0, 100);
    const size_t slash = path.find_last_of("/\\");
    const std::string shortName = path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 20);
    std::string title = GetTitle();
    const size_t blank = title.find(' ');
    if (blank != std::string::npos) title.resize(blank);
    const std::string full = title + " - " + shortName;
    SetTitle(full);
    if (m_pFrameLink) m_pFrameLink->SetDocumentTitle(full);
    UpdateAllViews();
}

void CLbDoc::OnCircuitExit()
{
    if (m_presentParams.m_nTechnique != TECH_IMP) return;
    m_bCircuitEditorOn = 0;
    g_bCircuitEditorMode = 0;
    if (m_sendToMainFrame) m_sendToMainFrame(ID_LEAVE_SIMULATION_MODE);
    else g_bSimToolbarShown = 0;
    UpdateAllViews();
}

void RegisterDocumentCircuitCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    // Enabled in the circuit editor while no fit is armed, and when `more` holds.
    auto rule = [d](int id, std::function<bool(const CImpSim&)> more) {
        return [d, id, more](CmdUI& ui) {
            (void)id;
            const bool shown = d->IsCircuitEditorShown() != 0;
            const CImpSim* sim = d->m_impSim.get();
            const bool armed = sim && (sim->m_bFitDeferred || g_bImpFitRunning);
            ui.Enable(shown && sim && !armed && (!more || more(*sim)));
        };
    };
    auto complete = [](const CImpSim& s) { return s.IsCircuitComplete() != 0; };

    target.OnCommand(ID_CIRCUIT_UNDO, [d] {
        const CImpSim& s = d->ImpSim();
        if (s.m_nUndoPos < kImpUndoSnapshots - 1 && (s.m_nUndoType || s.m_nUndoWires)) d->CircuitCommand(1);
    });
    target.OnUpdate(ID_CIRCUIT_UNDO, rule(ID_CIRCUIT_UNDO, [](const CImpSim& s) {
                        return s.m_nUndoPos < kImpUndoSnapshots - 1 && (s.m_nUndoType || s.m_nUndoWires);
                    }));
    target.OnCommand(ID_CIRCUIT_REDO, [d] {
        if (d->ImpSim().m_nUndoPos > 0) d->CircuitCommand(2);
    });
    target.OnUpdate(ID_CIRCUIT_REDO, rule(ID_CIRCUIT_REDO, [](const CImpSim& s) { return s.m_nUndoPos >= 1; }));

    target.OnCommand(ID_CIRCUIT_RANK, [d] {
        CImpSim& s = d->ImpSim();
        s.m_editor.direction = 0;
        s.m_editor.rankMode = s.m_editor.rankMode <= 1 ? 4 : s.m_editor.rankMode - 1;
        d->CircuitCommand(3);
    });
    target.OnCommand(ID_CIRCUIT_MOVE, [d] { d->CircuitCommand(4); });
    for (int id : {ID_CIRCUIT_RANK, ID_CIRCUIT_MOVE, ID_CIRCUIT_MOVE_RIGHT, ID_CIRCUIT_MOVE_LEFT, ID_CIRCUIT_MOVE_UP,
                   ID_CIRCUIT_MOVE_DOWN, ID_CIRCUIT_RANK_MODE1, ID_CIRCUIT_RANK_MODE2, ID_CIRCUIT_RANK_MODE3,
                   ID_CIRCUIT_RANK_MODE4})
        target.OnUpdate(id, rule(id, complete));
    target.OnCommandRange(ID_CIRCUIT_MOVE_RIGHT, ID_CIRCUIT_MOVE_DOWN, [d](int id) {
        const int k = id - ID_CIRCUIT_MOVE_RIGHT;
        d->ImpSim().m_editor.direction = k + 1;
        d->CircuitCommand(26 + k);
    });
    target.OnCommandRange(ID_CIRCUIT_RANK_MODE1, ID_CIRCUIT_RANK_MODE4, [d](int id) {
        static constexpr int kRankMode[4] = {4, 2, 3, 1};
        const int k = id - ID_CIRCUIT_RANK_MODE1;
        d->ImpSim().m_editor.rankMode = kRankMode[k];
        d->CircuitCommand(21 + k);
    });

    target.OnCommand(ID_CIRCUIT_CLEAR, [d] {
        const CImpSim& s = d->ImpSim();
        if (s.m_nElements >= 3 || s.m_nWires >= 1) d->CircuitCommand(17);
    });
    target.OnUpdate(ID_CIRCUIT_CLEAR,
                    rule(ID_CIRCUIT_CLEAR, [](const CImpSim& s) { return s.m_nElements >= 3 || s.m_nWires >= 1; }));
    target.OnCommand(ID_CIRCUIT_CUT, [d] {
        const CImpSim& s = d->ImpSim();
        if (s.m_editor.selectedElement || s.m_editor.selectedWire) d->CircuitCommand(5);
    });
    target.OnUpdate(ID_CIRCUIT_CUT, rule(ID_CIRCUIT_CUT, [](const CImpSim& s) {
                        return s.m_editor.selectedElement != 0 || s.m_editor.selectedWire != 0;
                    }));

    for (const PlaceCommand& p : kPlaceCommands) {
        const int code = p.code;
        target.OnCommand(p.id, [d, code] { d->CircuitCommand(code); });
        // The button stays pressed while its element waits to be placed.
        target.OnUpdate(p.id, [d, code, r = rule(p.id, nullptr)](CmdUI& ui) {
            r(ui);
            ui.SetCheck(d->m_impSim && d->m_impSim->m_nPendingCommand == code ? 1 : 0);
        });
    }

    target.OnCommand(ID_CIRCUIT_READ_FILE, [d] {
        if (g_bImpFitRunning) return;
        d->CircuitCommand(11);
        d->OnCircuitFileCommand(1);
    });
    target.OnUpdate(ID_CIRCUIT_READ_FILE, rule(ID_CIRCUIT_READ_FILE, nullptr));
    target.OnCommand(ID_CIRCUIT_SAVE_FILE, [d] {
        if (!d->ImpSim().IsCircuitComplete()) {
            InvalidCircuit();
            return;
        }
        d->CircuitCommand(12);
        d->OnCircuitFileCommand(0);
    });
    target.OnUpdate(ID_CIRCUIT_SAVE_FILE, rule(ID_CIRCUIT_SAVE_FILE, complete));

    target.OnCommand(ID_CIRCUIT_EXIT, [d] { d->OnCircuitExit(); });
    target.OnUpdate(ID_CIRCUIT_EXIT, [d](CmdUI& ui) {
        // Also the editor's idle hook: a message whose time is up goes.
        CircuitIdle(*d);
        ui.Enable(d->IsCircuitEditorShown() != 0);
    });

    // Sim > Mechanism brings up the circuit editor in the impedance technique; other
    // techniques leave the command to their own handlers.
    target.OnCommandEx(ID_MECHANISM, [d](int) {
        if (d->m_presentParams.m_nTechnique != TECH_IMP) return false;
        d->OnCircuitMechanism();
        return true;
    });
    // The document's way back into the editor (a paint or an idle pass that finds the
    // editor's mode on while its toolbar is gone).
    doc.m_stateHooks.mechanism = [d] {
        if (!g_bCircuitEditorMode || !g_bSimToolbarShown) d->OnCircuitMechanism();
    };
}

// ---------------------------------------------------------------------------------------
// The view's entries.

bool CircuitEditorActive(const CLbDoc& doc) { return doc.IsCircuitEditorShown() != 0; }

void CircuitEditorPaint(CLbDoc& doc, platform::DeviceContext& dc, const platform::Rect& client, bool printing)
{
    CImpSim& sim = doc.ImpSim();
    sim.m_rcWindow = client;
    sim.m_bPrinting = printing ? 1 : 0;
    const int saved = dc.SaveDC();
    sim.Draw(dc);
    dc.RestoreDC(saved);
}

namespace {

template <typename F>
bool Forward(CLbDoc& doc, F&& store)
{
    if (!CircuitEditorActive(doc)) return false;
    if (store(doc.ImpSim())) doc.UpdateAllViews();
    return true;
}

} // namespace

bool CircuitMouseDown(CLbDoc& doc, platform::Point client, unsigned)
{
    return Forward(doc, [&](CImpSim& s) { return s.RequestButtonDown(client); });
}

bool CircuitMouseUp(CLbDoc& doc, platform::Point client, unsigned)
{
    return Forward(doc, [&](CImpSim& s) { return s.RequestButtonUp(client); });
}

bool CircuitMouseMove(CLbDoc& doc, platform::Point client, unsigned)
{
    // While a circuit fit runs the mouse only shows the busy cursor.
    if (g_bImpFitRunning) return CircuitEditorActive(doc);
    return Forward(doc, [&](CImpSim& s) { return s.RequestMouseMove(client); });
}

bool CircuitDoubleClick(CLbDoc& doc, platform::Point client, unsigned)
{
    return Forward(doc, [&](CImpSim& s) { return s.RequestDoubleClick(client); });
}

bool CircuitKey(CLbDoc& doc, int scanCode)
{
    bool redraw = false;
    Forward(doc, [&](CImpSim& s) { return redraw = s.RequestKey(scanCode); });
    return redraw;
}

bool CircuitPlacingOrMoving(const CLbDoc& doc)
{
    return CircuitEditorActive(doc) && doc.m_impSim && doc.m_impSim->IsPlacingOrMoving();
}

void CircuitIdle(CLbDoc& doc)
{
    if (doc.m_impSim && doc.m_impSim->ExpireEditorMessage()) doc.UpdateAllViews();
}

} // namespace qrx
