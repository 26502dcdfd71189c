// The texts of the document's error and warning reporters.
#pragma once

#include <cstdint>
#include <string>

namespace qrx {

// Error text of `code` (0..41); codes 10 and 11 put the data file's path directly before
// the fixed text. Codes without a text give an empty string.
std::string DocErrorText(uint32_t code, const std::string& filePath);
// Warning text of `code` (1..10); other codes give an empty string.
std::string DocWarningText(int32_t code);

// Beeps and asks `text` in a "Warning" box with Yes and No; true when the answer is Yes.
bool AskWarningYesNo(const std::string& text);

// The application's initialised flag: 0 during the whole start-up, 1 from its last step on.
// The COM-port errors stay silent while it is 0.
bool IsAppInitialized();
void SetAppInitialized(bool initialized);

} // namespace qrx
