// The binary configuration file: a header of two 32-bit words (62080, 39), a fixed part of
// 1204 bytes, eight font records, the head of the compiled CV mechanism tables and five
// counted UTF-16LE texts. All numbers little-endian; the field order is the writer's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/app_settings.h"

namespace qrx {

constexpr int32_t kCfgFileSignature = 62080;
constexpr int32_t kCfgVersion = 39;
constexpr size_t kCfgFixedPartSize = 1204;
// Bytes of the mechanism tables that the file keeps (5 species and 56 reaction entries).
constexpr size_t kCfgSpeciesTableBytes = 10;
constexpr size_t kCfgReactionTableBytes = 112;
// Longest text the file keeps: 262,144 UTF-16 units, what the macro editor accepts.
constexpr size_t kCfgMaxTextBytes = 2 * 262144;
// Longest face name: 31 characters.
constexpr size_t kCfgMaxFaceBytes = 2 * LogFontRecord::kMaxFaceChars;
// After the five texts the writer adds the font styles that the font records leave out: the
// word kCfgFontStyleTag, then per font record its italic, underline, strike-out, character
// set, output precision, clip precision, quality and pitch-and-family bytes. A reader that
// stops after the texts ignores it; a file without it (or with a part of it) keeps the
// styles as they were.
constexpr int32_t kCfgFontStyleTag = 0x53544E46; // "FNTS"
constexpr size_t kCfgFontStyleBytes = 4 + 8 * 8;

// Document values that the configuration file keeps beside the program-wide settings:
// the CV simulation settings and variables, the electrode area, the QCM crystal frequency
// and the compiled mechanism tables.
struct DocConfigValues {
    DocConfigValues();

    int32_t m_bSimShowProfile = 1;
    int32_t m_bSimEquilibriumInit = 0;
    int32_t m_bSimDimensionless = 0;
    int32_t m_nSimMechanismPreset = 0;
    int32_t m_nSimSystem = 0;
    int32_t m_nSimSpeciesCount = 2;
    int32_t m_nSimReactionCount = 1;
    float m_fSimTemperature = 25.0f;
    float m_fElectrodeArea = 1.0f;
    float m_fSimResistance = 0.0f;
    float m_fSimCapacitance = 1.0f;
    float m_fQcmFreq = 8000000.0f;
    float m_fSimE0K[14] = {};       // E0 (V) of an electron transfer or K of a chemical step
    float m_fSimRateConst[14] = {}; // ks or kf
    float m_fSimAlpha[14] = {};     // transfer coefficient
    float m_fSimConc[10] = {};      // M
    float m_fSimDiffCoef[10] = {};  // cm2/s
    uint16_t m_simSpeciesTable[10] = {};
    uint16_t m_simReactionTable[112] = {}; // 8 entries a reaction
    std::string m_strMechanism;

    bool operator==(const DocConfigValues&) const = default;
};

enum class CfgReadResult {
    Read,       // header matched and every field was read
    Foreign,    // wrong file id or version (or no header): nothing was changed
    Incomplete, // header matched but the file ended early or held a broken length; the
                // fields read so far were taken, the rest kept their values
};

// Reads a configuration file image into the settings. Fields the file does not reach keep
// their values; the post-read fixes (4-electrode mode off, point interval above 1000 -> 1,
// speed flag above 1 -> 0) are applied whenever the header matched.
CfgReadResult ReadConfigBytes(std::string_view bytes, CAppSettings& app, DocConfigValues& doc);

// The file image of the settings.
std::string WriteConfigBytes(const CAppSettings& app, const DocConfigValues& doc);

} // namespace qrx
