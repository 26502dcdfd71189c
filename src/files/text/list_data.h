// The text listing of one data set: a header section, a parameter section, a results
// section and a data section, in that order, each switched on by a text format option.
//
// `CListData` is short-lived: a command builds it, fills it (`FillListData`) with one data set,
// the text format options and the texts, and lets it produce its text to one of two targets:
// - the screen: the modal "Data List" dialog (template 162), whose read-only multi-line edit
//   349 holds the whole listing; lines end in CR LF and the values of a row are separated by
//   ",   " whatever the separator option says;
// - a file: `WriteToFile` writes Windows-1252 text with CR LF line ends and the separator of
//   the option (line feed: every value on a line of its own). A character that Windows-1252
//   cannot hold is written as "?". The listing goes to a temporary file beside the target
//   that replaces it only when complete, so a failed listing never destroys an older file.
//
// Lines are built in `m_szLine` (copy, then append) and handed to `EmitLine`; numbers are
// formatted into `m_szValue` by `FormatValue` (parameters), `FormatFixedDigits` and
// `FormatExpDigits` (data columns). Both buffers grow with their text: nothing is cut.
//
// The section writers are the listing's layout per technique; each is a member of its own
// source file, and a writer that has no layout yet writes nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/param_set.h"
#include "platform/memory/zeroed_array.h"
#include "platform/ui/dialog.h"

namespace qrx {

// "Data List": template and its edit control.
inline constexpr int kDataListDialogId = 162;
inline constexpr int kIdDataListText = 349;
platform::DialogTemplate DataListDialogTemplate();

// The message of a listing file that cannot be written (caption "Error").
inline constexpr const char* kListFileWriteError = "Can not open file for write";
// The message when the listing's memory cannot be had (caption "Error").
inline constexpr const char* kListMemoryError = "Not enough memory to list the data.";

// A parameter's value as the listing prints it ("0.001", "1e-3", "10.", "2").
std::string ListedParameterValue(float x);

class CListData : public platform::Dialog {
public:
    // How the data blocks are had: `Full`, `dataLength` cells each at construction, for a
    // caller that fills the blocks itself; `DataSet`, none until FillListData sizes them to
    // the cells the listing reads of its data set (`ListedCells`), at most `dataLength`.
    enum class Blocks { Full, DataSet };
    // Blocks sized to the data set, within g_nDataLength.
    CListData();
    explicit CListData(size_t dataLength, Blocks blocks = Blocks::Full);
    ~CListData() override;

    bool HasBlocks() const { return m_bBlocksOk; }
    // Frees every block: the listing then refuses with the memory message (a filler that
    // could not copy the whole data set).
    void DropBlocks()
    {
        FreeDataBlocks(true);
        ZeroedFloatArray().swap(m_pQcmResistance);
        m_bBlocksOk = false;
    }
    // The data length the listing stands for: cells past the blocks up to it read as 0.
    size_t DataLength() const { return m_nDataLength; }
    // The cells of the x and y blocks that the section writers read for a data set: its
    // four series of n points (the second channel, the fitted impedance, the results) or its
    // n points and the extra points behind them, whichever reach further.
    static size_t ListedCells(const ParamSet& data);
    // `DataSet` blocks: zeroed blocks for the data set in m_set, within the data length (the
    // QCM resistance block of its n points when it has them, the period blocks of n for FT
    // A.C. voltammetry, and x and y blocks of `ListedCells` only for a data set whose listing
    // changes them, FT A.C. voltammetry: any other is read where it lies, `ReadDataSetAt`);
    // `Full` blocks stay as they are. When memory is short the object holds no blocks
    // afterwards.
    void SizeBlocksToData();
    // A `DataSet` listing without x and y blocks reads the data set's x and y where they lie,
    // up to `ListedCells` within the data length; the arrays must outlive the listing. False
    // (nothing changed) for a listing that holds blocks to fill instead.
    bool ReadDataSetAt(std::span<const float> x, std::span<const float> y);

    // ---- the two targets ----
    // Screen: runs the "Data List" dialog modally (m_bToScreen becomes 1). 1 when shown; 0
    // with the memory message when the object holds no blocks.
    int ShowOnScreen();
    // Builds the listing into m_strScreen and puts it into edit 349.
    bool OnInitDialog() override;
    // File: writes the listing to m_strOutFile (m_bToScreen 0). 1 when the whole listing is
    // on disk; 0 after "Can not open file for write" naming the file and the system's reason
    // (folder or file not writable, a write that failed), and the data file written with it
    // when there is one, or after the memory message; any older file at the path unchanged.
    int WriteToFile();

