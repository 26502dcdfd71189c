// The retrieve file: the running log of the present run, so that the data of a run that was
// interrupted (or of the last run before the program ended) can be read back with File >
// Retrieve.
//
// A flat sequence of 4-byte little-endian words without separators, counts or checksums:
// integers two's-complement, floats IEEE single precision. 169 header words (676 bytes; the
// run's settings, CRunEngine::RetrieveHeaderWords) come first, then every value the
// acquisition loop logs, in the order logged (and, when a chronopotentiometry run that held its
// limits ends, its hold currents); the file ends where the run ended. One file at
// platform::RetrievePath(); a run replaces it once it logged its first value: until then the
// words go to a file beside it, which a run that ends without a value removes, so the retrieve
// file of the run before stays. The file it replaced is kept beside it until the run's end: a
// run that keeps no point of what it logged puts it back, so that it too leaves the retrieve
// file of the run before.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "document/param_set.h"
#include "document/retrieve_format.h"
#include "platform/clock/local_time.h"

namespace qrx {

// How the present run's records look in the file, as its loop logs and keeps them: the header's
// words kRetrieveTwoChannelWord, kRetrieveRecordValuesWord, kRetrieveRecordKeepWord,
// kRetrieveCompactAtWord and kRetrieveRecordGroupWord, settled at the run's start.
struct RetrieveRecordPlan {
    int32_t twoChannel = 0;
    int32_t values = 0; // 0: the loop logs no records the file can describe
    int32_t keep = 0;
    int32_t compactAt = 0;
    int32_t group = 0;
    size_t prefixWords = 0; // words the loop logs before its first record
    int32_t auxSignal = 0;  // the loop logs the auxiliary signal (header word 20)
};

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

    // Creates `path` for writing, truncating an existing file; false when it cannot. With
    // `publishAfter` words, the words go to PendingPath(path) instead, which becomes `path`
    // (replacing it) once a word beyond the first `publishAfter` is written, and which Close
    // removes when none was. The file it replaces stays at ReplacedPath(path) until Close
    // (a copy left there by a program that ended during its run is removed here).
    bool Create(const std::string& path, size_t publishAfter = 0);
    static std::string PendingPath(const std::string& path) { return path + ".new"; }
    static std::string ReplacedPath(const std::string& path) { return path + ".old"; }
    bool IsOpen() const { return file_ != nullptr; }
    // True once the words are at the path given to Create.
    bool Published() const { return pending_.empty(); }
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
    // Flushes and closes. With `keep` false, a file that replaced the one at the path
    // gives its place back: the file before is at the path again (none when there was none).
    void Close(bool keep = true);

private:
    bool Publish();

    std::FILE* file_ = nullptr;
    std::string pending_; // the file written to while it is not yet at target_
    std::string target_;
    size_t publishAfter_ = 0;
    bool replaced_ = false; // Publish moved a file at target_ to ReplacedPath(target_)
    bool published_ = false; // Publish put the words at target_
    unsigned char buffer_[4096] = {};
    size_t used_ = 0;
    size_t words_ = 0;
};

// Appends the parameter block of a run whose data set is complete to the retrieve file at
// `path` that the run wrote and ended (its run record says so, and it has no block yet): an
// entry for every parameter-set field of `set` that a data-file record stores, then the entry
// count in the header (kRetrieveParamBlockWord). False when the file is not such a file or a
// write failed; the file then keeps its header's count of 0 and reads as before.
bool AppendRunParameters(const std::string& path, const ParamSet& set);

} // namespace qrx
