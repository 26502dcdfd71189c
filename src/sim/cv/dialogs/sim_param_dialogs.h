// The small dialogs of the Digital Simulation dialog: "Potentials and Rate Constants" (the
// three values of every reaction), "Concentration at Equilibrium" (shown only) and
// "Simulation Variables" (temperature, electrode area, resistance, capacitance).
//
// A reaction row r (1..14) has an equation label, three value labels, three value edits and
// a "Determined" label; the edits and "Determined" are created hidden, and opening shows
// what each row needs. Every row is exchanged, so hidden rows keep their values.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace qrx {

namespace sim_param_ids {
inline constexpr int kKineticsTemplate = 243;
inline constexpr int kEquilibriumTemplate = 242;
inline constexpr int kVariablesTemplate = 244;
inline constexpr int kRows = 14;
// Index r - 1 for row r.
inline constexpr int kEquationLabel[kRows] = {434, 435, 436, 437, 438, 439, 440, 441, 442, 443, 444, 445, 446, 447};
inline constexpr int kFirstLabel[kRows] = {432, 431, 430, 429, 428, 427, 426, 425, 424, 423, 422, 421, 420, 419};
inline constexpr int kSecondLabel[kRows] = {418, 417, 416, 415, 414, 413, 412, 411, 410, 409, 408, 407, 406, 405};
inline constexpr int kThirdLabel[kRows] = {391, 392, 393, 394, 395, 396, 397, 398, 399, 400, 401, 402, 403, 404};
inline constexpr int kDetermined[kRows] = {448, 449, 450, 451, 452, 453, 454, 455, 456, 457, 458, 459, 460, 461};
inline constexpr int kFirstEdit[kRows] = {349, 350, 353, 354, 355, 356, 357, 358, 359, 360, 362, 363, 364, 365};
inline constexpr int kSecondEdit[kRows] = {387, 361, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377};
inline constexpr int kThirdEditK[kRows] = {351, 352, 378, 379, 380, 381, 382, 383, 384, 385, 386, 388, 389, 390};
// "Concentration at Equilibrium": species s (1..9) at index s - 1.
inline constexpr int kEqConcEdit[9] = {349, 350, 353, 354, 355, 356, 357, 358, 359};
inline constexpr int kEqSpeciesLabel[9] = {432, 431, 430, 429, 428, 427, 426, 425, 424};
// "Simulation Variables".
inline constexpr int kArea = 437;
inline constexpr int kCapacitance = 352;
inline constexpr int kResistance = 351;
inline constexpr int kTemperature = 438;
} // namespace sim_param_ids

platform::DialogTemplate SimKTemplate();
platform::DialogTemplate SimEqTemplate();
platform::DialogTemplate SimVarTemplate();

// The height of "Potentials and Rate Constants" designed `designed` high with `rows` rows.
int SimKHeight(int designed, int rows);
// Reaction r (1-based) of 8-character reaction text slots, without its padding.
std::string ReactionSlot(const char* texts, int r);

class CSimK : public platform::Dialog {
public:
    CSimK();
    bool OnInitDialog() override;

    // Row r at index r (slot 0 unused).
    float m_fRate[15] = {};
    float m_fSecond[15] = {};
    float m_fAlpha[15] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    int m_nDependent = 0;
    int m_dependent[15] = {}; // entries 1..m_nDependent
    char m_szReactions[112] = {};
    int m_nRows = 0;   // rows shown
    int m_nHeight = 0; // the height the window took

    bool IsDependent(int r) const;
};

class CSimEq : public platform::Dialog {
public:
    CSimEq();
    bool OnInitDialog() override;

    float m_fEqConc[10] = {}; // species 1..9
    int m_nSpecies = 2;
    char m_szSpecies[11] = {}; // slot s: letter of species s
    char m_szReactions[112] = {};
    int m_nRows = 0;
    int m_nHeight = 0;
};

class CSimVar : public platform::Dialog {
public:
    CSimVar();
    bool OnInitDialog() override;

    float m_fArea = 0.0f;
    float m_fCapacitance = 0.0f;
    float m_fResistance = 0.0f;
    float m_fTemperature = 0.0f;
};

} // namespace qrx
