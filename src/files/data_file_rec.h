// One data set exactly as a ".bin" data file stores it: header texts, option words, header
// words and float parameters, up to four data arrays of several curves each, a table of
// labelled rows, the CV simulation mechanism and the impedance equivalent circuit.
//
// A record is built on the stack by every operation that reads or writes a data file. The
// whole file passes through memory: reading loads the file's bytes into `m_file` first and
// parses from there, writing builds the bytes in `m_file` and replaces the target file in one
// step, so a failed save never destroys the previous file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "document/file_io.h"
#include "files/circuit_records.h"
#include "files/data_curves.h"
#include "platform/memory/zeroed_array.h"

namespace qrx {

struct ParamSet;

inline constexpr int32_t DATA_FILE_ID = 62080; // hexadecimal F280
inline constexpr int32_t DATA_VERSION = 28;

inline constexpr int kDataOptCount = 88;
// The option word that says the primary signal (Y) is stored.
inline constexpr int kOptPrimaryStored = 37;
// Option word 36: the data carry a second channel.
inline constexpr int kOptSecondChannelData = 36;
// Option word 72: differential pulse amperometry stores its second curve.
inline constexpr int kOptDpaSecondCurve = 72;
inline constexpr int kDataHdrCount = 81;
inline constexpr int kDataParCount = 102;
inline constexpr int kDataMaxRows = 50;
inline constexpr int kMechReactionRows = 14;
inline constexpr int kMechSpeciesRows = 10;

// Limits of the stored texts: a counted string keeps at most 4,095 ANSI bytes or 4,094 UTF-16
// units (8,190 stored bytes); a reserved block at most 4,096 bytes.
inline constexpr int32_t kMaxAnsiStringBytes = 4095;
inline constexpr int32_t kMaxWideStringUnits = 4094;
inline constexpr int32_t kMaxStoredStringBytes = 8190;
inline constexpr int32_t kMaxReservedBlockBytes = 4096;

// UTF-8 -> Windows-1252, with '?' for every character that has no Windows-1252 form (files
// written before keep the same replacement).
std::string ToAnsiLossy(std::string_view utf8);

// The file being read or written and a read position. A record being written builds the
// whole file in `bytes`. A file being read comes in pieces: `bytes` holds a window of it,
// whose bytes from `pos` on are the next bytes of the file, and `unread` bytes follow that
// are still in the file; the bytes before `pos` are read and may be dropped. A reader that
// looks at the bytes directly first makes them available with Have or LoadRest.
struct DataFileBuffer {
    std::string bytes;
    size_t pos = 0;
    bool open = false;
    size_t unread = 0;                       // bytes of the file not yet in `bytes`
    std::unique_ptr<FileChunkReader> source; // where they come from; none when all are in
    size_t chunk = size_t(1) << 20;          // bytes read at a time

    size_t Remaining() const { return (pos < bytes.size() ? bytes.size() - pos : 0) + unread; }
    // Makes `n` bytes available from bytes[pos] on, reading a chunk or more when the window
    // holds fewer; false when fewer than `n` remain or the file cannot be read.
    bool Have(size_t n);
    // Moves the position `n` bytes on; false when fewer remain or the file cannot be read.
    bool Skip(size_t n);
    // Brings every remaining byte into the window; false when the file cannot be read.
    bool LoadRest();
};

class CDataFileRec {
public:
    // Arrays of `g_nDataLength` points as the setting stands now.
    CDataFileRec();
    // Arrays of `dataLength` points (tests and tools that need another length).
    explicit CDataFileRec(int32_t dataLength);
    // A record to read a file into. Its data arrays are not zeroed when made: reading a
    // ".bin" file (TransferFile) writes the points the file stores and zeroes the rest, so
    // an open writes each value once. Every other use of the record (a failed or other
    // read, writing) zeroes them first, so it never sees values that were not put there.
    // They are the arrays of the last record made for reading on this thread where that one
    // had the same length (up to 4 Mi points), so that one read after another writes into
    // memory that is there already; a record whose values went into a document keeps none
    // (ReleaseArrays).
    struct ForReading {};
    explicit CDataFileRec(ForReading);
    CDataFileRec(int32_t dataLength, ForReading);
    ~CDataFileRec();
    CDataFileRec(const CDataFileRec&) = delete;
    CDataFileRec& operator=(const CDataFileRec&) = delete;

