// The name under which the data on display are shown to the user outside the window title:
// the Data Information dialog and the data listing.
#pragma once

#include <string>

namespace qrx {

class CLbDoc;

// The name the document's window gives the data on display, including a title that the next
// idle pass has still to put up (a new run or simulation: "Run Unsaved", "Sim Unsaved").
std::string WindowDataTitle(const CLbDoc& doc);

// Saved data (or data read from a ".bin" file) are named by `saved`, the file they came from
// or went to; data not saved since they were acquired, computed or changed are named as the
// window names them, so a new simulation is never shown under the last saved file's name.
std::string PresentDataName(const CLbDoc& doc, const std::string& saved);

} // namespace qrx
