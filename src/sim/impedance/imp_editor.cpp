// The circuit editor. Commands, mouse events and keys only record a request; the next
// drawing pass carries out at most one mouse request, the key and the pending command,
// then draws the circuit, its wires and the status line. Placing, selecting, moving,
// linking, dropping an element onto wires, dragging a wire segment and deleting live here,
// with the wire cleanup, the editor's messages and signal, and the check before a
// simulation.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "commands/command_ids.h"
#include "document/ui_mode_flags.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "sim/impedance/element_dialogs.h"
#include "sim/impedance/imp_sim.h"

namespace qrx {

namespace {

using platform::DeviceContext;
using platform::Point;
using platform::RGB;

constexpr platform::COLORREF kBlue = RGB(0, 0, 255);
constexpr platform::COLORREF kRed = RGB(255, 0, 0);
constexpr platform::COLORREF kDarkRed = RGB(190, 0, 0);
// How long an editor message stays on the drawing.
constexpr uint32_t kMessageMs = 2000;

int Trunc(double v) { return platform::TruncHeld<int>(v); }

// Parameter count of each element type 1..10.
constexpr int kParamCount[11] = {0, 1, 1, 1, 1, 2, 3, 3, 2, 2, 2};

// Removes the first `value` from a link list; later entries move down.
void RemoveLink(int32_t* list, int32_t& count, int value)
{
    // Link lists are 1-based: entries sit in 1..count and slot 0 is left out. The clamp keeps a
    // damaged count from driving the loop past the array.
    const int c = std::clamp(int(count), 0, kImpMaxLinks);
    for (int i = 1; i <= c; ++i) {
        if (list[i] != value) continue;
        for (int j = i; j < c; ++j) list[j] = list[j + 1];
        // The freed last slot is zeroed; with {5, -4, 7} in slots 1..3, removing -4 leaves {5, 7,
        // 0} and a count of 2. A later duplicate of the value stays in the list.
        list[c] = 0;
        count = c - 1;
        return;
    }
}

// UTF-8 to the ANSI code page; characters it cannot hold become '?'.
std::string ToAnsi(const std::string& utf8)
{
    // Text that converts as a whole takes this short way. Otherwise the loop below converts one
    // character at a time, so a single unsupported character costs one '?' and not the whole text.
    if (auto whole = platform::Utf8ToCp1252(utf8)) return *whole;
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        size_t len = 1;
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many bytes the character takes. A plain ASCII byte or a stray
        // continuation byte falls through with a length of 1, so the loop still moves on.
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        // A sequence cut short at the end of the text must not reach past it.
        len = std::min(len, utf8.size() - i);
        const auto one = platform::Utf8ToCp1252(utf8.substr(i, len));
        out += one ? *one : std::string("?");
        i += len;
    }
    return out;
}

} // namespace

// The place commands lie in two separate ranges. OnMouseMove relies on the same split when it
// turns the command into an element type.
bool IsPlaceCommand(int command)
{
    return (command >= IMPCMD_PLACE_R && command <= IMPCMD_PLACE_Q) ||
           (command >= IMPCMD_PLACE_CC && command <= IMPCMD_PLACE_GI);
}

// ---------------------------------------------------------------------------------------
// Requests from the view.

bool CImpSim::RequestButtonDown(Point device)
{
    // There is one slot per kind of request, so a second press before the next pass replaces the
    // first. The order stamp comes from a counter shared by the three button requests, which lets
    // RunPendingCommand tell a press before a release from one after it.
    m_reqDown = {1, device, ++m_nRequestCount};
    return true;
}

bool CImpSim::RequestButtonUp(Point device)
{
    m_reqUp = {1, device, ++m_nRequestCount};
    return true;
}

bool CImpSim::RequestDoubleClick(Point device)
{
    m_reqDblClick = {1, device, ++m_nRequestCount};
    return true;
}

bool CImpSim::RequestMouseMove(Point device)
{
    // Moves carry no order stamp: the latest position simply replaces the one still waiting.
    m_reqMove = {1, device};
    const int hit = HitTest(device);
    // A right end is reported as its element number plus 100 and a left end as the plain number.
    // With hoverRight at 5, a hit of 105 gives false, because that end is already the hovered one.
    if (hit != 0) return hit != m_editor.hoverRight + 100 && hit != m_editor.hoverLeft;
    // Away from the element ends, a move matters while something follows the mouse: a dragged
    // element, a grabbed wire segment, a link being drawn or an element waiting to be placed.
    return m_editor.dragging >= 3 || m_editor.segmentState != 0 || m_editor.armedRight != 0 ||
           m_editor.armedLeft != 0 || IsPlaceCommand(m_nPendingCommand);
}

bool CImpSim::RequestKey(int scanCode)
{
    // The code is stored even when the result is false, so the next drawing pass still acts on it.
    m_nKeyCode = scanCode;
    if (g_bImpFitRunning) {
        // Esc stops a running fit as Fitting Stop does: the pass that acts on the key comes
        // only after the fit's own pass.
        if (scanCode == 1) g_bImpFitStopRequest = 1;
        return scanCode == 1;
    }
    return scanCode == 83 || scanCode == 77 || scanCode == 75 || scanCode == 72 || scanCode == 80;
}

// Elements 1 and 2 are the circuit's fixed terminals, so a drag counts from element 3 up.
bool CImpSim::IsPlacingOrMoving() const { return IsPlaceCommand(m_nPendingCommand) || m_editor.dragging >= 3; }

// ---------------------------------------------------------------------------------------
// Signal and messages.

void CImpSim::Alarm()
{
    // Eight system beeps, as the editor's signal.
    for (int i = 0; i < 8; ++i) platform::Beep();
}

// Draws the text at once and also keeps it in m_message, because the pass redraws the circuit
// afterwards and must put the text back on top. A newer message replaces the older one and
// restarts the time.
void CImpSim::ShowEditorMessage(DeviceContext& dc, Point at, const std::string& text, platform::COLORREF color)
{
    Alarm();
    m_message.text = text;
    m_message.at = at;
    m_message.color = color;
    m_message.until = platform::GetClock().TickCount() + kMessageMs;
    m_message.active = true;
    const platform::COLORREF previous = dc.SetTextColor(color);
    dc.TextOut(at.x, at.y, text);
    dc.SetTextColor(previous);
}

bool CImpSim::ExpireEditorMessage()
{
    if (!m_message.active) return false;
    const uint32_t now = platform::GetClock().TickCount();
    // The signed difference keeps working when the tick counter wraps: with until at 0xFFFFFFF0
    // and now at 0x10 the difference is 32, so the message has expired. A plain comparison would
    // hold it far too long.
    if (static_cast<int32_t>(now - m_message.until) < 0) return false;
    // Clearing the flag makes the result true once per message, at the moment it runs out.
    m_message.active = false;
    return true;
}

// ---------------------------------------------------------------------------------------
// The drawing pass.

void CImpSim::Draw(DeviceContext& dc)
{
    // The mapping must be set first, as the drawing that follows uses circuit coordinates and not
    // device ones.
    SetupMapping(dc);
    RunPendingCommand(dc);
}