    // ---- section writers, in the order they run; each only when its switch is on ----
    virtual void WriteHeader();
    virtual void WriteParameters();
    virtual void WriteResults();
    virtual void WriteData();
    // The results of the first current channel (channel 1); a channel above 1 is headed
    // "Channel %d:". WriteResults calls it, then writes the "Current 2:" block.
    void WriteChannelResults(int channel);

    // ---- line and number primitives shared by the section writers ----
    // Emits m_szLine as one line of the listing (screen: text + CR LF; file: Windows-1252 +
    // CR LF). m_szLine is left as it is. Always 1: a file write error is kept and reported
    // by WriteToFile.
    int EmitLine();
    // Appends the column separator to m_szLine; on the file target with the line-feed
    // separator the line is emitted and emptied instead.
    void AppendSeparator();
    // The separator text of a separator option value: 0 ", ", 1 a tab, 2 a blank, other ", ".
    static const char* GetSeparator(int separator);
    // A parameter value with decimals chosen by magnitude ("0", "2.5", "10.", "1.5e+3").
    const std::string& FormatValue(float x);
    // Fixed decimals: n 0..5 gives n decimals, any other n six.
    const std::string& FormatFixedDigits(float x, int n);
    // Exponent form with n decimals (0..8; any other n nine), exponent without leading zeros
    // beyond the first digit ("1.2346e-5").
    const std::string& FormatExpDigits(float x, int n);
    // m_strTitle from m_iTechnique, m_bPolarographic and m_bStripping; an id without a title
    // leaves it unchanged.
    void GetTechniqueTitle();
    // The column-title line of the data set (no line end); empty for a technique or mode
    // without columns. The title names exactly the columns FormatDataRow writes.
    std::string WriteDataColumns() const;
    // The row of point i into m_szLine (not emitted); adds the points since the last listed
    // one to the running charge and time. CV and LSV points outside the listed segments get
    // no row: m_szLine is emptied and false returned.
    bool FormatDataRow(int i);
    // 1 when the text survives the trip to Windows-1252 and back unchanged.
    static int IsAnsiPath(const std::string& text);
    // File target with a layout for other programs (SPM image, DigiSim, 3-D matrix,
    // three-column impedance) that replaces the header and parameter sections.
    bool IsExchangeLayout() const;

    // Parameter section pieces: one line kind (1..105), a label with its value, a whole line,
    // the sweep-step segments and the substrate and probe programs.
    void WriteParamKind(int kind);
    void ParamLine(const char* label, float value);
    void ParamText(const std::string& text);
    void WriteSweepStepBlock();
    void WriteInterrogationBlocks();

    // Data section pieces: the DigiSim CV header and row, the probe image list and matrix,
    // the bodies that replace the row loop and the blocks written after it.
    void WriteDigiSimHeader();
    void FormatDigiSimRow(int i);
    void WriteSecmImage();
    void WriteFourierSpectrum();
    void WriteStepPairs();
    void WriteCurrentPairs();
    void WriteCpHoldList();
    void WriteProbeRows();
    void WriteFittedImpedance();
    void WriteFtAcvBlocks();
    // Text written to the file target as it stands ("\n" becomes CR LF), past EmitLine and
    // the separator option; nothing on the screen target.
    void WriteRawText(const std::string& text);

    // ===== members, grouped as the filler sets them =====
    int32_t m_bToScreen = 0; // 1 the "Data List" dialog, 0 a file

    // Sections.
    int32_t m_bMemo = 0, m_bParameters = 0, m_bResults = 0, m_bNumericData = 0;
    // Layouts, and the reference-electrode switch of the graph settings.
    int32_t m_bSpmHeader = 0, m_bDigiSim = 0, m_bExcel3D = 0, m_b3ColumnImpedance = 0;
    int32_t m_bCharge = 0, m_bChargeResetEverySegment = 0, m_bTime = 0, m_bBatteryCp = 0;
    int32_t m_bSegmentSeparator = 0;
    int32_t m_bRefElectrode = 0;
    // Chronopotentiometry recorded the currents of its holds at the potential limits behind
    // the n points; a Fourier spectrum lacks its real, imaginary and phase parts.
    int32_t m_bCpHold = 0, m_bFtSpectrumOnly = 0;
    // Square wave voltammetry of two channels: whether the data set holds channel 1's forward
    // and reverse currents (y1, y2) beside the channels' currents. A data set made from a
    // listing of the two channels alone holds none (its curves there are empty); its rows and
    // results then leave them out. Set for each listing from the data (SwvHoldsForwardReverse).
    int32_t m_bSwvForRev = 1;
    bool SwvHoldsForwardReverse() const;
    // Fitted impedance points listed after the rows: first index and end (0: n).
    int32_t m_iImpFit_Be = 0, m_iImpFit_End = 0;
    // 0: the data set lacks its first series and the rows leave its columns out.
    int32_t m_bFirstChannel = 1;

