// Where each field of the graph options record lives, and the fill and write-back that walk
// the table.
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "graphopts/graph_options_data.h"

namespace qrx {

namespace {

using H = GraphOptionsHome;
using D = CGraphOptionsData;
using Row = GraphOptionsHomeRow;

CAppSettings& S() { return g_appSettings; }
ParamSet& P(CLbDoc& doc) { return doc.m_presentParams; }
ParamSet& Q(CLbDoc& doc) { return doc.m_displayedParams; }

Row IntRow(int field, const char* name, H home, int32_t D::*rec, int32_t* (*h)(CLbDoc&),
           int32_t* (*copy)(CLbDoc&) = nullptr)
{
    Row r;
    r.field = field;
    r.name = name;
    r.home = home;
    r.recInt = rec;
    r.homeInt = h;
    r.copyInt = copy;
    r.displayedCopy = copy != nullptr;
    return r;
}

Row FloatRow(int field, const char* name, H home, float D::*rec, float* (*h)(CLbDoc&),
             float* (*copy)(CLbDoc&) = nullptr)
{
    Row r;
    r.field = field;
    r.name = name;
    r.home = home;
    r.recFloat = rec;
    r.homeFloat = h;
    r.copyFloat = copy;
    r.displayedCopy = copy != nullptr;
    return r;
}

Row TextRow(int field, const char* name, H home, std::string D::*rec, std::string* (*h)(CLbDoc&),
            std::string* (*copy)(CLbDoc&) = nullptr)
{
    Row r;
    r.field = field;
    r.name = name;
    r.home = home;
    r.recText = rec;
    r.homeText = h;
    r.copyText = copy;
    r.displayedCopy = copy != nullptr;
    return r;
}

Row NotKeptInt(int field, const char* name, int32_t D::*rec) { return IntRow(field, name, H::NotKept, rec, nullptr); }

std::vector<Row> MakeHomes()
{
    // clang-format off
    return {
        IntRow(1, "printer axis", H::Settings, &D::m_bPrintAxis, [](CLbDoc&) { return &S().g_bPrintAxis; }),
        IntRow(2, "printer baseline", H::Settings, &D::m_bPrintBaseline, [](CLbDoc&) { return &S().g_bPrintBaseline; }),
        IntRow(3, "printer header", H::Settings, &D::m_bPrintHeader, [](CLbDoc&) { return &S().g_bPrintHeader; }),
        IntRow(4, "printer parameters", H::Settings, &D::m_bPrintParams, [](CLbDoc&) { return &S().g_bPrintParams; }),
        IntRow(5, "printer results", H::Settings, &D::m_bPrintResults, [](CLbDoc&) { return &S().g_bPrintResults; }),
        IntRow(6, "screen axis", H::Settings, &D::m_bShowAxis, [](CLbDoc&) { return &S().g_bShowAxis; }),
        IntRow(7, "screen baseline", H::Settings, &D::m_bShowBaseline, [](CLbDoc&) { return &S().g_bShowBaseline; }),
        IntRow(8, "screen header", H::Settings, &D::m_bShowHeader, [](CLbDoc&) { return &S().g_bShowHeader; }),
        IntRow(9, "screen parameters", H::Settings, &D::m_bShowParams, [](CLbDoc&) { return &S().g_bShowParams; }),
        IntRow(10, "screen results", H::Settings, &D::m_bShowResults, [](CLbDoc&) { return &S().g_bShowResults; }),
        IntRow(11, "X freeze", H::Present, &D::m_bFreezeX, [](CLbDoc& d) { return &P(d).m_bFreezeX; },
               [](CLbDoc& d) { return &Q(d).m_bFreezeX; }),
        IntRow(12, "Y freeze", H::Present, &D::m_bFreezeY, [](CLbDoc& d) { return &P(d).m_bFreezeY; },
               [](CLbDoc& d) { return &Q(d).m_bFreezeY; }),
        IntRow(13, "Y freeze during run", H::ProgramWide, &D::m_bYFreezeDuringRun,
               [](CLbDoc&) { return &S().g_bYFreezeDuringRun; }),
        IntRow(14, "Z freeze", H::Present, &D::m_bFreezeZ, [](CLbDoc& d) { return &P(d).m_bFreeze3; },
               [](CLbDoc& d) { return &Q(d).m_bFreeze3; }),
        IntRow(15, "X grid", H::Settings, &D::m_bXGrid, [](CLbDoc&) { return &S().g_bXGrid; }),
        IntRow(16, "Y grid", H::Settings, &D::m_bYGrid, [](CLbDoc&) { return &S().g_bYGrid; }),
        IntRow(17, "X invert", H::Document, &D::m_bInvertX, [](CLbDoc& d) { return &d.m_bInvertX; }),
        IntRow(18, "Y invert", H::Document, &D::m_bInvertY, [](CLbDoc& d) { return &d.m_bInvertY; }),
        IntRow(19, "Z invert", H::Document, &D::m_bInvertZ, [](CLbDoc& d) { return &d.m_bInvert3; }),
        IntRow(20, "X title on", H::Present, &D::m_bXTitleOn, [](CLbDoc& d) { return &P(d).m_bUserTitleX; },
               [](CLbDoc& d) { return &Q(d).m_bUserTitleX; }),
        IntRow(21, "Y title on", H::Present, &D::m_bYTitleOn, [](CLbDoc& d) { return &P(d).m_bUserTitleY; },
               [](CLbDoc& d) { return &Q(d).m_bUserTitleY; }),
        IntRow(22, "E vs reference electrode", H::Settings, &D::m_bEvsRefElectrode,
               [](CLbDoc&) { return &S().g_bEvsRefElectrode; }),
        IntRow(23, "appended record", H::InOnly, &D::m_bAppendedRecord, [](CLbDoc& d) { return &P(d).m_bExtraData; }),
        IntRow(24, "two channels", H::InOnly, &D::m_bTwoChannels, [](CLbDoc& d) { return &P(d).m_bSecondChannel; }),
        IntRow(25, "voltage channel", H::InOnly, &D::m_bVoltageChannel, [](CLbDoc& d) { return &P(d).m_bAuxSignal; }),
        IntRow(26, "QCM data", H::InOnly, &D::m_bQcmData, [](CLbDoc& d) { return &P(d).m_bQcm; }),
        IntRow(27, "QCM resistance", H::InOnly, &D::m_bQcmResistance, [](CLbDoc& d) { return &P(d).m_bQcmResistance; }),
        IntRow(28, "current density", H::Present, &D::m_bCurrentDensity,
               [](CLbDoc& d) { return &P(d).m_bCurrentDensity; }),
        IntRow(29, "cursor lock", H::Settings, &D::m_bCursorLock, [](CLbDoc&) { return &S().g_bCursorLocked; }),
        IntRow(30, "CV time display", H::ProgramWide, &D::m_bCvTimeDisplay, [](CLbDoc&) { return &g_bCvTimeDisplay; }),
        IntRow(31, "apply to overlay", H::ProgramWide, &D::m_bApplyToOverlay,
               [](CLbDoc&) { return &S().g_bApplyToOverlay; }),
        IntRow(32, "technique", H::InOnly, &D::m_nTechnique, [](CLbDoc& d) { return &P(d).m_nTechnique; }),
        IntRow(33, "data selection", H::Document, &D::m_nDataSel, [](CLbDoc& d) { return &d.m_nPlotKind; }),
        IntRow(34, "second data selection", H::Document, &D::m_nDataSel2, [](CLbDoc& d) { return &d.m_nPlotKind2; }),
        IntRow(35, "probe data kind", H::InOnly, &D::m_nProbeDataKind, [](CLbDoc& d) { return &P(d).m_nSecmMode; }),
        // The probe image's Z data and its data selection have the set's SECM option word and
        // its first spare display word: both travel with the data file.
        IntRow(36, "Z data", H::Present, &D::m_nZData, [](CLbDoc& d) { return &P(d).m_nSecmOption; }),
        IntRow(37, "probe data selection", H::Present, &D::m_nProbeDataSel,
               [](CLbDoc& d) { return &P(d).m_nReservedD[0]; }),
        IntRow(38, "channel selection", H::Present, &D::m_nChannelSel, [](CLbDoc& d) { return &P(d).m_nChannelShown; }),
        IntRow(39, "noise data kind", H::InOnly, &D::m_nNoiseDataKind, [](CLbDoc& d) { return &P(d).m_nEcnMode; }),
        IntRow(40, "first segment", H::Present, &D::m_nFirstSegment, [](CLbDoc& d) { return &P(d).m_nFirstSegment; }),
        IntRow(41, "last segment", H::Present, &D::m_nLastSegment, [](CLbDoc& d) { return &P(d).m_nLastSegment; }),
        IntRow(42, "appended point count", H::InOnly, &D::m_nAppendedPoints,
               [](CLbDoc& d) { return &P(d).m_nExtraPoints; }),
        FloatRow(43, "segment count", H::InOnly, &D::m_fSegments, [](CLbDoc& d) { return &P(d).m_fSegments; }),
        FloatRow(44, "phase", H::Present, &D::m_fPhase, [](CLbDoc& d) { return &P(d).m_fPhase; }),
        FloatRow(45, "electrode area", H::Present, &D::m_fElectrodeArea,
                 [](CLbDoc& d) { return &P(d).m_fElectrodeArea; }),
        FloatRow(46, "X freeze from", H::Present, &D::m_fXFreezeFrom, [](CLbDoc& d) { return &P(d).m_fFreezeX[0]; },
                 [](CLbDoc& d) { return &Q(d).m_fFreezeX[0]; }),
        FloatRow(46, "X freeze to", H::Present, &D::m_fXFreezeTo, [](CLbDoc& d) { return &P(d).m_fFreezeX[1]; },
                 [](CLbDoc& d) { return &Q(d).m_fFreezeX[1]; }),
        FloatRow(47, "Y freeze from", H::Present, &D::m_fYFreezeFrom, [](CLbDoc& d) { return &P(d).m_fFreezeY[0]; },
                 [](CLbDoc& d) { return &Q(d).m_fFreezeY[0]; }),
        FloatRow(47, "Y freeze to", H::Present, &D::m_fYFreezeTo, [](CLbDoc& d) { return &P(d).m_fFreezeY[1]; },
                 [](CLbDoc& d) { return &Q(d).m_fFreezeY[1]; }),
        FloatRow(48, "Z freeze from", H::Present, &D::m_fZFreezeFrom, [](CLbDoc& d) { return &P(d).m_fFreeze3[0]; },
                 [](CLbDoc& d) { return &Q(d).m_fFreeze3[0]; }),
        FloatRow(48, "Z freeze to", H::Present, &D::m_fZFreezeTo, [](CLbDoc& d) { return &P(d).m_fFreeze3[1]; },
                 [](CLbDoc& d) { return &Q(d).m_fFreeze3[1]; }),
        FloatRow(49, "X scale", H::Settings, &D::m_fXScale, [](CLbDoc&) { return &S().g_fXScale; }),
        FloatRow(49, "Y scale", H::Settings, &D::m_fYScale, [](CLbDoc&) { return &S().g_fYScale; }),
        FloatRow(50, "overlay delay", H::Document, &D::m_fOverlayDelay, [](CLbDoc& d) { return &d.m_fOverlayDelay; }),
        TextRow(51, "header", H::Document, &D::m_strHeader, [](CLbDoc& d) { return &P(d).m_strHeader; },
                [](CLbDoc& d) { return &Q(d).m_strHeader; }),
        TextRow(52, "note", H::Document, &D::m_strNote, [](CLbDoc& d) { return &P(d).m_strNote; },
                [](CLbDoc& d) { return &Q(d).m_strNote; }),
        // The displayed set's titles follow only when no plot of its own titles is shown
        // (the command's step for the titles).
        TextRow(53, "X title", H::Document, &D::m_strXTitle, [](CLbDoc& d) { return &P(d).m_strTitleX; }),
        TextRow(53, "X unit", H::Document, &D::m_strXUnit, [](CLbDoc& d) { return &P(d).m_strUnitX; }),
        TextRow(53, "Y title", H::Document, &D::m_strYTitle, [](CLbDoc& d) { return &P(d).m_strTitleY; }),
        TextRow(53, "Y unit", H::Document, &D::m_strYUnit, [](CLbDoc& d) { return &P(d).m_strUnitY; }),
        TextRow(54, "reference electrode", H::Settings, &D::m_strRefElectrode,
                [](CLbDoc&) { return &S().g_strRefElectrode; }, [](CLbDoc& d) { return &Q(d).m_strRefElectrode; }),
        NotKeptInt(55, "3-D color", &D::m_b3dColor),
        NotKeptInt(55, "3-D gridlines", &D::m_b3dGridlines),
        NotKeptInt(55, "3-D triangulate", &D::m_b3dTriangulate),
        NotKeptInt(55, "3-D Y scale", &D::m_b3dYScale),
        NotKeptInt(55, "3-D smoothing", &D::m_b3dSmoothing),
        NotKeptInt(55, "3-D glasses", &D::m_b3dGlasses),
        FloatRow(56, "3-D Z scale", H::NotKept, &D::m_f3dZScale, nullptr),
        NotKeptInt(57, "3-D axes", &D::m_n3dAxes),
        // Filled from the type the 3-D impedance plot last built, written to the wanted type.
        IntRow(58, "Z-plot type", H::Document, &D::m_nZplotType, [](CLbDoc& d) { return &d.m_iVtkZplotType; }),
        IntRow(59, "hide curve", H::Document, &D::m_bProjectionsOnly,
               [](CLbDoc& d) { return &d.m_bVtkHideCurve; }),
    };
    // clang-format on
}

} // namespace

const std::vector<GraphOptionsHomeRow>& GraphOptionsHomes()
{
    static const std::vector<GraphOptionsHomeRow> rows = MakeHomes();
    return rows;
}

void FillGraphOptions(CGraphOptionsData& data, const CLbDoc& constDoc)
{
    // The homes are read only; the accessors serve both directions.
    CLbDoc& doc = const_cast<CLbDoc&>(constDoc);
    for (const Row& r : GraphOptionsHomes()) {
        if (r.recInt && r.homeInt) data.*r.recInt = *r.homeInt(doc);
        if (r.recFloat && r.homeFloat) data.*r.recFloat = *r.homeFloat(doc);
        if (r.recText && r.homeText) data.*r.recText = *r.homeText(doc);
    }
    data.m_nZplotType = doc.m_iVtkZplotTypeBuilt;

    // The interactive 3-D options start cleared; a probe image on display whose display code
    // is 8 seeds the colour and the grid lines from the document.
    data.m_b3dColor = data.m_b3dGridlines = data.m_b3dTriangulate = 0;
    data.m_b3dYScale = data.m_b3dSmoothing = data.m_b3dGlasses = 0;
    data.m_f3dZScale = 1.0f;
    data.m_n3dAxes = -1;
    const ParamSet& d = doc.m_displayedParams;
    if (d.m_nTechnique == 23 && d.m_nDisplayMode == 8) {
        data.m_b3dColor = doc.m_b3dColor;
        data.m_b3dGridlines = doc.m_nProbeGridDensity > 0 ? 1 : 0;
    }
}

void WriteBackGraphOptions(const CGraphOptionsData& data, CLbDoc& doc)
{
    for (const Row& r : GraphOptionsHomes()) {
        if (r.home == H::InOnly || r.home == H::NotKept) continue;
        if (r.recInt && r.homeInt) {
            *r.homeInt(doc) = data.*r.recInt;
            if (r.copyInt) *r.copyInt(doc) = data.*r.recInt;
        }
        if (r.recFloat && r.homeFloat) {
            *r.homeFloat(doc) = data.*r.recFloat;
            if (r.copyFloat) *r.copyFloat(doc) = data.*r.recFloat;
        }
        if (r.recText && r.homeText) {
            *r.homeText(doc) = data.*r.recText;
            if (r.copyText) *r.copyText(doc) = data.*r.recText;
        }
    }
}

} // namespace qrx
