// File > Text File Format: the "Text File Format" dialog (template 261) over the twenty text
// format options of the program-wide settings, which shape every text listing and
// conversion. The document's OnTextFileFormat copies the options and the present segment
// count in, runs it and on OK copies the values back (files/lb_doc_file_text.cpp); the dialog
// itself writes nothing to the configuration file.
#pragma once

#include <cstdint>
#include <span>

#include "document/app_settings.h"
#include "platform/ui/dialog.h"

namespace qrx {

// Template and control ids.
inline constexpr int kTextFormDialogId = 261;
inline constexpr int kIdTextMemo = 287;
inline constexpr int kIdTextParameters = 288;
inline constexpr int kIdTextResults = 289;
inline constexpr int kIdTextNumericData = 290;
inline constexpr int kIdTextSepComma = 201; // the separator group: Comma, TAB, Space, Linefeed
inline constexpr int kIdTextSepTab = 202;
inline constexpr int kIdTextSepSpace = 203;
inline constexpr int kIdTextSepLinefeed = 204;
inline constexpr int kIdTextSigFigures = 541;
inline constexpr int kIdTextPointInterval = 1055;
inline constexpr int kIdTextDigiSim = 1110;
inline constexpr int kIdTextExcel3D = 1054;
inline constexpr int kIdTextSpmHeader = 1049;
inline constexpr int kIdTextBatteryCp = 1631;
inline constexpr int kIdTextCompare = 1742;
inline constexpr int kIdText3ColumnImpedance = 1194;
inline constexpr int kIdTextSegmentSeparator = 1604;
inline constexpr int kIdTextSelectedSegments = 1756;
inline constexpr int kIdTextSegmentFrom = 273;
inline constexpr int kIdTextSegmentTo = 274;
inline constexpr int kIdTextCharge = 1554;
inline constexpr int kIdTextChargeReset = 1695;
inline constexpr int kIdTextTime = 1603;

platform::DialogTemplate TextFormDialogTemplate();

class CTextForm : public platform::Dialog {
public:
    CTextForm();

    // With "CV Selected Segments" off, From is 1 and To the segment count; then the values
    // are shown. True: the first field takes the focus.
    bool OnInitDialog() override;
    // The click of "CV Selected Segments": the switch turns over; turned off, From and To
    // become 1 and the segment count again. Shows the switch, From and To.
    void OnSelectedSegments();

    // The options in and out, one row per option (TextFormRows).
    void LoadFrom(const CAppSettings& settings);
    void StoreTo(CAppSettings& settings) const;

    // The whole segment count of the present data as "To" shows it: at least 1 and at most
    // the field's 1,000,000, so that the dialog's own value always passes its check.
    int32_t SegmentCountForTo() const;

    // ===== members, one per option =====
    int32_t m_bMemo = 1;
    int32_t m_bNumericData = 1;
    int32_t m_bParameters = 1;
    int32_t m_bResults = 1;
    int32_t m_nSigFigures = 4;
    int32_t m_bSpmHeader = 0;
    int32_t m_bExcel3D = 0;
    int32_t m_nPointInterval = 1;
    int32_t m_nSeparator = 0; // 0 comma, 1 tab, 2 space, 3 line feed
    int32_t m_bDigiSim = 0;
    int32_t m_b3ColumnImpedance = 0;
    int32_t m_bCharge = 0;
    int32_t m_bSegmentSeparator = 0;
    int32_t m_bTime = 0;
    int32_t m_bBatteryCp = 0;
    int32_t m_bChargeResetEverySegment = 0;
    int32_t m_nCompareWithPrevious = 0;
    int32_t m_nSegmentFrom = 1;
    int32_t m_nSegmentTo = 1;
    int32_t m_bSelectedSegments = 0;
    // The segment count of the present parameter set, the default of "To".
    float m_fSegments = 0.0f;
};

// One option: its control, the setting that keeps it, the dialog's member and, for the
// number fields, the range the dialog accepts. The rows stand in the dialog's exchange order
// (the order in which the fields are checked).
struct TextFormRow {
    int controlId;
    enum class Kind { Check, Int, Radio } kind;
    int32_t CAppSettings::*setting;
    int32_t CTextForm::*member;
    int32_t min = 0, max = 0;
};
std::span<const TextFormRow> TextFormRows();

} // namespace qrx
