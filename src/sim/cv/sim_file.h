// ".sim" files: the settings of the Digital Simulation dialog with its mechanism.
//
// Little-endian, packed, no signature, 438 + n bytes:
//   0 int16 display concentration profile flag    2 int16 dimensionless current flag
//   4 int16 mechanism selection (0..10)            6 int16 system (0 diffusive, 1 surface)
//   8 int16 species count                         10 int16 reaction count
//  12 int16 sensitivity scale index
//  14 float32 temperature, area, resistance, capacitance, initial, high and low potential,
//     sweep segments, polarity, scan rate, the further run setting, sensitivity, sample
//     interval (13 values, 4 bytes each, up to 66)
//  66 per reaction slot 0..13: rate value, second value, alpha (float32 each)
// 234 per species slot 0..9: concentration, diffusion coefficient (float32 each)
// 314 species letter slots 0..4 as UTF-16
// 324 the first 56 characters of the reaction texts as UTF-16 (reactions 1..7)
// 436 int16 n, the length of the mechanism text in bytes
// 438 the mechanism text in Windows-1252, no terminator
//
// The letters and reaction texts stored are informational: reading parses the text again and
// takes them from the parse.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sim/cv/sim_dlg_values.h"
#include "sim/cv/sim_mechanism.h"

namespace qrx {

class CLbDoc;

inline constexpr size_t kSimFileFixedSize = 438;
// The longest mechanism text a file may hold, in bytes.
inline constexpr int kSimFileMaxText = 211;
inline constexpr const char* kSimFileFilter = "Data Files (*.sim) |*.sim||";
inline constexpr const char* kSimCannotRead = "Can not open file for read.";
inline constexpr const char* kSimCannotWrite = "Can not open file for write.";

// The file bytes of the dialog's values and its mechanism (its text as typed; a text longer
// than a file may hold is cut to kSimFileMaxText bytes; a character without a Windows-1252
// form is written as "?").
std::string EncodeSimFile(const SimDlgValues& values, const CSimMechanism& mech);

// Reads file bytes into `values` and `mech`. The file is refused (false, nothing changed) when
// it is shorter than its fixed fields or than the text length it states, when that length is
// negative or above kSimFileMaxText, or when the selection, system or a count lies outside
// what the dialog can show. Bytes after the text are ignored. The species letters, reaction
// texts, counts and reaction table come from parsing the text (no message) when it parses,
// else from the file.
bool DecodeSimFile(std::string_view bytes, SimDlgValues& values, CSimMechanism& mech);

// True when the last path component's extension is "sim" (any letter case).
bool HasSimExtension(const std::string& path);

// The name rules of saving: a chosen name without extension gets ".sim" and must not exist
// yet; another extension than "sim" is refused. Returns 0 and the path to write, or the
// mechanism error code (kErrFileExists, kErrSimExtension).
int ResolveSimSavePath(const std::string& chosen, std::string& path);

enum class SimFileStatus { Ok, CannotOpen, NotSimFile, CannotWrite };

// Reads a file chosen for "&Read" (its extension already checked).
SimFileStatus ReadSimFile(const std::string& path, SimDlgValues& values, CSimMechanism& mech);
// Writes a temporary file and renames it over `path`; `error`, when given, holds the errno of
// CannotWrite.
SimFileStatus WriteSimFile(const std::string& path, const SimDlgValues& values, const CSimMechanism& mech,
                           int* error = nullptr);

// The mechanism block of a ".bin" data file keeps only the head of the species and reaction
// tables: this installs the document's hook (CLbDoc::m_simFileBlocks.compileMechanism) that
// compiles the stored text quietly into whole tables when a data set is opened.
void InstallMechanismFileBlock(CLbDoc& doc);

} // namespace qrx
