// The ".rep" file of Analysis > Data File Report and the ".td" file of Analysis > Time
// Dependence (definition-file transfer, see definition_file.h).
//
// ".rep" layout (little-endian), 128 fixed bytes:
//   0    int32  signature 102
//   4    int32  version (1 in a new definition)
//   8    int32  number of species 1..4
//   12   int32  peak shape, data type, report data type (three words)
//   24   5 x int32  reserved word (the same value five times; a reader keeps the last)
//   44   4 x float32 slopes, 4 x float32 intercepts
//   76   8 x float32 (Ep From, Ep To) of species 1..4
//   108  5 x float32 reserved float
//   128  eight text records: species 1..4, report name, concentration unit, header, note;
//        then five spare records (the note again when written, dropped when read)
//
// ".td" layout, 76 fixed bytes:
//   0    int32  signature 103
//   4    int32  version
//   8    int32  peak shape, data type, report data type
//   20   5 x int32  reserved word
//   40   float32 slope, intercept, Ep From, Ep To
//   56   5 x float32 reserved float
//   76   five text records: report name, Y axis title, Y axis unit, header, note; then five
//        spare records as above
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "processing/analysis/definition_file.h"

namespace qrx {

inline constexpr int kReportSpecies = 4;
inline constexpr size_t kReportFixedBytes = 128;
inline constexpr size_t kTimeDepFixedBytes = 76;

enum ReportText : int {
    kRepSpecies1,
    kRepSpecies2,
    kRepSpecies3,
    kRepSpecies4,
    kRepReportName,
    kRepConcUnit,
    kRepHeader,
    kRepNote,
    kRepTextCount
};

struct ReportFileContent {
    int32_t fileId = kReportFileId;
    int32_t version = 1;
    int32_t species = 1;
    int32_t peakShape = 0;
    int32_t dataType = 0;
    int32_t reportDataType = 0; // 0 concentration, 1 current
    int32_t reservedInt = 0;
    std::array<float, kReportSpecies> slope{}, intercept{}, epFrom{}, epTo{};
    float reservedFloat = 0;
    std::array<std::string, kRepTextCount> texts; // UTF-8, at most 255 characters stored
};

enum TimeDepText : int { kTdReportName, kTdYTitle, kTdYUnit, kTdHeader, kTdNote, kTdTextCount };

struct TimeDepFileContent {
    int32_t fileId = kTimeDependenceFileId;
    int32_t version = 1;
    int32_t peakShape = 0;
    int32_t dataType = 0;
    int32_t reportDataType = 0;
    int32_t reservedInt = 0;
    float slope = 0, intercept = 0, epFrom = 0, epTo = 0;
    float reservedFloat = 0;
    std::array<std::string, kTdTextCount> texts;
};

// The routines that move every field by the transfer's direction. Return t.Ok().
bool TransferReportFile(DefinitionTransfer& t, ReportFileContent& c);
bool TransferTimeDepFile(DefinitionTransfer& t, TimeDepFileContent& c);

std::string BuildReportFile(const ReportFileContent& c);
std::string BuildTimeDepFile(const TimeDepFileContent& c);

enum class DefinitionReadStatus {
    Ok,
    WrongId, // not the expected signature
    Damaged, // ends early, or a text record is negative or longer than 510 bytes
};

// Read a whole file; `out` changes only when the result is Ok.
DefinitionReadStatus ParseReportFile(std::string_view bytes, ReportFileContent& out);
DefinitionReadStatus ParseTimeDepFile(std::string_view bytes, TimeDepFileContent& out);

// True when `path` ends in "." + `ext` without regard to case.
bool HasExtensionNoCase(std::string_view path, std::string_view ext);

} // namespace qrx