    // Header words of the data set. m_bProc: the eighteen processing-history flags
    // (smoothing, 1st..5th derivative, integration, semi-integral, semi-derivative,
    // interpolation, baseline, point removing, point modifying, background subtraction,
    // signal averaging, Fourier spectra, X math, Y math).
    int32_t m_bPolarographic = 0, m_bFourElectrode = 0;
    int32_t m_bSrcExperiment = 0, m_bSrcIntDummy = 0, m_bSrcSimulation = 0, m_bSrcFit = 0;
    int32_t m_bProc[18] = {};
    int32_t m_bStripping = 0;

    // Program-wide settings: the current polarity convention and the result reports.
    int32_t m_bCathodicPositive = 1;
    int32_t m_bReportPeakArea = 1, m_bReportPeakPotential = 1, m_bReportHalfPeak = 0, m_bReportPeakCurrent = 1;

    // Technique; model of the present setup (model-dependent parameter lines); model and
    // letter (0 none, 1..6 "A".."F") printed in the header.
    int32_t m_iTechnique = 0, m_iSetupModel = 0, m_iModel = 0, m_iModelSuffix = 0;
    // Settings of the document that parameter lines read: the second-electrode mode (nonzero
    // leaves the "2nd E" lines out), the end condition of probe moves (0 ratio, 1 level) and
    // the probe program of surface interrogation (0 sweep, 1 step).
    int32_t m_iE2Mode = 0, m_iEndCurrentMode = 0, m_iProbeMode = 0;
    int32_t m_iPointCount = 0;

    // Copies of the text options, and the CV segments listed.
    int32_t m_iSeparator = 0, m_iSigFigures = 4, m_iTextInt = 1, m_iCompareWithPrevious = 0;
    int32_t m_iSegmentFrom = 1, m_iSegmentTo = 1;
    // Run date and time.
    int32_t m_iYear = 0, m_iMonth = 0, m_iDay = 0, m_iHour = 0, m_iMinute = 0, m_iSecond = 0;
    // Plot kind and peak definition for the results and data sections.
    int32_t m_iPlotKind = 0, m_iPeakShape = 0, m_iPeakPolarity = 0;
    float m_fMinHalfWidth = 0, m_fMaxHalfWidth = 0, m_fPeakThreshold = 0;

    // The data set's parameters (integer switches, counts and float parameters) as the
    // parameter, results and data sections read them: the parameter set it was listed from,
    // with the present-set exceptions of the document side already applied.
    ParamSet m_set;

    // Step tables: sweep-step segment ends, multi-step potentials (20), times, the second
    // potential and time lists (sweep initial and final potentials; potentials and times 7
    // to 12 of multi-potential steps) and the rate list.
    int32_t m_iSsfSegmentEnd[12] = {};
    float m_fStepE[20] = {};
    float m_fStepTime[6] = {}, m_fStepE2[6] = {}, m_fStepTime2[6] = {}, m_fStepRate[6] = {};

    // Texts (UTF-8): the technique title, the data set's header and note, the reference
    // electrode of the graph settings, the data file path, the output path (file target)
    // and the screen listing.
    std::string m_strTitle, m_strHeader, m_strNote, m_strRefElectrode, m_strDataFile, m_strOutFile, m_strScreen;
    // The data file a save wrote before this listing of it ("" for none): a listing refused
    // says that file was written.
    std::string m_strWrittenBeside;

    // The data section's pass: CV segment of the row, sweep-step segment, running charge and
    // time of the rows.
    int32_t m_iCvSegment = 1, m_iSsfSegment = 1;
    double m_fRunCharge = 0, m_fRunTime = 0;

    // The line under construction and the last formatted number.
    std::string m_szLine;
    std::string m_szValue;

    // Data blocks: x and y (series k of point i at k * n + i), and three work blocks of the
    // data section (QCM resistance, FT A.C. voltammetry periods), each empty when the data
    // set has no use for it. They are zero pages: a cell takes memory only once a value is
    // written to it, so cells that the data set does not fill cost nothing.
    ZeroedFloatArray m_pX, m_pY, m_pQcmResistance, m_pPeriodX, m_pPeriodY;
    // Probe image of channel 1 and 2 (impedance image: real and imaginary part): point i
    // along X of line j at j * kImageLine + i. Empty: the image list writes positions only.
    static constexpr int kImageLine = 512;
    std::vector<float> m_pImage1, m_pImage2;

