// The dialogs of the Data Proc menu: the seven processing commands (Smoothing, Derivative,
// Integration, Semi-derivative and Semi-integral, Interpolation, Math Operation, Fourier
// Spectrum), the data editing commands (Baseline Correction, Data Point Removing, the three
// Data Point Modifying forms) and Baseline Fitting & Subtraction. Each is a template plus its
// bindings and the few handlers it has; the document's handlers copy their options in
// before DoModal and out after OK (processing/commands/lb_doc_*.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace qrx {

// Control ids shared by the dialogs.
inline constexpr int kIdProcOverride = 172; // "&Override Present Data"

// ---- templates ----
inline constexpr int kSmoothDialogId = 245;
inline constexpr int kDerivDialogId = 147;
inline constexpr int kIntegDialogId = 158;
inline constexpr int kConvoDialogId = 143;
inline constexpr int kInsertDialogId = 159;
inline constexpr int kMathOpDialogId = 165;
inline constexpr int kFtDialogId = 154;
inline constexpr int kBaselineDialogId = 135;
inline constexpr int kRemoveDialogId = 228;
inline constexpr int kModifyCvDialogId = 167;
inline constexpr int kModifyCcDialogId = 166;
inline constexpr int kModifyGeDialogId = 169;
inline constexpr int kBaseCorrDialogId = 518;

// ---- control ids ----
inline constexpr int kIdSmoothLeastSquares = 201; // mode radio group: 201, 202
inline constexpr int kIdSmoothFourier = 202;
inline constexpr int kIdLeastSquarePoints = 163; // "5" .. "49"
inline constexpr int kIdSmoothCutoff = 164;
inline constexpr int kIdSmoothAfterRun = 165;
inline constexpr int kIdDerivOrder = 375;
inline constexpr int kIdSemiDerivative = 201; // radio group 201, 202
inline constexpr int kIdSemiIntegral = 202;
inline constexpr int kIdInsertDensity = 176;
inline constexpr int kIdMathAddition = 201; // radio group 201..209
inline constexpr int kIdMathArrayX = 210;   // radio group 210, 211, 1198
inline constexpr int kIdMathArrayY = 211;
inline constexpr int kIdMathArrayY2 = 1198;
inline constexpr int kIdMathOperand = 1762;
inline constexpr int kIdFtNthComp = 201; // x scale group 201..203
inline constexpr int kIdFtPerSecond = 202;
inline constexpr int kIdFtPerVolt = 203;
inline constexpr int kIdFtLinear = 204; // y scale group 204, 205
inline constexpr int kIdFtLog = 205;
inline constexpr int kIdFtMagnitude = 206; // expression group 206..208
inline constexpr int kIdRemoveBegin = 349;
inline constexpr int kIdRemoveEnd = 350;
inline constexpr int kIdModifySegment = 349;
inline constexpr int kIdModifyDataSet = 266;
inline constexpr int kIdBaseFrom[5] = {349, 353, 355, 357, 359};
inline constexpr int kIdBaseTo[5] = {350, 354, 356, 358, 360};
inline constexpr int kIdBaseOrder = 1314;
inline constexpr int kIdBaseOrthogonal = 204; // algorithm group 204, 205
inline constexpr int kIdBaseLeastSquare = 205;
inline constexpr int kIdBaseNoAction = 201; // action group 201..203
inline constexpr int kIdBaseViewBaseline = 1312;
inline constexpr int kIdBaseViewDifference = 1313;

// The window lengths the least-squares lists offer: 5, 7, ..., 49.
std::vector<std::string> LeastSquarePointItems();
// What Data Point Modifying's data set list holds for a technique (empty: no list).
std::vector<std::string> ModifyDataSetItems(int technique);

platform::DialogTemplate SmoothDialogTemplate();
platform::DialogTemplate DerivDialogTemplate();
platform::DialogTemplate IntegDialogTemplate();
platform::DialogTemplate ConvoDialogTemplate();
platform::DialogTemplate InsertDialogTemplate();
platform::DialogTemplate MathOpDialogTemplate();
platform::DialogTemplate FtDialogTemplate();
platform::DialogTemplate BaselineDialogTemplate();
platform::DialogTemplate RemoveDialogTemplate();
platform::DialogTemplate ModifyCvDialogTemplate();
platform::DialogTemplate ModifyCcDialogTemplate();
platform::DialogTemplate ModifyGeDialogTemplate();
platform::DialogTemplate BaseCorrDialogTemplate();

