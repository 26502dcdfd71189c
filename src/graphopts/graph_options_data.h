// Graphics > Graph Options: the record that carries the plot settings of the document and the
// program into the graph options dialog of the present technique and back.
//
// The record lives for one command. Each of its 59 fields has one home: a program-wide setting
// kept in the configuration file, a program-wide switch that is not kept, the present parameter
// set (with a copy in the displayed set for some), or the document. One table names the home of
// every field (`GraphOptionsHomes`); filling the record and writing it back walk that table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrx {

class CLbDoc;

class CGraphOptionsData {
public:
    CGraphOptionsData() = default;
    ~CGraphOptionsData() = default;

    // Chooses the dialog of the technique (`GraphOptionsDialogFor`), copies the record in,
    // runs it and, on OK, copies it back and applies the rules after OK (an electrode area of
    // 0 or less becomes 1.0; X and Y limits in ascending order, Z limits as typed).
    // 1 for OK (any result but Cancel), 0 for Cancel (the record is unchanged).
    int ShowDialog();

    // The rules after OK, on their own (the segment rules belong to the sweep dialogs'
    // transfer and run before them).
    void ApplyAfterOk();

    // ---- fields 1 to 59, in order ----
    int32_t m_bPrintAxis = 0;        //  1
    int32_t m_bPrintBaseline = 0;    //  2
    int32_t m_bPrintHeader = 0;      //  3
    int32_t m_bPrintParams = 0;      //  4
    int32_t m_bPrintResults = 0;     //  5
    int32_t m_bShowAxis = 0;         //  6
    int32_t m_bShowBaseline = 0;     //  7
    int32_t m_bShowHeader = 0;       //  8
    int32_t m_bShowParams = 0;       //  9
    int32_t m_bShowResults = 0;      // 10
    int32_t m_bFreezeX = 0;          // 11
    int32_t m_bFreezeY = 0;          // 12
    int32_t m_bYFreezeDuringRun = 0; // 13
    int32_t m_bFreezeZ = 0;          // 14
    int32_t m_bXGrid = 0;            // 15
    int32_t m_bYGrid = 0;            // 16
    int32_t m_bInvertX = 0;          // 17
    int32_t m_bInvertY = 0;          // 18
    int32_t m_bInvertZ = 0;          // 19
    int32_t m_bXTitleOn = 0;         // 20
    int32_t m_bYTitleOn = 0;         // 21
    int32_t m_bEvsRefElectrode = 0;  // 22
    int32_t m_bAppendedRecord = 0;   // 23 in only
    int32_t m_bTwoChannels = 0;      // 24 in only
    int32_t m_bVoltageChannel = 0;   // 25 in only
    int32_t m_bQcmData = 0;          // 26 in only
    int32_t m_bQcmResistance = 0;    // 27 in only
    int32_t m_bCurrentDensity = 0;   // 28
    int32_t m_bCursorLock = 0;       // 29: 1 Lock, 0 Free
    int32_t m_bCvTimeDisplay = 0;    // 30
    int32_t m_bApplyToOverlay = 0;   // 31
    int32_t m_nTechnique = 0;        // 32 in only
    int32_t m_nDataSel = 0;          // 33
    int32_t m_nDataSel2 = 0;         // 34
    int32_t m_nProbeDataKind = 0;    // 35 in only
    int32_t m_nZData = 0;            // 36: 0 Current, 1 Distance
    int32_t m_nProbeDataSel = 0;     // 37
    int32_t m_nChannelSel = 0;       // 38
    int32_t m_nNoiseDataKind = 0;    // 39 in only
    int32_t m_nFirstSegment = 0;     // 40
    int32_t m_nLastSegment = 0;      // 41
    int32_t m_nAppendedPoints = 0;   // 42 in only
    float m_fSegments = 0.0f;        // 43 in only
    float m_fPhase = 0.0f;           // 44 (degrees)
    float m_fElectrodeArea = 0.0f;   // 45
    float m_fXFreezeFrom = 0.0f;     // 46
    float m_fXFreezeTo = 0.0f;
    float m_fYFreezeFrom = 0.0f; // 47
    float m_fYFreezeTo = 0.0f;
    float m_fZFreezeFrom = 0.0f; // 48
    float m_fZFreezeTo = 0.0f;
    float m_fXScale = 0.0f; // 49
    float m_fYScale = 0.0f;
    float m_fOverlayDelay = 0.0f; // 50 (ms)
    std::string m_strHeader;      // 51
    std::string m_strNote;        // 52
    std::string m_strXTitle;      // 53
    std::string m_strXUnit;
    std::string m_strYTitle;
    std::string m_strYUnit;
    std::string m_strRefElectrode; // 54
    int32_t m_b3dColor = 0;        // 55, not kept
    int32_t m_b3dGridlines = 0;
    int32_t m_b3dTriangulate = 0;
    int32_t m_b3dYScale = 0;
    int32_t m_b3dSmoothing = 0;
    int32_t m_b3dGlasses = 0;
    float m_f3dZScale = 0.0f;       // 56, not kept
    int32_t m_n3dAxes = 0;          // 57, not kept
    int32_t m_nZplotType = 0;       // 58: 0 Nyquist, 1 Bode
    int32_t m_bProjectionsOnly = 0; // 59
};

