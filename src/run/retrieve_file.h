// The retrieve file: the running log of the present run, so that the data of a run that was
// interrupted (or of the last run before the program ended) can be read back with File >
// Retrieve.
//
// A flat sequence of 4-byte little-endian words without separators, counts or checksums:
// integers two's-complement, floats IEEE single precision. 169 header words (676 bytes; the
// run's settings, CRunEngine::RetrieveHeaderWords) come first, then every value the
// acquisition loop logs, in the order logged (and, when a chronopotentiometry run that held its
// limits ends, its hold currents); the file ends where the run ended. One file at
// platform::RetrievePath(); every run that writes it replaces it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "document/retrieve_format.h"
#include "platform/clock/local_time.h"

namespace qrx {

// The file object. Words collect in a small buffer of its own and go to the file when the
// buffer is full, on Flush (the engine flushes at most kShowIntervalMs after a value was
// logged, and at once when a loop ends) and on Close; a program that dies loses at most the
// values of that last moment.
class RetrieveFile {
public:
    RetrieveFile() = default;
    ~RetrieveFile() { Close(); }
    RetrieveFile(const RetrieveFile&) = delete;
    RetrieveFile& operator=(const RetrieveFile&) = delete;

    // Creates `path` for writing, truncating an existing file; false when it cannot.
    bool Create(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    // Writes `word` as 4 bytes, least significant first; false when the file is not open or
    // a write of the buffer failed.
    bool WriteWord(uint32_t word);
    // Puts what the buffer holds into the file; false when the write failed.
    bool Flush();
    // Flushes, writes `count` words over the file's words from word `first` on and goes back
    // to the end of the file; false when the file is not open or a write failed.
    bool WriteWordsAt(size_t first, const uint32_t* words, size_t count);
    // True while words wait in the buffer.
    bool HasPending() const { return used_ > 0; }
    // The words the file holds (header and values), buffered ones included.
    size_t Words() const { return words_; }
    // Flushes and closes.
    void Close();

private:
    std::FILE* file_ = nullptr;
    unsigned char buffer_[4096] = {};
    size_t used_ = 0;
    size_t words_ = 0;
};

} // namespace qrx
