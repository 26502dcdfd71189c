// "Macro Command" of the stepper-only probe control (template 855): the editor of a motor
// macro, Read and Save, Run and Stop with the status line and the loops left
// (motor_macro.h). OK and Cancel are refused while a macro runs.
#pragma once

#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "series/probe/motor_macro.h"

namespace qrx {

inline constexpr int kIdMotmacroEditor = 308, kIdMotmacroStatus = 349, kIdMotmacroLoops = 1709, kIdMotmacroHelp = 9,
                     kIdMotmacroRead = 309, kIdMotmacroSave = 310, kIdMotmacroRun = 312, kIdMotmacroStop = 1376;

platform::DialogTemplate MotmacroTemplate();

class CMotmacro : public platform::Dialog {
public:
    CMotmacro();
    MotorMacro m_macro;
    std::string m_strText; // the editor's text
    std::string m_strFolder;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnRun();
    void OnRead();
    void OnSave();
};

} // namespace qrx
