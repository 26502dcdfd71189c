#include "app/customize_dlg.h"

#include <algorithm>

#include "commands/command_ids.h"
#include "commands/menus.h"
#include "commands/toolbars.h"

namespace qrx {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::MakeControl;

namespace {} // namespace

platform::DialogTemplate CustomizeToolbarTemplate()
{
    platform::DialogTemplate t;
    t.id = IDD_CUSTOMIZE_TOOLBAR;
    t.caption = "Customize";
    t.width = 300;
    t.height = 190;
    t.controls = {
        MakeControl(-1, ControlKind::Static, "Toolbar &buttons:", {7, 7, 150, 8}),
        MakeControl(IDC_CUSTOMIZE_BUTTONS, ControlKind::ListBox, "", {7, 18, 150, 165},
                    platform::kStyleTabStop | platform::kStyleVScroll),
        MakeControl(-1, ControlKind::Static, "&Command:", {165, 7, 128, 8}),
        MakeControl(IDC_CUSTOMIZE_COMMANDS, ControlKind::DropList, "", {165, 18, 128, 120},
                    platform::kStyleTabStop | platform::kStyleVScroll),
        MakeControl(IDC_CUSTOMIZE_ADD, ControlKind::PushButton, "&Add", {165, 36, 60, 14}, platform::kStyleTabStop),
        MakeControl(IDC_CUSTOMIZE_SEPARATOR, ControlKind::PushButton, "Add &Separator", {233, 36, 60, 14},
                    platform::kStyleTabStop),
        MakeControl(IDC_CUSTOMIZE_REMOVE, ControlKind::PushButton, "&Remove", {165, 56, 60, 14},
                    platform::kStyleTabStop),
        MakeControl(IDC_CUSTOMIZE_RESET, ControlKind::PushButton, "Re&set", {233, 56, 60, 14}, platform::kStyleTabStop),
        MakeControl(platform::IDOK, ControlKind::PushButton, "Close", {233, 169, 60, 14},
                    platform::kStyleTabStop | platform::kStyleDefault),
    };
    return t;
}

CCustomizeToolbarDlg::CCustomizeToolbarDlg(CMFCToolBarQRX& toolbar)
    : platform::Dialog(CustomizeToolbarTemplate()), toolbar_(toolbar)
{
    // The commands are taken from the menus, each once.
    for (int id : platform::MenuCommandIds(DocumentMenu())) {
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE8) continue;
        if (std::find(commands_.begin(), commands_.end(), id) == commands_.end()) commands_.push_back(id);
    }
    OnCommand(IDC_CUSTOMIZE_ADD, [this] { OnAdd(); });
    OnCommand(IDC_CUSTOMIZE_REMOVE, [this] { OnRemove(); });
    OnCommand(IDC_CUSTOMIZE_RESET, [this] { OnReset(); });
    OnCommand(IDC_CUSTOMIZE_SEPARATOR, [this] { OnSeparator(); });
}

bool CCustomizeToolbarDlg::OnInitDialog()
{
    const bool focus = platform::Dialog::OnInitDialog();
    std::vector<std::string> names;
    for (int id : commands_) names.push_back(PlainMenuText(CatalogueItem(id).text));
    Item(IDC_CUSTOMIZE_COMMANDS).SetItems(names);
    Item(IDC_CUSTOMIZE_COMMANDS).SetCurSel(0);
    FillButtons(0);
    return focus;
}

void CCustomizeToolbarDlg::FillButtons(int select)
{
    std::vector<std::string> names;
    if (const platform::Toolbar* bar = toolbar_.Bar())
        for (const platform::ToolbarButton& b : bar->buttons)
            names.push_back(b.id == 0 ? "----" : b.textButton ? b.text : b.tooltip);
    Item(IDC_CUSTOMIZE_BUTTONS).SetItems(names);
    Item(IDC_CUSTOMIZE_BUTTONS).SetCurSel(std::min(select, int(names.size()) - 1));
}

void CCustomizeToolbarDlg::OnAdd()
{
    platform::Toolbar* bar = toolbar_.Bar();
    const int command = Item(IDC_CUSTOMIZE_COMMANDS).GetCurSel();
    if (!bar || command < 0 || size_t(command) >= commands_.size()) return;
    const int at = Item(IDC_CUSTOMIZE_BUTTONS).GetCurSel();
    const int index = at < 0 ? int(bar->buttons.size()) : at + 1;
    bar->buttons.insert(bar->buttons.begin() + index, CommandButton(commands_[size_t(command)]));
    toolbar_.ApplyButtonStyles();
    FillButtons(index);
}

void CCustomizeToolbarDlg::OnSeparator()
{
    platform::Toolbar* bar = toolbar_.Bar();
    if (!bar) return;
    const int at = Item(IDC_CUSTOMIZE_BUTTONS).GetCurSel();
    const int index = at < 0 ? int(bar->buttons.size()) : at + 1;
    bar->buttons.insert(bar->buttons.begin() + index, platform::ToolbarButton::Separator());
    toolbar_.ApplyButtonStyles();
    FillButtons(index);
}

void CCustomizeToolbarDlg::OnRemove()
{
    platform::Toolbar* bar = toolbar_.Bar();
    const int at = Item(IDC_CUSTOMIZE_BUTTONS).GetCurSel();
    if (!bar || at < 0 || size_t(at) >= bar->buttons.size()) return;
    const int id = bar->buttons[size_t(at)].id;
    // Locked buttons (Data Plot) cannot be removed.
    if (id != 0 && std::find(bar->lockedCommands.begin(), bar->lockedCommands.end(), id) != bar->lockedCommands.end())
        return;
    bar->buttons.erase(bar->buttons.begin() + at);
    toolbar_.ApplyButtonStyles();
    FillButtons(at);
}

void CCustomizeToolbarDlg::OnReset()
{
    toolbar_.RestoreOriginalState();
    FillButtons(0);
}

} // namespace qrx