// ---- the dialog choice ----

enum class GraphOptionsDialogKind { OptionCV, OptCV2, OptTafel, OptionAC, OptionCC, OptionGE, OptionSECM };

// The dialog of a technique id and the data's channel flags (Graph Options' choice).
GraphOptionsDialogKind GraphOptionsDialogFor(int technique, bool twoChannels, bool voltageChannel, bool qcmData);
// The template id of each dialog: 176, 177, 179, 174, 175, 178, 326.
int GraphOptionsTemplateId(GraphOptionsDialogKind kind);
// Linear sweep data without two channels, voltage channel or QCM data: `COptCV2` in its
// single-sweep form (segments shown and stored as 1 and 1).
bool IsSingleSweepForm(const CGraphOptionsData& data);

// ---- the homes ----

enum class GraphOptionsHome {
    Settings,    // program-wide, kept in the configuration file
    ProgramWide, // program-wide, not kept (0 at start)
    Present,     // the present parameter set (a data file saved later carries it)
    Document,    // a document member
    InOnly,      // a fact of the data for the dialog; never written back
    NotKept,     // set by the command for the dialog, kept by nobody
};

// One stored value of the record and its home. A home with a displayed copy also writes the
// value into the displayed set (or the displayed data's texts) when the record is written back.
struct GraphOptionsHomeRow {
    int field = 0; // 1..59
    const char* name = "";
    GraphOptionsHome home = GraphOptionsHome::Document;
    bool displayedCopy = false;
    // Exactly one pair is set: the record's member and the home in a document.
    int32_t CGraphOptionsData::*recInt = nullptr;
    int32_t* (*homeInt)(CLbDoc&) = nullptr;
    float CGraphOptionsData::*recFloat = nullptr;
    float* (*homeFloat)(CLbDoc&) = nullptr;
    std::string CGraphOptionsData::*recText = nullptr;
    std::string* (*homeText)(CLbDoc&) = nullptr;
    // The displayed copy (nullptr when there is none).
    int32_t* (*copyInt)(CLbDoc&) = nullptr;
    float* (*copyFloat)(CLbDoc&) = nullptr;
    std::string* (*copyText)(CLbDoc&) = nullptr;
};

const std::vector<GraphOptionsHomeRow>& GraphOptionsHomes();

// Fills every field from its home (fields 55 to 57 from their starting values, 58 from the
// type the 3-D impedance plot last built).
void FillGraphOptions(CGraphOptionsData& data, const CLbDoc& doc);
// Writes every field that is not in only back to its home (55 to 57 excepted; 58 goes to the
// document's Z-plot type), with the displayed copies.
void WriteBackGraphOptions(const CGraphOptionsData& data, CLbDoc& doc);

} // namespace qrx
