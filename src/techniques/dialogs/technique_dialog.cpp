#include "techniques/dialogs/technique_dialog.h"

#include <algorithm>
#include <cstdio>

namespace qrx {

using platform::ControlKind;
using platform::ControlTemplate;

namespace {

ControlTemplate Ctl(int id, ControlKind kind, const std::string& caption, platform::DluRect rect,
                    unsigned style = platform::kStyleNone)
{
    ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.caption = caption;
    c.rect = rect;
    c.style = style;
    return c;
}

} // namespace

std::vector<std::string> SensitivityListItems(int which)
{
    std::vector<std::string> items;
    if (which < 0 || which > 2) return items;
    if (which == 2) items.push_back("2.e-001");
    if (which == 1) items.push_back("1.e-001");
    if (which != 0) items.push_back("1.e-002");
    for (int k = 3; k <= 12; ++k) {
        char text[16];
        std::snprintf(text, sizeof text, "1.e-%03d", k);
        items.push_back(text);
    }
    return items;
}

TechniqueTemplateBuilder::TechniqueTemplateBuilder(int id, std::string caption, int width, int height)
{
    tmpl_.id = id;
    tmpl_.caption = std::move(caption);
    tmpl_.width = width;
    tmpl_.height = height;
}

void TechniqueTemplateBuilder::Add(ControlTemplate c) { tmpl_.controls.push_back(std::move(c)); }

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Edit(int id, const std::string& label)
{
    Add(Ctl(-1, ControlKind::Static, label, {7, y_ + 2, 120, 8}));
    Add(Ctl(id, ControlKind::Edit, "", {130, y_, 60, 12}, platform::kStyleTabStop));
    y_ += 15;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::List(int id, const std::string& label)
{
    Add(Ctl(-1, ControlKind::Static, label, {7, y_ + 2, 120, 8}));
    Add(Ctl(id, ControlKind::DropList, "", {130, y_, 60, 80}, platform::kStyleTabStop));
    y_ += 15;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Check(int id, const std::string& caption)
{
    Add(Ctl(id, ControlKind::CheckBox, caption, {7, y_, 200, 10}, platform::kStyleTabStop));
    y_ += 13;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Radios(
    const std::vector<std::pair<int, std::string>>& buttons)
{
    int x = 12;
    for (size_t i = 0; i < buttons.size(); ++i) {
        unsigned style = i == 0 ? (platform::kStyleGroup | platform::kStyleTabStop) : 0u;
        Add(Ctl(buttons[i].first, ControlKind::RadioButton, buttons[i].second, {x, y_, 48, 10}, style));
        x += 50;
    }
    y_ += 13;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Group(const std::string& caption)
{
    Add(Ctl(-1, ControlKind::GroupBox, caption, {4, y_, tmpl_.width - 8, 8}, platform::kStyleGroup));
    y_ += 10;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Buttons()
{
    // At the template's foot, or below the last row when the rows reach further.
    const int y = std::max(tmpl_.height - 20, y_ + 4);
    y_ = y + 18;
    Add(Ctl(platform::IDOK, ControlKind::PushButton, "OK", {20, y, 50, 14},
         platform::kStyleGroup | platform::kStyleTabStop | platform::kStyleDefault));
    Add(Ctl(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {85, y, 50, 14}, platform::kStyleTabStop));
    Add(Ctl(kIdHelpButton, ControlKind::PushButton, "&Help", {150, y, 50, 14}, platform::kStyleTabStop));
    return *this;
}

platform::DialogTemplate TechniqueTemplateBuilder::Build() const
{
    platform::DialogTemplate t = tmpl_;
    t.height = std::max(t.height, y_ + 4);
    return t;
}

void CTechniqueDialog::FillSensitivityList(int id, int which, int position)
{
    platform::Control list = Item(id);
    list.SetItems(SensitivityListItems(which));
    list.SetCurSel(position);
}

void CTechniqueDialog::FillPolarityList(int id, int position)
{
    platform::Control list = Item(id);
    list.ResetContent();
    list.AddString("Negative");
    list.AddString("Positive");
    list.SetCurSel(position);
}

void Electrode2Radio::DeriveMode()
{
    m_nE2Mode = 0;
    if (m_bE2On) m_nE2Mode = 1;
    if (m_bE2Scan) m_nE2Mode = 2;
    if (m_bE2DiffScan) m_nE2Mode = 3;
}

void Electrode2Radio::Choose(int mode)
{
    m_nE2Mode = mode;
    m_bE2On = mode == 1 ? 1 : 0;
    m_bE2Scan = mode == 2 ? 1 : 0;
    m_bE2DiffScan = mode == 3 ? 1 : 0;
}

void Electrode2Radio::Show(platform::Dialog& dialog) const
{
    dialog.CheckRadioButton(201, 204, 201 + m_nE2Mode);
    dialog.EnableItem(522, m_nE2Mode == 1);
    dialog.EnableItem(1257, m_nE2Mode == 3);
}

void Electrode2Radio::Connect(platform::Dialog& dialog)
{
    platform::Dialog* d = &dialog;
    dialog.OnCommandRange(201, 204, [this, d](int id) {
        Choose(id - 201);
        Show(*d);
    });
}

void ShowElectrode2Scan(platform::Dialog& dialog, int scan) { dialog.EnableItem(522, scan == 0); }

} // namespace qrx
