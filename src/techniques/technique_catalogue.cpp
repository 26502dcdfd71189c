/*
 * Holds the names of the electrochemical techniques and the macro tokens that select them, and
 * answers questions about a technique id. A token is matched against the token table, which yields
 * an id and a variant flag; the id then indexes the catalogue directly, and the flags choose which
 * of the row's three name sets is used. CTechName carries id, flags and texts between these two
 * steps, so parsing and describing are separate calls. The tables are constant, and the remaining
 * functions are plain tests on an id.
 */
#include "techniques/technique_catalogue.h"

#include <array>
#include <cstdint>

namespace qrx {

namespace {

// Fills the place of a variant that a technique lacks. Its null abbreviation is the mark that
// Describe tests before it copies any text.
constexpr TechniqueVariant kNone{};

// Long names are the program's string resources 34000..34057 and 34060; the texts are kept
// exactly as the program shows them.
constexpr std::array<TechniqueEntry, 45> kCatalogue{{
    {TECH_CV, "TECH_CV", {"CV", "Cyclic Voltammetry", 34000}, kNone, {"CSV", "Cyclic Stripping Voltammetry", 34002}},
    {TECH_LSV,
     "TECH_LSV",
     {"LSV", "Linear Sweep Voltammetry", 34001},
     kNone,
     {"LSSV", "Linear Sweep Stripping Voltammetry", 34003}},
    {TECH_SCV,
     "TECH_SCV",
     {"SCV", "Staircase Voltammetry", 34006},
     {"SCP", "Sampled Current Polarography", 34004},
     {"SCSV", "Staircase Stripping Voltammetry", 34005}},
    {TECH_TAFEL, "TECH_TAFEL", {"TAFEL", "Tafel Plot", 34007}, kNone, kNone},
    {TECH_CA, "TECH_CA", {"CA", "Chronoamperometry", 34008}, kNone, kNone},
    {TECH_CC, "TECH_CC", {"CC", "Chronocoulometry", 34009}, kNone, kNone},
    {TECH_DPV,
     "TECH_DPV",
     {"DPV", "Differential Pulse Voltammetry", 34012},
     {"DPP", "Differential Pulse Polarography", 34010},
     {"DPSV", "Differential Pulse Stripping Voltammetry", 34011}},
    {TECH_NPV,
     "TECH_NPV",
     {"NPV", "Normal Pulse Voltammetry", 34015},
     {"NPP", "Normal Pulse Polarography", 34013},
     {"NPSV", "Normal Pulse Stripping Voltammetry", 34014}},
    {TECH_SWV,
     "TECH_SWV",
     {"SWV", "Square Wave Voltammetry", 34020},
     kNone,
     {"SWSV", "Square Wave Stripping Voltammetry", 34019}},
    {TECH_ACV,
     "TECH_ACV",
     {"ACV", "A.C. Voltammetry", 34023},
     {"ACP", "A.C. Polarography", 34021},
     {"ACSV", "A.C. Stripping Voltammetry", 34022}},
    {TECH_SHACV,
     "TECH_SHACV",
     {"SHACV", "2nd Harmonic A.C. Voltammetry", 34026},
     {"SHACP", "2nd Harmonic A.C. Polarography", 34024},
     {"SHACSV", "2nd Harmonic A.C. Stripping Voltammetry", 34025}},
    {TECH_IT, "TECH_IT", {"i-t", "Amperometric i-t Curve", 34027}, kNone, kNone},
    {TECH_BE, "TECH_BE", {"BE", "Bulk Electrolysis with Coulometry", 34029}, kNone, kNone},
    {TECH_HMV, "TECH_HMV", {"HMV", "Hydrodynamic Modulation Voltammetry", 34030}, kNone, kNone},
    {TECH_IMP, "TECH_IMP", {"IMP", "A.C. Impedance", 34036}, kNone, kNone},
    {TECH_CP, "TECH_CP", {"CP", "Chronopotentiometry", 34039}, kNone, kNone},
    {TECH_PSA, "TECH_PSA", {"PSA", "Potentiometric Stripping Analysis", 34042}, kNone, kNone},
    {TECH_IMPT, "TECH_IMPT", {"IMPT", "Impedance - Time", 34037}, kNone, kNone},
    {TECH_DPA, "TECH_DPA", {"DPA", "Differential Pulse Amperometry", 34045}, kNone, kNone},
    {TECH_TPA, "TECH_TPA", {"TPA", "Triple Pulse Amperometry", 34047}, kNone, kNone},
    {TECH_DDPA, "TECH_DDPA", {"DDPA", "Double Differential Pulse Amperometry", 34046}, kNone, kNone},
    {TECH_CPCR, "TECH_CPCR", {"CPCR", "Chronopotentiometry with Current Ramp", 34041}, kNone, kNone},
    {TECH_DNPV,
     "TECH_DNPV",
     {"DNPV", "Differential Normal Pulse Voltammetry", 34018},
     {"DNPP", "Differential Normal Pulse Polarography", 34016},
     {"DNPSV", "Differential Normal Pulse Stripping Voltammetry", 34017}},
    {TECH_SECM, "TECH_SECM", {"SECM", "Scanning Electrochemical Microscope", 34051}, kNone, kNone},
    {TECH_PAC, "TECH_PAC", {"PAC", "Probe Approach Curve", 34050}, kNone, kNone},
    {TECH_PSC, "TECH_PSC", {"PSC", "Probe Scan Curve", 34049}, kNone, kNone},
    {TECH_OCPT, "TECH_OCPT", {"OCPT", "Open Circuit Potential - Time", 34044}, kNone, kNone},
    {TECH_SSF, "TECH_SSF", {"SSF", "Sweep-Step Functions", 34031}, kNone, kNone},
    {TECH_IMPE, "TECH_IMPE", {"IMPE", "Impedance - Potential", 34038}, kNone, kNone},
    {TECH_STEP, "TECH_STEP", {"STEP", "Multi-Potential Steps", 34032}, kNone, kNone},
    {TECH_QCM, "TECH_QCM", {"QCM", "Quartz Crystal Microbalance", 34028}, kNone, kNone},
    {TECH_SSTEP, "TECH_SSTEP", {"SSTEP", "Special Step Functions", 34033}, kNone, kNone},
    {TECH_ISTEP, "TECH_ISTEP", {"ISTEP", "Multi-Current Steps", 34040}, kNone, kNone},
    {TECH_IPAD, "TECH_IPAD", {"IPAD", "Integrated Pulse Amperometric Detection", 34048}, kNone, kNone},
    {TECH_SPC, "TECH_SPC", {"SPC", "Surface Patterned Conditioning", 34052}, kNone, kNone},
    {TECH_SWG, "TECH_SWG", {"SWG", "Square Wave Generator", 34035}, kNone, kNone},
    {TECH_SONIC, "TECH_SONIC", {"SONIC", "CP with Sonic", 34034}, kNone, kNone},
    {TECH_ECN, "TECH_ECN", {"ECN", "Electrochemical Noise Measurement", 34043}, kNone, kNone},
    {TECH_SMPL, "TECH_SMPL", {"SMPL", "Sampling Scheme", 34053}, kNone, kNone},
    {TECH_SISECM, "TECH_SISECM", {"SISECM", "Surface Interrogration SECM", 34054}, kNone, kNone},
    {TECH_LVDT, "TECH_LVDT", {"LVDT", "Linear Variable Differential Transformer", 34055}, kNone, kNone},
    {TECH_FTACV, "TECH_FTACV", {"FTACV", "FT A.C. Voltammetry", 34056}, kNone, kNone},
    {TECH_ZCCC, "TECH_ZCCC", {"ZCCC", "Z Probe Constant Current Control", 34057}, kNone, kNone},
    // A second chronopotentiometry id with the names of id 15; only "ichrg" selects it.
    {TECH_ICHRG, "TECH_ICHRG", {"CP", "Chronopotentiometry", 34039}, kNone, kNone},
    {TECH_ACTB, "TECH_ACTB", {"ACTB", "AC Amperometry", 34060}, kNone, kNone},
}};

// Short names for the token table's third column. Several tokens may share an id and differ in
// this column alone: "scv", "scp" and "scsv" all give TECH_SCV.
constexpr TokenVariant P = TokenVariant::Plain;
constexpr TokenVariant Pol = TokenVariant::Polarographic;
constexpr TokenVariant Str = TokenVariant::Stripping;

// CV's stripping variant has no token; SPC, LVDT and FTACV have none at all.
constexpr std::array<TechniqueToken, 57> kTokens{{
    {"cv", TECH_CV, P},       {"lsv", TECH_LSV, P},       {"lssv", TECH_LSV, Str},     {"scv", TECH_SCV, P},
    {"scp", TECH_SCV, Pol},   {"scsv", TECH_SCV, Str},    {"tafel", TECH_TAFEL, P},    {"ca", TECH_CA, P},
    {"cc", TECH_CC, P},       {"dpv", TECH_DPV, P},       {"dpp", TECH_DPV, Pol},      {"dpsv", TECH_DPV, Str},
    {"npv", TECH_NPV, P},     {"npp", TECH_NPV, Pol},     {"npsv", TECH_NPV, Str},     {"swv", TECH_SWV, P},
    {"swsv", TECH_SWV, Str},  {"acv", TECH_ACV, P},       {"acp", TECH_ACV, Pol},      {"acsv", TECH_ACV, Str},
    {"shacv", TECH_SHACV, P}, {"shacp", TECH_SHACV, Pol}, {"shacsv", TECH_SHACV, Str}, {"i-t", TECH_IT, P},
    {"echrg", TECH_IT, P},    {"be", TECH_BE, P},         {"hmv", TECH_HMV, P},        {"imp", TECH_IMP, P},
    {"cp", TECH_CP, P},       {"psa", TECH_PSA, P},       {"impt", TECH_IMPT, P},      {"dpa", TECH_DPA, P},
    {"tpa", TECH_TPA, P},     {"ddpa", TECH_DDPA, P},     {"cpcr", TECH_CPCR, P},      {"dnpv", TECH_DNPV, P},
    {"dnpp", TECH_DNPV, Pol}, {"dnpsv", TECH_DNPV, Str},  {"secm", TECH_SECM, P},      {"pac", TECH_PAC, P},
    {"psc", TECH_PSC, P},     {"ocpt", TECH_OCPT, P},     {"ssf", TECH_SSF, P},        {"impe", TECH_IMPE, P},
    {"step", TECH_STEP, P},   {"qcm", TECH_QCM, P},       {"sstep", TECH_SSTEP, P},    {"istep", TECH_ISTEP, P},
    {"ipad", TECH_IPAD, P},   {"swg", TECH_SWG, P},       {"sonic", TECH_SONIC, P},    {"ecn", TECH_ECN, P},
    {"smpl", TECH_SMPL, P},   {"sisecm", TECH_SISECM, P}, {"zccc", TECH_ZCCC, P},      {"ichrg", TECH_ICHRG, P},
    {"actb", TECH_ACTB, P},
}};

// Changes A to Z and passes other characters through, so the result does not depend on the locale.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds `text` but not the token, so a token added to the table with a capital letter could not
// match.
bool EqualsIgnoringAsciiCase(const std::string& text, const char* lowerToken)
{
    std::size_t i = 0;
    for (; lowerToken[i] != '\0'; ++i) {
        // The length test comes first so that a text shorter than the token fails before it is
        // indexed past its end.
        if (i >= text.size() || AsciiLower(text[i]) != lowerToken[i]) return false;
    }
    // The token is used up here; the text must end with it. Without this test "cva" would be
    // accepted as "cv".
    return i == text.size();
}

} // namespace

// Both spans view constant tables with static lifetime, so callers may keep them and have nothing
// to free.
std::span<const TechniqueEntry> TechniqueCatalogue() { return kCatalogue; }
std::span<const TechniqueToken> TechniqueTokens() { return kTokens; }

const TechniqueEntry* FindTechnique(TechniqueId id)
{
    // The unsigned comparison covers both ends at once: -1 becomes 4294967295, which is above
    // TECH_LAST, so a negative id cannot index the table.
    if (static_cast<std::uint32_t>(id) > static_cast<std::uint32_t>(TECH_LAST)) return nullptr;
    // The id is used as the row number and the row's own `id` field is not compared. A row
    // inserted out of order would therefore give wrong names without an error.
    return &kCatalogue[static_cast<std::size_t>(id)];
}

// Reads the id and flags and writes the two texts; the flags are not corrected, so one that does
// not apply stays set.
void CTechName::Describe()
{
    const TechniqueEntry* row = FindTechnique(m_nId);
    if (!row) return;
    const TechniqueVariant* v = &row->plain;
    // Each variant needs both its text and its flag. With both flags set, SCV becomes SCP, but LSV
    // has no polarographic text, so the test falls through to the stripping variant and gives
    // LSSV.
    if (row->polarographic.abbrev && m_bPolarographic) v = &row->polarographic;
    else if (row->stripping.abbrev && m_bStripping) v = &row->stripping;
    m_strAbbrev = v->abbrev;
    m_strName = v->name;
}

// Parses m_strAbbrev but does not rewrite it, and m_strName still holds its earlier text until
// Describe is called. "dpp" gives TECH_DPV with the polarographic flag, from which Describe makes
// "DPP". The way back is not exact for each token: "echrg" is described as "i-t", and "ichrg" as
// "CP", which would parse as TECH_CP.
int CTechName::CodeFromAbbreviation()
{
    // The flags are cleared before the search, so a text that matches no token loses them while
    // the id survives.
    m_bPolarographic = 0;
    m_bStripping = 0;
    for (const TechniqueToken& t : kTokens) {
        // The whole table is walked in order and the first match ends the search, so a token
        // should appear once.
        if (!EqualsIgnoringAsciiCase(m_strAbbrev, t.token)) continue;
        m_nId = t.id;
        if (t.variant == TokenVariant::Polarographic) m_bPolarographic = 1;
        if (t.variant == TokenVariant::Stripping) m_bStripping = 1;
        return 1;
    }
    return 0;
}

int IsSelectableTechnique(TechniqueId id)
{
    // Compared unsigned, so a negative id is refused with the large ones.
    if (static_cast<std::uint32_t>(id) > static_cast<std::uint32_t>(TECH_LAST)) return 0;
    // The cases list the refused ids and the default accepts the others. An id added to the
    // catalogue is thus offered by the chooser's test unless it is also listed here.
    switch (id) {
    case TECH_SECM:
    case TECH_PAC:
    case TECH_PSC:
    case TECH_QCM:
    case TECH_SPC:
    case TECH_SONIC:
    case TECH_SISECM:
    case TECH_ZCCC:
    case TECH_ICHRG: return 0;
    default: return 1;
    }
}

// The triple pulse is the one technique whose answer depends on `incrE`. The comparison with zero
// is exact, so any increment other than zero, positive or negative, makes its peaks follow
// potential instead of time.
bool PeakDefinitionTimeBased(int technique, float incrE)
{
    return technique == TECH_IT || technique == TECH_DPA || technique == TECH_DDPA || technique == TECH_IPAD ||
           (technique == TECH_TPA && incrE == 0.0f);
}

} // namespace qrx