// "Smoothing": least squares (0) or Fourier transform (1), the window, the FT cut-off,
// "Smooth After Run" and the override.
class CSmooth : public platform::Dialog {
public:
    CSmooth();
    int32_t m_nMode = 0;
    int32_t m_nPoints = 7;
    float m_fCutoff = 0.0f;
    int32_t m_bAfterRun = 0;
    int32_t m_bOverride = 0;
};

// "Derivative": order 1..5 and window; the window is kept above the order.
class CDeriv : public platform::Dialog {
public:
    CDeriv();
    bool OnInitDialog() override;
    int32_t m_nOrder = 1;
    int32_t m_nPoints = 7;
    int32_t m_bOverride = 0;

private:
    void KeepWindowAboveOrder();
};

// "Integration": the override only.
class CInteg : public platform::Dialog {
public:
    CInteg();
    int32_t m_bOverride = 0;
};

// "Semi-derivative and Semi-integral": mode 0 semi-derivative, 1 semi-integral.
class CConvo : public platform::Dialog {
public:
    CConvo();
    int32_t m_nMode = 0;
    int32_t m_bOverride = 0;
};

// "Interpolation": the density factor 2, 4, ..., 64.
class CInsert : public platform::Dialog {
public:
    CInsert();
    int32_t m_nFactor = 2;
    int32_t m_bOverride = 0;
};

// "Math Operation": one of nine operations on X, Y or Y2 with an operand.
class CMathOp : public platform::Dialog {
public:
    CMathOp();
    int32_t m_nOperation = -1;
    int32_t m_nArray = -1;
    float m_fOperand = 1.0f;
    int32_t m_bOverride = 0;
};

// "Fourier Spectrum": x scale (0 component, 1 1/s, 2 1/V) forced by the technique, y scale
// (0 linear, 1 logarithmic) and expression (0 magnitude, 1 real, 2 imaginary).
class CFt : public platform::Dialog {
public:
    CFt();
    bool OnInitDialog() override;
    // The x scale a technique allows for a wanted one.
    static int32_t XScaleForTechnique(int technique, int32_t wanted);
    int32_t m_nTechnique = 0;
    int32_t m_nXScale = 0;
    int32_t m_nYScale = 0;
    int32_t m_nExpression = 0;
    int32_t m_bOverride = 0;

private:
    void ShowXScale();
};

// "Baseline Correction": the override only.
class CBaseline : public platform::Dialog {
public:
    CBaseline();
    int32_t m_bOverride = 0;
};

// "Data Point Removing": points to remove at the beginning (not for cyclic voltammetry) and
// at the end.
class CRemove : public platform::Dialog {
public:
    CRemove();
    bool OnInitDialog() override;
    int32_t m_nTechnique = 0;
    int32_t m_nBegin = 0;
    int32_t m_nEnd = 0;
    int32_t m_bOverride = 0;
};

// "Data Point Modifying" for sweeps: the segment to edit.
class CModifyCV : public platform::Dialog {
public:
    CModifyCV();
    int32_t m_nSegment = 1;
    int32_t m_bOverride = 0;
};

// "Data Point Modifying" for data of several curves: the curve (data set) to edit.
class CModifyCC : public platform::Dialog {
public:
    CModifyCC();
    bool OnInitDialog() override;
    int32_t m_nTechnique = 0;
    int32_t m_nDataSet = 0;
    int32_t m_bOverride = 0;
};

// "Data Point Modifying" for everything else: the override only.
class CModifyGE : public platform::Dialog {
public:
    CModifyGE();
    int32_t m_bOverride = 0;
};

// The request of Data Point Modifying: in with the options, out with what the user chose.
struct ModifyRequest {
    int32_t override = 0;
    int32_t technique = 0;
    int32_t dataSet = 0;
};
// The technique's Data Point Modifying dialog on the request; 1 on OK (request updated), 0
// on Cancel.
int ShowDataPointModifyingDialog(ModifyRequest& request);

// "Baseline Fitting & Subtraction": five peak ranges, the degree, the algorithm, what OK does
// and the two view buttons, which close the dialog as OK does with their flag set.
class CBaseCorr : public platform::Dialog {
public:
    CBaseCorr();
    float m_fRange[10] = {};
    int32_t m_nOrder = 0;
    int32_t m_nAlgorithm = -1;
    int32_t m_nAction = -1;
    int32_t m_bViewBaseline = 0;
    int32_t m_bViewDifference = 0;
};

} // namespace qrx