    // The x and y values the section writers read: the data set where it lies, or the blocks.
    std::span<const float> XData() const { return m_bReadsDataSet ? m_xDataSet : std::span<const float>(m_pX); }
    std::span<const float> YData() const { return m_bReadsDataSet ? m_yDataSet : std::span<const float>(m_pY); }
    // Cell k of the x values and of the y values, 0 past them: the layouts read behind the n
    // points by counts the data set carries.
    float XAt(int64_t k) const
    {
        const std::span<const float> x = XData();
        return k >= 0 && uint64_t(k) < x.size() ? x[size_t(k)] : 0.0f;
    }
    float YAt(int64_t k) const
    {
        const std::span<const float> y = YData();
        return k >= 0 && uint64_t(k) < y.size() ? y[size_t(k)] : 0.0f;
    }
    // X and Y of extra point j (the hold currents, the probe points): kept apart where the
    // data set keeps them so, else behind the n points.
    std::vector<float> m_extraX, m_extraY;
    float ExtraXAt(int64_t j) const
    {
        if (m_extraX.empty()) return XAt(m_iPointCount + j);
        return j >= 0 && uint64_t(j) < m_extraX.size() ? m_extraX[size_t(j)] : 0.0f;
    }
    float ExtraYAt(int64_t j) const
    {
        if (m_extraY.empty()) return YAt(m_iPointCount + j);
        return j >= 0 && uint64_t(j) < m_extraY.size() ? m_extraY[size_t(j)] : 0.0f;
    }

private:
    void AllocateBlocks(size_t xy, size_t qcm, size_t periods);
    // Runs the switched-on sections; false when memory ran out on the way.
    bool WriteSections();
    void FreeDataBlocks(bool periodsToo);
    void FlushFile();

    // The screen listing gathered in chunks (OnInitDialog) and joined into m_strScreen.
    void JoinScreenChunks();

    bool m_bBlocksOk = false;
    // OnInitDialog: EmitLine moves every full chunk of m_strScreen to m_screenChunks.
    bool m_bScreenChunks = false;
    std::vector<std::string> m_screenChunks;
    // Set by ReadDataSetAt: XData and YData are the data set's own arrays.
    bool m_bReadsDataSet = false;
    std::span<const float> m_xDataSet, m_yDataSet;
    size_t m_nDataLength = 0;
    Blocks m_blocks = Blocks::Full;
    // File target: the open temporary file, its path, the bytes not yet written, and
    // whether a write failed.
    int m_fd = -1;
    std::string m_strTempFile;
    std::string m_fileBuffer;
    bool m_bWriteFailed = false;
    int m_nWriteError = 0; // the errno of the write that failed
};

// What a listing is filled from: the data set's parameter set, the document's present set
// for the values that come from there (nullptr: all from `data`), where the plot kind and
// peak definition come from, the models, the texts and the arrays.
struct ListDataSource {
    const ParamSet* data = nullptr;
    const ParamSet* present = nullptr;
    const ParamSet* peaks = nullptr; // nullptr: `data`
    int32_t setupModel = 0, model = 0, modelSuffix = 0;
    int32_t e2Mode = 0, endCurrentMode = 0, probeMode = 0;
    std::string header, note, dataFile, outFile;
    std::span<const float> x, y, z, w;
    // The extra points' X and Y where the data set keeps them apart; empty: behind the n points.
    std::span<const float> extraX, extraY;
    // The arrays hold a Fourier spectrum's real and imaginary parts behind its n magnitudes
    // (y[n + i], y[2n + i]): the listing names them.
    bool spectrumParts = false;
    // The probe image the imaging runs leave (kImageLine cells per line); empty: none.
    std::span<const float> image1, image2;
};

// Fills `list` with the text format options of `settings` and the data set of `src`. With
// "CV Selected Segments" off, From and To in `settings` first become 1 and the data set's
// whole segment count (at least 1) and stay so.
void FillListData(CListData& list, CAppSettings& settings, const ListDataSource& src);

// The listing's title of a technique id with the polarographic and stripping flags; nullptr
// for an id without one.
const char* ListingTechniqueTitle(int32_t technique, bool polarographic, bool stripping);

// Whether the parameter section of a technique's listing gives the second electrode's
// potential ("2nd E (V) = ") for data with a second channel. It leaves the line out for an
// E2 difference scan: such a listing of two channels without the line is one.
bool ListsSecondElectrodeE(int32_t technique);

// Where a technique keeps the second electrode's potential, as its parameter dialog sets it and
// a run applies it, and so where the listing's "2nd E (V) = " line takes it from and the import
// puts it back: differential and triple pulse amperometry keep it as the substrate's "on"
// potential (parameter 71), since their potential list holds their pulses; sweep-step functions
// and multi-potential steps, whose potential list holds their steps, as parameter 1; every other
// technique as potential list entry 2.
enum class SecondEField { StepE2, SubtEOn, E2 };
SecondEField SecondElectrodeEField(int32_t technique);

} // namespace qrx
