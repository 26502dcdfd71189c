// Copies between a data-file record and the document: every header field of the record goes to
// its twin in a parameter set and back. Loading fills the displayed set and arrays, saving
// reads the present set and the raw arrays.
#pragma once

#include <cstdint>
#include <string>

#include "document/param_set.h"
#include "files/data_file_rec.h"

namespace qrx {

class CLbDoc;

// Header tables and texts, field to twin. Record entries without a twin stay as they are.
void FillRecordFromParamSet(CDataFileRec& rec, const ParamSet& set);
void CopyRecordToParamSet(const CDataFileRec& rec, ParamSet& set);

// The twin of a record entry in a parameter set: option word, header word or float parameter
// `index`; nullptr for an entry the set has no field for (or an index outside the record).
int32_t* OptTwin(ParamSet& set, int index);
int32_t* HdrTwin(ParamSet& set, int index);
float* ParTwin(ParamSet& set, int index);

// The record's option, header and float entries that have no twin in a parameter set, so
// callers and tests can tell which entries a trip through the document keeps.
bool OptHasTwin(int index);
bool HdrHasTwin(int index);
bool ParHasTwin(int index);

// A save: the record from the present set, the raw arrays and the program-wide reference
// electrode; `model` is the configured instrument model.
void FillRecordFromDocument(CDataFileRec& rec, const CLbDoc& doc, const std::string& refElectrode,
                            int32_t model);
// A load: the displayed set and the display arrays from a record that was read successfully.
void CopyRecordToDocument(const CDataFileRec& rec, CLbDoc& doc);

// Reads `path` and, only when the file was read completely and holds points, copies it into
// the document's displayed set and arrays. 1 when copied, 0 with the document unchanged.
int ReadDataFileIntoDocument(CLbDoc& doc, const std::string& path, int32_t model);

} // namespace qrx
