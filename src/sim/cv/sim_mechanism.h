// The reaction mechanism of the CV simulation: at most 9 single-letter species and 13
// reactions, both numbered from 1 (slot 0 of every array exists and is not used).
#pragma once

#include <string>

namespace qrx {

constexpr int kMaxSpecies = 9;
constexpr int kMaxReactions = 13;
constexpr int kReactionTextLen = 8; // characters per reaction text slot
constexpr int kElectronTaken = 99;  // reaction table: X+e on the left
constexpr int kElectronGiven = -99; // reaction table: X-e on the left

struct CSimMechanism {
    // Lines separated by CR LF (or LF), as a multi-line edit box holds them.
    std::string m_strText;

    int m_nSpecies = 0;
    // Slot s holds species s as first typed; slots 1..10.
    char m_szSpecies[11] = {};
    int m_nReactions = 0;
    int m_nEtCount = 0;
    // Reaction r occupies characters 8(r-1) .. 8r-1: the line with everything but letters and
    // "+", "-", "=" removed, zero-padded.
    char m_szReactions[(kMaxReactions + 1) * kReactionTextLen] = {};
    // Row r: column 1, 2 left species (2 may be 99 / -99, the electron), 3, 4 right species.
    int m_reactionTable[kMaxReactions + 1][5] = {};

    // Per reaction: ko or kf, Eo or kb, alpha.
    float m_fRate[kMaxReactions + 1] = {};
    float m_fSecond[kMaxReactions + 1] = {};
    float m_fAlpha[kMaxReactions + 1] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                                         0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    // Per species: initial concentration, diffusion coefficient, equilibrium concentration.
    float m_fConc[kMaxSpecies + 1] = {};
    float m_fDiff[kMaxSpecies + 1] = {1e-5f, 1e-5f, 1e-5f, 1e-5f, 1e-5f, 1e-5f, 1e-5f, 1e-5f, 1e-5f, 1e-5f};
    float m_fEqConc[kMaxSpecies + 1] = {};

    double m_dEqConst[kMaxReactions + 1] = {};
    int m_nDependent = 0;
    int m_dependent[kMaxReactions + 1] = {}; // entries 1..m_nDependent, reaction numbers

    int m_nErrorLine = 0;

    // The text of reaction r (1-based), without its padding.
    std::string ReactionText(int r) const;
    bool IsElectronTransfer(int r) const
    {
        return m_reactionTable[r][2] == kElectronTaken || m_reactionTable[r][2] == kElectronGiven;
    }
};

} // namespace qrx
