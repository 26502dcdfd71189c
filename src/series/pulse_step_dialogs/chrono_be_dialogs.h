// Bulk electrolysis with coulometry dialogs of the other series: seven tables over BeFields.
// Five have a sensitivity list; CBeDt and CBeSm keep its choice in the member as the user
// makes it instead of exchanging it on OK.
#pragma once

#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct BeFields {
    float m_fPreelecE = 0, m_fPreelecTime = 0, m_fElectrolysisE = 0, m_fEndCurrentRatio = 0, m_fSampleInterval = 0;
    int m_nSensitivity = -1;
    int m_bAutoSens = 0;
};

#define QRX_BE_DIALOG(Class, Id)                                                                                       \
    class Class : public CTableDialog<BeFields> { /* template Id */                                                    \
    public:                                                                                                            \
        Class();                                                                                                       \
    };                                                                                                                 \
    const DialogTable<BeFields>& Class##Table();

QRX_BE_DIALOG(CBePw, 454)
QRX_BE_DIALOG(CBePwA, 727)
QRX_BE_DIALOG(CBeQzA, 726)
QRX_BE_DIALOG(CBeWk, 136)
QRX_BE_DIALOG(CBeDt, 181) // starts with the sensitivity at "1.e-003"
QRX_BE_DIALOG(CBeSm, 307) // likewise
QRX_BE_DIALOG(CBeSmB, 571)

#undef QRX_BE_DIALOG

// Adds the 7 classes to a dialog catalogue.
void AddBulkElectrolysisDialogs(std::vector<TechniqueDialogEntry>& entries);

} // namespace qrx