// Runs the whole fit inside one drawing pass and returns when Fit ends. Fit reports back through
// the three callbacks set here.
void CImpSim::RunFit(DeviceContext& dc)
{
    // The fit shows its progress on this pass's device context and serves the window's
    // messages (Stop above all) at most every 10 ms between trials.
    platform::PacedPump pump;
    m_fit.progress.text = [&dc](int x, int y, const std::string& text, platform::COLORREF color) {
        const platform::COLORREF previous = dc.SetTextColor(color);
        dc.TextOut(x, y, text);
        dc.SetTextColor(previous);
    };
    m_fit.progress.redraw = [this, &dc] {
        DrawCircuit(dc);
        DrawWires(dc);
    };
    // What the fit drew comes on screen when messages are served, every 40 ms at most:
    // showing the whole image costs more than many trials.
    uint32_t lastShow = platform::GetClock().TickCount();
    m_fit.progress.pump = [this, &pump, &lastShow] {
        if (!pump.Poll() || !m_showDrawing) return;
        const uint32_t now = platform::GetClock().TickCount();
        // Unsigned subtraction gives the true elapsed time even when the counter wraps between two
        // shows.
        if (now - lastShow < 40) return;
        lastShow = now;
        m_showDrawing();
    };
    Fit(*this);
    // The callbacks hold references to dc, pump and lastShow, which end with this call, so they
    // must be dropped before it returns.
    m_fit.progress = ImpFitProgress{};
}

// One drawing pass in a fixed order: at most one mouse request, then the key turned into a
// command, then the command, then the drawing. A command that cannot run yet stays in
// m_nPendingCommand and is tried again in the next pass.
void CImpSim::RunPendingCommand(DeviceContext& dc)
{
    // The fit starts in the pass after its command, so the toolbar can show it first.
    if (m_nPendingCommand == IMPCMD_FITTING && !m_bFitDeferred) {
        // This early return leaves the command and the waiting mouse requests as they are; with
        // the flag set, the next pass goes through to the fit.
        m_bFitDeferred = 1;
        return;
    }
    const int n = std::clamp(int(m_nElements), 0, kImpMaxElementCount);
    // The count starts at 2 for the two terminals so that it can be compared with m_nElements
    // below. With five elements, the three real ones must all be without a free parameter or carry
    // a short mark to reach 5.
    int fixedCount = 2;
    for (int k = 3; k <= n; ++k)
        if (m_elements[k].m_nFree == 0 || m_nShortMark[k]) ++fixedCount;

    // One mouse request per pass. A press and its release that both came before this pass
    // (a quick click) are carried out in the order they came, so the press still places
    // or grabs what the release then drops.
    const bool clickWaiting = m_reqDown.flag && m_reqUp.flag && m_reqDown.order < m_reqUp.order;
    // The chain is a priority list: double click, quick click, cut, release, press, move. What
    // loses here keeps its flag for a later pass, unless the chosen handler clears it.
    if (m_reqDblClick.flag) {
        // The request is taken before the dialog opens: a paint while it is open must not
        // open it a second time.
        m_reqDblClick.flag = 0;
        Alarm();
        EditElement(dc, DeviceToCircuit(m_reqDblClick.point));
    } else if (clickWaiting && m_nPendingCommand != IMPCMD_CUT && m_nKeyCode != 83) {
        // OnButtonDown clears the release request, so the release is copied first and carried out
        // from the copy.
        const ImpRequest up = m_reqUp;
        OnButtonDown(dc, DeviceToCircuit(m_reqDown.point));
        m_reqDown.flag = 0;
        Alarm();
        OnButtonUp(dc, DeviceToCircuit(up.point));
        m_reqUp.flag = 0;
    } else if (m_nPendingCommand == IMPCMD_CUT || m_nKeyCode == 83) {
        m_bStatusLine = 0;
        Cut();
        // With the key cleared here, the key switch below does not see it in the same pass.
        m_nKeyCode = 0;
        m_nPendingCommand = 0;
        Alarm();
    } else if (m_reqUp.flag) {
        Alarm();
        OnButtonUp(dc, DeviceToCircuit(m_reqUp.point));
        m_reqUp.flag = 0;
    } else if (m_reqDown.flag) {
        OnButtonDown(dc, DeviceToCircuit(m_reqDown.point));
        m_reqDown.flag = 0;
    } else if (m_reqMove.flag) {
        OnMouseMove(dc, DeviceToCircuit(m_reqMove.point));
        m_reqMove.flag = 0;
    }

    // A direction key becomes a move command, with command number = direction + 25; key 75, for
    // example, sets direction 2 and command 27. It replaces whatever command was pending.
    switch (m_nKeyCode) {
    case 72:
        m_editor.direction = 3;
        m_nPendingCommand = 28;
        break;
    case 75:
        m_editor.direction = 2;
        m_nPendingCommand = 27;
        break;
    case 77:
        m_editor.direction = 1;
        m_nPendingCommand = 26;
        break;
    case 80:
        m_editor.direction = 4;
        m_nPendingCommand = 29;
        break;
    case 1: m_nPendingCommand = IMPCMD_FITTING_STOP; break;
    default: break;
    }

    const int command = m_nPendingCommand;
    switch (command) {
    case IMPCMD_UNDO:
    case IMPCMD_REDO:
        Alarm();
        m_bStatusLine = 0;
        UndoRedo(command == IMPCMD_UNDO ? 1 : 0);
        m_nPendingCommand = 0;
        break;
    case IMPCMD_RANK:
    case 21:
    case 22:
    case 23:
    case 24:
        Alarm();
        PushUndo();
        Arrange();
        m_nPendingCommand = 0;
        break;
    case IMPCMD_MOVE:
    case 26:
    case 27:
    case 28:
    case 29:
        Alarm();
        MoveCircuit();
        m_nPendingCommand = 0;
        break;
    case IMPCMD_READ_FILE:
        // Until a file has been chosen the command stays pending and the pass just draws. Saving
        // waits in the same way.
        if (m_bFileChosen) {
            m_nPendingCommand = 0;
            PushUndo();
            if (ReadImpFile()) {
                PushUndo();
                m_bStatusLine = 0;
                m_editor.rankMode = 0;
            } else {
                Alarm();
            }
        }
        break;
    case IMPCMD_SAVE_FILE:
        if (m_bFileChosen) {
            SaveImpFile();
            m_nPendingCommand = 0;
            Alarm();
        }
        break;
    case IMPCMD_SIMULATE:
        // The command is cleared before CheckCircuit, because a paint while its message box is
        // open would otherwise start the simulation again.
        m_nPendingCommand = 0;
        m_bStatusLine = 0;
        if (CheckCircuit()) {
            StoreResults(*this, 1);
            dc.SelectObject(ImpEraserPen());
            dc.Rectangle(0, 0, 10000, 10000);
            dc.SelectObject(ImpNormalPen());
            if (m_sendCommand) m_sendCommand(ID_CIRCUIT_EXIT);
            // A successful simulation leaves here with the drawing wiped; a failed check goes on
            // and draws the circuit as usual.
            return;
        }
        break;
    case IMPCMD_FITTING:
        m_nPendingCommand = 0;
        if (LoadMeasuredData(*this)) {
            m_bFitDeferred = 0;
            m_fBestError = 1e20f;
            Alarm();
            // An earlier Stop leaves this request at 1, so it must be reset before the run or the
            // new fit would start with a stop already asked for.
            g_bImpFitStopRequest = 0;
            m_bStatusLine = 1;
            // RunFit blocks until the fit ends, so StoreResults sees the final state. Window
            // messages are served meanwhile, which is how a stop request gets in.
            RunFit(dc);
            StoreResults(*this, 2);
            m_bStatusLine = 1;
        } else {
            Alarm();
            platform::MessageBox("No data Available.", "Error", platform::MbButtons::Ok, platform::MbIcon::Warning);
        }
        // Reset on both paths, so the next fitting command again waits one pass before it starts.
        m_bFitDeferred = 0;
        break;
    case IMPCMD_FITTING_STOP:
        m_nKeyCode = 0;
        g_bImpFitRunning = 0;
        g_bImpFitStopRequest = 1;
        Alarm();
        m_nPendingCommand = 0;
        m_bStatusLine = 1;
        break;
    case IMPCMD_CLEAR:
        // During a fit the clear command is not dropped: it stays pending, because it is reset
        // only inside this branch.
        if (!g_bImpFitRunning) {
            PushUndo();
            ClearCircuit();
            // Nothing of the old circuit stays selected, dragged or armed.
            ImpEditorState cleared;
            // Just the arrange mode and the move direction outlive the clear; the rest of the
            // editor state returns to its defaults.
            cleared.rankMode = m_editor.rankMode;
            cleared.direction = m_editor.direction;
            m_editor = cleared;
            m_nPendingCommand = 0;
            m_bStatusLine = 0;
        }
        break;
    default: break;
    }

    // A key acts in one pass only. A place command, in contrast, stays pending over many passes
    // until a press places the element.
    m_nKeyCode = 0;
    DrawCircuit(dc);
    DrawWires(dc);

    if (m_bStatusLine) {
        dc.SetTextColor(kRed);
        std::string text = platform::Format("Error = %10.4g     ", double(m_fBestError));
        CompactExponent(text);
        dc.TextOut(1000, 9500, text);
        // The fit time is kept in milliseconds, so 1500 shows as 1.5 sec.
        dc.TextOut(3500, 9500, platform::Format("Time = %.1f sec     ", m_nFitTimeMs / 1000.0));
        if (fixedCount >= std::clamp(int(m_nElements), 0, kImpMaxElementCount)) {
            dc.SetTextColor(kDarkRed);
            dc.TextOut(3000, 9500, "All parameter be fixed .....");
        }
        dc.SetTextColor(kBlue);
    }
    // The message is drawn last, over circuit and wires, in every complete pass until
    // ExpireEditorMessage turns it off.
    if (m_message.active) {
        const platform::COLORREF previous = dc.SetTextColor(m_message.color);
        dc.TextOut(m_message.at.x, m_message.at.y, m_message.text);
        dc.SetTextColor(previous);
    }
}

