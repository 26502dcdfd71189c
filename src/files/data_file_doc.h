// Copies between a data-file record and the document: every header field of the record goes to
// its twin in a parameter set and back. Loading fills the displayed set and arrays, saving
// reads the present set and the raw arrays.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "document/param_set.h"
#include "files/data_file_rec.h"
#include "files/text/list_data.h"

namespace qrx {

class CLbDoc;

// The frequency range of impedance data (technique 14) whose `n` frequencies are `x`: the low
// and the high frequency widen to cover them, and the points per decade become the distance in
// points of the data's first decade (unchanged when no decade is found; a stored value that is
// not a point index is searched for like one outside the data). One rule for a record
// before it is loaded and for the window's data after a command changes their frequencies, so
// the window shows the range the data's file gives back.
void FitImpedanceRangeToFrequencies(const float* x, int64_t n, float& low, float& high, float& perDecade);
// The same for a record read from a file (its float parameters 36 to 38), from the frequencies it
// stores.
void FitRecordImpedanceRange(CDataFileRec& rec);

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
// electrode, the instrument information words, the text labels, the plot file lists, the
// document's CV simulation mechanism and its impedance circuit; `model` is the configured
// instrument model.
void FillRecordFromDocument(CDataFileRec& rec, const CLbDoc& doc, const std::string& refElectrode, int32_t model);
// A load: the displayed set, the display arrays, the text labels and the plot file lists
// from a record that was read successfully; simulated CV data bring their mechanism,
// simulated or fitted impedance data their circuit.
void CopyRecordToDocument(const CDataFileRec& rec, CLbDoc& doc);

// The mechanism block both ways. Loading rebuilds the species and reaction tables from the
// mechanism text through the document's mechanism hook (the file keeps only their first 5 and
// 56 entries); a text that does not parse, or a document without the hook, keeps the stored
// entries and zeroes the rest.
void FillRecordMechanism(CDataFileRec& rec, const CLbDoc& doc);
void TakeRecordMechanism(const CDataFileRec& rec, CLbDoc& doc);
// The circuit block goes both ways through the document's simulation hooks
// (CLbDoc::m_simFileBlocks).

// What a listing of the data set in `rec` is filled from (File > Convert to Text, Save As
// ".txt" or ".csv", List Data File): `set` holds the record's parameters
// (CopyRecordToParamSet) and must outlive the source; the printed model and the peak
// settings are the document's present ones; `path` is the file name printed and the
// output path.
ListDataSource RecordListingSource(const CLbDoc& doc, const CDataFileRec& rec, const ParamSet& set,
                                   const std::string& path);

// Describes the present data set's X the one way every path does (a run, a text import, a
// retrieve, a command that changes the point count), so that the window shows what its file
// gives back when opened: where a file of the present set stores no X, the X a reader computes
// take the place of the arrays' own when each of the first curve's values lies within a
// quarter step of them; where they do not, the set says its X values are stored (history
// slot kHistoryXStored) and they stay. The extra points' X stay as they are. Impedance data
// (not a spectrum) take the frequency range their file gives back (FitImpedanceRangeToFrequencies).
// Nothing changes for a set without points. A save passes
// `placeOnAxis` false: the X values stay as the window shows them, and only X a reader would
// put elsewhere make the set say they are stored.
void SettleDataSetX(CLbDoc& doc, bool placeOnAxis = true);

// The run settings the document keeps beside its present set, each with the word of the set
// that a data file and the retrieve file hold it in: the open circuit switches of the pulse
// amperometries and of differential normal pulse (option words 62 and 63), the sampling
// scheme's points (header word 42), its channel or the surface interrogation probe's mode
// (header word 13), its internal dummy cell and its simulation (option words 3 and 4, the data's
// source), chronopotentiometry's current control (the second channel word, which the run
// writes itself). Each belongs to the techniques whose runs use it.
// PutRunSettingsInSet: a run of the set's technique records the settings it ran with.
// TakeRunSettingsFromSet: Open and Retrieve give them back to the document, so that the
// parameters show, and the next run uses, what the data's run used.
void PutRunSettingsInSet(const CLbDoc& doc, ParamSet& set);
void TakeRunSettingsFromSet(CLbDoc& doc, const ParamSet& set);

// Reads `path` and, only when the file was read completely and holds points, copies it into
// the document's displayed set and arrays. 1 when copied, 0 with the document unchanged.
int ReadDataFileIntoDocument(CLbDoc& doc, const std::string& path, int32_t model);

} // namespace qrx
