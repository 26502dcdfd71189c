// The small dialogs of the Digital Simulation dialog: "Cyclic Voltammetry Simulator
// Parameters" (the sweep of a simulation), "Concentration and Diffusion Coefficients" (the
// species of a diffusive system) and "Surface Concentration" (a surface-confined system).
// The two concentration dialogs list the compiled reactions beside one entry row per
// species and shrink to the rows in use; every row is exchanged, so hidden rows keep their
// values.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace qrx {

namespace cv_sim_ids {
inline constexpr int kCvSimTemplate = 190;
inline constexpr int kSegments = 128;
inline constexpr int kHighE = 149;
inline constexpr int kInitE = 134;
inline constexpr int kLowE = 150;
inline constexpr int kSampleInterval = 138;
inline constexpr int kScanRate = 137;
inline constexpr int kPolarity = 436;

inline constexpr int kConcTemplate = 240;
inline constexpr int kSurfaceTemplate = 241;
// Row s (1..9): label, concentration edit, diffusion-coefficient edit.
inline constexpr int kRowLabel[10] = {0, 432, 431, 430, 429, 428, 427, 426, 425, 424};
inline constexpr int kRowConc[10] = {0, 349, 350, 353, 354, 355, 356, 357, 358, 359};
inline constexpr int kRowDiff[10] = {0, 387, 361, 366, 367, 368, 369, 370, 371, 372};
// Reaction row r (1..14) is static 433 + r.
inline constexpr int kFirstReactionRow = 434;
inline constexpr int kReactionRows = 14;
} // namespace cv_sim_ids

platform::DialogTemplate CvSimTemplate();
platform::DialogTemplate SimConcTemplate();
platform::DialogTemplate SimSurfaceConcTemplate();

// The height of a concentration dialog designed `designed` high, showing `species` rows and
// `reactions` reaction lines: the larger of the height the rows need and the height the
// reaction lines need.
int ConcDialogHeight(int designed, int species, int reactions);
// A reaction text as the dialogs show it: a blank after every character.
std::string SpacedReaction(const std::string& text);

class CCvSim : public platform::Dialog {
public:
    CCvSim();
    bool OnInitDialog() override;

    // The segments the dialog offers for a stored count (a file's or the simulation's): the
    // whole count held to the most the dialog accepts; a value that is no whole count of at
    // least 1 (NaN, an infinity, 0, beyond the int range) offers the simulation's 2.
    static int SegmentsToOffer(double segments);

    int m_nSegments = 0;
    float m_fHighE = 0.0f;
    float m_fInitE = 0.0f;
    float m_fLowE = 0.0f;
    float m_fSampleInterval = 0.0f;
    float m_fScanRate = 0.0f;
    int m_nPolarity = -1; // 0 "Negative", 1 "Positive"
};

// Shared by the two concentration dialogs.
class CSimConcBase : public platform::Dialog {
public:
    int m_nSpecies = 1;
    int m_nReactions = 1;
    int m_nHeight = 0;         // the height the dialog took, pixels
    char m_szSpecies[11] = {}; // slot s: letter of species s
    char m_szReactions[112] = {};
    std::string m_strWork;

protected:
    CSimConcBase(platform::DialogTemplate t, bool diffusion);
    void LayOut();
    // Writes the work string, spaced, into the static of reaction row m_nReactions.
    void ShowReactionRow();

private:
    bool diffusion_;
};

class CSimC0 : public CSimConcBase {
public:
    CSimC0();
    bool OnInitDialog() override;
    void ShowReaction() { ShowReactionRow(); }

    // Concentrations (M) and diffusion coefficients (cm2/s) of species 1..9, slot 0 unused.
    float m_fConc[10] = {};
    float m_fDiff[10] = {};
};

class CSimC1 : public CSimConcBase {
public:
    CSimC1();
    bool OnInitDialog() override;
    void ShowReaction() { ShowReactionRow(); }

    float m_fConc[10] = {}; // mol/cm2, slot 0 unused
};

} // namespace qrx
