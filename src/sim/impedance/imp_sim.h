// The document's impedance circuit: element and wire tables, undo ring, ".imp" files, the
// circuit block of data files, the frequency grid and the simulated spectrum.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/gdi_types.h"
#include "sim/impedance/circuit_fit.h"
#include "sim/impedance/frequency_grid.h"
#include "sim/impedance/imp_element.h"
#include "sim/impedance/network_reduction.h"

namespace qrx {

inline constexpr int kImpUndoSnapshots = 51;

struct ImpUndoSnapshot {
    ImpCircuit circuit;
    std::string fileName;
};

// Pending editor command codes (ImpEditorCommand): set only through the document's
// CircuitCommand, carried out by the next drawing pass.
enum ImpEditorCommand : int {
    IMPCMD_NONE = 0,
    IMPCMD_UNDO = 1,
    IMPCMD_REDO = 2,
    IMPCMD_RANK = 3,
    IMPCMD_MOVE = 4,
    IMPCMD_CUT = 5,
    IMPCMD_PLACE_R = 6, // 6..10: R, C, L, W, Q
    IMPCMD_PLACE_Q = 10,
    IMPCMD_READ_FILE = 11,
    IMPCMD_SAVE_FILE = 12,
    IMPCMD_SIMULATE = 14,
    IMPCMD_FITTING = 15,
    IMPCMD_FITTING_STOP = 16,
    IMPCMD_CLEAR = 17,
    IMPCMD_MODE1 = 21, // 21..24: Mode1..Mode4, arranged as Rank
    IMPCMD_MODE4 = 24,
    IMPCMD_RIGHT = 26, // 26..29: Right, Left, Up, Down, moved as Move
    IMPCMD_DOWN = 29,
    IMPCMD_PLACE_CC = 31, // 31..35: CC, CD, OFD, FD, GI
    IMPCMD_PLACE_GI = 35,
};

// The editor's pens (solid): normal (1, black), heavy (32, black), eraser (64, white),
// highlight (16, red); widths in circuit units.
const platform::Pen& ImpNormalPen();
const platform::Pen& ImpHeavyPen();
const platform::Pen& ImpEraserPen();
const platform::Pen& ImpHighlightPen();

// True for the codes that place an element (6..10, 31..35).
bool IsPlaceCommand(int command);

// Selection and mode state of the circuit editor that reading a circuit resets.
struct ImpEditorState {
    int rankMode = 0;
    int direction = 0; // 0 none, 1 right, 2 left, 3 up, 4 down
    int selectedElement = 0;
    int selectedWire = 0;
    int highlight = 0;    // grabbed segment k of the selected wire (point k-1 to k)
    int segmentState = 0; // 1 grabbed, 2 moving, 3 stopped (the mouse left the area)
    int dragging = 0;     // the dragged element
    int dragFlag = 0;
    platform::Point grab; // element position minus the mouse point
    int hoverRight = 0, hoverLeft = 0;
    int armedRight = 0, armedLeft = 0;
    int targetRight = 0, targetLeft = 0;
};

// What the view hands over between drawing passes: a flag and the device point.
struct ImpRequest {
    int flag = 0;
    platform::Point point;
    unsigned order = 0; // when it came, counted over all the requests
};

// A message the editor shows at a circuit point until its time is up (the drawing passes
// in between draw it again; the idle pass clears it).
struct ImpEditorMessage {
    std::string text;
    platform::Point at;
    platform::COLORREF color = 0;
    uint32_t until = 0; // tick count at which it goes
    bool active = false;
};

class CImpSim : public ImpCircuit {
public:
    CImpSim();

    // Circuit.
    void ClearCircuit();
    // Adds the element named by the pending command (6..10: R, C, L, W, Q; 31..35: CC, CD,
    // OFD, FD, GI) as slot n + 1. 0 when the command names no element (it is then reset) or
    // the circuit already holds 17 user elements (alarm and "Inform" box).
    int AddElement();
    void ResetBounds(int element);
    void ElementImpedance(int element, float w, float sqrtW);

    // Undo ring: snapshot 0 is the newest; m_nUndoPos is the one on show.
    void ClearUndo();
    void PushUndo();
    // 1 steps back (Undo), 0 forward (Redo); 1 when the circuit changed, 0 when refused.
    int UndoRedo(int back);

    // The file dialog for ".imp" files (1: Open, 0: Save As); on OK the chosen path becomes
    // m_strFileName and 1 is returned, else 0.
    int ChooseImpFile(int open);
    // ".imp" files, by m_strFileName. Both return 1 on success and 0 after a message box.
    int SaveImpFile();
    int ReadImpFile();