// ---------------------------------------------------------------------------------------
// Mouse work.

void CImpSim::OnButtonDown(DeviceContext& dc, Point p)
{
    ImpEditorState& ed = m_editor;
    m_reqUp.flag = 0;
    // The old selection is drawn over with the eraser pen and then again normally, which removes
    // its highlight before the selection is dropped.
    if (ed.selectedWire) {
        dc.SelectObject(ImpEraserPen());
        DrawWire(dc, ed.selectedWire);
        dc.SelectObject(ImpNormalPen());
        DrawWire(dc, ed.selectedWire);
    }
    ed.selectedWire = ed.highlight = ed.segmentState = 0;
    ed.dragging = ed.selectedElement = ed.dragFlag = 0;

    if (IsPlaceCommand(m_nPendingCommand)) {
        if (AddElement()) {
            const int n = m_nElements;
            ed.hoverRight = ed.hoverLeft = ed.armedRight = ed.armedLeft = 0;
            // The new element takes the last number and is at once selected and dragged, so it
            // follows the mouse until the release.
            ed.dragging = ed.selectedElement = n;
            // The flag is set without any movement, so even a quick click lets OnButtonUp insert
            // the new element into a wire beneath it.
            ed.dragFlag = 1;
            // While placing, OnMouseMove sets the grab to (-200, -100), so a press at (5000, 5000)
            // puts the element at (4800, 4900), where its glyph was shown.
            Point pos{p.x + ed.grab.x, p.y + ed.grab.y};
            // KeepClear may shift pos to a free place, so the position is stored after the call
            // and not before.
            if (KeepClear(pos, n)) {
                m_elements[n].m_nX = pos.x;
                m_elements[n].m_nY = pos.y;
            } else {
                // Undoing the add is this simple because the element is the last one and has no
                // links yet; nothing needs renumbering.
                ClearElement(m_elements[n]);
                --m_nElements;
                ed.dragging = ed.selectedElement = ed.dragFlag = 0;
                DrawCircuit(dc);
                DrawWires(dc);
                ShowEditorMessage(dc, {pos.x, pos.y - 150}, "Disallow,again...", kDarkRed);
            }
        }
        m_nPendingCommand = 0;
        return;
    }

    ed.grab = {0, 0};
    ed.dragging = ed.selectedElement = HitBody(p.x, p.y);
    // A hit on a body clears the hovered ends first, so this press drags the element and does not
    // start a link.
    if (ed.selectedElement >= 3) ed.hoverRight = ed.hoverLeft = ed.armedRight = ed.armedLeft = 0;
    ed.armedRight = ed.armedLeft = 0;
    const int n = m_nElements;
    // A link starts from the end that the last mouse move recorded as hovered, not from the press
    // point. The range test drops a number that no longer names an element.
    if (ed.hoverRight >= 1 && ed.hoverRight <= n) ed.armedRight = ed.hoverRight;
    if (ed.hoverLeft >= 1 && ed.hoverLeft <= n) ed.armedLeft = ed.hoverLeft;
    ed.hoverRight = ed.hoverLeft = 0;
    const int hit = HitWireSegment(p.x, p.y);
    if (hit) {
        PushUndo();
        ed.hoverRight = ed.hoverLeft = ed.armedRight = ed.armedLeft = 0;
        // The hit packs both numbers: 305 means wire 3 and the segment from route point 4 to point
        // 5. A wire hit also takes back any end armed just above.
        ed.selectedWire = hit / 100;
        ed.highlight = hit % 100;
        const CImpWire& w = m_wires[ed.selectedWire];
        dc.SelectObject(ImpHighlightPen());
        dc.MoveTo(w.m_nPx[ed.highlight - 1], w.m_nPy[ed.highlight - 1]);
        dc.LineTo(w.m_nPx[ed.highlight], w.m_nPy[ed.highlight]);
        dc.SelectObject(ImpNormalPen());
        // The segment states are 0 for none, 1 for grabbed but not moved, 2 for moved and 3 for
        // taken out of the drawing area, after which it stops following.
        ed.segmentState = 1;
    }
}

