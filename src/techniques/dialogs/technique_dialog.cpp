#include "techniques/dialogs/technique_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "techniques/dialogs/control_ids.h"

namespace qrx {

using platform::ControlKind;
using platform::ControlTemplate;

namespace {

ControlTemplate Ctl(int id, ControlKind kind, const std::string& caption, platform::DluRect rect,
                    unsigned style = platform::kStyleNone)
{
    return platform::MakeControl(id, kind, caption, rect, style);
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

namespace {

constexpr int kMargin = 7;     // dialog edge to the first column
constexpr int kGroupInset = 5; // group box edge to its rows
constexpr int kRowHeight = 15; // one label-and-field row
constexpr int kCheckHeight = 13;
constexpr int kButtonRowHeight = 20;

// Width of a field: narrow columns get narrower fields.
int FieldWidth(int columnWidth) { return columnWidth < 150 ? 38 : 60; }

} // namespace

int CaptionWidthDlu(const std::string& caption)
{
    // Tenths of a dialog unit per character, from the advance widths of the common sans
    // fonts relative to their average letter (four dialog units), rounded up.
    int tenths = 0;
    for (char c : platform::StripMnemonic(caption)) {
        if (std::string_view(".,:;'!|ijl I").find(c) != std::string_view::npos) tenths += 22;
        else if (std::string_view("ftr()[]-/").find(c) != std::string_view::npos) tenths += 28;
        else if (std::string_view("mwMW%@").find(c) != std::string_view::npos) tenths += 66;
        else if (c >= 'A' && c <= 'Z') tenths += 50;
        else tenths += 42;
    }
    return (tenths + 9) / 10 + 2;
}

TechniqueTemplateBuilder::TechniqueTemplateBuilder(int id, std::string caption, int width, int height)
{
    tmpl_.id = id;
    tmpl_.caption = std::move(caption);
    tmpl_.width = width;
    tmpl_.height = height;
    left_ = kMargin;
    width_ = width - 2 * kMargin;
}

void TechniqueTemplateBuilder::Add(ControlTemplate c)
{
    right_ = std::max(right_, c.rect.x + c.rect.width);
    tmpl_.controls.push_back(std::move(c));
}

void TechniqueTemplateBuilder::EndRadioLine()
{
    if (radioX_ < 0) return;
    radioX_ = -1;
    y_ += kCheckHeight;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Edit(int id, const std::string& label)
{
    const int fw = FieldWidth(width_);
    const int fx = left_ + width_ - fw;
    if (label.empty() && radioX_ >= 0) {
        // Beside the radio button: the field shares its line, which ends here.
        Add(Ctl(id, ControlKind::Edit, "", {fx, y_ - 1, fw, 12}, platform::kStyleTabStop));
        radioX_ = -1;
        y_ += kRowHeight - 1;
        return *this;
    }
    EndRadioLine();
    if (!label.empty()) Add(Ctl(-1, ControlKind::Static, label, {left_, y_ + 2, fx - 3 - left_, 8}));
    Add(Ctl(id, ControlKind::Edit, "", {fx, y_, fw, 12}, platform::kStyleTabStop));
    y_ += kRowHeight;
    return *this;
}

namespace {

constexpr int kNarrowField = 38;
constexpr int kBesideGap = 50; // room for the second field's head between the two fields

} // namespace

TechniqueTemplateBuilder& TechniqueTemplateBuilder::EditBeside(int id)
{
    auto& controls = tmpl_.controls;
    if (controls.empty() || controls.back().kind != ControlKind::Edit) return Edit(id, "");
    const int right = left_ + width_;
    ControlTemplate& first = controls.back();
    first.rect.x = right - 2 * kNarrowField - kBesideGap;
    first.rect.width = kNarrowField;
    if (controls.size() >= 2 && controls[controls.size() - 2].kind == ControlKind::Static &&
        controls[controls.size() - 2].rect.y == first.rect.y + 2)
        controls[controls.size() - 2].rect.width = first.rect.x - 3 - controls[controls.size() - 2].rect.x;
    const int y = first.rect.y;
    Add(Ctl(id, ControlKind::Edit, "", {right - kNarrowField, y, kNarrowField, 12}, platform::kStyleTabStop));
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Heads(const std::string& label,
                                                          const std::vector<std::string>& fields)
{
    EndRadioLine();
    const int right = left_ + width_;
    Add(Ctl(-1, ControlKind::Static, label, {left_, y_, CaptionWidthDlu(label), 8}));
    if (fields.size() == 2) {
        Add(Ctl(-1, ControlKind::Static, fields[0],
                {right - 2 * kNarrowField - kBesideGap, y_, CaptionWidthDlu(fields[0]), 8}));
    }
    if (!fields.empty()) {
        const int w = CaptionWidthDlu(fields.back());
        Add(Ctl(-1, ControlKind::Static, fields.back(), {right - w, y_, w, 8}));
    }
    y_ += 11;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Button(int id, const std::string& caption)
{
    EndRadioLine();
    const int w = std::max(50, CaptionWidthDlu(caption) + 10);
    Add(Ctl(id, ControlKind::PushButton, caption, {left_, y_, w, 14}, platform::kStyleTabStop));
    y_ += 17;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Text(const std::string& caption)
{
    EndRadioLine();
    Add(Ctl(-1, ControlKind::Static, caption, {left_, y_, std::max(width_, CaptionWidthDlu(caption)), 8}));
    y_ += 11;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::List(int id, const std::string& label,
                                                         std::vector<std::string> items)
{
    EndRadioLine();
    const int fw = FieldWidth(width_);
    const int fx = left_ + width_ - fw;
    Add(Ctl(-1, ControlKind::Static, label, {left_, y_ + 2, fx - 3 - left_, 8}));
    ControlTemplate list = Ctl(id, ControlKind::DropList, "", {fx, y_, fw, 12}, platform::kStyleTabStop);
    list.items = std::move(items);
    Add(std::move(list));
    y_ += kRowHeight;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Check(int id, const std::string& caption)
{
    EndRadioLine();
    // A caption longer than the column widens the dialog rather than being cut.
    const int w = std::max(width_, CaptionWidthDlu(caption) + 12);
    Add(Ctl(id, ControlKind::CheckBox, caption, {left_, y_, w, 10}, platform::kStyleTabStop));
    y_ += kCheckHeight;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Radio(int id, const std::string& caption, bool first)
{
    if (first) EndRadioLine();
    const int w = CaptionWidthDlu(caption) + 12;
    if (radioX_ >= 0 && radioX_ + w > left_ + width_) EndRadioLine();
    if (radioX_ < 0) radioX_ = left_;
    unsigned style = first ? (platform::kStyleGroup | platform::kStyleTabStop) : 0u;
    Add(Ctl(id, ControlKind::RadioButton, caption, {radioX_, y_, w, 10}, style));
    radioX_ += w + 4;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Radios(const std::vector<std::pair<int, std::string>>& buttons)
{
    for (size_t i = 0; i < buttons.size(); ++i) Radio(buttons[i].first, buttons[i].second, i == 0);
    EndRadioLine();
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Group(const std::string& caption)
{
    EndGroup();
    groupIndex_ = int(tmpl_.controls.size());
    groupTop_ = y_;
    Add(Ctl(-1, ControlKind::GroupBox, caption, {left_, y_, width_, 8}, platform::kStyleGroup));
    left_ += kGroupInset;
    width_ -= 2 * kGroupInset;
    y_ += 11;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::EndGroup()
{
    EndRadioLine();
    if (groupIndex_ < 0) return *this;
    tmpl_.controls[size_t(groupIndex_)].rect.height = y_ - groupTop_ + 1;
    groupIndex_ = -1;
    left_ -= kGroupInset;
    width_ += 2 * kGroupInset;
    y_ += 6;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Columns(int count)
{
    EndGroup();
    columnsTop_ = y_;
    columnsBottom_ = y_;
    columnsLeft_ = left_;
    columnsWidth_ = width_;
    columnWidth_ = (width_ + 6) / std::max(1, count);
    width_ = columnWidth_ - 6;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::NextColumn()
{
    EndGroup();
    if (columnsTop_ < 0) return *this;
    columnsBottom_ = std::max(columnsBottom_, y_);
    left_ += columnWidth_;
    y_ = columnsTop_;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::EndColumns()
{
    EndGroup();
    if (columnsTop_ < 0) return *this;
    y_ = std::max(columnsBottom_, y_);
    left_ = columnsLeft_;
    width_ = columnsWidth_;
    columnsTop_ = -1;
    return *this;
}

TechniqueTemplateBuilder& TechniqueTemplateBuilder::Buttons(int defaultId)
{
    EndColumns();
    EndGroup();
    const std::pair<int, const char*> row[] = {
        {platform::IDOK, "OK"}, {platform::IDCANCEL, "Cancel"}, {platform::ID_HELP, "&Help"}};
    int x = 20;
    for (const auto& [id, text] : row) {
        unsigned style = platform::kStyleTabStop;
        if (id == platform::IDOK) style |= platform::kStyleGroup;
        if (id == defaultId) style |= platform::kStyleDefault;
        buttons_.push_back(tmpl_.controls.size());
        Add(Ctl(id, ControlKind::PushButton, text, {x, 0, 50, 14}, style)); // placed by Build
        x += 65;
    }
    return *this;
}

platform::DialogTemplate TechniqueTemplateBuilder::Build() const
{
    TechniqueTemplateBuilder b = *this;
    b.EndColumns();
    b.EndGroup();
    platform::DialogTemplate t = b.tmpl_;
    // The button row at the template's foot, or below the last row when the rows reach further.
    const int rowsBottom = b.radioX_ >= 0 ? b.y_ + kCheckHeight : b.y_;
    if (!b.buttons_.empty()) {
        const int y = std::max(t.height - kButtonRowHeight, rowsBottom + 4);
        for (size_t i : b.buttons_) t.controls[i].rect.y = y;
        t.height = std::max(t.height, y + kButtonRowHeight);
    } else {
        t.height = std::max(t.height, rowsBottom + 4);
    }
    t.width = std::max(t.width, b.right_ + kMargin);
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
    dialog.CheckRadioButton(kIdE2Off, kIdE2DiffScan, kIdE2Off + m_nE2Mode);
    dialog.EnableItem(kIdE2Potential, m_nE2Mode == 1);
    dialog.EnableItem(kIdE2DiffE, m_nE2Mode == 3);
}

void Electrode2Radio::Connect(platform::Dialog& dialog)
{
    platform::Dialog* d = &dialog;
    dialog.OnCommandRange(kIdE2Off, kIdE2DiffScan, [this, d](int id) {
        Choose(id - kIdE2Off);
        Show(*d);
    });
}

} // namespace qrx