    // Takes the circuit of a loaded data file: counts and every slot, with the records of
    // elements 0 .. count repaired (RepairDataFileElement); the undo ring restarts from it, the saved values take the parameter values,
    // the pending command, the editor selection and the own-settings flag are cleared.
    // 0 (nothing changed) when the counts do not fit the tables.
    int TakeDataFileCircuit(const ImpCircuit& circuit);

    // Simulation. PrepareFrequencyGrid orders the range, replaces a non-positive point
    // density by 12, counts the points (refusing a count outside 2..2600 with "total n out
    // of range"), sets the range [0, n) and fills the grid; 1 on success.
    int PrepareFrequencyGrid();
    void MakeFrequencyGrid();
    // Impedance of every point in [m_nFirst, m_nEnd) into m_fSimRe / m_fSimIm (1-based).
    // The reduction of the present wiring is recorded at its first point and replayed at the
    // others (and in later calls while the wiring stays), unless m_bReplayReduction is off;
    // the values are those of ReduceNetwork at every point.
    void Simulate();
    // The circuit's impedance from the current element impedances into m_fResultRe/Im.
    void ReduceNetwork();

    void ClearEditorSelection() { m_editor = ImpEditorState{}; }

    // ---- drawing (imp_draw.cpp) --------------------------------------------------------
    // The editor's mapping on `dc`: circuit 0..10000 on both axes over the window
    // rectangle, y up; the printer's page when printing; font, metrics, terminals.
    void SetupMapping(platform::DeviceContext& dc);
    void DrawCircuit(platform::DeviceContext& dc);
    void DrawWires(platform::DeviceContext& dc);
    void DrawWire(platform::DeviceContext& dc, int wire);
    void DrawJunctions(platform::DeviceContext& dc);
    void DrawEndMarker(platform::DeviceContext& dc, int x, int y);
    // Mode 1 draws the element's glyph at (x, y) with the normal pen, mode 0 erases it.
    void DrawElementAt(platform::DeviceContext& dc, int element, int x, int y, int mode);
    void DrawGlyph(platform::DeviceContext& dc, int type, int x, int y);
    void MarkShorted();
    // "0", "Great" or "%10.4g" without leading blanks.
    const std::string& FormatValue(float v);
    // Drops '+' and leading zeros of the exponent in place; the length (at most 30).
    static int CompactExponent(std::string& text);
    // 1 left terminal, 2 right terminal, i element body or left part, i + 100 right end
    // zone, 0 nothing; `device` is a client point.
    int HitTest(platform::Point device) const;
    platform::Point DeviceToCircuit(platform::Point device) const;

    // ---- routing and arrangement (imp_route.cpp) ---------------------------------------
    void RouteWire(int wire);
    void RouteAllWires();
    void Arrange();
    // Columns from the left terminal; the column count, or -1 when the left terminal is
    // wired straight to the right one (nothing is arranged).
    int AssignColumns();
    void AssignRows();
    void MoveCircuit();

    // ---- editor (imp_editor.cpp) -------------------------------------------------------
    // One drawing pass: mapping, then the pending work.
    void Draw(platform::DeviceContext& dc);
    void RunPendingCommand(platform::DeviceContext& dc);
    // The fit of the pending Fitting command, with its progress shown on `dc`.
    void RunFit(platform::DeviceContext& dc);
    // Requests from the view (device points). Each returns true when the view should redraw.
    bool RequestButtonDown(platform::Point device);
    bool RequestButtonUp(platform::Point device);
    bool RequestDoubleClick(platform::Point device);
    bool RequestMouseMove(platform::Point device);
    bool RequestKey(int scanCode);
    // An element waits to be placed, is dragged, or a segment or a link is being drawn.
    bool IsPlacingOrMoving() const;

    void OnButtonDown(platform::DeviceContext& dc, platform::Point circuit);
    void OnButtonUp(platform::DeviceContext& dc, platform::Point circuit);
    void OnMouseMove(platform::DeviceContext& dc, platform::Point circuit);
    void EditElement(platform::DeviceContext& dc, platform::Point circuit);
    // 1 when the wire (a, b) was added; refusals show their message.
    int AddWire(platform::DeviceContext& dc, int a, int b);
    void DeleteElement(int element);
    void DeleteWire(int wire);
    void CleanWires();
    void Cut();
    int HitBody(int x, int y);
    int HitWireSegment(int x, int y) const;
    void FindElementEnd(int x, int y, int& right, int& left) const;
    void FindWires(int x, int y);
    void InsertIntoWires(platform::DeviceContext& dc, int element);
    // Moves `p` clear of every element but `self`; false when it cannot be placed there.
    bool KeepClear(platform::Point& p, int self);
    int CheckCircuit();
    void Alarm();
    void ShowEditorMessage(platform::DeviceContext& dc, platform::Point at, const std::string& text,
                           platform::COLORREF color);
    // Ends a message whose time is up; true when one ended (the view should redraw).
    bool ExpireEditorMessage();
    // Adds `end` to the link list of `owner` (a signed end); false when the list is full.
    bool AppendLink(int owner, int end);
    // Replaces `from` by `to` in the link list of the signed end `owner`.
    void ReplaceLink(int owner, int from, int to);
    // The link list of a signed end (left list for a negative end).
    int32_t* LinkList(int end, int32_t** count);
    // 1 when the circuit can be simulated: terminals joined through at least one element.
    int IsCircuitComplete() const;

