// The Axis Options dialog as the plot view sees it: the members it fills for one axis and
// for both, and DoModal. The graph options install the real dialog through
// SetAxisOptionsDialogFactory; until one is installed the view greys Axis Options and a
// double click on an axis opens nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/app_settings.h"

namespace qrx {

class COptionXBase {
public:
    virtual ~COptionXBase() = default;
    // IDOK, or IDCANCEL when the user cancelled (nothing is written back then).
    virtual int DoModal() = 0;

    // The axis the dialog is for: 1 X, 2 Y.
    int m_nAxis = 1;
    // Per axis.
    int m_bFreeze = 0;                  // 253 "&Freeze:"
    float m_fFrom = 0.0f, m_fTo = 0.0f; // 254, 255 "T&o:"
    int m_bGrid = 0;                    // 245 "&Grid"
    int m_bInvert = 0;                  // 251 "&Invert"
    int m_bTitleOn = 0;                 // 259 "&Title:"
    std::string m_strTitle;             // 260, at most 60 characters
    std::string m_strUnit;              // 498, at most 10 characters
    int m_nNumberStyle = 0;             // 201 "Scientific" (0), 202 "Engineering" (1)
    int m_nLongDivisions = 0;           // 377, 0 = Auto
    int m_nShortTicks = 0;              // 441, 0 = Auto
    // Shared by both axes.
    int m_bCurrentDensity = 0;           // 530 "C&urrent Density"
    float m_fElectrodeArea = 0.0f;       // 520
    int m_bVsReference = 0;              // 483 "E &vs Reference Electrode"
    std::string m_strReferenceElectrode; // 484, at most 32 characters
    ColorRef m_crGrid = 0, m_crAxis = 0;
    int m_nGridLine = 0;
    int m_nAxisThickness = 1;
    int m_nYTitleRotation = 1; // printed Y title
    LogFontRecord m_lfLabel, m_lfTitle;
    ColorRef m_crLabel = 0, m_crTitle = 0;
    int m_nLabelSize = 10, m_nTitleSize = 10; // points
    ColorRef m_crCustom[16] = {};
};

using AxisOptionsDialogFactory = std::function<std::unique_ptr<COptionXBase>()>;
// Installs the dialog (empty: none).
void SetAxisOptionsDialogFactory(AxisOptionsDialogFactory factory);
bool HasAxisOptionsDialog();
std::unique_ptr<COptionXBase> MakeAxisOptionsDialog();

} // namespace qrx
