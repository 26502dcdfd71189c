// One window on an open document: the document, its command target (the document's message
// map), the child frame and the plot view. Window > New Window opens further windows on the
// same document; they share the document, its command target and its frame link, and the
// document closes with the last of them.
#pragma once

#include <functional>
#include <memory>

#include "app/child_frame.h"
#include "document/idle_update.h"
#include "document/lb_doc.h"
#include "platform/ui/command.h"
#include "view/plot/lb_view.h"

namespace qrx {

class CMainFrame;

struct DocWindow {
    std::shared_ptr<CLbDoc> doc;
    std::shared_ptr<platform::CommandTarget> docTarget;
    std::unique_ptr<CChildFrame> frame;
    std::unique_ptr<CLbView> view; // the plot view
    std::shared_ptr<DocFrameLink> frameLink;
    bool closePending = false; // closed by a command of its own: removed at the next idle
};

// The document's message map: the commands of the parts that are built, and the update rules
// of its commands. `handled` tells whether any target of the routing chain runs a command;
// a command nobody runs stays greyed whatever its rule says. `leaveEditor` runs before every
// command that loads data into the window (IsDataLoadCommand); the command goes on only when
// it returns true.
std::unique_ptr<platform::CommandTarget> MakeDocumentCommandTarget(CLbDoc& doc, std::function<bool(int)> handled,
                                                                   std::function<bool()> leaveEditor = {});

// The document's commands that put new data in its window (a file, a run, a simulation, the
// retrieve file): the circuit editor must be left before them.
bool IsDataLoadCommand(int id);

// Connects the plot view to the document's circuit editor: its paint pass, its keys and its
// mouse events (through the entries of sim/impedance/circuit_view_entry.h).
void InstallCircuitEditorView(CLbView& view, CLbDoc& doc);

// Gives the plot view its interactive 3-D impedance plot: one pipeline per view, built and torn
// down by the view's update, sized with the view and drawn into printed pages. Installed
// before the drawn plot, so that it goes after it.
void InstallVtkZplotView(CLbView& view, CLbDoc& doc);

// Connects the plot view to the program's one surface plot of a probe image: its loading and
// drawing, and the view's press, drag, double click and wheel while the plot takes input.
void InstallSurfacePlotView(CLbView& view);

// Gives the plot view its drawn 3-D impedance plot: the plot object, its draw, and its press,
// move (turn and cursor), double click (picking) and wheel.
void InstallPlot3DView(CLbView& view);

} // namespace qrx
