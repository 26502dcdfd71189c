// The byte transfer shared by the analysis definition files (".cal", ".sa", ".rep", ".td").
// Each file is little-endian: a 32-bit signature first, the numeric fields as 32-bit
// integers and floats, then text records. A text record is an int32 byte count n followed by
// n bytes of UTF-16LE text without a terminator; a reader takes n div 2 characters (an odd
// count drops its last byte).
//
// One DefinitionTransfer moves every field in either direction, so a file's layout is written
// once as a transfer routine over its fields: writing appends the fields to Bytes(), reading
// takes them from the given bytes. A read that fails (the bytes end early, a negative count,
// a record longer than the caller allows) sets Ok() to false and every later call does
// nothing, so callers read into temporaries and keep them only when Ok() holds at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qrx {

// Signatures of the four definition files.
inline constexpr int32_t kCalibrationFileId = 100;
inline constexpr int32_t kStdAdditionFileId = 101;
inline constexpr int32_t kReportFileId = 102;
inline constexpr int32_t kTimeDependenceFileId = 103;

// The dialogs' texts hold at most 255 characters, so a record holds at most 510 bytes.
inline constexpr size_t kDefinitionTextChars = 255;
inline constexpr size_t kDefinitionTextBytes = 2 * kDefinitionTextChars;

class DefinitionTransfer {
public:
    // A writer: every call appends to Bytes().
    DefinitionTransfer() = default;
    // A reader of `bytes` (which must outlive it).
    explicit DefinitionTransfer(std::string_view bytes) : loading_(true), in_(bytes) {}

    bool Loading() const { return loading_; }
    bool Ok() const { return ok_; }
    // Bytes written, or bytes of the input consumed.
    size_t Offset() const { return loading_ ? pos_ : out_.size(); }
    const std::string& Bytes() const { return out_; }

    // Moves n raw bytes between `p` and the file by the direction. A read past the end
    // fails and leaves `p` untouched.
    bool Transfer(void* p, size_t n);
    bool Int(int32_t& v) { return Transfer(&v, sizeof v); }
    bool Float(float& v) { return Transfer(&v, sizeof v); }
    // The same int32 written `times` times; a reader keeps the last copy.
    bool RepeatedInt(int32_t& v, int times);
    // One text record. Writing stores at most `maxChars` UTF-16 units of `text` (a surrogate
    // pair is never split). Reading fails for a negative count or one above 2 x maxChars and
    // otherwise sets `text` to the record's characters as UTF-8.
    bool Text(std::string& text, size_t maxChars = kDefinitionTextChars);

private:
    bool loading_ = false;
    bool ok_ = true;
    std::string_view in_;
    size_t pos_ = 0;
    std::string out_;
};

// The UTF-16LE bytes of `text`, cut to at most `maxChars` units without splitting a pair.
std::string DefinitionTextBytes(std::string_view text, size_t maxChars);

} // namespace qrx
