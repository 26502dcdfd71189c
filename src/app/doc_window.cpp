#include "app/doc_window.h"

#include <algorithm>

#include "commands/command_ids.h"
#include "document/command_states.h"
#include "plot3d/plot3d.h"
#include "plot3d/surface_plot.h"
#include "plot3d/vtk_pipeline_zplot.h"
#include "run/run_executor.h"
#include "sim/impedance/circuit_view_entry.h"
#include "sim/impedance/imp_sim.h"

namespace qrx {

namespace {

// The document's message map. Its update rules decide the states of the document's commands,
// but a command that nothing in the program handles yet, or that the circuit editor keeps
// from working while it is shown, stays greyed whatever its rule says: a button must not look
// as if it worked.
class DocumentCommandTarget final : public platform::CommandTarget {
public:
    DocumentCommandTarget(std::function<bool(int)> handled, std::function<bool()> leaveEditor)
        : handled_(std::move(handled)), leaveEditor_(std::move(leaveEditor))
    {
    }
    bool UpdateCommand(platform::CmdUI& ui) override
    {
        if (g_bCircuitEditorMode && IsRefusedInCircuitEditor(ui.Id())) {
            ui.Enable(false);
            return true;
        }
        const bool decided = platform::CommandTarget::UpdateCommand(ui);
        if (decided && handled_ && !handled_(ui.Id())) ui.Enable(false);
        return decided;
    }
    bool ExecuteCommand(int id) override
    {
        // Data loaded under the circuit editor would be drawn with the editor's toolbar and
        // mode left on, and nothing would give the main toolbar back: the editor goes first.
        if (IsDataLoadCommand(id) && HasCommandHandler(id) && leaveEditor_ && !leaveEditor_()) return true;
        return platform::CommandTarget::ExecuteCommand(id);
    }

private:
    std::function<bool(int)> handled_;
    std::function<bool()> leaveEditor_;
};

} // namespace

bool IsDataLoadCommand(int id)
{
    static constexpr int kLoads[] = {ID_IMPORT_TEXT_FILE, ID_RETRIEVE,   ID_RUN_EXPERIMENT, ID_REPETITIVE_RUNS,
                                     ID_MULTIPLEXER,      ID_CV_SIMULATE, ID_OVERLAY_PLOTS,  ID_PARALLEL_PLOTS,
                                     ID_MACRO_COMMAND};
    return std::find(std::begin(kLoads), std::end(kLoads), id) != std::end(kLoads);
}

std::unique_ptr<platform::CommandTarget> MakeDocumentCommandTarget(CLbDoc& doc, std::function<bool(int)> handled,
                                                                   std::function<bool()> leaveEditor)
{
    auto target = std::make_unique<DocumentCommandTarget>(std::move(handled), std::move(leaveEditor));
    CLbDoc* d = &doc;
    target->OnCommand(ID_CHANNEL1, [d] { d->OnChannel1(); });
    target->OnCommand(ID_CHANNEL2, [d] { d->OnChannel2(); });
    target->OnCommand(ID_CHANNEL3, [d] { d->OnChannel3(); });
    target->OnCommand(ID_CHANNEL4, [d] { d->OnChannel4(); });
    target->OnCommand(ID_CHANNEL5, [d] { d->OnChannel5(); });
    target->OnCommand(ID_CHANNEL6, [d] { d->OnChannel6(); });
    target->OnCommand(ID_CHANNEL7, [d] { d->OnChannel7(); });
    target->OnCommand(ID_CHANNEL8, [d] { d->OnChannel8(); });
    target->OnCommand(ID_CHANNEL_ALL, [d] { d->OnChannelAll(); });
    target->OnCommand(ID_FILE_CLOSE, [d] { d->OnCloseDocument(); });
    target->OnCommand(ID_UPDATE_INSTRUMENT_PROGRAM, [d] { d->OnUpdateInstrumentProgram(); });
    target->OnCommand(ID_EQUATIONS, [d] { d->OnEquations(); });
    // Control: Run Experiment, the run controls, Open Circuit Potential; the run executor
    // behind the plot view's experiment request.
    RegisterRunControlCommands(*target, doc);
    // The update rules of the document's commands; Present Data Plot's rule is the idle
    // updater (status line, titles, the idle port check).
    RegisterDocumentCommandStates(*target, doc);
    return target;
}

void InstallCircuitEditorView(CLbView& view, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    view.m_circuit.paint = [d](platform::DeviceContext& dc, const platform::Rect& client, bool printing) {
        CircuitEditorPaint(*d, dc, client, printing);
    };
    view.m_circuit.storeKey = [d](int scanCode) {
        if (CircuitEditorActive(*d)) d->ImpSim().RequestKey(scanCode);
    };
    view.m_circuit.placingOrMoving = [d] { return CircuitPlacingOrMoving(*d); };
    // The view's router hands the editor its presses, releases, moves and double clicks; the
    // editor redraws the views itself when it wants to.
    view.m_mouseHooks.circuitNotice = [d](int notice, platform::Point client) {
        switch (notice) {
        case 0: CircuitMouseDown(*d, client); break;
        case 1: CircuitMouseUp(*d, client); break;
        case 2: CircuitMouseMove(*d, client); break;
        case 3: CircuitDoubleClick(*d, client); break;
        default: break;
        }
        return false;
    };
}

void InstallVtkZplotView(CLbView& view, CLbDoc& doc)
{
    // The hooks share the pipeline; it goes with the view's hooks, after the drawn plot.
    auto pipeline = std::make_shared<CVTKpipelineZplot>();
    CVTKpipelineZplot* p = pipeline.get();
    CLbView* v = &view;
    CLbDoc* d = &doc;
    view.m_vtkZplot.isBuilt = [pipeline] { return pipeline->m_bBuilt != 0; };
    view.m_vtkZplot.setActive = [p, v, d](bool active) {
        p->SetViewAndDoc(v->Surface(), d);
        p->SetActive(active);
    };
    view.m_vtkZplot.resize = [p](int cx, int cy) { p->OnSize(0, cx, cy); };
    view.m_vtkZplot.synchronise = [p, v, d] {
        p->SetViewAndDoc(v->Surface(), d);
        p->SyncWithDoc();
    };
    view.m_vtkZplot.printInto = [p](platform::DeviceContext& dc) { p->OnDraw(dc); };
}

void InstallSurfacePlotView(CLbView& view)
{
    CSurfacePlot* plot = &g_surfacePlot;
    CLbView* v = &view;
    view.m_surfacePlot.load = [plot](const SurfacePlotInput& in) { plot->Load(in); };
    view.m_surfacePlot.draw = [plot](platform::DeviceContext& dc) { plot->Draw(dc); };
    view.m_mouseHooks.surfacePress = [plot](platform::Point device) { plot->m_ptLastMouse = device; };
    view.m_mouseHooks.surfaceMove = [plot, v](platform::Point device, bool leftHeld) {
        // The turning cursor shows while the pointer is over the plot area.
        const platform::Point lp = plot->DeviceToLogical(device.x, device.y);
        v->m_bCustomCursor = plot->m_nPlotLeft <= lp.x && lp.x <= plot->m_nPlotRight && plot->m_nPlotBottom <= lp.y &&
                             lp.y <= plot->m_nPlotTop;
        return leftHeld && plot->RotateByMouse(device.x, device.y);
    };
    view.m_mouseHooks.surfaceSelect = [plot](platform::Point device) { plot->SelectPointAt(device.x, device.y); };
    view.m_mouseHooks.surfaceWheel = [plot](int delta) { return plot->ZoomByWheel(delta); };
}

void InstallPlot3DView(CLbView& view)
{
    auto plot = std::make_shared<CPlot3D>();
    view.m_plot3D.plot = plot;
    CPlot3D* p = plot.get();
    CLbView* v = &view;
    view.m_plot3D.draw = [p](platform::DeviceContext& dc) { return p->Draw(dc); };
    // A press starts a drag there, so that a turn counts from where the button went down.
    view.m_mouseHooks.plot3DPress = [p](platform::Point device) {
        p->m_bRotating = 1;
        p->m_ptLastDrag = p->DeviceToLogical(device.x, device.y);
    };
    view.m_mouseHooks.plot3DMove = [p, v](platform::Point device, bool leftHeld) {
        p->m_bRotating = 0;
        p->m_bAngleChanged = 0;
        p->m_bPermuteRequest = 0;
        const platform::Point lp = p->DeviceToLogical(device.x, device.y);
        // The turning cursor shows over the box, widened by 16 pixels to the sides and top.
        const float f = p->m_fScaleX, g = p->m_fScaleY;
        v->m_bCustomCursor = float(CPlot3D::kBoxLeft) - 16 * f <= float(lp.x) &&
                             float(lp.x) <= float(CPlot3D::kBoxRight) + 16 * f && lp.y > CPlot3D::kBoxBottom - 1 &&
                             float(lp.y) <= float(CPlot3D::kBoxTop) + 16 * g;
        if (!leftHeld) return false;
        p->m_ptMouse = lp;
        if (!p->RotateByMouse()) return false;
        p->m_bRotating = 1;
        p->m_bAngleChanged = 1;
        return true;
    };
    view.m_mouseHooks.plot3DDblClk = [p](platform::Point device) {
        const platform::Point lp = p->DeviceToLogical(device.x, device.y);
        p->m_nSelected = p->HitTestPoint(lp.x, lp.y);
    };
    view.m_mouseHooks.plot3DWheel = [p](int delta) {
        p->m_bZoomRequest = 1;
        p->m_nZoomDelta = int16_t(std::clamp(delta, -32768, 32767));
    };
}

} // namespace qrx