// Handles one kind of movement by priority: placing, then dragging an element, then hovering or
// linking, then a grabbed wire segment. The first two return early.
void CImpSim::OnMouseMove(DeviceContext& dc, Point p)
{
    ImpEditorState& ed = m_editor;
    if (IsPlaceCommand(m_nPendingCommand)) {
        ed.grab = {-200, -100};
        m_ptMouse = p;
        // The two command ranges lead to one numbering of element types: the first range subtracts
        // 5, the second 25. Changing the command numbers means changing these offsets.
        const int type = m_nPendingCommand <= IMPCMD_PLACE_Q ? m_nPendingCommand - 5 : m_nPendingCommand - 25;
        dc.SelectObject(ImpNormalPen());
        DrawGlyph(dc, type, p.x + ed.grab.x, p.y + ed.grab.y);
        return;
    }
    const int d = ed.dragging;
    if (d >= 3 && d <= m_nElements) {
        ed.dragFlag = 1;
        if (ed.selectedWire) {
            dc.SelectObject(ImpEraserPen());
            DrawWire(dc, ed.selectedWire);
            dc.SelectObject(ImpNormalPen());
            DrawWire(dc, ed.selectedWire);
            ed.selectedWire = ed.highlight = 0;
        }
        DrawElementAt(dc, d, m_ptPrevOutline.x, m_ptPrevOutline.y, 0);
        // Two outline positions are kept. The last two are passed to DrawElementAt with 0 before
        // the new one is drawn with 1, and OnButtonUp does the same with both.
        m_ptPrevOutline = m_ptOutline;
        m_ptOutline = {p.x + ed.grab.x, p.y + ed.grab.y};
        DrawElementAt(dc, d, m_ptPrevOutline.x, m_ptPrevOutline.y, 0);
        if (m_ptOutline.x < 100 || m_ptOutline.x > 9600 || m_ptOutline.y < 200 || m_ptOutline.y > 9800) {
            // Dragged off the drawing: the element goes.
            PushUndo();
            DeleteElement(d);
            ed.armedRight = ed.armedLeft = 0;
            // Deleting shifts the numbers of later elements down, so the drag must end here or it
            // would carry on with a different element.
            ed.dragging = ed.selectedElement = 0;
        } else {
            DrawElementAt(dc, d, m_ptOutline.x, m_ptOutline.y, 1);
        }
        return;
    }

    m_ptMouse = p;
    const bool armed = ed.armedRight || ed.armedLeft;
    // While a link is being drawn, the end under the mouse goes to the target fields; otherwise it
    // goes to the hover fields. The references let the search and the markers below serve both
    // cases.
    int& right = armed ? ed.targetRight : ed.hoverRight;
    int& left = armed ? ed.targetLeft : ed.hoverLeft;
    right = left = 0;
    FindElementEnd(p.x, p.y, right, left);
    if (right) {
        const CImpElement& e = m_elements[right];
        DrawEndMarker(dc, e.m_nX + (right == 1 ? 108 : 408), e.m_nY);
    }
    if (left) {
        const CImpElement& e = m_elements[left];
        DrawEndMarker(dc, e.m_nX + (left == 2 ? -200 : -8), e.m_nY);
    }
    if (armed) {
        // Dropping the wire selection also keeps the segment code at the end of this method from
        // running during a link.
        ed.selectedWire = ed.highlight = 0;
        // An element is 400 wide with its left end at its own position, so the right end lies at x
        // + 400; terminal 1 has it at x + 50. The stub runs 150 outwards before the band turns to
        // the mouse.
        Point from;
        Point stubEnd;
        if (ed.armedRight) {
            const CImpElement& e = m_elements[ed.armedRight];
            from = {e.m_nX + (ed.armedRight == 1 ? 50 : 400), e.m_nY};
            stubEnd = {from.x + 150, from.y};
        } else {
            const CImpElement& e = m_elements[ed.armedLeft];
            from = {e.m_nX, e.m_nY};
            stubEnd = {from.x - 150, from.y};
        }
        dc.SelectObject(ImpNormalPen());
        dc.MoveTo(from);
        dc.LineTo(stubEnd);
        // The point (0, 0) stands for no band drawn yet, so there is nothing to erase.
        if (m_ptBandEnd.x != 0 || m_ptBandEnd.y != 0) {
            dc.SelectObject(ImpEraserPen());
            dc.MoveTo(stubEnd);
            dc.LineTo(m_ptBandEnd);
            dc.SelectObject(ImpNormalPen());
        }
        m_ptBandEnd = p;
        dc.MoveTo(stubEnd);
        dc.LineTo(p);
    }

    // A grabbed wire segment follows the mouse across its run.
    if (ed.segmentState >= 1 && ed.segmentState < 3 && ed.selectedWire >= 1 && ed.selectedWire <= m_nWires) {
        CImpWire& w = m_wires[ed.selectedWire];
        auto& X = w.m_nPx;
        auto& Y = w.m_nPy;
        int c = std::clamp(int(w.m_nPoints), 0, kImpMaxRoutePoints);
        int k = ed.highlight;
        // Extra bends are made just once, on the first move of a grabbed segment; from state 2 on,
        // the two points of the segment simply follow.
        if (ed.segmentState == 1) {
            const bool first = k == 2, last = k == c;
            // An end segment needs one more route point. When the route is full the drag is
            // refused and ended, though the wire itself stays selected.
            if ((first || last) && c >= kImpMaxRoutePoints) {
                Alarm();
                const Point mid{(X[k - 1] + X[k]) / 2, (Y[k - 1] + Y[k]) / 2};
                ShowEditorMessage(dc, mid, "The twist is too many!", kDarkRed);
                m_reqMove.flag = 0;
                ed.highlight = ed.segmentState = 0;
                return;
            }
            if (first) {
                // A bend keeps the wire's stub where it leaves the element.
                for (int i = c + 1; i >= 3; --i) {
                    // Points from 2 on move up by one, from the top down so that none is
                    // overwritten. Route A B C D becomes A A B C D, and the grabbed segment is now
                    // points 2 to 3; moving it leaves point 1 at the element.
                    X[i] = X[i - 1];
                    Y[i] = Y[i - 1];
                }
                X[2] = X[1];
                Y[2] = Y[1];
                ++c;
                k = 3;
            } else if (last) {
                // At the other end the last point is doubled. The grabbed segment keeps its index,
                // and the copy behind it stays at the element.
                X[c + 1] = X[c];
                Y[c + 1] = Y[c];
                ++c;
            }
            w.m_nPoints = c;
            ed.highlight = k;
        }
        ed.segmentState = 2;
        // Outside this area the route keeps its last shape, and state 3 shuts out further moves
        // until the release.
        if (p.x < 350 || p.x > 9650 || p.y < 200 || p.y > 9800) {
            ed.segmentState = 3;
        } else if (X[k - 1] == X[k]) {
            // Equal x means a vertical segment, which moves sideways only; a horizontal one moves
            // up and down. The neighbouring segments stretch and stay at right angles.
            X[k - 1] = X[k] = p.x;
        } else {
            Y[k - 1] = Y[k] = p.y;
        }
        dc.SelectObject(ImpHighlightPen());
        dc.MoveTo(X[k - 1], Y[k - 1]);
        dc.LineTo(X[k], Y[k]);
        dc.SelectObject(ImpNormalPen());
    }
}

