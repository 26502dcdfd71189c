// Conversion between the circuit's own element and wire records and the plain records in
// which the data-file code reads and writes the circuit block of ".bin" files.
#pragma once

#include "files/circuit_records.h"
#include "sim/impedance/imp_element.h"

namespace qrx {

ImpElementRecord ToDataFileRecord(const CImpElement& element);
CImpElement FromDataFileRecord(const ImpElementRecord& record);
// Version-0 (216-byte) records of old data files are converted by the data-file reader
// itself (ImpElementRecordV0::Convert) before they reach the circuit.
ImpWireRecord ToDataFileRecord(const CImpWire& wire);
CImpWire FromDataFileRecord(const ImpWireRecord& record);

} // namespace qrx
