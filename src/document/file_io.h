// Whole-file reads and crash-safe writes for the program's own files.
#pragma once

#include <optional>
#include <string>

namespace qrx {

// The first `maxBytes` bytes of a file; none when the file cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::string& path, size_t maxBytes);
// The same into `bytes`, whose characters are read over where they exist already: a buffer
// kept from an earlier read is not zeroed again. False (and `bytes` unspecified) when the
// file cannot be opened or read.
bool ReadFileBytesInto(const std::string& path, size_t maxBytes, std::string& bytes);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a reader
// never sees a half-written file and a failed write leaves the old file as it was.
// False (and no file changed) on any failure, and for an empty path.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

bool FileExists(const std::string& path);

} // namespace qrx