void CImpSim::OnButtonUp(DeviceContext& dc, Point p)
{
    ImpEditorState& ed = m_editor;
    m_reqDown.flag = 0;
    m_ptMouse = p;

    if (ed.segmentState && ed.selectedWire >= 1 && ed.selectedWire <= m_nWires) {
        PushUndo();
        CImpWire& w = m_wires[ed.selectedWire];
        auto& X = w.m_nPx;
        auto& Y = w.m_nPy;
        // Runs only after a real move. Each round removes one point and searches again, because
        // dropping one bend can line up others; it ends when no three points in a row agree within
        // 20.
        while (ed.segmentState == 2 || ed.segmentState == 3) {
            // Drop a bend whose three points run straight on.
            const int c = std::clamp(int(w.m_nPoints), 0, kImpMaxRoutePoints);
            int found = 0;
            bool inX = false;
            for (int k = 1; k <= c - 2; ++k) {
                if (std::abs(X[k] - X[k + 1]) < 20 && std::abs(X[k + 1] - X[k + 2]) < 20) {
                    found = k;
                    inX = true;
                    break;
                }
                if (std::abs(Y[k] - Y[k + 1]) < 20 && std::abs(Y[k + 1] - Y[k + 2]) < 20) {
                    found = k;
                    break;
                }
            }
            if (!found) break;
            // The first point takes the third's coordinate before the middle one is dropped. With
            // x at 1000, 1010 and 1015, the segment left has 1015 at both ends; otherwise the
            // tests for equal x elsewhere would treat it as horizontal.
            if (inX) X[found] = X[found + 2];
            else Y[found] = Y[found + 2];
            for (int i = found + 1; i < c; ++i) {
                X[i] = X[i + 1];
                Y[i] = Y[i + 1];
            }
            w.m_nPoints = c - 1;
        }
        // The wire stays selected after the release, so a following cut can delete it.
        ed.highlight = ed.segmentState = 0;
    } else if (ed.segmentState) {
        ed.highlight = ed.segmentState = 0;
    } else if (ed.dragging >= 3 && ed.dragging <= m_nElements) {
        const int d = ed.dragging;
        CImpElement& e = m_elements[d];
        DrawElementAt(dc, d, m_ptPrevOutline.x, m_ptPrevOutline.y, 0);
        DrawElementAt(dc, d, m_ptOutline.x, m_ptOutline.y, 0);
        const Point old{e.m_nX, e.m_nY};
        Point pos{p.x + ed.grab.x, p.y + ed.grab.y};
        // The new position is entered on trial. KeepClear ignores the element itself, may shift
        // pos, and on refusal the old position is put back.
        e.m_nX = pos.x;
        e.m_nY = pos.y;
        if (!KeepClear(pos, d)) {
            e.m_nX = old.x;
            e.m_nY = old.y;
            ed.dragging = 0;
            Alarm();
            DrawCircuit(dc);
            DrawWires(dc);
            ShowEditorMessage(dc, {old.x, old.y - 150}, "The target is not appropriate...", kDarkRed);
            return;
        }
        e.m_nX = pos.x;
        e.m_nY = pos.y;
        PushUndo();
        m_ptMouse = pos;
        // The flag is set by placing or by a drag move. A plain click on an element therefore
        // neither inserts it into a wire nor reroutes its wires.
        if (ed.dragFlag) {
            --ed.dragFlag;
            if (e.m_nLeftCount == 0 && e.m_nRightCount == 0) {
                // FindWires fills the hit list that InsertIntoWires then reads, so the two calls
                // belong together in this order.
                FindWires(pos.x, pos.y);
                if (m_nHits) InsertIntoWires(dc, d);
            } else {
                for (int w = 1; w <= m_nWires; ++w)
                    if (std::abs(m_wires[w].m_nFrom) == d || std::abs(m_wires[w].m_nTo) == d) RouteWire(w);
            }
        }
        if (ed.armedRight == d || ed.armedLeft == d) ed.armedRight = ed.armedLeft = 0;
    } else if (ed.armedRight || ed.armedLeft) {
        // A link being drawn: the wire goes to the end under the mouse.
        dc.SelectObject(ImpEraserPen());
        if (m_ptBandEnd.x != 0 || m_ptBandEnd.y != 0) {
            dc.MoveTo(m_ptMouse);
            dc.LineTo(m_ptBandEnd);
        }
        dc.SelectObject(ImpNormalPen());
        ed.targetRight = ed.targetLeft = 0;
        // The target is searched again at the release point and does not rely on the last mouse
        // move.
        FindElementEnd(m_ptMouse.x, m_ptMouse.y, ed.targetRight, ed.targetLeft);
        struct Pair {
            int a, b;
        };
        std::vector<Pair> tries;
        const int tr = ed.targetRight, tl = ed.targetLeft, sr = ed.armedRight, sl = ed.armedLeft;
        // Ends are written as signed numbers: n is the right end of element n and -n its left end.
        // Drawing from the right end of 3 to the left end of 5 gives the pair (3, -5). An end is
        // not linked to itself.
        if (tr && sr && tr != sr) tries.push_back({tr, sr});
        if (tr && sl) tries.push_back({tr, -sl});
        if (tl && sr) tries.push_back({sr, -tl});
        if (tl && sl && tl != sl) tries.push_back({-sl, -tl});
        for (const Pair& t : tries) {
            m_nLastAddWire = AddWire(dc, t.a, t.b);
            if (m_nLastAddWire == 1) {
                // AddWire makes the wire but not its links, so both ends are entered in each
                // other's lists here. It has already refused a full list, so both entries fit.
                AppendLink(t.a, t.b);
                AppendLink(t.b, t.a);
                PushUndo();
            }
        }
        ed.armedRight = ed.armedLeft = ed.targetRight = ed.targetLeft = 0;
    }
    // Only the drag ends; selectedElement stays, so a cut after the release still knows its
    // element.
    ed.dragging = 0;
}

// ---------------------------------------------------------------------------------------
// Element and wire edits.

int32_t* CImpSim::LinkList(int end, int32_t** count)
{
    // The sign picks the side: a negative end gives the left list of the element, a positive one
    // the right list. Zero or a number beyond the table gives null, and then the count pointer is
    // left untouched.
    const int a = std::abs(end);
    if (end == 0 || a > kImpMaxElementCount) return nullptr;
    CImpElement& e = m_elements[a];
    if (count) *count = end < 0 ? &e.m_nLeftCount : &e.m_nRightCount;
    return end < 0 ? e.m_nLeft.data() : e.m_nRight.data();
}

bool CImpSim::AppendLink(int owner, int end)
{
    int32_t* count = nullptr;
    int32_t* list = LinkList(owner, &count);
    // A full list or a bad count refuses the entry, leaving the list as it was.
    if (!list || *count >= kImpMaxLinks || *count < 0) return false;
    list[++*count] = end;
    return true;
}

// Swaps the first matching entry in place, so the count and the order of the other links stay the
// same. Without a match nothing changes.
void CImpSim::ReplaceLink(int owner, int from, int to)
{
    int32_t* count = nullptr;
    int32_t* list = LinkList(owner, &count);
    if (!list) return;
    for (int i = 1; i <= std::clamp(int(*count), 0, kImpMaxLinks); ++i)
        if (list[i] == from) {
            list[i] = to;
            return;
        }
}

