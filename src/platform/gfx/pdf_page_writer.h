// Writes what a recording backend recorded as a one-page PDF file: the page is the
// backend's device size at its resolution, lines keep their colours and widths, fills and
// texts (in a standard sans-serif face) keep their colours, pictures are embedded as RGB images. Used by the test host, whose
// printer has no device behind it, for a print job that asks for an output file.
#pragma once

#include <string>

#include "platform/gfx/recording_backend.h"

namespace qrx::platform {

// The PDF text of the page; starts with "%PDF-".
std::string PdfPageText(const RecordingBackend& page);
// Writes PdfPageText to `path`; false when the file cannot be written.
bool WritePdfPage(const RecordingBackend& page, const std::string& path);

} // namespace qrx::platform