    // ---- run-time members (never stored) ----
    int32_t m_bLoading = 0; // 1: transfers read into the record; 0: they write the file
    int32_t m_bTextParsed = 0;
    DataFileBuffer m_file;
    int32_t m_nWidth1 = 4;    // counts, header words: 2 bytes below version 10
    int32_t m_nWidth2 = 4;    // option words: 2 bytes below version 13
    int64_t m_runTime = 0;    // neither stored nor read by the transfer
    int32_t m_scratchInt = 0; // reserved slots: written as zero, read and discarded
    float m_scratchFloat = 0;
    int32_t m_nSstepCurves = 0;
    int32_t m_nElementFormat = 0;
    ImpElementRecordV0 m_oldElement;

    // ---- texts (UTF-8 in memory) ----
    std::string m_strTitle;
    std::string m_strPath;
    std::string m_strFolder;
    std::string m_strTechAbbrev = "CV";
    std::string m_strTechName = "Cyclic Voltammetry";
    std::string m_strHeader;
    std::string m_strNote;
    std::string m_strText1, m_strText2, m_strText3, m_strText4;
    std::string m_strRefElectrode;
    std::string m_strText5;
    std::string m_strLine;
    std::string m_strMechanism;

    // ---- header tables ----
    std::array<int32_t, kDataOptCount> m_opt{};
    std::array<int32_t, kDataHdrCount> m_hdr{};
    std::array<float, kDataParCount> m_par{};
    std::array<int32_t, 12> m_segEnd{};
    std::array<float, 20> m_stepE{};
    std::array<float, 6> m_stepT{};
    std::array<float, 6> m_sweepFrom{};
    std::array<float, 6> m_sweepTo{};
    std::array<float, 6> m_sweepAux{};

    // ---- data arrays, DataLength() points each ----
    // Zero until written; their memory comes zeroed from the system, so a new record does not
    // write the whole data length before a file fills the part it uses. A record made
    // ForReading leaves them undefined until its read (ArraysDefined).
    ZeroedFloatArray m_pDataX, m_pDataY, m_pDataZ, m_pDataW;

    // ---- extra points kept apart ----
    // The extra points of techniques 15, 39 and 43 lie behind the first curve (indexes
    // N..N+E-1) unless a stored second curve occupies those indexes (ExtraPointsApart): they
    // are then read into and written from these, E values each, so that neither the curve
    // nor the extra points overwrite the other. The file layout is the same either way.
    // The read decides once; empty means behind the first curve (ExtraPointsHeldApart).
    std::vector<float> m_extraX, m_extraY, m_extraW;

    // ---- row table (text labels on the plot) ----
    int32_t m_nRows = 0;
    std::array<float, kDataMaxRows> m_rowA{}, m_rowB{}, m_rowC{}, m_rowD{};
    std::array<std::string, kDataMaxRows> m_rowText;

    // ---- CV simulation mechanism ----
    std::array<int32_t, 6> m_mechWord{1, 0, 0, 0, 2, 1};
    float m_mechTemp = 25.0f;
    float m_mechArea = 1.0f;
    float m_mechR = 0.0f;
    float m_mechC = 0.0f;
    std::array<float, kMechReactionRows> m_mechE0{}, m_mechK{}, m_mechAlpha{};
    std::array<float, kMechSpeciesRows> m_mechConc{}, m_mechD{};
    // The stored bytes of the species characters (the first five UTF-16 units) and of the
    // reaction characters (the first 56 units), kept as they were read; the mechanism parser
    // rebuilds both from m_strMechanism.
    std::array<uint8_t, 10> m_mechSpecies{};
    std::array<uint8_t, 112> m_mechReactions{};

    // ---- impedance circuit ----
    int32_t m_nElementWord = 2; // elements including the two terminals
    int32_t m_nWires = 0;
    std::array<ImpElementRecord, kImpMaxElements + 1> m_elements{};
    std::array<ImpWireRecord, kImpMaxWires + 1> m_wires{};

    // ---- text lists (overlay and parallel files) ----
    std::vector<std::string> m_strListA, m_strListB;

    // ---- operations ----
    int32_t DataLength() const { return m_nDataLength; }
    // False when the data arrays could not be allocated; every transfer then fails.
    bool HasArrays() const { return m_bArraysOk; }
    // Zeroes the data arrays of a record made ForReading that no read has defined yet;
    // nothing otherwise. The readers call it before they use the arrays.
    void DefineArrays();
    // Gives the data arrays back to the system now and keeps none for the next record: a
    // document that took the values holds them twice already (its present and displayed
    // arrays), and arrays kept beside those would hold them a third time. The record then
    // has no arrays (HasArrays is false).
    void ReleaseArrays();