int CImpSim::AddWire(DeviceContext& dc, int a, int b)
{
    // Terminal 1 has no left end and terminal 2 no right end. Terminal 1 accepts left ends and
    // terminal 2 right ends, but not each other: (1, -3) and (3, -2) pass, while (1, 3), (-3, -2)
    // and (1, -2) are refused.
    const bool terminalEnd = a == -1 || b == -1 || a == 2 || b == 2;
    const bool toRightTerminal = (a == -2 && b < 0) || (a < 0 && b == -2);
    const bool fromLeftTerminal = (a == 1 && b > 0) || (a > 0 && b == 1);
    const bool terminals = (a == 1 && b == -2) || (a == -2 && b == 1);
    if (a == 0 || b == 0 || terminalEnd || toRightTerminal || fromLeftTerminal || terminals) {
        ShowEditorMessage(dc, {5000, 9000}, "Can not Allow!", kRed);
        return 0;
    }
    bool repeat = false;
    for (int w = 1; w <= m_nWires && !repeat; ++w) {
        const CImpWire& wire = m_wires[w];
        repeat = (wire.m_nFrom == a && wire.m_nTo == b) || (wire.m_nFrom == b && wire.m_nTo == a);
    }
    int32_t* ac = nullptr;
    const int32_t* al = LinkList(a, &ac);
    // An indirect link counts as a repeat too: if an end already linked to a also lists b, the two
    // are joined and a second wire would add nothing.
    for (int i = 1; al && i <= std::clamp(int(*ac), 0, kImpMaxLinks) && !repeat; ++i) {
        int32_t* ec = nullptr;
        const int32_t* el = LinkList(al[i], &ec);
        for (int j = 1; el && j <= std::clamp(int(*ec), 0, kImpMaxLinks); ++j)
            if (el[j] == b) repeat = true;
    }
    if (repeat) {
        const CImpElement& e = m_elements[std::abs(a)];
        const Point at = a < 0 ? Point{e.m_nX - 300, e.m_nY - 200} : Point{e.m_nX + 500, e.m_nY - 200};
        ShowEditorMessage(dc, at, "Repeat link!", kRed);
        return 0;
    }
    // Either end's list being full refuses the wire like a full wire table: its link
    // would not fit the list.
    int32_t* bc = nullptr;
    LinkList(b, &bc);
    if (m_nWires >= kImpMaxWireCount || (ac && *ac >= kImpMaxLinks) || (bc && *bc >= kImpMaxLinks)) {
        ShowEditorMessage(dc, {5000, 9500}, "The on-line is too many!", kRed);
        return 0;
    }
    const int w = ++m_nWires;
    m_strFileName.clear();
    // Deleting a wire zeroes only its two ends, so the slot may still hold an old route; it is
    // reset before use.
    m_wires[w] = CImpWire{};
    m_wires[w].m_nFrom = a;
    m_wires[w].m_nTo = b;
    // The link lists are left to the caller: OnButtonUp appends both links, while InsertIntoWires
    // also has to change existing ones.
    RouteWire(w);
    return 1;
}

// Splits each hit wire at the unlinked element e: the old wire keeps one half and a new wire takes
// the other. For e = 6 on a wire from 3 to -4 running left to right, the result is 3 to -6 and 6
// to -4.
void CImpSim::InsertIntoWires(DeviceContext& dc, int e)
{
    if (e < 3 || e > m_nElements) return;
    if (m_elements[e].m_nLeftCount != 0 || m_elements[e].m_nRightCount != 0) return;
    for (int i = 1; i <= m_nHits; ++i) {
        const int h = m_nHitWire[i];
        const int w = std::abs(h);
        if (w < 1 || w > m_nWires) continue;
        const int P = m_wires[w].m_nFrom, Q = m_wires[w].m_nTo;
        // A positive hit runs left to right, so the wire's far end lies to the right of e and
        // joins its right end. A negative hit runs the other way, and the far end is the wire's
        // start.
        const int far = h > 0 ? Q : P;
        // When AddWire refuses, the old wire and its links stay untouched and the next hit is
        // tried.
        if (AddWire(dc, e, far) != 1) continue;
        if (h > 0) {
            AppendLink(-e, P);
            AppendLink(e, Q);
            // The two old partners named each other; now each names the end of e that faces it.
            // The counts do not change.
            ReplaceLink(P, Q, -e);
            ReplaceLink(Q, P, e);
            m_wires[w].m_nTo = -e;
        } else {
            AppendLink(-e, Q);
            AppendLink(e, P);
            ReplaceLink(P, Q, e);
            ReplaceLink(Q, P, -e);
            m_wires[w].m_nFrom = -e;
        }
    }
    Alarm();
    // Two hit wires that shared an end may now both run from it to the same end of e. The cleanup
    // leaves one of them, and the rerouting below then sees the final wire numbers.
    CleanWires();
    for (int w = 1; w <= m_nWires; ++w)
        if (std::abs(m_wires[w].m_nFrom) == e || std::abs(m_wires[w].m_nTo) == e) RouteWire(w);
}

void CImpSim::FindWires(int x, int y)
{
    m_nHits = 0;
    m_nHitWire.fill(0);
    for (int w = 1; w <= m_nWires; ++w) {
        const CImpWire& wire = m_wires[w];
        const int c = std::clamp(int(wire.m_nPoints), 0, kImpMaxRoutePoints);
        for (int k = 2; k <= c; ++k) {
            const int x0 = wire.m_nPx[k - 1], x1 = wire.m_nPx[k];
            const int y0 = wire.m_nPy[k - 1];
            // An element lies horizontally, so vertical segments do not count as hits.
            if (x0 == x1) continue;
            if (x > std::min(x0, x1) - 50 && x < std::max(x0, x1) + 50 && std::abs(y - y0) < 50) {
                // The list keeps the first nine wires hit.
                if (m_nHits < 9) m_nHitWire[++m_nHits] = x1 > x0 ? w : -w;
                // A wire enters the list once, by its first segment that fits, so it cannot be
                // split twice.
                break;
            }
        }
    }
}

// Looks for a terminal by fixed areas at the left and right edge, then for an element end, taking
// the first in number order. Both results can be set, when an element end reaches into a
// terminal's area.
void CImpSim::FindElementEnd(int x, int y, int& right, int& left) const
{
    right = left = 0;
    if (x > 0 && x < 700 && y > 4300 && y < 5700) right = 1;
    if (x > 9300 && x < 10000 && y > 4300 && y < 5700) left = 2;
    const int n = std::clamp(int(m_nElements), 0, kImpMaxElementCount);
    for (int i = 3; i <= n; ++i) {
        const CImpElement& e = m_elements[i];
        if (std::abs(y - e.m_nY) >= 700) continue;
        // For an element at x = 3000 the right end answers from 3200 to 3600 and the left end from
        // 2800 to 3200, both without their borders.
        if (x > e.m_nX + 200 && x < e.m_nX + 600) {
            right = i;
            return;
        }
        if (std::abs(x - e.m_nX) < 200) {
            left = i;
            return;
        }
    }
}

