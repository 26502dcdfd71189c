// Cyclic voltammetry dialogs of the other series with a second working electrode or with
// electrodes 2 to 8. The first form of the "Electrode 2" box has an On box and (in most
// classes) a Scan box that disables the potential; the second form has the Off / Constant E /
// Scan / Diff Scan radios, which show the mode derived from the three flags the callers set and
// read. The multi-electrode classes have a box per electrode and, in CCvMu and CCvMuA, the
// "Channel 2-8 All " row that sets all seven at once.
#pragma once

#include "series/dialogs/cv_single_dialogs.h"

namespace qrx {

// The second form: at open the radio shows the mode the flags give (the last set flag wins) and
// the potential and differential edits follow it; a click sets the mode and its flag alone.
class CCvE2ModeDialog : public CCvSeriesDialog {
public:
    explicit CCvE2ModeDialog(const DialogTable<CvFields>& table);
    bool OnInitDialog() override;
};

// Electrodes 2 to 8 with the All row: an All box opens checked when all seven electrodes are
// set and otherwise keeps its value.
class CCvAllElectrodesDialog : public CCvSeriesDialog {
public:
    explicit CCvAllElectrodesDialog(const DialogTable<CvFields>& table) : CCvSeriesDialog(table) {}
    bool OnInitDialog() override;
};

#define QRX_CV_DIALOG_OF(Name, Base)                                                                                   \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        Name();                                                                                                        \
    };                                                                                                                 \
    const DialogTable<CvFields>& Name##Table();

// First form.
QRX_CV_DIALOG_OF(CCvHh02, CCvSeriesDialog) // template 480
QRX_CV_DIALOG_OF(CCvDt02, CCvSeriesDialog) // template 189
QRX_CV_DIALOG_OF(CCvSm02, CCvSeriesDialog) // template 310
QRX_CV_DIALOG_OF(CCvBp, CCvSeriesDialog)   // template 187, no Scan box
QRX_CV_DIALOG_OF(CCvBpA, CCvSeriesDialog)  // template 347, no Scan box
// Second form.
QRX_CV_DIALOG_OF(CCvHh02A, CCvE2ModeDialog) // template 603
QRX_CV_DIALOG_OF(CCvBpB, CCvE2ModeDialog)   // template 520
QRX_CV_DIALOG_OF(CCvBpC, CCvE2ModeDialog)   // template 636, Diff E -0.4..0.4
QRX_CV_DIALOG_OF(CCvDt02C, CCvE2ModeDialog) // template 744
QRX_CV_DIALOG_OF(CCvDt02D, CCvE2ModeDialog) // template 829
QRX_CV_DIALOG_OF(CCvSm02A, CCvE2ModeDialog) // template 510
QRX_CV_DIALOG_OF(CCvSm02B, CCvE2ModeDialog) // template 548
QRX_CV_DIALOG_OF(CCvSm02C, CCvE2ModeDialog) // template 722
// Electrodes 2 to 8.
QRX_CV_DIALOG_OF(CCvMu, CCvAllElectrodesDialog)  // template 425
QRX_CV_DIALOG_OF(CCvMuA, CCvAllElectrodesDialog) // template 685
QRX_CV_DIALOG_OF(CCvFy, CCvSeriesDialog)         // template 843, electrodes 5-8 without potentials

} // namespace qrx
