// The edit protocol every parameter record follows, the record in use and the records of the
// other series alike: the technique's case runs its dialog (rules before it, the copy in, the
// modal run, the copy back and the rules after it), then every sensitivity channel's index
// becomes its value, the record is checked and the result is 1. Cancel ends the edit with 0
// and leaves the record as the rules before the dialog left it.
#pragma once

#include <string>

#include "platform/ui/command.h"
#include "platform/ui/message_box.h"

namespace qrx {

// What a technique's case did.
enum class EditOutcome {
    Edited,    // the dialog ended with OK and the members were copied back
    Cancelled, // the dialog ended any other way (Cancel, the close box, it could not open)
    NoDialog,  // the case has no dialog for this record's state (for example its model); silent
    NoCase,    // the record has no case for the technique id
    Refused,   // the case told the user why it cannot edit; the edit ends with 0
};

// What a record says about a technique id without a case.
enum class NoCaseNotice {
    Silent,
    InvalidTechnique, // the application's message box with InvalidTechniqueMessage(id)
};

// The message of a technique id without a dialog (param_edit_driver.cpp).
std::string InvalidTechniqueMessage(int id);

// One dialog's part of an edit. `before(record)` adjusts the record (the adjustment stays
// even after Cancel); `sync(record, dialog, true)` copies fields into the members; only a
// dialog that ends with IDOK has its members copied back (`sync(record, dialog, false)`)
// and `after(record)` applied. A dialog that failed to open, was closed or cancelled changes
// nothing more.
template <class D, class R, class Sync, class Before, class After>
EditOutcome RunProtocolDialog(R& record, Sync sync, Before before, After after)
{
    before(record);
    D dialog;
    sync(record, dialog, true);
    if (dialog.DoModal() != platform::IDOK) return EditOutcome::Cancelled;
    sync(record, dialog, false);
    after(record);
    return EditOutcome::Edited;
}

// The whole edit: `runCase(record)` runs the technique's case and says what it did;
// `applyIndexes(record)` turns each channel's sensitivity index into its value;
// `check(record)` runs the record's checks. Returns 0 after Cancel (or a refusal), else 1.
template <class R, class RunCase, class ApplyIndexes, class Check>
int RunEditProtocol(R& record, int technique, NoCaseNotice notice, RunCase runCase, ApplyIndexes applyIndexes,
                    Check check)
{
    switch (runCase(record)) {
    case EditOutcome::Cancelled:
    case EditOutcome::Refused: return 0;
    case EditOutcome::NoCase:
        if (notice == NoCaseNotice::InvalidTechnique)
            platform::MessageBox(InvalidTechniqueMessage(technique), "", platform::MbButtons::Ok);
        break;
    case EditOutcome::Edited:
    case EditOutcome::NoDialog: break;
    }
    applyIndexes(record);
    check(record);
    return 1;
}

} // namespace qrx
