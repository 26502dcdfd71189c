// Reads arbitrary bytes as each of the definition files (".cal", ".sa", ".rep", ".td"), as
// the analysis dialogs' Read does. Whatever the reader accepts must write back and read
// again to the same fields; whatever it refuses must leave the target untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "processing/analysis/calib_file.h"
#include "processing/analysis/report_files.h"

namespace {

// A ".rep" or ".td" read: refused bytes leave the target untouched; accepted ones write back
// to the same bytes' fields.
template <class Content>
void CheckOther(std::string_view bytes, qrx::DefinitionReadStatus (*parse)(std::string_view, Content&),
                std::string (*build)(const Content&))
{
    Content c;
    c.texts[0] = "untouched";
    if (parse(bytes, c) != qrx::DefinitionReadStatus::Ok) {
        if (c.texts[0] != "untouched") std::abort();
        return;
    }
    for (const std::string& t : c.texts)
        if (t.size() > 3 * qrx::kDefinitionTextChars) std::abort();
    const std::string written = build(c);
    Content again;
    if (parse(written, again) != qrx::DefinitionReadStatus::Ok) std::abort();
    if (build(again) != written || again.texts != c.texts) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    for (int32_t id : {qrx::kCalibrationFileId, qrx::kStdAdditionFileId}) {
        qrx::CalibFileContent c;
        c.texts[0] = "untouched";
        if (qrx::ParseCalibFile(bytes, id, c) != qrx::CalibReadStatus::Ok) {
            if (c.texts[0] != "untouched") std::abort();
            continue;
        }
        if (c.fileId != id) std::abort();
        for (const std::string& t : c.texts)
            if (t.size() > 3 * qrx::kDefinitionTextChars) std::abort(); // 255 UTF-16 units at most
        const std::string written = qrx::BuildCalibFile(c);
        qrx::CalibFileContent again;
        if (qrx::ParseCalibFile(written, id, again) != qrx::CalibReadStatus::Ok) std::abort();
        if (std::memcmp(again.x.data(), c.x.data(), sizeof c.x) != 0 ||
            std::memcmp(again.y.data(), c.y.data(), sizeof c.y) != 0 ||
            std::memcmp(again.reserved, c.reserved, sizeof c.reserved) != 0)
            std::abort();
        // Texts that came in as UTF-16 go out unchanged (unpaired halves already became
        // U+FFFD when read).
        if (again.texts != c.texts) std::abort();
    }
    CheckOther(bytes, qrx::ParseReportFile, qrx::BuildReportFile);
    CheckOther(bytes, qrx::ParseTimeDepFile, qrx::BuildTimeDepFile);
    return 0;
}