    // Reads or writes the whole ".bin" file through m_file. 1 on success (also after file
    // error 5), 0 after file errors 2 and 6 or when a record to be written is inconsistent.
    int TransferFile();
    // Reads an ".xy" file (files/xy_file.h) from m_file: the pairs, the X and Y titles and
    // units, the header and the note. 1 on success, 0 after file error 2.
    int TransferXYFile();

    // Primitives: read when m_bLoading is set, else write.
    void TransferBytes(void* buffer, size_t n);
    void WriteString(const std::string& text);
    void ReadString(std::string& text);
    void TransferString(std::string& text);
    void TransferStringArray(std::vector<std::string>& list);
    // One line of a text file into m_strLine (the line feed is not stored).
    void ReadTextLine();

    // The text import (files/text/text_import*.cpp): fills the record from a text data file
    // in the program's own listing layout or in the legacy layout, reporting its own
    // failures. ImportTextFile returns the success flag m_bTextParsed (1 after a complete
    // import, else 0); ImportTextFileDialog asks for a ".txt" file first (0 when cancelled,
    // refused or not imported). On 0 the caller discards the record.
    // `chunkBytes` is the window of OpenForRead.
    int ImportTextFile(const std::string& path, size_t chunkBytes = kReadChunkBytes);
    int ImportTextFileDialog();
    // The readers behind ImportTextFile, working on the bytes in m_file. ParseTextFile reads
    // the first line and hands over to the layout it names; the others read one part each.
    void ParseTextFile();
    void ParseOwnTextFormat();
    void ParseOwnTextSection();
    void ParseLegacyTextFormat();
    void ParseLegacyTextSection();
    // A reader installed here answers ImportTextFile and ImportTextFileDialog in its place
    // (tests of the document's side use it); empty: the text import above.
    static std::function<int(CDataFileRec& rec, const std::string& path)> s_importTextFile;
    static std::function<int(CDataFileRec& rec)> s_importTextFileDialog;

    // Working state of one text import.
    struct TextImportState {
        int32_t segmentIndex = 0; // parameter section: segment of the step lists (0..11)
        int32_t dataSet = 0;      // legacy triple pulse blocks: 1..3, 0 before the first
        int32_t holdStart = -1;   // row of the "Hold Time/sec, Current/A" line, -1: none
        int32_t lastSegment = 1;  // last "Segment k:" line of the data section
        int32_t fitSection = 0;   // impedance rows after "Fitting data" are fitted values
        int32_t oSquareWave = 0;  // legacy O square wave layout: three curves one after another
        int32_t pendingLine = 0;  // m_strLine ended the parameters and still is to be read
        int32_t refused = 0;      // the data do not fit the arrays: error 9, nothing taken
        int32_t chargeRange = 0;  // chronocoulometry: the sensitivity was given in C/V
        int32_t secondE = 0;      // a "2nd E" line was read
        int32_t e2DiffScan = 0;   // the data are of an E2 difference scan (no record word holds it)
    };
    TextImportState m_textImport;

    // Beeps and shows file error 0..9 with the caption "Error".
    static void ShowFileError(int code);
    // The text of file error `code` ("" outside 0..9).
    static const char* FileErrorText(int code);
    // The transfers' file errors: ShowFileError, silent while m_bReportErrors is off (a
    // caller that has shown this file's error once already); or, the same way, a text of the
    // transfer's own.
    void ReportFileError(int code) const;
    void ReportFileError(const std::string& text) const;
    bool m_bReportErrors = true;
    // The file errors name the file (m_strPath on a line of its own): set by the commands
    // that read several chosen files, where the text alone does not say which one failed.
    bool m_bNameFileInErrors = false;

