// The document's side of the circuit editor: the simulation toolbar's commands and their
// update handlers, the one way they set the editor's pending command, the ".imp" file
// command with its title, Exit, Sim > Mechanism in the impedance technique, and the
// entries the plot view calls.
#include <algorithm>
#include <memory>

#include "commands/command_ids.h"
#include "document/idle_update.h"
#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "document/program_version.h"
#include "document/ui_mode_flags.h"
#include "platform/clock/local_time.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "sim/impedance/circuit_record_conversion.h"
#include "sim/impedance/circuit_view_entry.h"
#include "sim/impedance/element_dialogs.h"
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
    // The editor takes the view: the interactive 3-D plot goes with its source.
    m_bVtkZplotActive = 0;
    if (m_bVtkSourceBuilt) {
        vtk_deleteSource_Zplot();
        m_bVtkSourceBuilt = 0;
    }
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
    const size_t slash = path.find_last_of('/');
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

void CLbDoc::OnCircuitParam()
{
    CImpSim& sim = ImpSim();
    CSIPar dlg;
    // A data file may hold any float: the dialog offers values its OK accepts (the nearest
    // bound, or the simulation's own range for one that is no number), never text it refuses
    // or reads as something else.
    const ParamSet& shown = m_displayedParams;
    const bool own = sim.m_bOwnSettings != 0;
    dlg.m_nPerDecade = CSIPar::PerDecadeToOffer(own ? sim.m_fPerDecade : shown.m_fImpValue);
    dlg.m_fLowFreq = CSIPar::FrequencyToOffer(own ? sim.m_fLowFreq : shown.m_fLowFreq, dlg.m_fLowFreq);
    dlg.m_fHighFreq = CSIPar::FrequencyToOffer(own ? sim.m_fHighFreq : shown.m_fHighFreq, dlg.m_fHighFreq);
    if (dlg.DoModal() != platform::IDOK) return;
    if (dlg.m_fHighFreq < dlg.m_fLowFreq) std::swap(dlg.m_fHighFreq, dlg.m_fLowFreq);
    sim.m_bOwnSettings = 1;
    sim.m_fPerDecade = float(dlg.m_nPerDecade);
    sim.m_fLowFreq = dlg.m_fLowFreq;
    sim.m_fHighFreq = dlg.m_fHighFreq;
}

void CLbDoc::OnCircuitSimulate()
{
    CImpSim& sim = ImpSim();
    if (!sim.IsCircuitComplete()) {
        InvalidCircuit();
        return;
    }
    // The simulated spectrum takes the present data's place: unsaved ones are asked for first.
    if (!MayDropPresentData(*this, kDataOverriddenText)) return;
    if (!sim.m_bOwnSettings) {
        sim.m_fHighFreq = m_displayedParams.m_fHighFreq;
        sim.m_fLowFreq = m_displayedParams.m_fLowFreq;
        sim.m_fPerDecade = float(platform::TruncOr<int>(m_displayedParams.m_fImpValue, 0));
        sim.m_fit.first = 0;
        sim.m_fit.end = std::max(0, int(m_presentParams.m_nPointCount));
        sim.m_fit.fitPoints = sim.m_fit.end;
    }
    CircuitCommand(IMPCMD_SIMULATE);
}

