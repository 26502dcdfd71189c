// The ".imp" circuit file: the signature "QRX_imp_sim", the wire count and wires 1..W, the
// combined element word (n + 1000 x version) and elements 1..n as 276-byte (version 1) or
// 216-byte (version 0) records. The same body without the signature is the circuit block of
// impedance data files.
#pragma once

#include <string>
#include <string_view>

#include "document/byte_io.h"
#include "sim/impedance/imp_element.h"

namespace qrx {

inline constexpr std::string_view kImpFileSignature = "QRX_imp_sim";
// The largest well-formed file: signature, 40 wires, 20 version-1 elements.
inline constexpr size_t kImpFileMaxBytes =
    11 + 4 + kImpMaxWireCount * kImpWireBytes + 4 + kImpMaxElementCount * kImpElementBytes;

enum class ImpFileStatus {
    Ok,
    BadSignature, // the first 11 bytes are not the signature
    BadVersion,   // version 2 or above (or below 0)
    BadCounts,    // a count outside the tables: W beyond 0..40, n beyond 2..20, a link
                  // count beyond 0..19, a route point count beyond 0..19, an element end
                  // beyond -20..20 (in a link list or a wire), a type beyond 0..10
    Short,        // the file ends before its last record
};

// Writes the circuit body: W, wires 1..W, n + 1000 x version, elements 1..n. Version 0
// writes the old 216-byte layout (for old readers and test fixtures); anything else writes
// version 1.
void WriteCircuitBody(const ImpCircuit& circuit, int version, ByteWriter& out);

// Reads a circuit body into `circuit`: wires 1..W and elements 1..n are replaced (version-0
// records start from a cleared element and gain the fields they lack), every other slot
// keeps its content. On any status but Ok, `circuit` may be partly written: parse into a
// scratch copy. `version` receives the element format read.
ImpFileStatus ReadCircuitBody(ByteReader& in, ImpCircuit& circuit, int* version = nullptr);

std::string SerializeImpFile(const ImpCircuit& circuit, int version = 1);

// Parses a whole ".imp" file over a copy of `circuit`; on Ok the copy replaces it, on any
// other status `circuit` is untouched.
ImpFileStatus ParseImpFile(std::string_view bytes, ImpCircuit& circuit, int* version = nullptr);

} // namespace qrx