    // File access. OpenForRead opens the file for reading through m_file, which reads it in
    // pieces of `chunkBytes` as the transfers ask for them, so that a large file is never in
    // memory whole beside the data it holds; false when it cannot be opened.
    static constexpr size_t kReadChunkBytes = size_t(1) << 20;
    bool OpenForRead(const std::string& path, size_t chunkBytes = kReadChunkBytes);
    // Opens m_strPath and reads it: 1 when it opened and TransferFile succeeded, else 0
    // ("Can not open file for read." when it does not open).
    int OpenByName();
    // Opens and reads `path`, one of several files a command works through: 1 when it was
    // read; 0 after a message that names the file ("Can not open file for read." and the
    // path when it cannot be opened; a file error with the path when it does not read), so
    // that the caller goes on with the other files. Silent while m_bReportErrors is off.
    int ReadNamedFile(const std::string& path);
    // Writes the record to `path` through a temporary file: 1 on success; 0 with
    // "Can not open file for write.", the file and the reason, when nothing could be written. The unattended saves
    // use WriteByName, which shows nothing when the file cannot be written.
    int SaveByName(const std::string& path);
    enum class WriteResult { Written, Refused, CannotWrite };
    // Refused: the record cannot be stored whole (its message was shown); CannotWrite: the
    // file could not be written (nothing shown; m_nWriteError holds the errno); the previous
    // file is intact either way.
    WriteResult WriteByName(const std::string& path);
    int m_nWriteError = 0;
    // The Save As dialog of the document's save: four file types, the initial name
    // m_strTitle in m_strFolder, confirmations before replacing a file, then the ".bin" file
    // (for the text types the ".bin" beside the chosen name). 1 with the chosen path and the
    // chosen type's extension ("bin", "txt" or "csv"); 0 when cancelled or not written.
    // `currentPath` is the path last saved to. m_strTitle becomes the file title, upper case.
    int SaveAsDialog(std::string& path, std::string& extension, const std::string& currentPath);
    // When m_strPath has a backslash or slash after its first character, m_strFolder becomes
    // the part before the last one.
    void SetFolderFromPath();

    // True after a read ran past the end of the file or met a count it must refuse.
    bool ReadFailed() const { return m_bReadFailed; }

private:
    void Init(int32_t dataLength, bool zeroArrays = true);
    int TransferWholeFile();
    void SetWidthsFromVersion();

    // Field transfers; on reading they do nothing once a read has failed.
    void Int(int32_t& value, int width);
    void Float(float& value);
    void ScratchInt(int width);
    void ScratchFloat();
    void AnsiText(std::string& text, int32_t maxBytes, bool keepOnEmpty);
    void ReservedBlock();
    bool ReadCount(int32_t& count, int width);
    void Fail() { m_bReadFailed = true; }

    int TransferHeader();
    void TransferTexts();
    void TransferOptions();
    void TransferHeaderWords();
    void TransferFloats();
    void Normalise();
    void NormaliseSensitivities();
    void RaiseValuesForWriting();
    bool TransferPoints();
    void FixOldVersion();
    void TransferMechanism();
    void TransferCircuit();
    void CheckTechnique();
    void ComputeXValues();
    void ComputePointX();
    void ComputeExtraX();
    friend ReaderXValues ReaderXOf(const ParamSet& set, int64_t points, int64_t extra);
    // Why the record cannot be written (a text for the user), or empty when it can.
    std::string CheckWritable();
    bool TextsFitTheFormat() const;
    void ShowCutWarning(int32_t factor, int32_t curves) const;

    int32_t m_nDataLength = 0;
    bool m_bArraysOk = false;
    bool m_bArraysUndefined = false; // made ForReading, not yet read
    bool m_bMadeForReading = false;  // its arrays are kept for the next such record
    bool m_bReadFailed = false;
};

// The per-technique curve layout of section 7.
struct DataPointSlot {
    uint8_t array; // 0 X, 1 Y, 2 Z, 3 W
    uint8_t curve; // 0..5
};
// The values stored for each point of `rec`, in file order, and the number of curves per
// array. Clears opt 36 for the fitted data of techniques 24 and 25, as the layout requires.
std::vector<DataPointSlot> DataPointLayout(CDataFileRec& rec, int32_t& curvesPerArray);

// Whether the extra points of `rec` are kept apart from the data arrays: a stored second
// curve, or a second X curve that the reader computes, occupies their indexes. A read takes
// this once, with the options as the file stores them.
bool ExtraPointsApart(CDataFileRec& rec);

// Whether `rec` holds its extra points apart (m_extraX, m_extraY, m_extraW), as the read
// chose; computing their X values and writing follow this, not the options of the moment.
bool ExtraPointsHeldApart(const CDataFileRec& rec);

// Whether `rec` holds a value that its file would store only with option word 37 (the
// primary signal stored) set: a value other than zero in the primary signal or in a curve
// stored with it, the extra points that lie behind the first curve left out. Option word 37
// is as it was afterwards.
bool PrimarySignalHoldsValues(CDataFileRec& rec);

// Differential pulse amperometry with a second channel: sets option word 72 of `rec`, which
// makes its file store the second channel's current as the second curve (every writer calls
// it, and the text import for the record it makes).
void KeepSecondCurrentOfDpa(CDataFileRec& rec);

} // namespace qrx
