// The document's impedance circuit: element and wire tables, undo ring, ".imp" files, the
// circuit block of data files, the frequency grid and the simulated spectrum.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sim/impedance/frequency_grid.h"
#include "sim/impedance/imp_element.h"
#include "sim/impedance/network_reduction.h"

namespace qrx {

inline constexpr int kImpUndoSnapshots = 51;

struct ImpUndoSnapshot {
    ImpCircuit circuit;
    std::string fileName;
};

// Selection and mode state of the circuit editor that reading a circuit resets.
struct ImpEditorState {
    int rankMode = 0;
    int direction = 0;
    int selectedElement = 0;
    int selectedWire = 0;
    int highlight = 0;
    int dragging = 0;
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

    // Takes the circuit of a loaded data file: counts and every slot, with old records
    // repaired; the undo ring restarts from it, the saved values take the parameter values,
    // the pending command, the editor selection and the own-settings flag are cleared.
    // 0 (nothing changed) when the counts do not fit the tables.
    int TakeDataFileCircuit(const ImpCircuit& circuit);

    // Simulation. PrepareFrequencyGrid orders the range, replaces a non-positive point
    // density by 12, counts the points (refusing a count outside 2..2600 with "total n out
    // of range"), sets the range [0, n) and fills the grid; 1 on success.
    int PrepareFrequencyGrid();
    void MakeFrequencyGrid();
    // Impedance of every point in [m_nFirst, m_nEnd) into m_fSimRe / m_fSimIm (1-based).
    void Simulate();
    // The circuit's impedance from the current element impedances into m_fResultRe/Im.
    void ReduceNetwork();

    void ClearEditorSelection() { m_editor = ImpEditorState{}; }

    std::string m_strFileName;
    std::array<int, kImpElementSlots> m_nShortMark{};
    std::array<std::array<float, kImpMaxParams>, kImpElementSlots> m_fSavedValue{};

    std::vector<ImpUndoSnapshot> m_undo;   // kImpUndoSnapshots entries
    int m_nUndoPos = 0;
    int m_nUndoType = 0;        // type of element 3 in snapshot m_nUndoPos
    int m_nUndoWires = 0;       // wire count of snapshot m_nUndoPos

    int m_nPendingCommand = 0;
    ImpEditorState m_editor;
    int m_bStatusLine = 1;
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

    float m_fResultRe = 0;
    float m_fResultIm = 0;
    // True when the last point needed nodal analysis because the rewrites stopped short.
    bool m_bLastNodal = false;

private:
    void TakeSnapshot(int position);
    ImpNetworkReducer m_reducer;
};

} // namespace qrx
