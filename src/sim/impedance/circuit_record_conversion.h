// Conversion between the circuit's own element and wire records and the plain records in
// which the data-file code reads and writes the circuit block of ".bin" files, and the
// document's hooks that carry the circuit through saving and opening.
#pragma once

#include "files/circuit_records.h"
#include "sim/impedance/imp_element.h"

namespace qrx {

class CDataFileRec;
class CLbDoc;

ImpElementRecord ToDataFileRecord(const CImpElement& element);
CImpElement FromDataFileRecord(const ImpElementRecord& record);
// Version-0 (216-byte) records of old data files are converted by the data-file reader
// itself (ImpElementRecordV0::Convert) before they reach the circuit.
ImpWireRecord ToDataFileRecord(const CImpWire& wire);
CImpWire FromDataFileRecord(const ImpWireRecord& record);

// The circuit block of a data set both ways: the whole element and wire records of the
// document's circuit block (none: the record is left as it is). Taking makes the document's
// circuit when it has none; false when the record's counts do not fit (the circuit is then
// unchanged).
void FillRecordCircuit(CDataFileRec& rec, const CLbDoc& doc);
bool TakeRecordCircuit(const CDataFileRec& rec, CLbDoc& doc);
// Installs the two as the document's hooks (CLbDoc::m_simFileBlocks), so saving and opening
// data files carry the circuit.
void InstallCircuitFileBlock(CLbDoc& doc);

} // namespace qrx
