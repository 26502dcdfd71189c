#include "run/secm/dialogs/positioner_dialogs.h"

#include "run/secm/dialogs/closed_loop_dialog.h"
#include "run/secm/dialogs/stepper_dialog.h"

namespace qrx {

namespace {

void RunStepper(CStepper& dialog, int model)
{
    dialog.m_nModel = model;
    dialog.m_normalCursor = platform::CursorShape::Arrow;
    dialog.m_busyCursor = platform::CursorShape::Wait;
    dialog.DoModal();
}

} // namespace

void PositionerServiceDialogs::ShowClosedLoop(int model)
{
    CCloseLp dialog;
    dialog.m_nModel = model;
    dialog.DoModal();
}

void PositionerServiceDialogs::ShowStepper85(int model)
{
    CStepper dialog;
    RunStepper(dialog, model);
}

void PositionerServiceDialogs::ShowStepper56(int model)
{
    CStepper2 dialog;
    RunStepper(dialog, model);
}

void InstallPositionerDialogs()
{
    static PositionerServiceDialogs dialogs;
    SetPositionerDialogs(&dialogs);
}

} // namespace qrx
