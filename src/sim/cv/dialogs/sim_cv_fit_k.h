// "CV Fitting Parameter": before a fit of a simulated sweep to measured data, which reaction
// values are fitted (a set "Fix" box keeps a value out of the fit), their starting values,
// the fitted potential range, the error goal, the point skip and the capacitance.
#pragma once

#include "platform/ui/dialog.h"

namespace qrx {

namespace sim_cv_fit_ids {
inline constexpr int kTemplate = 783;
inline constexpr int kRows = 14;
// Index r - 1 for row r; the labels and the first and second edits are those of the
// kinetics dialog.
inline constexpr int kThirdEdit[kRows] = {388, 378, 379, 380, 381, 382, 1594, 1595, 1596, 1597, 1600, 1599, 433, 462};
inline constexpr int kFixFirst[kRows] = {1466, 1467, 1468, 1469, 1470, 1471, 1472,
                                         1473, 1474, 1217, 1218, 1219, 1220, 1221};
inline constexpr int kFixSecond[kRows] = {1222, 1223, 1224, 1225, 1226, 1227, 1228,
                                          1229, 1230, 1231, 1232, 1233, 1234, 1235};
inline constexpr int kFixThird[kRows] = {1236, 1237, 1238, 1239, 1240, 1241, 1242,
                                         1243, 1244, 1245, 1246, 1247, 1248, 1249};
inline constexpr int kError = 1463;
inline constexpr int kFitLow = 1549;
inline constexpr int kFitHigh = 1550;
inline constexpr int kSkipList = 1528;
inline constexpr int kSkipOne = 1482; // "Skip = 1"
inline constexpr int kSkipLabel = 1601;
inline constexpr int kFixCapacitance = 1593;
inline constexpr int kCapacitance = 352;
inline constexpr int kCapacitanceLabel = 1602;
inline constexpr int kFixLabel = 1603;
inline constexpr int kDimensionlessLabel = 1604;
inline constexpr int kCurrentLabel = 1605;
inline constexpr int kFrame = 1606;
inline constexpr int kErrorLabel = 1607;
inline constexpr int kFitLowLabel = 1608;
inline constexpr int kFitHighLabel = 1609;
} // namespace sim_cv_fit_ids

platform::DialogTemplate SimCvFitKTemplate();
// The height of the dialog designed `designed` high for `reactions` rows.
int SimCvFitKHeight(int designed, int reactions);

class CSimCvFit_K : public platform::Dialog {
public:
    CSimCvFit_K();
    bool OnInitDialog() override;

    int m_nReactions = 1;
    int m_nDependent = 0;
    int m_dependent[15] = {};  // entries 1..m_nDependent
    int m_bDependent[15] = {}; // row r: computed on opening
    float m_fError = 1e-6f;
    float m_fFitLow = 0.0f;  // V
    float m_fFitHigh = 0.0f; // V
    float m_fLowBound = -10.0f;
    float m_fHighBound = 10.0f;
    int m_nSkip = 1;        // list index, 0-based
    int m_nSkipChoices = 4; // 1..4
    int m_bDimensionless = 0;
    int m_bFixCapacitance = 0;
    float m_fCapacitance = 1.0f; // uF
    // Row r at index r (slot 0 unused).
    float m_fRate[15] = {};
    float m_fSecond[15] = {};
    float m_fAlpha[15] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    int m_bFix[15][3] = {};
    char m_szSpecies[11] = {'@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'};
    char m_szReactions[15][8] = {}; // row r holds reaction r
    int m_nHeight = 420;

private:
    void BuildBindings();
};

} // namespace qrx