    std::string m_strFileName;
    std::array<int, kImpElementSlots> m_nShortMark{};
    std::array<std::array<float, kImpMaxParams>, kImpElementSlots> m_fSavedValue{};

    std::vector<ImpUndoSnapshot> m_undo; // kImpUndoSnapshots entries
    int m_nUndoPos = 0;
    int m_nUndoType = 0;  // type of element 3 in snapshot m_nUndoPos
    int m_nUndoWires = 0; // wire count of snapshot m_nUndoPos

    int m_nPendingCommand = 0;
    ImpEditorState m_editor;
    int m_bStatusLine = 0; // the fit status line (on once a fit ran or stopped)
    int m_bOwnSettings = 0;

    float m_fLowFreq = 0.01f;
    float m_fHighFreq = 1000.0f;
    float m_fPerDecade = 12.0f;
    int m_nResultMode = 0;
    float m_fBestError = 1e20f;
    int m_nFitTimeMs = 0;

    int m_nPoints = 0;
    int m_nFirst = 0;
    int m_nEnd = 0;
    // 1-based, kImpMaxPoints + 1 entries each.
    std::vector<float> m_fW;
    std::vector<float> m_fSqrtW;
    std::vector<float> m_fSimRe;
    std::vector<float> m_fSimIm;

    // Drawing state: the view's window rectangle and printing flag, set before each pass.
    int m_bPrinting = 0;
    platform::Rect m_rcWindow{0, 0, 640, 480};
    float m_fAspect = 1.0f; // s: width / height
    float m_fFx = 1.0f;     // circuit units per device unit
    float m_fFy = 1.0f;
    platform::Font m_font;
    int m_nCharWidth = 0;  // cw
    int m_nLineHeight = 0; // lh
    std::string m_szText;  // the formatted number

    // Editor requests and state.
    ImpRequest m_reqDown, m_reqUp, m_reqMove, m_reqDblClick;
    unsigned m_nRequestCount = 0; // numbers the requests in the order they came
    int m_nKeyCode = 0;
    platform::Point m_ptMouse;   // circuit
    platform::Point m_ptBandEnd; // the rubber band last drawn
    platform::Point m_ptPrevOutline, m_ptOutline;
    int m_nHits = 0;
    std::array<int, 10> m_nHitWire{}; // slots 1..9
    int m_bFitDeferred = 0;
    int m_bFileChosen = 0;
    int m_nLastAddWire = 0;
    ImpEditorMessage m_message;
    // Column and row per element slot of the last arrangement.
    std::array<int, kImpElementSlots> m_nColumn{};
    std::array<int, kImpElementSlots> m_nRow{};

    // What the editor asks of the program around it: the main window's command (Exit after
    // a simulation). Unset: nothing happens.
    std::function<void(int id)> m_sendCommand;
    // Puts what a pass has drawn so far on screen (a fit shows its progress this way while
    // it runs inside the pass). Unset: the drawing shows when the pass ends.
    std::function<void()> m_showDrawing;

    // Measured data, fit range and search state of a fit.
    ImpFitState m_fit;

    float m_fResultRe = 0;
    float m_fResultIm = 0;
    // True when the last point needed nodal analysis because the rewrites stopped short.
    bool m_bLastNodal = false;
    // Simulate replays a recorded reduction (on) or reduces every point in full (off).
    bool m_bReplayReduction = true;

    // The wiring the recorded reduction belongs to: the element count and every link list.
    struct Wiring {
        int n = -1;
        int32_t count[kImpElementSlots][2] = {};
        int32_t end[kImpElementSlots][2][kImpMaxLinks] = {};
    };
    // What Simulate did with the reduction: recordings made, and points replayed.
    long m_nReductionRecordings = 0;
    long m_nReplayedPoints = 0;

private:
    void TakeSnapshot(int position);
    // True when elements 0..n are wired as the recording was made.
    bool SameWiring(int n) const;
    // Reduces the point in full while recording, then checks the replay against it.
    void RecordReduction();
    // The point's impedance by the recording, or in full when it does not apply.
    void ReplayReduction();
    ImpNetworkReducer m_reducer;
    ImpReductionProgram m_program;
    Wiring m_recordedWiring;
};

} // namespace qrx