// Finds an element by its middle part, from 50 to 350 of its 400 width, which leaves the ends free
// for linking. A hit also prepares a drag by setting the outlines and the grab, so this is more
// than a query.
int CImpSim::HitBody(int x, int y)
{
    const int u = Trunc(100 * m_fAspect);
    const int n = std::clamp(int(m_nElements), 0, kImpMaxElementCount);
    for (int i = 3; i <= n; ++i) {
        const CImpElement& e = m_elements[i];
        if (x > e.m_nX + 50 && x < e.m_nX + 350 && std::abs(y - e.m_nY) < u) {
            m_ptPrevOutline = m_ptOutline = {e.m_nX, e.m_nY};
            // The grab is the way from the mouse to the element's position. Pressing at (3200,
            // 5040) on an element at (3000, 5000) gives (-200, -40), and adding it to later mouse
            // points keeps the element from jumping.
            m_editor.grab = {e.m_nX - x, e.m_nY - y};
            if (!IsPlaceCommand(m_nPendingCommand)) m_nPendingCommand = 0;
            return i;
        }
    }
    return 0;
}

int CImpSim::HitWireSegment(int x, int y) const
{
    for (int w = 1; w <= m_nWires; ++w) {
        const CImpWire& wire = m_wires[w];
        const int c = std::clamp(int(wire.m_nPoints), 0, kImpMaxRoutePoints);
        for (int k = 2; k <= c; ++k) {
            const int x0 = wire.m_nPx[k - 1], x1 = wire.m_nPx[k];
            const int y0 = wire.m_nPy[k - 1], y1 = wire.m_nPy[k];
            bool in;
            if (x0 == x1) in = x > x0 - 50 && x < x0 + 50 && y > std::min(y0, y1) - 50 && y < std::max(y0, y1) + 50;
            else in = x > std::min(x0, x1) - 50 && x < std::max(x0, x1) + 50 && y > y0 - 50 && y < y0 + 50;
            // The callers take this apart with / 100 and % 100, so route point numbers must stay
            // below 100.
            if (in) return 100 * w + k;
        }
    }
    return 0;
}

// Tests p against a box of 750 by 700 to each side of the other elements, terminals included, and
// may push p out of it. True means that p, possibly changed, can be used.
bool CImpSim::KeepClear(Point& p, int self)
{
    const int n = std::clamp(int(m_nElements), 0, kImpMaxElementCount);
    auto inBox = [&](int i, const Point& q) {
        const CImpElement& e = m_elements[i];
        return q.x > e.m_nX - 750 && q.x < e.m_nX + 750 && q.y > e.m_nY - 700 && q.y < e.m_nY + 700;
    };
    bool overlap = false, moved = false;
    for (int i = 1; i <= n; ++i) {
        if (i == self || !inBox(i, p)) continue;
        overlap = true;
        Alarm();
        const CImpElement& e = m_elements[i];
        if (std::abs(p.y - e.m_nY) < 300) {
            // At about the same height the point goes to the nearer side, judged from the
            // element's middle. With the element at (3000, 5000), a point at (3300, 5100) goes to
            // x = 3750, which is just outside because the box excludes its border.
            p.x = p.x < e.m_nX + 200 ? e.m_nX - 750 : e.m_nX + 750;
            moved = true;
        } else if (std::abs(p.x - e.m_nX) < 200) {
            p.y = p.y < e.m_nY ? e.m_nY - 700 : e.m_nY + 700;
            moved = true;
        }
    }
    if (!overlap) return true;
    // An overlap near a corner of the box, neither level with the element nor right above or below
    // it, gives no clear direction to push and is refused.
    if (!moved) return false;
    // A push away from one element can land in the box of another that was tested earlier, so the
    // elements are all tested again.
    for (int i = 1; i <= n; ++i)
        if (i != self && inBox(i, p)) return false;
    return p.x >= 300 && p.x <= 9400 && p.y >= 300 && p.y <= 9400;
}

void CImpSim::Cut()
{
    ImpEditorState& ed = m_editor;
    // A selected element goes before a selected wire. With neither, the signal sounds and nothing
    // changes.
    if (ed.selectedElement >= 3 || ed.selectedWire) {
        PushUndo();
        if (ed.selectedElement >= 3) {
            m_strFileName.clear();
            DeleteElement(ed.selectedElement);
            // The number now belongs to the next element or to none, so the selection and the drag
            // must not keep it.
            ed.selectedElement = 0;
            ed.dragging = 0;
        } else {
            m_strFileName.clear();
            DeleteWire(ed.selectedWire);
            ed.selectedWire = ed.highlight = ed.segmentState = 0;
        }
    } else {
        Alarm();
    }
    m_nPendingCommand = 0;
    m_nKeyCode = 0;
}

void CImpSim::DeleteElement(int element)
{
    const int e = std::abs(element);
    const int n = std::clamp(int(m_nElements), 0, kImpMaxElementCount);
    // The terminals cannot be deleted, nor can a number beyond the table.
    if (e <= 2 || e > n || n == 2) {
        Alarm();
        return;
    }
    // Its wires go first, each taking its links with it.
    for (bool found = true; found;) {
        // DeleteWire moves the later wires down, so the search starts over after each one instead
        // of going on with shifted numbers.
        found = false;
        for (int w = 1; w <= m_nWires && !found; ++w) {
            const CImpWire& wire = m_wires[w];
            if (std::abs(wire.m_nFrom) == e || std::abs(wire.m_nTo) == e) {
                DeleteWire(w);
                found = true;
            }
        }
    }
    // Links that had no wire of their own go too, so no list names the element any more.
    for (int i = 1; i <= n; ++i) {
        for (int side = 0; side < 2; ++side) {
            int32_t* count = nullptr;
            int32_t* list = LinkList(side ? i : -i, &count);
            // Going downwards keeps the index right while entries are removed and later ones close
            // up.
            for (int j = std::clamp(int(*count), 0, kImpMaxLinks); j >= 1; --j)
                if (std::abs(list[j]) == e && (i != e)) RemoveLink(list, *count, list[j]);
        }
    }
    // The elements, short marks and saved values are parallel tables indexed by element number, so
    // they must move down together.
    for (int k = e; k < n; ++k) {
        m_elements[k] = m_elements[k + 1];
        m_nShortMark[k] = m_nShortMark[k + 1];
        m_fSavedValue[k] = m_fSavedValue[k + 1];
    }
    ClearElement(m_elements[n]);
    m_nShortMark[n] = 0;
    m_fSavedValue[n].fill(0);
    m_nElements = n - 1;
    auto renumber = [e](int32_t& v) {
        // Numbers beyond the deleted one come one closer to zero and keep their sign: with e = 4,
        // 6 becomes 5, -6 becomes -5 and 3 stays. No reference to e itself is left by now, so
        // every wire and link names the right element again.
        if (std::abs(v) > e) v += v > 0 ? -1 : 1;
    };
    for (int w = 1; w <= m_nWires; ++w) {
        renumber(m_wires[w].m_nFrom);
        renumber(m_wires[w].m_nTo);
    }
    for (int i = 1; i <= m_nElements; ++i) {
        CImpElement& el = m_elements[i];
        for (int j = 1; j <= std::clamp(int(el.m_nLeftCount), 0, kImpMaxLinks); ++j) renumber(el.m_nLeft[j]);
        for (int j = 1; j <= std::clamp(int(el.m_nRightCount), 0, kImpMaxLinks); ++j) renumber(el.m_nRight[j]);
    }
}

