// Copies between a data-file record and the document: every header field of the record goes to
// its twin in a parameter set and back. Loading fills the displayed set and arrays, saving
// reads the present set and the raw arrays.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "document/param_set.h"
#include "files/data_file_rec.h"

namespace qrx {

class CLbDoc;

// The CV simulation mechanism and the impedance equivalent circuit of the data on display, as
// a data file holds them. The document keeps them until its simulators own them, so that a
// save writes back what a load read.
struct DocSimBlocks {
    bool hasMechanism = false;
    std::array<int32_t, 6> mechWord{};
    float mechTemp = 0, mechR = 0, mechC = 0;
    std::array<float, kMechReactionRows> mechE0{}, mechK{}, mechAlpha{};
    std::array<float, kMechSpeciesRows> mechConc{}, mechD{};
    std::array<uint8_t, 10> mechSpecies{};
    std::array<uint8_t, 112> mechReactions{};
    std::string mechanism;

    bool hasCircuit = false;
    int32_t elementWord = 0;
    int32_t wires = 0;
    std::array<ImpElementRecord, kImpMaxElements + 1> elements{};
    std::array<ImpWireRecord, kImpMaxWires + 1> wireRecords{};
};

// The frequency fix-up of an impedance record (technique 14) before it is loaded: the low and
// high frequency cover the frequencies actually stored, and the points per decade become the
// distance in points of the data's first decade (unchanged when no decade is found).
void FixImpedanceFrequencyRange(CDataFileRec& rec);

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

// A save: the record from the present set, the raw arrays, the program-wide reference
// electrode, the text labels, the plot file lists and the simulation blocks; `model` is the configured instrument model.
void FillRecordFromDocument(CDataFileRec& rec, const CLbDoc& doc, const std::string& refElectrode,
                            int32_t model);
// A load: the displayed set, the display arrays, the text labels and the plot file lists
// from a record that was read successfully (the simulation blocks under their conditions).
void CopyRecordToDocument(const CDataFileRec& rec, CLbDoc& doc);

// Reads `path` and, only when the file was read completely and holds points, copies it into
// the document's displayed set and arrays. 1 when copied, 0 with the document unchanged.
int ReadDataFileIntoDocument(CLbDoc& doc, const std::string& path, int32_t model);

} // namespace qrx
