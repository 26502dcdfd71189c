#include "sim/cv/sim_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "document/file_io.h"
#include "document/lb_doc.h"
#include "platform/text/codec.h"
#include "sim/cv/mechanism_editor.h"

namespace qrx {

namespace {

constexpr size_t kLettersAt = 314;
constexpr int kLettersInFile = 5;
constexpr size_t kTextsAt = 324;
constexpr int kTextCharsInFile = 56;
constexpr size_t kTextLengthAt = 436;

void PutInt16(std::string& out, int value)
{
    const auto v = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutFloat(std::string& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

int GetInt16(std::string_view b, size_t at)
{
    const auto v = static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
    return static_cast<int16_t>(v);
}

float GetFloat(std::string_view b, size_t at)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    float f = 0.0f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A stored character of the letters or reaction texts: ASCII as it is, anything else as 0
// (the texts hold letters and signs only).
char StoredChar(std::string_view b, size_t at)
{
    const int unit = static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
    return unit < 0x80 ? static_cast<char>(unit) : 0;
}

// Windows-1252 form of a UTF-8 text, "?" for what has none.
std::string ToAnsi(const std::string& utf8)
{
    if (std::optional<std::string> whole = platform::Utf8ToCp1252(utf8)) return *whole;
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        if (i + len > utf8.size()) len = 1;
        const std::optional<std::string> one = platform::Utf8ToCp1252(utf8.substr(i, len));
        out += one ? *one : std::string("?");
        i += len;
    }
    return out;
}

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The extension of the last path component, without the dot ("" when none).
std::string ExtensionOf(const std::string& path)
{
    const size_t sep = path.find_last_of('/');
    const size_t start = sep == std::string::npos ? 0 : sep + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < start) return std::string();
    return path.substr(dot + 1);
}

} // namespace

std::string EncodeSimFile(const SimDlgValues& v, const CSimMechanism& m)
{
    std::string out;
    out.reserve(kSimFileFixedSize + kSimFileMaxText);
    PutInt16(out, v.m_bDisplayProfile);
    PutInt16(out, v.m_bDimensionless);
    PutInt16(out, v.m_nMechanismSel);
    PutInt16(out, v.m_nSystem);
    PutInt16(out, m.m_nSpecies);
    PutInt16(out, m.m_nReactions);
    PutInt16(out, v.m_nSensIndex);
    for (float f :
         {v.m_fTemperature, v.m_fArea, v.m_fResistance, v.m_fCapacitance, v.m_fInitE, v.m_fHighE, v.m_fLowE,
          v.m_fSegments, v.m_fPolarity, v.m_fScanRate, v.m_fRunSetting, v.m_fSensitivity, v.m_fSampleInterval})
        PutFloat(out, f);
    for (int r = 0; r <= kMaxReactions; ++r) {
        PutFloat(out, m.m_fRate[r]);
        PutFloat(out, m.m_fSecond[r]);
        PutFloat(out, m.m_fAlpha[r]);
    }
    for (int s = 0; s <= kMaxSpecies; ++s) {
        PutFloat(out, m.m_fConc[s]);
        PutFloat(out, m.m_fDiff[s]);
    }
    for (int i = 0; i < kLettersInFile; ++i) PutInt16(out, static_cast<uint8_t>(m.m_szSpecies[i]));
    for (int i = 0; i < kTextCharsInFile; ++i) PutInt16(out, static_cast<uint8_t>(m.m_szReactions[i]));
    std::string text = ToAnsi(m.m_strText);
    if (text.size() > static_cast<size_t>(kSimFileMaxText)) text.resize(kSimFileMaxText);
    PutInt16(out, static_cast<int>(text.size()));
    out += text;
    return out;
}

bool DecodeSimFile(std::string_view b, SimDlgValues& values, CSimMechanism& mech)
{
    if (b.size() < kSimFileFixedSize) return false;
    const int n = GetInt16(b, kTextLengthAt);
    if (n < 0 || n > kSimFileMaxText || kSimFileFixedSize + static_cast<size_t>(n) > b.size()) return false;

    SimDlgValues v = values;
    CSimMechanism m = mech;
    v.m_bDisplayProfile = GetInt16(b, 0);
    v.m_bDimensionless = GetInt16(b, 2);
    v.m_nMechanismSel = GetInt16(b, 4);
    v.m_nSystem = GetInt16(b, 6);
    m.m_nSpecies = GetInt16(b, 8);
    m.m_nReactions = GetInt16(b, 10);
    v.m_nSensIndex = GetInt16(b, 12);
    // The selection and system index lists; the counts bound loops over the record's arrays.
    if (v.m_nMechanismSel < 0 || v.m_nMechanismSel > 10 || v.m_nSystem < 0 || v.m_nSystem > 1) return false;
    if (m.m_nSpecies < 0 || m.m_nSpecies > kMaxSpecies || m.m_nReactions < 0 || m.m_nReactions > kMaxReactions)
        return false;
    size_t at = 14;
    for (float* f :
         {&v.m_fTemperature, &v.m_fArea, &v.m_fResistance, &v.m_fCapacitance, &v.m_fInitE, &v.m_fHighE, &v.m_fLowE,
          &v.m_fSegments, &v.m_fPolarity, &v.m_fScanRate, &v.m_fRunSetting, &v.m_fSensitivity, &v.m_fSampleInterval}) {
        *f = GetFloat(b, at);
        at += 4;
    }
    for (int r = 0; r <= kMaxReactions; ++r, at += 12) {
        m.m_fRate[r] = GetFloat(b, at);
        m.m_fSecond[r] = GetFloat(b, at + 4);
        m.m_fAlpha[r] = GetFloat(b, at + 8);
    }
    for (int s = 0; s <= kMaxSpecies; ++s, at += 8) {
        m.m_fConc[s] = GetFloat(b, at);
        m.m_fDiff[s] = GetFloat(b, at + 4);
    }
    for (char& c : m.m_szSpecies) c = 0;
    for (char& c : m.m_szReactions) c = 0;
    for (int i = 0; i < kLettersInFile; ++i) m.m_szSpecies[i] = StoredChar(b, kLettersAt + 2 * i);
    for (int i = 0; i < kTextCharsInFile; ++i) m.m_szReactions[i] = StoredChar(b, kTextsAt + 2 * i);
    m.m_strText = platform::Cp1252ToUtf8(b.substr(kSimFileFixedSize, static_cast<size_t>(n)));

    CSimMechanismEditor parser;
    parser.m_bQuiet = true;
    parser.m_mech = m;
    if (parser.ParseMechanism()) {
        std::memcpy(m.m_szSpecies, parser.m_mech.m_szSpecies, sizeof m.m_szSpecies);
        std::memcpy(m.m_szReactions, parser.m_mech.m_szReactions, sizeof m.m_szReactions);
        std::memcpy(m.m_reactionTable, parser.m_mech.m_reactionTable, sizeof m.m_reactionTable);
        m.m_nSpecies = parser.m_mech.m_nSpecies;
        m.m_nReactions = parser.m_mech.m_nReactions;
        m.m_nEtCount = parser.m_mech.m_nEtCount;
    }
    values = v;
    mech = m;
    return true;
}

bool HasSimExtension(const std::string& path) { return LowerAscii(ExtensionOf(path)) == "sim"; }

int ResolveSimSavePath(const std::string& chosen, std::string& path)
{
    const std::string extension = ExtensionOf(chosen);
    if (extension.empty()) {
        path = chosen + ".sim";
        return FileExists(path) ? kErrFileExists : 0;
    }
    if (LowerAscii(extension) != "sim") return kErrSimExtension;
    path = chosen;
    return 0;
}

SimFileStatus ReadSimFile(const std::string& path, SimDlgValues& values, CSimMechanism& mech)
{
    const std::optional<std::string> bytes = ReadFileBytes(path, kSimFileFixedSize + kSimFileMaxText);
    if (!bytes) return SimFileStatus::CannotOpen;
    return DecodeSimFile(*bytes, values, mech) ? SimFileStatus::Ok : SimFileStatus::NotSimFile;
}

SimFileStatus WriteSimFile(const std::string& path, const SimDlgValues& values, const CSimMechanism& mech, int* error)
{
    return WriteFileAtomically(path, EncodeSimFile(values, mech), error) ? SimFileStatus::Ok
                                                                         : SimFileStatus::CannotWrite;
}

void InstallMechanismFileBlock(CLbDoc& doc)
{
    static_assert(sizeof(CSimMechanism::m_szSpecies) >= sizeof(DocConfigValues::m_simSpeciesTable) / 2);
    static_assert(sizeof(CSimMechanism::m_szReactions) == sizeof(DocConfigValues::m_simReactionTable) / 2);
    doc.m_simFileBlocks.compileMechanism = [](const std::string& text, uint16_t* species, size_t speciesCount,
                                              uint16_t* reactions, size_t reactionCount) {
        CSimMechanismEditor parser;
        parser.m_bQuiet = true;
        parser.m_mech.m_strText = text;
        if (!parser.ParseMechanism()) return false;
        const size_t nSpecies = std::min(speciesCount, sizeof(parser.m_mech.m_szSpecies));
        const size_t nReactions = std::min(reactionCount, sizeof(parser.m_mech.m_szReactions));
        for (size_t k = 0; k < nSpecies; ++k) species[k] = uint8_t(parser.m_mech.m_szSpecies[k]);
        for (size_t k = 0; k < nReactions; ++k) reactions[k] = uint8_t(parser.m_mech.m_szReactions[k]);
        return true;
    };
}

} // namespace qrx