void CImpSim::DeleteWire(int w)
{
    if (w < 1 || w > m_nWires) {
        Alarm();
        return;
    }
    // The ends are read first, because the shift below overwrites this slot.
    const int a = m_wires[w].m_nFrom, b = m_wires[w].m_nTo;
    int32_t* count = nullptr;
    if (int32_t* list = LinkList(a, &count)) RemoveLink(list, *count, b);
    if (int32_t* list = LinkList(b, &count)) RemoveLink(list, *count, a);
    // Later wires take numbers one lower, so a stored wire number is out of date after this; Cut
    // clears its selection for that reason.
    for (int k = w; k < m_nWires; ++k) m_wires[k] = m_wires[k + 1];
    m_wires[m_nWires].m_nFrom = 0;
    m_wires[m_nWires].m_nTo = 0;
    --m_nWires;
}

void CImpSim::CleanWires()
{
    // In contrast to DeleteWire this leaves the link lists alone: the cleanup fits the wires to
    // the lists, not the other way round.
    auto remove = [this](int w) {
        for (int k = w; k < m_nWires; ++k) m_wires[k] = m_wires[k + 1];
        m_wires[m_nWires].m_nFrom = 0;
        m_wires[m_nWires].m_nTo = 0;
        --m_nWires;
    };
    auto inList = [this](int owner, int value) {
        int32_t* count = nullptr;
        const int32_t* list = LinkList(owner, &count);
        if (!list) return false;
        for (int i = 1; i <= std::clamp(int(*count), 0, kImpMaxLinks); ++i)
            if (list[i] == value) return true;
        return false;
    };
    // Orphans (an end beyond the elements) and duplicates.
    for (bool found = true; found;) {
        found = false;
        const int n = m_nElements;
        for (int w = 1; w <= m_nWires && !found; ++w) {
            const CImpWire& a = m_wires[w];
            if (std::abs(a.m_nFrom) > n || std::abs(a.m_nTo) > n || a.m_nFrom == 0 || a.m_nTo == 0) {
                remove(w);
                found = true;
                break;
            }
            // Only earlier wires are compared, so the first of two equal wires survives. The
            // direction does not matter: 3 to -4 equals -4 to 3.
            for (int v = 1; v < w; ++v) {
                const CImpWire& b = m_wires[v];
                if ((a.m_nFrom == b.m_nFrom && a.m_nTo == b.m_nTo) || (a.m_nFrom == b.m_nTo && a.m_nTo == b.m_nFrom)) {
                    remove(w);
                    found = true;
                    break;
                }
            }
        }
    }
    // Wires whose ends no longer name each other.
    for (bool found = true; found;) {
        found = false;
        for (int w = 1; w <= m_nWires; ++w) {
            const CImpWire& a = m_wires[w];
            // A wire goes only when neither end lists the other; a link on one side is enough to
            // keep it.
            if (!inList(a.m_nFrom, a.m_nTo) && !inList(a.m_nTo, a.m_nFrom)) {
                remove(w);
                found = true;
                break;
            }
        }
    }
}

int CImpSim::IsCircuitComplete() const
{
    // Since the terminals cannot be joined directly, the smallest circuit needs one element and
    // two wires, such as 1 to -3 and 3 to -2.
    return m_nElements >= 3 && m_nWires >= 2 && m_elements[1].m_nRightCount >= 1 && m_elements[2].m_nLeftCount >= 1 ? 1
                                                                                                                    : 0;
}

// Returns 1 once the simulation has run, so the caller can store its results. A failed test or
// frequency grid returns 0 before anything is calculated.
int CImpSim::CheckCircuit()
{
    if (m_nElements < 3 || m_nWires < 1 || m_elements[1].m_nRightCount < 1 || m_elements[2].m_nLeftCount < 1) {
        Alarm();
        platform::MessageBox("Invalid circuit!", "Error!");
        return 0;
    }
    if (!PrepareFrequencyGrid()) return 0;
    Simulate();
    return 1;
}

void CImpSim::EditElement(DeviceContext& dc, Point p)
{
    ImpEditorState& ed = m_editor;
    const int i = HitBody(p.x, p.y);
    if (i == 0) return;
    // The element is selected and drawn before the dialog opens, and it stays selected afterwards.
    ed.selectedElement = i;
    DrawCircuit(dc);
    DrawWires(dc);
    CImpElement& e = m_elements[i];
    const int type = e.m_nType;
    if (type < IMP_R || type > IMP_GI) return;

    CSimElementDialog dlg(type);
    dlg.m_strName = platform::Cp1252ToUtf8(e.Name());
    for (int k = 0; k < 3; ++k) {
        dlg.m_fValue[k] = e.m_fValue[k];
        dlg.m_bFix[k] = e.m_bFixed[k] ? 1 : 0;
    }
    if (dlg.DoModal() == platform::IDOK) {
        std::string ansi = ToAnsi(dlg.m_strName);
        // The text now holds one byte per character, so cutting it to 11 cannot split a character.
        if (ansi.size() > 11) ansi.resize(11);
        e.m_szName.fill(0);
        std::copy(ansi.begin(), ansi.end(), e.m_szName.begin());
        const int count = kParamCount[type];
        e.m_nParams = count;
        // The free count starts at the full number and drops by one for each parameter marked
        // fixed. At 0 the element counts as fixed in the status line's test.
        e.m_nFree = count;
        for (int k = 0; k < 3; ++k) {
            // A field the dialog does not show for this type keeps its old value and mark.
            if (!dlg.Row().fields[k].controlId) continue;
            e.m_fValue[k] = dlg.m_fValue[k];
            e.m_bFixed[k] = dlg.m_bFix[k] ? 1 : 0;
            if (k < count && dlg.m_bFix[k]) --e.m_nFree;
        }
        if (type == IMP_W) {
            // The Warburg element's second value is not a parameter: always 0.5, fixed.
            e.m_fValue[1] = 0.5f;
            e.m_bFixed[1] = 1;
        }
        for (int k = 0; k < kImpMaxParams; ++k) {
            if (!e.m_bFixed[k] || (k >= count && !(type == IMP_W && k == 1))) continue;
            m_fSavedValue[i][k] = e.m_fValue[k];
            // Closing both limits on the value pins a fixed parameter. Free parameters are skipped
            // above and keep their limits.
            e.m_fLower[k] = e.m_fValue[k];
            e.m_fUpper[k] = e.m_fValue[k];
        }
        PushUndo();
        dc.SelectObject(ImpEraserPen());
        dc.Rectangle(e.m_nX - 250, e.m_nY + 2 * m_nLineHeight, e.m_nX + 750, e.m_nY);
        dc.SelectObject(ImpNormalPen());
        m_bStatusLine = 0;
    }
    // The press that belongs to the double click may have started a drag, so it is ended here,
    // whether the dialog was accepted or not.
    ed.dragging = 0;
    ed.dragFlag = 0;
}

} // namespace qrx
