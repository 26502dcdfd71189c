// View > Toolbar > "Add or Remove Buttons...": the main toolbar's customisation. The user adds
// any menu command as a button, removes buttons (locked ones stay), adds separators, or resets
// the bar to its built-in layout (the reset rule runs again). When the dialog closes, the
// button styles are applied, so an added text-button command shows its text.
#pragma once

#include <vector>

#include "app/toolbar_qrx.h"
#include "platform/ui/dialog.h"

namespace qrx {

inline constexpr int IDD_CUSTOMIZE_TOOLBAR = 0xDF00;
inline constexpr int IDC_CUSTOMIZE_BUTTONS = 1001;
inline constexpr int IDC_CUSTOMIZE_COMMANDS = 1002;
inline constexpr int IDC_CUSTOMIZE_ADD = 1003;
inline constexpr int IDC_CUSTOMIZE_REMOVE = 1004;
inline constexpr int IDC_CUSTOMIZE_RESET = 1005;
inline constexpr int IDC_CUSTOMIZE_SEPARATOR = 1006;

platform::DialogTemplate CustomizeToolbarTemplate();

class CCustomizeToolbarDlg : public platform::Dialog {
public:
    explicit CCustomizeToolbarDlg(CMFCToolBarQRX& toolbar);
    bool OnInitDialog() override;

    // The commands offered, in the order of the list (every command of the menus).
    const std::vector<int>& Commands() const { return commands_; }

private:
    void FillButtons(int select);
    void OnAdd();
    void OnRemove();
    void OnReset();
    void OnSeparator();

    CMFCToolBarQRX& toolbar_;
    std::vector<int> commands_;
};

} // namespace qrx