void CLbDoc::OnCircuitFitting()
{
    if (g_bImpFitRunning) return;
    CImpSim& sim = ImpSim();
    const int n = m_presentParams.m_nPointCount;
    if (n < 1) {
        ShowError(37);
        return;
    }
    if (!sim.IsCircuitComplete()) {
        InvalidCircuit();
        return;
    }
    // More points than the circuit's arrays hold are refused before anything is copied.
    const size_t need = 2 * size_t(n);
    if (n > kImpMaxFitPoints || m_pXRaw.size() < size_t(n) || m_pYRaw.size() < need) {
        platform::Beep();
        platform::MessageBox("No data Available.", "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
        return;
    }
    ImpMeasuredBlock& m = sim.m_fit.measured;
    for (int i = 0; i < n; ++i) {
        m.f[i + 1] = m_pXRaw[i];
        m.re[i + 1] = m_pYRaw[i];
        m.im[i + 1] = m_pYRaw[n + i];
    }
    sim.m_nPoints = n;
    sim.m_fit.n = n;
    if (!sim.m_bOwnSettings) {
        sim.m_fLowFreq = m_displayedParams.m_fLowFreq;
        sim.m_fHighFreq = m_displayedParams.m_fHighFreq;
        sim.m_fit.first = 0;
        sim.m_fit.end = n;
        sim.m_fit.fitPoints = n;
    } else {
        if (m_displayedParams.m_fLowFreq > sim.m_fLowFreq || m_displayedParams.m_fHighFreq < sim.m_fHighFreq) {
            sim.m_fLowFreq = std::max(sim.m_fLowFreq, m_displayedParams.m_fLowFreq);
            sim.m_fHighFreq = std::min(sim.m_fHighFreq, m_displayedParams.m_fHighFreq);
            platform::MessageBox("Frequency out of range. Corrected.", "Error", platform::MbButtons::Ok,
                                 platform::MbIcon::Error);
        }
        ApplyFitRange(sim);
    }
    m_presentParams.m_bSourceFit = 1;
    m_displayedParams.m_bSourceFit = 1;
    m.count = n;
    CircuitCommand(IMPCMD_FITTING);
}

void CLbDoc::OnCircuitFittingStop()
{
    if (!g_bImpFitRunning) return;
    g_bImpFitStopRequest = 1;
    CircuitCommand(IMPCMD_FITTING_STOP);
}

void CLbDoc::TransferImpedanceResults()
{
    if (!m_impSim) return;
    CImpSim& sim = *m_impSim;
    const int mode = sim.m_nResultMode;
    if (mode != 1 && mode != 2) return;
    const ImpMeasuredBlock& m = sim.m_fit.measured;
    const int n = std::clamp(m.count, 0, kImpMaxPoints);
    const size_t need = 4 * size_t(n);
    if (m_pXRaw.size() < need || m_pYRaw.size() < need) {
        // No arrays to take the result: it stays with the circuit.
        sim.m_nResultMode = 0;
        return;
    }
    // The run date and the header words are stamped only when a result arrives, so drawing
    // the editor leaves the data's date alone.
    const platform::LocalDateTime now = platform::LocalNow();
    for (ParamSet* p : {&m_presentParams, &m_displayedParams}) {
        p->SetRunDate(now);
        p->m_nDataModel = m_nModel;
        p->m_nModelSuffix = g_nInstrumentModelExt;
    }
    m_presentParams.m_nRomVersion = g_nInstrumentProgramVersion;
    m_presentParams.m_nProgramVersion = g_nProgramVersion;
    m_presentParams.m_bSourceSimulation = 1;
    m_circuitBlock = std::make_shared<const ImpCircuit>(static_cast<const ImpCircuit&>(sim));
    m_presentParams.m_nPointCount = n;
    if (mode == 1) {
        // The simulated spectrum is a data set of its own, named as the simulations are; a
        // fitted curve joins the measured data and keeps their name.
        BeginNewDataSet(*this);
        NameUnsavedDataSet(*this, kSimUnsavedTitle);
        m_presentParams.m_bSourceSimulation = 1;
        m_presentParams.m_bSourceFit = 0;
        // Z' then Z'' against the frequencies, which stand behind the first part again as
        // in a measured spectrum; nothing lies past them.
        for (int i = 0; i < n; ++i) {
            m_pXRaw[i] = m.f[i + 1];
            m_pXRaw[n + i] = m.f[i + 1];
            m_pYRaw[i] = m.re[i + 1];
            m_pYRaw[n + i] = m.im[i + 1];
        }
        for (ParamSet* p : {&m_presentParams, &m_displayedParams}) {
            p->m_fHighFreq = sim.m_fHighFreq;
            p->m_fLowFreq = sim.m_fLowFreq;
            p->m_fImpValue = sim.m_fPerDecade;
        }
    } else {
        m_presentParams.m_bSourceFit = 1;
        for (int i = 0; i < n; ++i) {
            m_pXRaw[2 * n + i] = m.f[kImpFittedOffset + 1 + i];
            m_pYRaw[2 * n + i] = m.re[kImpFittedOffset + 1 + i];
            m_pYRaw[3 * n + i] = m.im[kImpFittedOffset + 1 + i];
        }
    }
    sim.m_nResultMode = 0;
    m_bDataSaved = 0;
    PrepareDisplayData();
}

void RegisterDocumentCircuitCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    InstallCircuitFileBlock(doc);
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

    target.OnCommand(ID_CIRCUIT_PARAM, [d] { d->OnCircuitParam(); });
    target.OnUpdate(ID_CIRCUIT_PARAM, rule(ID_CIRCUIT_PARAM, [](const CImpSim& s) {
                        return s.m_nUndoPos < kImpUndoSnapshots - 1 && (s.m_nUndoType || s.m_nUndoWires);
                    }));
    target.OnCommand(ID_CIRCUIT_SIMULATE, [d] { d->OnCircuitSimulate(); });
    target.OnUpdate(ID_CIRCUIT_SIMULATE, rule(ID_CIRCUIT_SIMULATE, complete));
    target.OnCommand(ID_CIRCUIT_FITTING, [d] { d->OnCircuitFitting(); });
    target.OnUpdate(ID_CIRCUIT_FITTING, [d, r = rule(ID_CIRCUIT_FITTING, complete)](CmdUI& ui) {
        r(ui);
        if (d->m_presentParams.m_nPointCount < 1) ui.Enable(false);
        const CImpSim* sim = d->m_impSim.get();
        // The armed fit starts at the drawing pass after the one that showed the command.
        if (sim && sim->m_bFitDeferred && !g_bImpFitRunning) d->UpdateAllViews();
    });
    target.OnCommand(ID_CIRCUIT_FITTING_STOP, [d] { d->OnCircuitFittingStop(); });
    target.OnUpdate(ID_CIRCUIT_FITTING_STOP, [d](CmdUI& ui) {
        const CImpSim* sim = d->m_impSim.get();
        ui.Enable(d->IsCircuitEditorShown() != 0 && sim && (sim->m_bFitDeferred || g_bImpFitRunning));
    });

    target.OnCommand(ID_CIRCUIT_EXIT, [d] { d->OnCircuitExit(); });
    target.OnUpdate(ID_CIRCUIT_EXIT, [d](CmdUI& ui) {
        // Also the editor's idle hook: a message whose time is up goes.
        CircuitIdle(*d);
        ui.Enable(d->IsCircuitEditorShown() != 0);
    });

    // Sim > Mechanism brings up the circuit editor in the impedance technique; other
    // techniques leave the command to their own handlers.
    target.OnCommandEx(ID_MECHANISM, [d](int) {
        if (d->m_presentParams.m_nTechnique != TECH_IMP) {
            if (!d->m_stateHooks.cvMechanism) return false;
            d->m_stateHooks.cvMechanism();
            return true;
        }
        d->OnCircuitMechanism();
        return true;
    });
    // The document's way back into the editor (a paint or an idle pass that finds the
    // editor's mode on while its toolbar is gone).
    doc.m_stateHooks.circuitExit = [d] { d->OnCircuitExit(); };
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
    sim.m_showDrawing = printing ? std::function<void()>() : doc.m_hooks.showDrawing;
    const int saved = dc.SaveDC();
    sim.Draw(dc);
    dc.RestoreDC(saved);
    doc.TransferImpedanceResults();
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
