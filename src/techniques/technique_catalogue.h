// The technique catalogue: abbreviation and long name of every technique id with its
// polarographic and stripping variants, the macro tokens that name a technique, and the test
// that says which techniques this configuration offers. Pure data and lookups, no state.
#pragma once

#include <span>
#include <string>

#include "techniques/technique_id.h"

namespace qrx {

// One variant's texts; abbrev == nullptr when the technique has no such variant.
struct TechniqueVariant {
    const char* abbrev = nullptr;
    const char* name = nullptr;
    int nameResourceId = 0; // string-table id of the long name
};

struct TechniqueEntry {
    TechniqueId id;
    const char* enumerator; // "TECH_CV"
    TechniqueVariant plain;
    TechniqueVariant polarographic;
    TechniqueVariant stripping;
};

enum class TokenVariant { Plain, Polarographic, Stripping };

// A macro token (lower case; compared without regard to ASCII case).
struct TechniqueToken {
    const char* token;
    TechniqueId id;
    TokenVariant variant;
};

// The 45 rows, in id order (row i holds id i).
std::span<const TechniqueEntry> TechniqueCatalogue();
// The 57 macro tokens.
std::span<const TechniqueToken> TechniqueTokens();
// The row of an id, nullptr for an id outside 0..44.
const TechniqueEntry* FindTechnique(TechniqueId id);

// The technique descriptor: names a technique from its id and variant flags, or parses a
// macro token.
class CTechName {
public:
    int m_bPolarographic = 0;
    int m_bStripping = 0;
    TechniqueId m_nId = 0;
    std::string m_strAbbrev; // on input to CodeFromAbbreviation: the macro token
    std::string m_strName;

    // Sets m_strAbbrev and m_strName from m_nId and the two flags; the polarographic flag wins
    // over the stripping flag, a flag for a variant the technique lacks is ignored. An id
    // outside the catalogue leaves both strings as they were.
    void Describe();

    // Clears both flags; when m_strAbbrev is one of the macro tokens (whole text, ASCII case
    // ignored) sets m_nId and the flag that the token names and returns 1. Otherwise returns 0
    // and leaves m_nId unchanged.
    int CodeFromAbbreviation();
};

// The selectable test of the technique chooser (`CMWk60::IsSelectableTechnique` forwards
// here, so the macro checker and the file readers need no dialog): 1 for the 36 ids this
// configuration offers (0-22, 26-29, 31-33, 35, 37, 38, 40, 41, 44), else 0.
int IsSelectableTechnique(TechniqueId id);

// Whether the data of a technique are searched for peaks against time (the peak definition and
// the listed results follow it): amperometric i-t (11), the pulsed detections (18, 20, 33) and
// the triple pulse (19) without a potential increment.
bool PeakDefinitionTimeBased(int technique, float incrE);

} // namespace qrx
