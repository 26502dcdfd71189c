/*
 * Keeps an impedance circuit together with its undo ring, moves it to and from files, and turns it
 * into a spectrum over a frequency grid. CImpSim is itself an ImpCircuit, so snapshots are copied
 * straight to and from the object. For a spectrum, PrepareFrequencyGrid has to set the point range
 * and fill the frequency tables before Simulate runs. Simulate then works point by point: element
 * impedances first, then the network collapsed into m_fResultRe and m_fResultIm. That collapse is
 * a replayed recording where one applies, otherwise a full reduction, with nodal analysis as the
 * last resort.
 */
#include "sim/impedance/imp_sim.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "document/file_io.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "sim/impedance/element_impedance.h"
#include "sim/impedance/imp_file.h"

namespace qrx {

namespace {

using platform::MbButtons;
using platform::MbIcon;

// Pending editor commands that place an element, in type order 1..10.
int TypeOfPlaceCommand(int command)
{
    // Commands 6..10 become types 1..5 and 31..35 become 6..10: 8 gives 3, 33 gives 8. Types start
    // at 1, which leaves 0 to mean that the command places nothing.
    if (command >= 6 && command <= 10) return command - 5;
    if (command >= 31 && command <= 35) return command - 25;
    return 0;
}

// Slots above the counts keep what the target held before, so readers must go by the counts. The
// counts themselves are copied unclamped; the clamping here protects just these loops, and later
// users clamp again.
void CopySlots(const ImpCircuit& from, ImpCircuit& to)
{
    to.m_nElements = from.m_nElements;
    to.m_nWires = from.m_nWires;
    const int n = std::clamp(from.m_nElements, 0, kImpMaxElementCount);
    const int w = std::clamp(from.m_nWires, 0, kImpMaxWireCount);
    for (int k = 0; k <= n; ++k) to.m_elements[k] = from.m_elements[k];
    for (int k = 0; k <= w; ++k) to.m_wires[k] = from.m_wires[k];
}

} // namespace

CImpSim::CImpSim()
    : m_undo(kImpUndoSnapshots), m_fW(kImpMaxPoints + 1), m_fSqrtW(kImpMaxPoints + 1), m_fSimRe(kImpMaxPoints + 1),
      m_fSimIm(kImpMaxPoints + 1)
{
    // ClearUndo resets element slots from 3 up and leaves the wire records alone, so every
    // snapshot gets a full Clear first.
    for (ImpUndoSnapshot& s : m_undo) s.circuit.Clear();
    ClearCircuit();
    ClearUndo();
}

void CImpSim::ClearCircuit()
{
    // Clear covers the base circuit. The marks and saved values run parallel to its element slots
    // and have to be reset along with it; the undo ring, file name and pending command stay.
    Clear();
    m_nShortMark.fill(0);
    for (auto& v : m_fSavedValue) v.fill(0);
}

int CImpSim::AddElement()
{
    const int type = TypeOfPlaceCommand(m_nPendingCommand);
    if (type == 0) {
        m_nPendingCommand = 0;
        return 0;
    }
    if (m_nElements >= kImpEditorElementLimit) {
        platform::Beep();
        platform::MessageBox("The number of elements can't exceed the limit.", "Inform", MbButtons::Ok,
                             MbIcon::Information);
        return 0;
    }
    const int k = ++m_nElements;
    CImpElement& e = m_elements[k];
    // The position already stored in the new slot is carried across ClearElement, so the element
    // appears where the slot was last positioned.
    const int x = e.m_nX;
    const int y = e.m_nY;
    ClearElement(e);
    e.m_nX = x;
    e.m_nY = y;
    PlaceElement(e, type);
    m_nShortMark[k] = 0;
    // The saved values start out equal to the parameters PlaceElement has just set.
    for (int p = 0; p < kImpMaxParams; ++p) m_fSavedValue[k][p] = e.m_fValue[p];
    return 1;
}

void CImpSim::ResetBounds(int element)
{
    if (element < 0 || element >= kImpElementSlots) return;
    ResetElementBounds(m_elements[element]);
}

void CImpSim::ElementImpedance(int element, float w, float sqrtW)
{
    if (element < 0 || element >= kImpElementSlots) return;
    ComputeElementImpedance(m_elements[element], w, sqrtW);
}

// ---------------------------------------------------------------------------------------
// Undo ring.

void CImpSim::ClearUndo()
{
    m_nUndoPos = 0;
    m_nUndoType = 0;
    m_nUndoWires = 0;
    // With two elements and no wires a snapshot counts as empty. UndoRedo recognises the end of
    // the history by the type of element 3 and the wire count, hence the reset of the slots from 3
    // up.
    for (ImpUndoSnapshot& s : m_undo) {
        s.circuit.m_nWires = 0;
        s.circuit.m_nElements = 2;
        for (int k = 3; k <= kImpEditorElementLimit; ++k) {
            CImpElement& e = s.circuit.m_elements[k];
            e = CImpElement{};
            e.m_nParams = 0;
            e.m_nFree = 0;
        }
    }
}

void CImpSim::PushUndo()
{
    // A circuit with nothing beyond slots 1 and 2 is not recorded.
    if (m_nElements < 3) return;
    // The oldest snapshot drops out; its storage becomes the new snapshot 0.
    std::rotate(m_undo.rbegin(), m_undo.rbegin() + 1, m_undo.rend());
    ImpUndoSnapshot& s = m_undo[0];
    s.fileName = m_strFileName;
    CopySlots(*this, s.circuit);
    // A push after some undo steps does not drop the newer snapshots: they move up one place and
    // are reached by Undo, while Redo is refused at position 0.
    m_nUndoPos = 0;
    m_nUndoType = s.circuit.m_elements[3].m_nType;
    m_nUndoWires = s.circuit.m_nWires;
}

// Undo loads the next older snapshot, so the present circuit must have been pushed beforehand or
// Redo cannot bring it back.
int CImpSim::UndoRedo(int back)
{
    if (back) {
        const ImpUndoSnapshot& s = m_undo[m_nUndoPos];
        // The test looks at the snapshot on show, not at the one to be loaded. After a single
        // push, Undo therefore goes from 0 to the empty snapshot 1, and the next Undo is refused.
        if (m_nUndoPos >= kImpUndoSnapshots - 1 || (s.circuit.m_elements[3].m_nType == 0 && s.circuit.m_nWires == 0)) {
            platform::Beep();
            return 0;
        }
        ++m_nUndoPos;
    } else {
        if (m_nUndoPos <= 0) {
            platform::Beep();
            return 0;
        }
        --m_nUndoPos;
    }
    TakeSnapshot(m_nUndoPos);
    return 1;
}

void CImpSim::TakeSnapshot(int position)
{
    const ImpUndoSnapshot& s = m_undo[position];
    // The file name returns with the circuit, so a later save goes to the file that was current
    // when the snapshot was taken.
    m_strFileName = s.fileName;
    CopySlots(s.circuit, *this);
    const int n = std::clamp(m_nElements, 0, kImpMaxElementCount);
    for (int k = 0; k <= n; ++k) {
        CImpElement& e = m_elements[k];
        // A zero second value becomes 0.5 in the live circuit for IMP_W and the types after it;
        // the stored snapshot keeps its zero.
        if (e.m_nType >= IMP_W && e.m_fValue[1] == 0) e.m_fValue[1] = 0.5f;
    }
    m_nUndoType = s.circuit.m_elements[3].m_nType;
    m_nUndoWires = s.circuit.m_nWires;
}

// ---------------------------------------------------------------------------------------
// Files.

int CImpSim::ChooseImpFile(int open)
{
    platform::FileDialogRequest request;
    request.save = open == 0;
    request.filters = platform::ParseFilterString("imp Files (*.imp)|*.imp||");
    request.defaultExtension = "imp";
    request.initialName = ".imp";
    request.overwritePrompt = true;
    // A path that does not exist is accepted here; ReadImpFile reports it when it cannot get the
    // bytes.
    request.fileMustExist = false;
    const platform::FileDialogResult result = platform::RunFileDialog(request);
    if (!result.ok || result.Path().empty()) return 0;
    m_strFileName = result.Path();
    return 1;
}

int CImpSim::SaveImpFile()
{
    if (int error = 0; !WriteFileAtomically(m_strFileName, SerializeImpFile(*this, 1), &error)) {
        platform::Beep();
        platform::MessageBox(platform::SaveRefusalText("Can not open file for write.", m_strFileName, error), "ERROR",
                             MbButtons::Ok, MbIcon::Warning);
        return 0;
    }
    return 1;
}

int CImpSim::ReadImpFile()
{
    // The one byte above the limit keeps an oversized file distinguishable from one that exactly
    // fills it.
    const std::optional<std::string> bytes = ReadFileBytes(m_strFileName, kImpFileMaxBytes + 1);
    if (!bytes) {
        platform::MessageBox("This file is not exist!", "ERROR");
        return 0;
    }
    if (ParseImpFile(*bytes, *this) != ImpFileStatus::Ok) {
        platform::MessageBox("It is not ImpSim file!", "ERROR");
        return 0;
    }
    for (int k = 3; k <= m_nElements; ++k) {
        CImpElement& e = m_elements[k];
        const int count = std::clamp(static_cast<int>(e.m_nParams), 0, kImpMaxParams);
        // Taken before the bounds are reset, so these are the values as read from the file.
        for (int p = 0; p < count; ++p) m_fSavedValue[k][p] = e.m_fValue[p];
        bool anyFree = false;
        for (int p = 0; p < count; ++p) anyFree |= e.m_bFixed[p] == 0;
        if (anyFree) ResetElementBounds(e);
        const int after = std::clamp(static_cast<int>(e.m_nParams), 0, kImpMaxParams);
        // Fixed parameters get a range of zero width, for example 0.5 to 0.5. This follows the
        // reset so that its bounds do not replace the pinned ones, and the parameter count is read
        // anew for the same reason.
        for (int p = 0; p < after; ++p) {
            if (e.m_bFixed[p]) {
                e.m_fLower[p] = e.m_fValue[p];
                e.m_fUpper[p] = e.m_fValue[p];
            }
        }
    }
    ClearEditorSelection();
    return 1;
}

int CImpSim::TakeDataFileCircuit(const ImpCircuit& circuit)
{
    // Checked before anything is assigned, so a refusal leaves the present circuit whole. Two is
    // the smallest count because the terminals occupy slots 1 and 2.
    if (circuit.m_nElements < 2 || circuit.m_nElements > kImpMaxElementCount || circuit.m_nWires < 0 ||
        circuit.m_nWires > kImpMaxWireCount)
        return 0;
    static_cast<ImpCircuit&>(*this) = circuit;
    for (int k = 0; k <= kImpMaxElementCount; ++k) {
        CImpElement& e = m_elements[k];
        // The elements in use, the terminals included; the empty slots stay as stored.
        if (k <= m_nElements) RepairDataFileElement(e);
        // Link counts are clamped in the unused slots too, since they serve as loop limits and a
        // slot may come into use later.
        e.m_nLeftCount = std::clamp(static_cast<int>(e.m_nLeftCount), 0, kImpMaxLinks);
        e.m_nRightCount = std::clamp(static_cast<int>(e.m_nRightCount), 0, kImpMaxLinks);
    }
    for (CImpWire& w : m_wires) w.m_nPoints = std::clamp(static_cast<int>(w.m_nPoints), 0, kImpMaxRoutePoints);
    ClearUndo();
    // The loaded circuit becomes snapshot 0, except when it holds just the terminals: PushUndo
    // then does nothing and the ring stays empty.
    PushUndo();
    m_nPendingCommand = 0;
    for (int k = 0; k <= m_nElements; ++k)
        for (int p = 0; p < kImpMaxParams; ++p) m_fSavedValue[k][p] = m_elements[k].m_fValue[p];
    ClearEditorSelection();
    m_bStatusLine = 0;
    m_bOwnSettings = 0;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Simulation.

int CImpSim::PrepareFrequencyGrid()
{
    if (m_fLowFreq > m_fHighFreq) std::swap(m_fLowFreq, m_fHighFreq);
    // Written as a negated comparison so that a NaN density is replaced as well as zero or a
    // negative one.
    if (!(m_fPerDecade > 0)) m_fPerDecade = 12.0f;
    const int n = CountFrequencyPoints(m_fLowFreq, m_fHighFreq, m_fPerDecade);
    // On refusal the previous point count, range and grid stay in force, but a swapped range or
    // replaced density is kept.
    if (n > kImpMaxPoints || n <= 1) {
        platform::MessageBox("total n out of range", "    ERROR");
        return 0;
    }
    m_nPoints = n;
    m_nFirst = 0;
    m_nEnd = n;
    MakeFrequencyGrid();
    return 1;
}

void CImpSim::MakeFrequencyGrid()
{
    if (m_nPoints < 2 || m_nPoints > kImpMaxPoints) return;
    FillFrequencyGrid(m_fLowFreq, m_fPerDecade, m_nPoints, m_fW.data(), m_fSqrtW.data());
}

void CImpSim::Simulate()
{
    const int n = std::clamp(m_nElements, 0, kImpMaxElementCount);
    const int end = std::min(m_nEnd, kImpMaxPoints);
    const int first = std::max(m_nFirst, 0);
    if (first >= end) return;
    bool record = false;
    // Even with unchanged wiring, new element values can make the recorded steps unusable; the
    // first point then records again.
    if (m_bReplayReduction && m_program.BrokenByValues()) record = true;
    if (m_bReplayReduction && !SameWiring(n)) {
        // The wiring decides the steps of the reduction: a new wiring is recorded afresh.
        Wiring& w = m_recordedWiring;
        w = Wiring{};
        w.n = n;
        for (int k = 0; k <= n; ++k) {
            const CImpElement& e = m_elements[k];
            w.count[k][0] = std::clamp(int(e.m_nLeftCount), 0, kImpMaxLinks);
            w.count[k][1] = std::clamp(int(e.m_nRightCount), 0, kImpMaxLinks);
            for (int i = 0; i < w.count[k][0]; ++i) w.end[k][0][i] = e.m_nLeft[i + 1];
            for (int i = 0; i < w.count[k][1]; ++i) w.end[k][1][i] = e.m_nRight[i + 1];
        }
        record = true;
    }
    for (int i = first; i < end; ++i) {
        // Point i lives at index i + 1 in the frequency and result tables: a range of [0, 3) fills
        // entries 1..3.
        for (int k = 3; k <= n; ++k) ComputeElementImpedance(m_elements[k], m_fW[i + 1], m_fSqrtW[i + 1]);
        if (!m_bReplayReduction) {
            ReduceNetwork();
        } else if (record) {
            RecordReduction();
            record = false;
        } else {
            ReplayReduction();
        }
        m_fSimRe[i + 1] = m_fResultRe;
        m_fSimIm[i + 1] = m_fResultIm;
    }
}

// Compares links in their stored order, so the same links listed differently count as new wiring.
// Element types and values play no part. The initial n of -1 matches no circuit, which forces a
// recording the first time.
bool CImpSim::SameWiring(int n) const
{
    const Wiring& w = m_recordedWiring;
    if (w.n != n) return false;
    for (int k = 0; k <= n; ++k) {
        const CImpElement& e = m_elements[k];
        const int left = std::clamp(int(e.m_nLeftCount), 0, kImpMaxLinks);
        const int right = std::clamp(int(e.m_nRightCount), 0, kImpMaxLinks);
        if (w.count[k][0] != left || w.count[k][1] != right ||
            std::memcmp(w.end[k][0], e.m_nLeft.data() + 1, sizeof(int32_t) * left) != 0 ||
            std::memcmp(w.end[k][1], e.m_nRight.data() + 1, sizeof(int32_t) * right) != 0)
            return false;
    }
    return true;
}

void CImpSim::RecordReduction()
{
    ++m_nReductionRecordings;
    m_bLastNodal = false;
    const int n = std::clamp(m_nElements, 0, kImpMaxElementCount);
    if (!TerminalsConnected(m_elements, n)) {
        m_program.Clear();
        // An open circuit is recorded as an outcome of its own, so later points can replay it
        // without another connection search.
        m_program.Finish(ImpReductionProgram::Outcome::Open);
        m_fResultRe = kImpOpenResult;
        m_fResultIm = kImpOpenResult;
    } else if (!m_reducer.Reduce(m_elements, n, m_fResultRe, m_fResultIm, &m_program)) {
        // Nodal analysis depends on the values: no recording stands for it.
        m_bLastNodal = true;
        NodalImpedance(m_elements, n, m_fResultRe, m_fResultIm);
        return;
    }
    // The replay must give this very value; if it does not, the wiring is reduced in full.
    float re[kImpElementSlots], im[kImpElementSlots];
    for (int k = 0; k < kImpElementSlots; ++k) {
        re[k] = m_elements[k].m_fZRe;
        im[k] = m_elements[k].m_fZIm;
    }
    float rRe = 0, rIm = 0;
    // The comparison is bit for bit: 0 and -0 count as different, while identical NaN patterns
    // count as equal.
    const bool same = m_program.Replay(re, im, rRe, rIm) && std::memcmp(&rRe, &m_fResultRe, sizeof rRe) == 0 &&
                      std::memcmp(&rIm, &m_fResultIm, sizeof rIm) == 0;
    if (!same) m_program.Clear();
}

void CImpSim::ReplayReduction()
{
    if (m_program.Usable()) {
        float re[kImpElementSlots], im[kImpElementSlots];
        const int n = std::clamp(m_nElements, 0, kImpMaxElementCount);
        // Entries above n stay unset, so a recording must not read an impedance beyond the element
        // count it was made for; SameWiring checks that count.
        for (int k = 0; k <= n; ++k) {
            re[k] = m_elements[k].m_fZRe;
            im[k] = m_elements[k].m_fZIm;
        }
        if (m_program.Replay(re, im, m_fResultRe, m_fResultIm)) {
            m_bLastNodal = false;
            ++m_nReplayedPoints;
            return;
        }
    }
    // Also reached after a replay that gave up, so whatever it left in the result is overwritten.
    // Such points are not counted as replayed.
    ReduceNetwork();
}

void CImpSim::ReduceNetwork()
{
    m_bLastNodal = false;
    const int n = std::clamp(m_nElements, 0, kImpMaxElementCount);
    if (!TerminalsConnected(m_elements, n)) {
        m_fResultRe = kImpOpenResult;
        m_fResultIm = kImpOpenResult;
        return;
    }
    if (m_reducer.Reduce(m_elements, n, m_fResultRe, m_fResultIm)) return;
    // The rewrites stopped short of a value on a connected network (a bridge whose
    // triangles the search does not meet, or the round limit): solve its nodes instead.
    m_bLastNodal = true;
    NodalImpedance(m_elements, n, m_fResultRe, m_fResultIm);
}

} // namespace qrx
