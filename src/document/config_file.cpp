/*
 * Turns the program-wide settings and the document's configuration values into one binary file
 * image and back. Reading and writing share one field list for the fixed part, run once with a
 * reader object and once with a writer object; the fonts, mechanism tables, texts and font styles
 * after it have separate code for each direction that must keep the same order. Reading writes
 * straight into the caller's objects once the header matches, so a file that ends early leaves
 * them partly updated, and the result code tells the caller so.
 */
#include "document/config_file.h"

#include "document/byte_io.h"

namespace qrx {

// The fills stand here because an in-class initializer would set only the elements it lists and
// leave the others 0. These values remain for the fields a file does not reach.
DocConfigValues::DocConfigValues()
{
    for (int i = 0; i < 14; ++i) m_fSimAlpha[i] = 0.5f;
    for (int i = 0; i < 10; ++i) m_fSimDiffCoef[i] = 1e-5f;
}

namespace {

// Reads or writes the fixed part field by field, so the two directions cannot disagree.
// Reading stops quietly at the end of the data: later fields keep their values.
class FixedReader {
public:
    explicit FixedReader(ByteReader& in) : in_(in) {}
    void Int(int32_t& v)
    {
        if (!ended_ && !in_.ReadInt32(v)) ended_ = true;
    }
    // Shares the end flag with Int: once one read fails, later calls of either kind leave their
    // targets alone, so values cannot slip into the wrong fields.
    void Float(float& v)
    {
        if (!ended_ && !in_.ReadFloat(v)) ended_ = true;
    }
    // Goes through a local integer because the file holds a colour as a plain 32-bit word; the
    // setting is assigned only after a successful read.
    void Color(ColorRef& v)
    {
        int32_t i;
        if (ended_ || !in_.ReadInt32(i)) {
            ended_ = true;
            return;
        }
        v = static_cast<ColorRef>(i);
    }
    // Steps over unused words so that the fields behind them stay at their offsets. The values are
    // dropped, and the writer puts zeros there, so whatever a file held in them is lost at the
    // next save.
    void Reserved(int count)
    {
        int32_t dropped;
        for (int i = 0; i < count; ++i) Int(dropped);
    }
    bool Ended() const { return ended_; }

private:
    ByteReader& in_;
    bool ended_ = false;
};

// Has the same method names as FixedReader, so VisitFixedPart accepts either. The const parameters
// let it run over const settings, where the template deduces const types for both objects.
class FixedWriter {
public:
    explicit FixedWriter(ByteWriter& out) : out_(out) {}
    void Int(const int32_t& v) { out_.WriteInt32(v); }
    void Float(const float& v) { out_.WriteFloat(v); }
    void Color(const ColorRef& v) { out_.WriteInt32(static_cast<int32_t>(v)); }
    void Reserved(int count) { out_.WriteZeros(4 * size_t(count)); }

private:
    ByteWriter& out_;
};

// The order of calls is the file format: inserting, removing or swapping one shifts every later
// field. The trailing numbers are byte offsets from the start of the file, header included: 8
// header bytes plus 45 words of 4 bytes put m_bSimShowProfile at 188. A new field can take a
// Reserved word without moving the rest, but files written earlier hold 0 there, so 0 has to be an
// acceptable value for it.
template <class Io, class App, class Doc>
void VisitFixedPart(Io& io, App& a, Doc& d)
{
    io.Int(a.g_bPrintBaseline);
    io.Int(a.g_bPrintHeader);
    io.Int(a.g_bPrintAxis);
    io.Int(a.g_bPrintParams);
    io.Int(a.g_bPrintResults);
    io.Int(a.g_bShowAxis);
    io.Int(a.g_bShowBaseline);
    io.Int(a.g_bShowHeader);
    io.Int(a.g_bShowParams);
    io.Int(a.g_bShowResults);
    io.Int(a.g_bTextMemo);
    io.Int(a.g_bTextParameters);
    io.Int(a.g_bTextResults);
    io.Int(a.g_bTextNumericData);
    io.Int(a.g_bTextSpmHeader);
    io.Int(a.g_bTextDigiSim);
    io.Int(a.g_bTextExcel3D);
    io.Int(a.g_bText3ColumnImpedance);
    io.Int(a.g_bTextCharge);
    io.Int(a.g_bTextTime);
    io.Int(a.g_bCathodicPositive);
    io.Int(a.g_bPotentialAxisLeft);
    io.Int(a.g_bCurrentAxisUp);
    io.Int(a.g_bOverrideWarning);
    io.Int(a.g_bSaveRetrieveData);
    io.Int(a.g_bSaveTextAsWell);
    io.Int(a.g_bXGrid);
    io.Int(a.g_bYGrid);
    io.Int(a.g_bReportPeakArea);
    io.Int(a.g_bReportPeakPotential);
    io.Int(a.g_bReportHalfPeak);
    io.Int(a.g_bReportPeakCurrent);
    io.Int(a.g_bCursorLocked);
    io.Int(a.g_bSmoothAfterRun);
    io.Int(a.g_bReturnToOrigin);
    io.Int(a.g_nProbeOption);
    io.Int(a.g_bRotateDuringDeposition);
    io.Int(a.g_bRotateDuringQuiet);
    io.Int(a.g_bRotateDuringRun);
    io.Int(a.g_bRotateBetweenRuns);
    io.Int(a.g_bEvsRefElectrode);
    io.Int(a.g_bPurgeBetweenRuns);
    io.Int(a.g_bStirBetweenRuns);
    io.Int(a.g_bStirPurgeTogether);
    io.Int(a.g_bStirLineActiveHigh);
    io.Int(d.m_bSimShowProfile); // 188
    io.Int(d.m_bSimEquilibriumInit);
    io.Int(d.m_bSimDimensionless);
    io.Int(a.g_nCfgReservedWord); // 200
    io.Int(a.g_bCheckConnection);
    io.Int(a.g_bExternalTrigger);
    io.Int(a.g_bCellOnBetweenRuns);
    io.Int(a.g_bReturnToInitE);
    io.Int(a.g_bFourElectrode);                        // 220
    io.Reserved(1);                                    // 224
    // The array's size is part of the format: from 228 to 484 are 256 bytes, which is 64 words.
    for (auto& v : a.g_bMuxChannelSelected) io.Int(v); // 228
    io.Int(a.g_bFanDuringRun);                         // 484
    io.Int(a.g_bFanBetweenRuns);
    io.Int(a.g_bTextSegmentSeparator);
    io.Int(a.g_bCheckComWhenIdle);
    io.Int(a.g_bTextBatteryCp);
    io.Int(a.g_bTextChargeResetEverySegment);
    io.Int(a.g_bTextSelectedSegments);
    io.Int(a.g_bAutoSaveAfterRun);
    io.Reserved(2);               // 516
    io.Int(a.g_nXAxisLabelStyle); // 524
    io.Int(a.g_nYAxisLabelStyle);
    io.Int(a.g_nComPort); // 532
    io.Int(a.g_nLineFrequency);
    io.Int(a.g_nDataLengthIndex);
    io.Int(a.g_nTextSeparator);
    io.Int(a.g_nTextSigFigures);
    io.Int(a.g_nTextPointInterval);             // 552
    for (auto& v : a.g_nCurveLegend) io.Int(v); // 556
    for (auto& v : a.g_nCurveSize) io.Int(v);   // 596
    io.Int(a.g_nGridLine);                      // 636
    io.Int(a.g_nAxisThickness);
    for (auto& v : a.g_nFontSize) io.Int(v); // 644
    io.Int(a.g_nYTitleRotation);             // 672
    io.Int(d.m_nSimMechanismPreset);
    io.Int(d.m_nSimSystem);
    io.Int(d.m_nSimSpeciesCount);
    io.Int(d.m_nSimReactionCount);
    io.Int(a.g_nScalesDuringRun); // 692
    io.Int(a.g_nColorBar);
    io.Int(a.g_nQuietCurrentDisplay);
    io.Int(a.g_bFastComPort); // 704
    io.Int(a.g_nStaticDischarge);
    io.Int(a.g_nTriggerTiming);
    io.Int(a.g_bOrientalWindows);
    io.Int(a.g_nTextCompareWithPrevious);
    io.Int(a.g_nTextSegmentFrom);
    io.Int(a.g_nTextSegmentTo);
    io.Reserved(3);        // 732
    io.Float(a.g_fXScale); // 744
    io.Float(a.g_fYScale);
    io.Float(d.m_fSimTemperature);
    io.Float(d.m_fElectrodeArea);
    io.Float(d.m_fSimResistance);
    io.Float(d.m_fSimCapacitance);
    io.Float(d.m_fQcmFreq);        // 768
    io.Reserved(10);               // 772
    // The three values of one reaction lie side by side, not array after array: reaction 0 is at
    // 812, 816 and 820, and reaction 1 starts at 824.
    for (int r = 0; r < 14; ++r) { // 812
        io.Float(d.m_fSimE0K[r]);
        io.Float(d.m_fSimRateConst[r]);
        io.Float(d.m_fSimAlpha[r]);
    }
    // Stored in pairs in the same way: species 1 has its concentration at 988 and its diffusion
    // coefficient at 992.
    for (int s = 0; s < 10; ++s) { // 980
        io.Float(d.m_fSimConc[s]);
        io.Float(d.m_fSimDiffCoef[s]);
    }
    for (auto& c : a.g_clrCurve) io.Color(c); // 1060
    io.Color(a.g_clrBackground);              // 1100
    io.Color(a.g_clrGrid);
    io.Color(a.g_clrAxis); // 1108
    for (auto& c : a.g_clrFont) io.Color(c);
    for (auto& c : a.g_clrCustom) io.Color(c); // 1140
}

// The text of a UTF-16 buffer ends at its first zero character, as a C string would.
std::string CutAtNul(std::string text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

// Reads one font record. False when the file ends or holds a broken length: the caller
// stops reading then, since nothing after it can be located.
bool ReadFontRecord(ByteReader& in, LogFontRecord& font)
{
    int32_t height, width, escapement, orientation;
    uint16_t weightLow;
    // Four 32-bit words and one 16-bit word make 18 bytes. Checking them together means the five
    // reads below cannot fail, so their results need no test and the locals are always set.
    if (in.Remaining() < 18) return false;
    in.ReadInt32(height);
    in.ReadInt32(width);
    in.ReadInt32(escapement);
    in.ReadInt32(orientation);
    in.ReadUInt16(weightLow);
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    // The file keeps only the low 16 bits of the weight; the high half stays as it was in the
    // setting. With 400 in the setting and 700 in the file, the result is 700.
    font.lfWeight = static_cast<int32_t>((static_cast<uint32_t>(font.lfWeight) & 0xFFFF0000u) | weightLow);

    std::string face;
    switch (in.ReadCountedUtf16(face, kCfgMaxFaceBytes)) {
    case ByteReader::TextResult::Ok: font.SetFaceName(CutAtNul(std::move(face))); return true;
    case ByteReader::TextResult::Refused: // odd or longer than the face name holds: keep it
        return true;
    case ByteReader::TextResult::Broken:
    // The sizes and weight above are already taken at this point, so a failed record leaves the
    // font with new numbers and its old face name.
    case ByteReader::TextResult::Short: return false;
    }
    return false;
}

void WriteFontRecord(ByteWriter& out, const LogFontRecord& font)
{
    out.WriteInt32(font.lfHeight);
    out.WriteInt32(font.lfWidth);
    out.WriteInt32(font.lfEscapement);
    out.WriteInt32(font.lfOrientation);
    out.WriteUInt16(static_cast<uint16_t>(static_cast<uint32_t>(font.lfWeight) & 0xFFFF));
    const size_t n = font.FaceNameLength();
    // The count is in bytes, not characters: a face name of 5 characters is stored as 10, followed
    // by five 16-bit units.
    out.WriteInt32(static_cast<int32_t>(2 * n));
    for (size_t i = 0; i < n; ++i) out.WriteUInt16(font.lfFaceName[i]);
}

// One counted text. An empty stored text keeps the setting's value, and so does a text that
// ends at its first character (a zero character): both are the empty text, which the writer
// stores with no characters, so that what was read writes back and reads again the same.
// A negative length skips this one text and the next is read.
bool ReadText(ByteReader& in, std::string& setting)
{
    std::string text;
    switch (in.ReadCountedUtf16(text, kCfgMaxTextBytes)) {
    case ByteReader::TextResult::Ok:
        text = CutAtNul(std::move(text));
        if (!text.empty()) setting = std::move(text);
        return true;
    case ByteReader::TextResult::Refused: return true;
    case ByteReader::TextResult::Broken: {
        int32_t length = 0;
        // This relies on the refused length word still being unread: reading it again moves past
        // its 4 bytes, so after a length of -1 the next text starts right behind it. Any other
        // broken length ends the reading, as the start of the next text is unknown.
        return in.ReadInt32(length) && length < 0;
    }
    case ByteReader::TextResult::Short: return false;
    }
    return false;
}

// One counted text; an empty text is the length 0 and no characters.
void WriteText(ByteWriter& out, const std::string& text) { out.WriteCountedUtf16(text, kCfgMaxTextBytes); }

// Works on the settings whether or not the file reached these fields, so values kept from before
// are corrected too. An interval of 1000 stays, 1001 becomes 1.
void ApplyPostReadFixes(CAppSettings& app)
{
    app.g_bFourElectrode = 0; // every start begins in 3-electrode mode
    if (app.g_nTextPointInterval > 1000) app.g_nTextPointInterval = 1;
    if (app.g_bFastComPort > 1) app.g_bFastComPort = 0;
}

} // namespace

CfgReadResult ReadConfigBytes(std::string_view bytes, CAppSettings& app, DocConfigValues& doc)
{
    ByteReader in(bytes);
    int32_t signature = 0, version = 0;
    // Both header words are tested before any setting is touched, which is what lets Foreign
    // promise that nothing was changed.
    if (!in.ReadInt32(signature) || signature != kCfgFileSignature) return CfgReadResult::Foreign;
    if (!in.ReadInt32(version) || version != kCfgVersion) return CfgReadResult::Foreign;

    FixedReader fixed(in);
    VisitFixedPart(fixed, app, doc);
    // From here on, each part is read only if all parts before it were whole, because the position
    // of a part depends on the lengths before it.
    bool complete = !fixed.Ended();

    if (complete) {
        for (LogFontRecord& font : app.g_fontGraph) {
            if (!ReadFontRecord(in, font)) {
                complete = false;
                break;
            }
        }
    }
    if (complete) {
        // Both tables are taken or neither: 10 + 112 = 122 bytes must remain. They fill 5 of the
        // 10 species entries and 56 of the 112 reaction entries; the upper entries keep their
        // values.
        if (in.Remaining() >= kCfgSpeciesTableBytes + kCfgReactionTableBytes) {
            for (size_t i = 0; i < kCfgSpeciesTableBytes / 2; ++i) in.ReadUInt16(doc.m_simSpeciesTable[i]);
            for (size_t i = 0; i < kCfgReactionTableBytes / 2; ++i) in.ReadUInt16(doc.m_simReactionTable[i]);
        } else {
            complete = false;
        }
    }
    if (complete) {
        // This order has to match the list in WriteConfigBytes, as the texts carry no names, only
        // lengths.
        std::string* texts[5] = {&app.g_strDataFolder, &app.g_strMacroText, &doc.m_strMechanism, &app.g_strRefElectrode,
                                 &app.g_strUploadFilePath};
        for (std::string* text : texts) {
            if (!ReadText(in, *text)) {
                complete = false;
                break;
            }
        }
    }
    // The style block is optional: if it is missing, cut short or has another tag, the result is
    // still Read. The size test covers the tag and 8 bytes for each of eight fonts, 68 in all, so
    // no font gets styles while another goes without.
    if (complete && in.Remaining() >= kCfgFontStyleBytes) {
        int32_t tag = 0;
        in.ReadInt32(tag);
        if (tag == kCfgFontStyleTag) {
            for (LogFontRecord& font : app.g_fontGraph) {
                uint8_t b[8];
                in.ReadBytes(b, sizeof b);
                font.lfItalic = b[0];
                font.lfUnderline = b[1];
                font.lfStrikeOut = b[2];
                font.lfCharSet = b[3];
                font.lfOutPrecision = b[4];
                font.lfClipPrecision = b[5];
                font.lfQuality = b[6];
                font.lfPitchAndFamily = b[7];
            }
        }
    }
    // Comes after all reading, since a fix made earlier could be overwritten by the file.
    ApplyPostReadFixes(app);
    return complete ? CfgReadResult::Read : CfgReadResult::Incomplete;
}

// Builds the whole image in memory and leaves storing it to the caller. With empty face names and
// texts, the parts add up to 8 + 1204 + 8 * 22 + 122 + 5 * 4 + 68 = 1598 bytes.
std::string WriteConfigBytes(const CAppSettings& app, const DocConfigValues& doc)
{
    ByteWriter out;
    out.WriteInt32(kCfgFileSignature);
    out.WriteInt32(kCfgVersion);
    FixedWriter fixed(out);
    VisitFixedPart(fixed, app, doc);
    for (const LogFontRecord& font : app.g_fontGraph) WriteFontRecord(out, font);
    for (size_t i = 0; i < kCfgSpeciesTableBytes / 2; ++i) out.WriteUInt16(doc.m_simSpeciesTable[i]);
    for (size_t i = 0; i < kCfgReactionTableBytes / 2; ++i) out.WriteUInt16(doc.m_simReactionTable[i]);
    for (const std::string* text : {&app.g_strDataFolder, &app.g_strMacroText, &doc.m_strMechanism,
                                    &app.g_strRefElectrode, &app.g_strUploadFilePath})
        WriteText(out, *text);
    out.WriteInt32(kCfgFontStyleTag);
    for (const LogFontRecord& font : app.g_fontGraph) {
        // The byte order here must match the b[0] to b[7] assignments in ReadConfigBytes.
        const uint8_t b[8] = {font.lfItalic,       font.lfUnderline,     font.lfStrikeOut, font.lfCharSet,
                              font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
        out.WriteBytes(b, sizeof b);
    }
    return out.Take();
}

} // namespace qrx
