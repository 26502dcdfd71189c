// The ".xy" file of Graphics > X-Y Plot: a user's own X-Y pairs with their axis titles,
// units, header and note. One description of the layout serves the X-Y Plot dialog (Read and
// Save) and the overlay loader that draws ".xy" files side by side or in one frame.
//
// Layout (little-endian, no padding):
//   file id        2 bytes, 62080 (0xF280, the id of data files too)
//   version        2 bytes, 100 when written here
//   point count N  4 bytes signed (2 bytes below version 13), 0..1024
//   pairs          N x (x float, y float), 4-byte IEEE each
//   seven texts    each a length L (4 bytes, 2 below version 13) and L ANSI bytes without a
//                  terminator: data text, X title, X unit, Y title, Y unit, header, note
//   line-fit flag  2 bytes signed
//   reserved       5 x 2 bytes, 10 integers (4 bytes, 2 below version 13), 10 floats
// Versions above 100 are read with the layout of version 100. A file that ends after its
// texts reads with the line-fit flag clear; the reserved fields are never needed to read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qrx {

inline constexpr int32_t kXyFileId = 62080;
inline constexpr int32_t kXyFileVersion = 100;
inline constexpr int32_t kXyMaxPairs = 1024;
// The most bytes one stored text may hold (the X-Y dialog's buffers are this large).
inline constexpr int32_t kXyMaxTextBytes = 4095;

// The seven texts in file order.
enum XyText : int { kXyDataText, kXyXTitle, kXyXUnit, kXyYTitle, kXyYUnit, kXyHeader, kXyNote, kXyTextCount };

struct XyFileContent {
    int32_t version = kXyFileVersion;            // as read; the writer always writes kXyFileVersion
    std::vector<float> x, y;                     // the pairs, equally long
    std::array<std::string, kXyTextCount> texts; // UTF-8 in memory
    int32_t lineFit = 0;
};

enum class XyReadStatus {
    Ok,
    NotXyFile, // the first two bytes are not the file id
    Damaged,   // too short, a count or length out of bounds (more than 1024 pairs, a text
               // of 4096 bytes or more)
};

// Whether the reader compares the first word with the file id: the X-Y Plot dialog's Read
// refuses a file of another kind; the overlay loader reads the first word and ignores it.
enum class XyIdCheck { Compare, Ignore };

// Reads a whole file's bytes. On anything but Ok `out` holds what was read before the fault.
XyReadStatus ParseXyFile(std::string_view bytes, XyFileContent& out, XyIdCheck idCheck = XyIdCheck::Compare);

// The bytes of `in` as version 100 (texts converted to Windows-1252, '?' for characters it
// lacks). False, with `out` untouched, when the pairs differ in number or exceed 1024 or a
// text's ANSI form exceeds 4095 bytes: nothing is ever cut silently.
bool BuildXyFile(const XyFileContent& in, std::string& out);

} // namespace qrx
