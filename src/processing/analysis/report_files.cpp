/*
 * Moves report and time dependence definitions between structs and file bytes. One transfer
 * routine per format lists the fields in file order, and the direction of the DefinitionTransfer
 * decides whether each call reads or writes. The build functions run that routine on an empty
 * transfer, the parse functions on the given bytes, so changing the order of calls changes both
 * directions and the file layout together.
 */
#include "processing/analysis/report_files.h"

#include <cctype>

namespace qrx {

namespace {

// When loading, v follows each successful read, so the last one stays and a failed read leaves the
// value before it.
void RepeatedFloat(DefinitionTransfer& t, float& v, int times)
{
    for (int k = 0; k < times; ++k) {
        float copy = v;
        if (!t.Float(copy)) return;
        if (t.Loading()) v = copy;
    }
}

// Five spare records: the note again when writing; read and dropped.
void SpareTexts(DefinitionTransfer& t, const std::string& note)
{
    for (int k = 0; k < 5; ++k) {
        std::string spare = t.Loading() ? std::string() : note;
        t.Text(spare);
    }
}

// The signature is read through its own transfer first, so a foreign file gives WrongId even if it
// is also too short.
template <class Content, class Transfer>
DefinitionReadStatus Parse(std::string_view bytes, int32_t expectedId, Content& out, Transfer transfer)
{
    DefinitionTransfer first(bytes);
    int32_t id = 0;
    if (!first.Int(id)) return DefinitionReadStatus::Damaged;
    if (id != expectedId) return DefinitionReadStatus::WrongId;
    // Starts again at byte 0, because the transfer routine reads the signature itself.
    DefinitionTransfer all(bytes);
    Content c;
    if (!transfer(all, c)) return DefinitionReadStatus::Damaged;
    out = std::move(c);
    return DefinitionReadStatus::Ok;
}

} // namespace

bool TransferReportFile(DefinitionTransfer& t, ReportFileContent& c)
{
    t.Int(c.fileId);
    t.Int(c.version);
    t.Int(c.species);
    t.Int(c.peakShape);
    t.Int(c.dataType);
    t.Int(c.reportDataType);
    t.RepeatedInt(c.reservedInt, 5);
    for (float& v : c.slope) t.Float(v);
    for (float& v : c.intercept) t.Float(v);
    // The windows are stored in pairs, unlike the slopes and intercepts: species 3 (k = 2) has Ep
    // From at byte 92 and Ep To at 96.
    for (int k = 0; k < kReportSpecies; ++k) {
        t.Float(c.epFrom[size_t(k)]);
        t.Float(c.epTo[size_t(k)]);
    }
    RepeatedFloat(t, c.reservedFloat, 5);
    for (std::string& text : c.texts) t.Text(text);
    SpareTexts(t, c.texts[kRepNote]);
    return t.Ok();
}

bool TransferTimeDepFile(DefinitionTransfer& t, TimeDepFileContent& c)
{
    t.Int(c.fileId);
    t.Int(c.version);
    t.Int(c.peakShape);
    t.Int(c.dataType);
    t.Int(c.reportDataType);
    t.RepeatedInt(c.reservedInt, 5);
    t.Float(c.slope);
    t.Float(c.intercept);
    t.Float(c.epFrom);
    t.Float(c.epTo);
    RepeatedFloat(t, c.reservedFloat, 5);
    for (std::string& text : c.texts) t.Text(text);
    SpareTexts(t, c.texts[kTdNote]);
    return t.Ok();
}

std::string BuildReportFile(const ReportFileContent& c)
{
    DefinitionTransfer t;
    ReportFileContent copy = c;
    TransferReportFile(t, copy);
    return t.Bytes();
}

std::string BuildTimeDepFile(const TimeDepFileContent& c)
{
    DefinitionTransfer t;
    TimeDepFileContent copy = c;
    TransferTimeDepFile(t, copy);
    return t.Bytes();
}

DefinitionReadStatus ParseReportFile(std::string_view bytes, ReportFileContent& out)
{
    return Parse(bytes, kReportFileId, out, TransferReportFile);
}

DefinitionReadStatus ParseTimeDepFile(std::string_view bytes, TimeDepFileContent& out)
{
    return Parse(bytes, kTimeDependenceFileId, out, TransferTimeDepFile);
}

// A dot in a folder name does not count: "/data.v2/run" has no extension, while "/data/run.REP"
// matches "rep".
bool HasExtensionNoCase(std::string_view path, std::string_view ext)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return false;
    const size_t slash = path.find_last_of('/');
    if (slash != std::string_view::npos && slash > dot) return false;
    const std::string_view got = path.substr(dot + 1);
    if (got.size() != ext.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(got[i])) != std::tolower(static_cast<unsigned char>(ext[i])))
            return false;
    return true;
}

} // namespace qrx
