// Whole-file reads and crash-safe writes for the program's own files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace qrx {

// The first `maxBytes` bytes of a file; none when the file cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::string& path, size_t maxBytes);
// The same into `bytes`, whose characters are read over where they exist already: a buffer
// kept from an earlier read is not zeroed again. False (and `bytes` unspecified) when the
// file cannot be opened or read.
bool ReadFileBytesInto(const std::string& path, size_t maxBytes, std::string& bytes);

// Writes `bytes` to a temporary file beside the file `path` stands for and renames it over
// that file, so a reader never sees a half-written file and a failed write leaves the old file
// as it was. A save through a symbolic link writes the file it points at (the link stays); a
// file replaced keeps its owner, group and permissions (platform::BeginSave), and where its
// owner or group could not be kept the user is told (TellOwnershipNotKept).
// False (and no file changed) on any failure: an empty path, a file this user may not write,
// a folder that cannot be written, a write that fails; `error`, when given, then holds the
// errno of the failure (for platform::SaveRefusalText).
bool WriteFileAtomically(const std::string& path, const std::string& bytes, int* error = nullptr);

// After a save that wrote `target` but could not keep the owner or the group of the file it
// replaced: a box (caption "Save") says that the data are saved and whose the file is now.
// Nothing when both were kept.
void TellOwnershipNotKept(const std::string& target, bool ownerKept, bool groupKept);

bool FileExists(const std::string& path);

// A regular file read from its start towards its end in pieces, so that a large file never
// has to be in memory whole.
class FileChunkReader {
public:
    FileChunkReader() = default;
    ~FileChunkReader();
    FileChunkReader(const FileChunkReader&) = delete;
    FileChunkReader& operator=(const FileChunkReader&) = delete;

    // Opens a regular file; false when it cannot be opened (or is not a regular file).
    bool Open(const std::string& path);
    // The file's size when it was opened.
    size_t Size() const { return size_; }
    // Appends up to `n` bytes from the present position to `out`, which grows by the number
    // appended: fewer only at the end of the file or on a read error.
    size_t AppendTo(std::string& out, size_t n);
    // Moves the position `n` bytes on without reading them; false when the file cannot seek.
    bool Skip(size_t n);
    void Close();

private:
    int fd_ = -1;
    size_t size_ = 0;
};

} // namespace qrx
