/*
 * Moves a calibration or standard addition file between bytes and a CalibFileContent through one
 * field sequence that serves both directions, so the reader and the writer cannot drift apart.
 */
#include "processing/analysis/calib_file.h"

namespace qrx {

bool TransferCalibFile(DefinitionTransfer& t, CalibFileContent& c)
{
    t.Int(c.fileId);
    t.Int(c.reserved[0]);
    t.RepeatedInt(c.reserved[1], 5);
    t.RepeatedInt(c.reserved[2], 5);
    for (int k = 0; k < kCalibSlots; ++k) {
        t.Float(c.x[size_t(k)]);
        t.Float(c.y[size_t(k)]);
    }
    t.RepeatedInt(c.reserved[3], 5);
    for (std::string& text : c.texts) t.Text(text);
    // Five spare records: the note again when writing; read and dropped.
    for (int k = 0; k < 5; ++k) {
        std::string spare = t.Loading() ? std::string() : c.texts[kCalibNote];
        t.Text(spare);
    }
    return t.Ok();
}

std::string BuildCalibFile(const CalibFileContent& c)
{
    DefinitionTransfer t;
    // The transfer takes its content by non-const reference because it can also load, so it is
    // given a copy.
    CalibFileContent copy = c;
    TransferCalibFile(t, copy);
    return t.Bytes();
}

CalibReadStatus ParseCalibFile(std::string_view bytes, int32_t expectedId, CalibFileContent& out)
{
    DefinitionTransfer t(bytes);
    CalibFileContent c;
    if (!t.Int(c.fileId)) return CalibReadStatus::Damaged;
    if (c.fileId != expectedId) return CalibReadStatus::WrongId;
    // Starts again at the first byte, since the signature check above has already consumed the
    // first field.
    DefinitionTransfer all(bytes);
    if (!TransferCalibFile(all, c)) return CalibReadStatus::Damaged;
    out = std::move(c);
    return CalibReadStatus::Ok;
}

} // namespace qrx
