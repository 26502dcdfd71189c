// The dialog choice of Graph Options and the transfer between the record and the dialog.
#include "graphopts/graph_options_data.h"

#include <cmath>
#include <utility>

#include "graphopts/dialogs/graph_options_dialogs.h"
#include "platform/text/checked_number.h"
#include "platform/ui/command.h"

namespace qrx {

namespace {

using Kind = GraphOptionsDialogKind;

// Every dialog receives the shared block; `probe` leaves out what the probe dialog lacks
// (Y freeze during run, reference electrode, cursor lock).
void BlockIn(const CGraphOptionsData& r, GraphOptionsBlock& b, bool probe)
{
    // The dialogs are passed here as their GraphOptionsBlock part, so one routine serves them all.
    // A field added to the block needs a line both here and in BlockOut: without the first the
    // dialog opens on its own default, without the second the user's edit is lost.
    b.m_bShowHeader = r.m_bShowHeader;
    b.m_bShowAxis = r.m_bShowAxis;
    b.m_bShowBaseline = r.m_bShowBaseline;
    b.m_bShowParams = r.m_bShowParams;
    b.m_bShowResults = r.m_bShowResults;
    b.m_bPrintHeader = r.m_bPrintHeader;
    b.m_bPrintAxis = r.m_bPrintAxis;
    b.m_bPrintBaseline = r.m_bPrintBaseline;
    b.m_bPrintParams = r.m_bPrintParams;
    b.m_bPrintResults = r.m_bPrintResults;
    b.m_bXGrid = r.m_bXGrid;
    b.m_bYGrid = r.m_bYGrid;
    b.m_bInvertX = r.m_bInvertX;
    b.m_bInvertY = r.m_bInvertY;
    b.m_bFreezeX = r.m_bFreezeX;
    b.m_bFreezeY = r.m_bFreezeY;
    b.m_fXFreezeFrom = r.m_fXFreezeFrom;
    b.m_fXFreezeTo = r.m_fXFreezeTo;
    b.m_fYFreezeFrom = r.m_fYFreezeFrom;
    b.m_fYFreezeTo = r.m_fYFreezeTo;
    b.m_bXTitleOn = r.m_bXTitleOn;
    b.m_bYTitleOn = r.m_bYTitleOn;
    b.m_strXTitle = r.m_strXTitle;
    b.m_strXUnit = r.m_strXUnit;
    b.m_strYTitle = r.m_strYTitle;
    b.m_strYUnit = r.m_strYUnit;
    b.m_fXScale = r.m_fXScale;
    b.m_fYScale = r.m_fYScale;
    b.m_fElectrodeArea = r.m_fElectrodeArea;
    b.m_bCurrentDensity = r.m_bCurrentDensity;
    b.m_strHeader = r.m_strHeader;
    b.m_strNote = r.m_strNote;
    if (!probe) {
        b.m_bYFreezeDuringRun = r.m_bYFreezeDuringRun;
        b.m_bEvsRefElectrode = r.m_bEvsRefElectrode;
        b.m_strRefElectrode = r.m_strRefElectrode;
        b.m_bCursorLock = r.m_bCursorLock;
    }
}

// The reverse of BlockIn, run after a dialog closes without Cancel. It must get the same probe
// value as the BlockIn call before it: with true, the four fields the dialog was never given keep
// the record's values instead of taking the dialog's defaults.
void BlockOut(const GraphOptionsBlock& b, CGraphOptionsData& r, bool probe)
{
    r.m_bShowHeader = b.m_bShowHeader;
    r.m_bShowAxis = b.m_bShowAxis;
    r.m_bShowBaseline = b.m_bShowBaseline;
    r.m_bShowParams = b.m_bShowParams;
    r.m_bShowResults = b.m_bShowResults;
    r.m_bPrintHeader = b.m_bPrintHeader;
    r.m_bPrintAxis = b.m_bPrintAxis;
    r.m_bPrintBaseline = b.m_bPrintBaseline;
    r.m_bPrintParams = b.m_bPrintParams;
    r.m_bPrintResults = b.m_bPrintResults;
    r.m_bXGrid = b.m_bXGrid;
    r.m_bYGrid = b.m_bYGrid;
    r.m_bInvertX = b.m_bInvertX;
    r.m_bInvertY = b.m_bInvertY;
    r.m_bFreezeX = b.m_bFreezeX;
    r.m_bFreezeY = b.m_bFreezeY;
    r.m_fXFreezeFrom = b.m_fXFreezeFrom;
    r.m_fXFreezeTo = b.m_fXFreezeTo;
    r.m_fYFreezeFrom = b.m_fYFreezeFrom;
    r.m_fYFreezeTo = b.m_fYFreezeTo;
    r.m_bXTitleOn = b.m_bXTitleOn;
    r.m_bYTitleOn = b.m_bYTitleOn;
    r.m_strXTitle = b.m_strXTitle;
    r.m_strXUnit = b.m_strXUnit;
    r.m_strYTitle = b.m_strYTitle;
    r.m_strYUnit = b.m_strYUnit;
    r.m_fXScale = b.m_fXScale;
    r.m_fYScale = b.m_fYScale;
    r.m_fElectrodeArea = b.m_fElectrodeArea;
    r.m_bCurrentDensity = b.m_bCurrentDensity;
    r.m_strHeader = b.m_strHeader;
    r.m_strNote = b.m_strNote;
    if (!probe) {
        r.m_bYFreezeDuringRun = b.m_bYFreezeDuringRun;
        r.m_bEvsRefElectrode = b.m_bEvsRefElectrode;
        r.m_strRefElectrode = b.m_strRefElectrode;
        r.m_bCursorLock = b.m_bCursorLock;
    }
}

// Every result other than IDCANCEL counts as acceptance, and the Run functions then copy the
// dialog's values back.
bool IsCancel(int result) { return result == platform::IDCANCEL; }

// The segments typed in a sweep dialog: each lowered to the whole segments of the data when
// above them, then put in order.
void OrderSegments(CGraphOptionsData& r, int first, int last)
{
    // The segment count is a float and may have a fraction, so the typed numbers are compared with
    // the count itself but lowered to its whole part. With 5.5 segments, 6 becomes 5 and 5 stays.
    // With 5 segments, a typed 8 and 2 become 5 and 2, then are swapped to 2 and 5.
    const double count = double(r.m_fSegments);
    const int32_t whole = platform::TruncHeld<int32_t>(std::trunc(count));
    if (double(first) > count) first = whole;
    if (double(last) > count) last = whole;
    if (first > last) std::swap(first, last);
    r.m_nFirstSegment = first;
    r.m_nLastSegment = last;
}

// The techniques whose COptionCC always edits the channel selection and receives no switch.
bool IsChannelOnlyTechnique(int t) { return t == 6 || t == 7 || t == 19 || t == 22 || t == 24 || t == 29; }

// The pattern of the Run functions: fill the dialog from the record, show it, return 0 on Cancel
// before anything is written to the record, otherwise copy the edits back and return 1.
int RunOptionCV(CGraphOptionsData& r)
{
    COptionCV dlg;
    BlockIn(r, dlg, false);
    dlg.m_nFirstSegment = r.m_nFirstSegment;
    dlg.m_nLastSegment = r.m_nLastSegment;
    dlg.m_bApplyToOverlay = r.m_bApplyToOverlay;
    dlg.m_bCvTimeDisplay = r.m_bCvTimeDisplay;
    if (IsCancel(dlg.DoModal())) return 0;
    BlockOut(dlg, r, false);
    OrderSegments(r, dlg.m_nFirstSegment, dlg.m_nLastSegment);
    r.m_bApplyToOverlay = dlg.m_bApplyToOverlay;
    r.m_bCvTimeDisplay = dlg.m_bCvTimeDisplay;
    return 1;
}

int RunOptCV2(CGraphOptionsData& r)
{
    COptCV2 dlg;
    // Taken once before the dialog opens, so that filling the dialog and reading it back follow
    // the same form.
    const bool single = IsSingleSweepForm(r);
    BlockIn(r, dlg, false);
    // The single-sweep form starts at segment 1 to 1 whatever range the record holds from an
    // earlier use.
    dlg.m_nFirstSegment = single ? 1 : r.m_nFirstSegment;
    dlg.m_nLastSegment = single ? 1 : r.m_nLastSegment;
    dlg.m_bApplyToOverlay = r.m_bApplyToOverlay;
    dlg.m_bCvTimeDisplay = r.m_bCvTimeDisplay;
    dlg.m_nChannelSel = r.m_nChannelSel;
    // The voltage channel and QCM flags describe the data to the dialog and are not read back; the
    // channel selection above them is.
    dlg.m_bVoltageChannel = r.m_bVoltageChannel;
    dlg.m_bQcmData = r.m_bQcmData;
    dlg.m_bQcmResistance = r.m_bQcmResistance;
    dlg.m_bSingleSweep = single ? 1 : 0;
    if (IsCancel(dlg.DoModal())) return 0;
    BlockOut(dlg, r, false);
    // The single-sweep form shows one segment and keeps one, whatever was typed.
    if (single) r.m_nFirstSegment = r.m_nLastSegment = 1;
    else OrderSegments(r, dlg.m_nFirstSegment, dlg.m_nLastSegment);
    r.m_bApplyToOverlay = dlg.m_bApplyToOverlay;
    r.m_bCvTimeDisplay = dlg.m_bCvTimeDisplay;
    r.m_nChannelSel = dlg.m_nChannelSel;
    return 1;
}

int RunOptTafel(CGraphOptionsData& r)
{
    COptTafel dlg;
    BlockIn(r, dlg, false);
    dlg.m_nFirstSegment = r.m_nFirstSegment;
    dlg.m_nLastSegment = r.m_nLastSegment;
    dlg.m_nDataSel = r.m_nDataSel;
    if (IsCancel(dlg.DoModal())) return 0;
    BlockOut(dlg, r, false);
    // The order check reads the segment count from the record, which the dialog does not edit.
    OrderSegments(r, dlg.m_nFirstSegment, dlg.m_nLastSegment);
    r.m_nDataSel = dlg.m_nDataSel;
    return 1;
}

int RunOptionAC(CGraphOptionsData& r)
{
    COptionAC dlg;
    BlockIn(r, dlg, false);
    // The technique and the two flags after it are input for the dialog; the data selection,
    // channel selection and phase below them come back after OK.
    dlg.m_nTechnique = r.m_nTechnique;
    dlg.m_bTwoChannels = r.m_bTwoChannels;
    dlg.m_bQcmData = r.m_bQcmData;
    dlg.m_nDataSel = r.m_nDataSel;
    dlg.m_nChannelSel = r.m_nChannelSel;
    dlg.m_fPhase = r.m_fPhase;
    if (IsCancel(dlg.DoModal())) return 0;
    BlockOut(dlg, r, false);
    r.m_nDataSel = dlg.m_nDataSel;
    r.m_nChannelSel = dlg.m_nChannelSel;
    r.m_fPhase = dlg.m_fPhase;
    return 1;
}

// The dialog has one selection, m_nSel, which stands for either the channel or the data selection
// of the record. The choice is made before the dialog opens and must be the same when the result
// is stored, or a channel index would land in the data selection.
int RunOptionCC(CGraphOptionsData& r)
{
    COptionCC dlg;
    const int t = r.m_nTechnique;
    const bool channelOnly = IsChannelOnlyTechnique(t);
    // Two channels alone (no voltage channel, no QCM data) outside 15, 20 and 43: the list
    // is the channel list; OK then also returns the data selection to 0.
    const bool twoChannelList =
        r.m_bTwoChannels && !r.m_bVoltageChannel && !r.m_bQcmData && t != 15 && t != 20 && t != 43;
    // For example, technique 12 with two channels and nothing else edits the channel; with QCM
    // data added it edits the data selection. Technique 6 edits the channel in both cases.
    const bool editsChannel = channelOnly || twoChannelList;
    BlockIn(r, dlg, false);
    dlg.m_nTechnique = t;
    // For the channel-only techniques these members keep the values the dialog was constructed
    // with.
    if (!channelOnly) {
        dlg.m_bTwoChannels = r.m_bTwoChannels;
        dlg.m_bVoltageChannel = r.m_bVoltageChannel;
        dlg.m_bQcmData = r.m_bQcmData;
        dlg.m_bQcmResistance = r.m_bQcmResistance;
        dlg.m_bAppendedRecord = r.m_bAppendedRecord;
        dlg.m_nProbeDataKind = r.m_nProbeDataKind;
        dlg.m_nNoiseDataKind = r.m_nNoiseDataKind;
        dlg.m_nAppendedPoints = r.m_nAppendedPoints;
        dlg.m_nDataSel2 = r.m_nDataSel2;
    }
    dlg.m_nSel = editsChannel ? r.m_nChannelSel : r.m_nDataSel;
    dlg.m_nZplotType = r.m_nZplotType;
    dlg.m_bProjectionsOnly = r.m_bProjectionsOnly;
    if (IsCancel(dlg.DoModal())) return 0;
    BlockOut(dlg, r, false);
    if (editsChannel) {
        r.m_nChannelSel = dlg.m_nSel;
        // The channel-only techniques leave the stored data selection as it was.
        if (!channelOnly) r.m_nDataSel = 0;
    } else {
        r.m_nDataSel = dlg.m_nSel;
    }
    // Skipped for the channel-only techniques because m_nDataSel2 was not filled for them; copying
    // it would replace the record's value with the dialog's initial one.
    if (!channelOnly) r.m_nDataSel2 = dlg.m_nDataSel2;
    r.m_nZplotType = dlg.m_nZplotType;
    r.m_bProjectionsOnly = dlg.m_bProjectionsOnly;
    return 1;
}

// This dialog exchanges the shared block and nothing more.
int RunOptionGE(CGraphOptionsData& r)
{
    COptionGE dlg;
    BlockIn(r, dlg, false);
    if (IsCancel(dlg.DoModal())) return 0;
    BlockOut(dlg, r, false);
    return 1;
}

int RunOptionSECM(CGraphOptionsData& r)
{
    COptionSECM dlg;
    BlockIn(r, dlg, true);
    // The two-channel flag and the probe data kind are input for the dialog; the members from the
    // data selection on are copied back after OK.
    dlg.m_bTwoChannels = r.m_bTwoChannels;
    dlg.m_nProbeDataKind = r.m_nProbeDataKind;
    dlg.m_nDataSel = r.m_nDataSel;
    dlg.m_nProbeDataSel = r.m_nProbeDataSel;
    dlg.m_bFreezeZ = r.m_bFreezeZ;
    dlg.m_fZFreezeFrom = r.m_fZFreezeFrom;
    dlg.m_fZFreezeTo = r.m_fZFreezeTo;
    dlg.m_bInvertZ = r.m_bInvertZ;
    dlg.m_fOverlayDelay = r.m_fOverlayDelay;
    dlg.m_b3dColor = r.m_b3dColor;
    dlg.m_b3dGridlines = r.m_b3dGridlines;
    dlg.m_b3dTriangulate = r.m_b3dTriangulate;
    dlg.m_b3dYScale = r.m_b3dYScale;
    dlg.m_b3dSmoothing = r.m_b3dSmoothing;
    dlg.m_b3dGlasses = r.m_b3dGlasses;
    dlg.m_f3dZScale = r.m_f3dZScale;
    dlg.m_n3dAxes = r.m_n3dAxes;
    dlg.m_nZData = r.m_nZData;
    if (IsCancel(dlg.DoModal())) return 0;
    // Must be true as in the BlockIn call above, so that the reference electrode, cursor lock and
    // Y freeze during run survive in the record.
    BlockOut(dlg, r, true);
    r.m_nDataSel = dlg.m_nDataSel;
    r.m_nProbeDataSel = dlg.m_nProbeDataSel;
    r.m_bFreezeZ = dlg.m_bFreezeZ;
    r.m_fZFreezeFrom = dlg.m_fZFreezeFrom;
    r.m_fZFreezeTo = dlg.m_fZFreezeTo;
    r.m_bInvertZ = dlg.m_bInvertZ;
    r.m_fOverlayDelay = dlg.m_fOverlayDelay;
    r.m_b3dColor = dlg.m_b3dColor;
    r.m_b3dGridlines = dlg.m_b3dGridlines;
    r.m_b3dTriangulate = dlg.m_b3dTriangulate;
    r.m_b3dYScale = dlg.m_b3dYScale;
    r.m_b3dSmoothing = dlg.m_b3dSmoothing;
    r.m_b3dGlasses = dlg.m_b3dGlasses;
    r.m_f3dZScale = dlg.m_f3dZScale;
    r.m_n3dAxes = dlg.m_n3dAxes;
    r.m_nZData = dlg.m_nZData;
    return 1;
}

} // namespace

GraphOptionsDialogKind GraphOptionsDialogFor(int t, bool twoChannels, bool voltageChannel, bool qcmData)
{
    const bool extra = twoChannels || voltageChannel || qcmData;
    // Tested before the switch, because its default would send these ids to OptionCC; 44 itself
    // still goes there.
    if (t > 44) return Kind::OptionGE;
    switch (t) {
    case 0:
    case 2: return extra ? Kind::OptCV2 : Kind::OptionCV;
    // Technique 1 uses this dialog with or without extra channels; IsSingleSweepForm decides which
    // form it takes.
    case 1: return Kind::OptCV2;
    case 3: return Kind::OptTafel;
    case 9:
    case 10: return Kind::OptionAC;
    case 6:
    case 7:
    case 19:
    case 22:
    case 24:
    // Here the second channel alone decides; a voltage channel or QCM data does not change the
    // dialog. RunOptionCC therefore sees these techniques only with two channels.
    case 29: return twoChannels ? Kind::OptionCC : Kind::OptionGE;
    case 23: return Kind::OptionSECM;
    case 13:
    case 34:
    case 35:
    case 36:
    case 38: return Kind::OptionGE;
    default: return Kind::OptionCC; // negative ids fall here as well
    }
}

int GraphOptionsTemplateId(GraphOptionsDialogKind kind)
{
    switch (kind) {
    case Kind::OptionCV: return 176;
    case Kind::OptCV2: return 177;
    case Kind::OptTafel: return 179;
    case Kind::OptionAC: return 174;
    case Kind::OptionCC: return 175;
    case Kind::OptionGE: return 178;
    case Kind::OptionSECM: return 326;
    }
    // Reached only by a value outside the enumerators. With no default in the switch, compilers
    // can warn when a new kind lacks an id.
    return 0;
}

bool IsSingleSweepForm(const CGraphOptionsData& d)
{
    // Technique 1 with none of the extras; any one of the three flags brings back the editable
    // segment range in RunOptCV2.
    return d.m_nTechnique == 1 && !d.m_bTwoChannels && !d.m_bVoltageChannel && !d.m_bQcmData;
}

void CGraphOptionsData::ApplyAfterOk()
{
    // Written as a negated comparison so that NaN is replaced by 1 along with zero and negative
    // areas.
    if (!(m_fElectrodeArea > 0.0f)) m_fElectrodeArea = 1.0f;
    // Puts a reversed range in ascending order: from 0.5 to -0.2 becomes from -0.2 to 0.5. Equal
    // ends stay as they are.
    if (m_fXFreezeTo < m_fXFreezeFrom) std::swap(m_fXFreezeFrom, m_fXFreezeTo);
    if (m_fYFreezeTo < m_fYFreezeFrom) std::swap(m_fYFreezeFrom, m_fYFreezeTo);
}

// Returns 1 when the record was updated and 0 when it was left alone. The dialog is chosen from
// the technique and channel flags, its Run function edits the copy, and the copy replaces the
// record in one step at the end.
int CGraphOptionsData::ShowDialog()
{
    // The dialog works on a copy, so that Cancel leaves the record as it was filled.
    CGraphOptionsData edited = *this;
    // Stays 0 if no case matches, which then ends like Cancel.
    int ok = 0;
    switch (GraphOptionsDialogFor(m_nTechnique, m_bTwoChannels, m_bVoltageChannel, m_bQcmData)) {
    case Kind::OptionCV: ok = RunOptionCV(edited); break;
    case Kind::OptCV2: ok = RunOptCV2(edited); break;
    case Kind::OptTafel: ok = RunOptTafel(edited); break;
    case Kind::OptionAC: ok = RunOptionAC(edited); break;
    case Kind::OptionCC: ok = RunOptionCC(edited); break;
    case Kind::OptionGE: ok = RunOptionGE(edited); break;
    case Kind::OptionSECM: ok = RunOptionSECM(edited); break;
    }
    if (!ok) return 0;
    // Runs on the copy before it is stored, so the record never holds a non-positive area or a
    // reversed X or Y freeze range from the dialog.
    edited.ApplyAfterOk();
    *this = std::move(edited);
    return 1;
}

} // namespace qrx
