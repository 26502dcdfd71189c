#include "app/toolbar_qrx.h"

#include <cstdio>
#include <type_traits>

#include "commands/command_ids.h"
#include "commands/menus.h"
#include "commands/toolbars.h"

namespace qrx {

using platform::ByteArchive;
using platform::CSettingsStore_QRX;
using platform::Profile;
using platform::Toolbar;
using platform::ToolbarButton;

namespace {

constexpr uint32_t kButtonsMagic = 0x31425451; // "QTB1"
constexpr int32_t kMaxButtons = 4096;
constexpr int kDocumentMenuResource = 738;

// The command-usage counter as an archived object.
class UsageObject final : public platform::Serializable {
public:
    explicit UsageObject(std::map<int, int>& usage) : usage_(usage) {}
    void Serialize(ByteArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteInt32(int32_t(usage_.size()));
            for (auto [id, n] : usage_) {
                ar.WriteInt32(id);
                ar.WriteInt32(n);
            }
            return;
        }
        const int32_t count = ar.ReadInt32();
        if (count < 0 || size_t(count) > ar.Remaining() / 8) {
            ar.SetFailed();
            return;
        }
        std::map<int, int> read;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t id = ar.ReadInt32();
            read[id] = ar.ReadInt32();
        }
        if (!ar.Failed()) usage_ = std::move(read);
    }

private:
    std::map<int, int>& usage_;
};

// A list of buttons as an archived object (the reset-original list).
class ButtonListObject final : public platform::Serializable {
public:
    explicit ButtonListObject(std::vector<ToolbarButton>& buttons) : buttons_(buttons) {}
    void Serialize(ByteArchive& ar) override
    {
        if (ar.IsStoring()) {
            const std::vector<uint8_t> bytes = CMFCToolBarQRX::SerializeButtons(buttons_);
            ar.Write(bytes.data(), bytes.size());
            return;
        }
        std::vector<uint8_t> bytes(ar.Remaining());
        ar.Read(bytes.data(), bytes.size());
        if (!CMFCToolBarQRX::DeserializeButtons(bytes, buttons_)) ar.SetFailed();
    }

private:
    std::vector<ToolbarButton>& buttons_;
};

} // namespace

std::string BarSectionName(const std::string& profileName, int controlId, int menuId)
{
    std::string section = profileName + "MFCToolBar-" + std::to_string(controlId);
    if (menuId >= 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", unsigned(menuId));
        section += hex;
    }
    return section;
}

ToolbarParameters& GetToolbarParameters()
{
    static ToolbarParameters parameters;
    return parameters;
}

bool CToolBarQRX::IsRemovedOnReset(int commandId) const { return qrx::IsRemovedOnReset(commandId); }
bool CToolBarQRX::IsLockedOnReset(int commandId) const { return qrx::IsLockedOnReset(commandId); }

// ---------------------------------------------------------------- toolbar

CMFCToolBarQRX::CMFCToolBarQRX(platform::MainFrame& frame, int controlId) : frame_(frame), id_(controlId)
{
    m_pane.id = controlId;
}

Toolbar* CMFCToolBarQRX::Bar() const { return frame_.FindToolbar(id_); }

Toolbar CMFCToolBarQRX::BuiltInLayout() const
{
    return id_ == kSimulationToolbarId ? SimulationToolbarLayout() : MainToolbarLayout();
}

void CMFCToolBarQRX::OnReset()
{
    if (Toolbar* bar = Bar()) {
        ResetToolbar(*bar);
        frame_.ToolbarsChanged();
    }
}

void CMFCToolBarQRX::ApplyButtonStyles()
{
    if (Toolbar* bar = Bar()) {
        qrx::ApplyButtonStyles(*bar);
        frame_.ToolbarsChanged();
    }
}

void CMFCToolBarQRX::RestoreOriginalState()
{
    Toolbar* bar = Bar();
    if (!bar) return;
    Toolbar layout = BuiltInLayout();
    bar->buttons = layout.buttons;
    OnReset();
}

std::vector<uint8_t> CMFCToolBarQRX::SerializeButtons(const std::vector<ToolbarButton>& buttons)
{
    ByteArchive ar;
    ar.WriteUInt32(kButtonsMagic);
    ar.WriteInt32(int32_t(buttons.size()));
    for (const ToolbarButton& b : buttons) {
        ar.WriteInt32(b.id);
        ar.WriteInt32(b.image);
        ar.WriteUInt8(b.textButton ? 1 : 0);
        const std::string text = b.text.substr(0, 0xFFFF);
        ar.WriteUInt16(uint16_t(text.size()));
        ar.Write(text.data(), text.size());
    }
    return ar.Bytes();
}

bool CMFCToolBarQRX::DeserializeButtons(const std::vector<uint8_t>& bytes, std::vector<ToolbarButton>& buttons)
{
    ByteArchive ar(bytes);
    if (ar.ReadUInt32() != kButtonsMagic) return false;
    const int32_t count = ar.ReadInt32();
    // Every button takes at least 11 bytes: a count beyond what remains is damage.
    if (ar.Failed() || count < 0 || count > kMaxButtons || size_t(count) > ar.Remaining() / 11) return false;
    std::vector<ToolbarButton> read;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = ar.ReadInt32();
        const int32_t image = ar.ReadInt32();
        const bool textButton = ar.ReadUInt8() != 0;
        const uint16_t length = ar.ReadUInt16();
        if (ar.Failed() || length > ar.Remaining() || id < 0 || id > 0xFFFF) return false;
        std::string text(length, '\0');
        ar.Read(text.data(), length);
        if (id == 0) {
            read.push_back(ToolbarButton::Separator());
            continue;
        }
        // Tooltip and prompt always come from the catalogue: only the layout is saved.
        ToolbarButton b = CommandButton(id, image);
        b.textButton = textButton;
        if (textButton) b.text = text;
        read.push_back(std::move(b));
    }
    if (ar.Failed() || ar.Remaining() != 0) return false;
    buttons = std::move(read);
    return true;
}

int CMFCToolBarQRX::SaveParameters(Profile& profile, const std::string& profileName)
{
    CSettingsStore_QRX store(profile);
    if (!store.CreateKey(profileName + "MFCToolBarParameters")) return 0;
    ToolbarParameters& p = GetToolbarParameters();
    if (!store.WriteInt("Tooltips", p.tooltips)) return 0;
    if (!store.WriteInt("ShortcutKeys", p.shortcutKeys)) return 0;
    if (!store.WriteInt("LargeIcons", p.largeIcons)) return 0;
    UsageObject usage(p.commandsUsage);
    if (!store.WriteObject("CommandsUsage", usage)) return 0;
    return 1;
}

int CMFCToolBarQRX::LoadParameters(Profile& profile, const std::string& profileName)
{
    CSettingsStore_QRX store(profile);
    store.Open(profileName + "MFCToolBarParameters");
    ToolbarParameters& p = GetToolbarParameters();
    int result = 0;
    if (store.ReadInt("Tooltips", p.tooltips) && store.ReadInt("ShortcutKeys", p.shortcutKeys) &&
        store.ReadInt("LargeIcons", p.largeIcons)) {
        UsageObject usage(p.commandsUsage);
        result = store.ReadObject("CommandsUsage", usage) ? 1 : 0;
    }
    // Large icons: this program's bars have one image size, so the setting is kept as read.
    return result;
}

int CMFCToolBarQRX::SaveState(Profile& profile, const std::string& profileName, int index, int menuId)
{
    const int controlId = index == -1 ? id_ : index;
    const std::string section = BarSectionName(profileName, controlId, menuId);
    Toolbar* bar = Bar();
    if (bar) {
        const std::vector<uint8_t> bytes = SerializeButtons(bar->buttons);
        CSettingsStore_QRX store(profile);
        if (!bytes.empty() && store.CreateKey(section)) {
            store.WriteString("Name", bar->title);
            store.WriteBinary("Buttons", bytes);
            std::vector<ToolbarButton> original = BuiltInLayout().buttons;
            {
                Toolbar reset = BuiltInLayout();
                ResetToolbar(reset);
                original = reset.buttons;
            }
            if (!original.empty()) {
                ButtonListObject list(original);
                store.WriteObject("OrigResetItems", list);
            }
        }
        m_pane.isVisible = bar->visible ? 1 : 0;
    }
    m_pane.id = controlId;
    SavePaneState(profile, section);
    return 1;
}

namespace {

// The pane keys of a bar's section in the order they are stored (the visibility is kept
// apart); `visit(key, member)` for each, so saving and loading name them once.
template <class Pane, class Visit>
void VisitPaneKeys(Pane& pane, Visit visit)
{
    visit("ID", pane.id);
    visit("RectRecentFloat", pane.recentFloat);
    visit("RectRecentDocked", pane.recentDocked);
    visit("RecentFrameAlignment", pane.recentFrameAlignment);
    visit("RecentRowIndex", pane.recentRowIndex);
    visit("IsFloating", pane.isFloating);
    visit("MRUWidth", pane.mruWidth);
    visit("PinState", pane.pinState);
}

void WritePaneKeys(CSettingsStore_QRX& store, const PaneState& pane)
{
    VisitPaneKeys(pane, [&](const char* key, const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, platform::WindowRect>) store.WriteRect(key, value);
        else if constexpr (std::is_same_v<T, uint32_t>) store.WriteDword(key, value);
        else store.WriteInt(key, value);
    });
}

void ReadPaneKeys(CSettingsStore_QRX& store, PaneState& pane)
{
    VisitPaneKeys(pane, [&](const char* key, auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, platform::WindowRect>) store.ReadRect(key, value);
        else if constexpr (std::is_same_v<T, uint32_t>) store.ReadDword(key, value);
        else store.ReadInt(key, value);
    });
}

} // namespace

int CMFCToolBarQRX::SavePaneState(Profile& profile, const std::string& section)
{
    m_pane.recentFrameAlignment = platform::DockSideAlignment(frame_.ToolbarDock(id_));
    CSettingsStore_QRX store(profile);
    if (store.CreateKey(section)) WritePaneKeys(store, m_pane);
    CSettingsStore_QRX visibility(profile);
    if (visibility.CreateKey(section)) visibility.WriteInt("IsVisible", m_pane.isVisible);
    return 1;
}

int CMFCToolBarQRX::LoadState(Profile& profile, const std::string& profileName, int index, int menuId)
{
    const int controlId = index == -1 ? id_ : index;
    const std::string section = BarSectionName(profileName, controlId, menuId);
    CSettingsStore_QRX store(profile);
    store.Open(section);
    std::vector<uint8_t> bytes;
    if (!store.ReadBinary("Buttons", bytes)) return 0;
    Toolbar* bar = Bar();
    if (bar) {
        std::vector<ToolbarButton> buttons;
        if (DeserializeButtons(bytes, buttons)) {
            bar->buttons = std::move(buttons);
            // Rank and Move open their menus again; the locked commands stay locked.
            qrx::ApplyButtonStyles(*bar);
            for (const ToolbarButton& b : bar->buttons)
                if (IsLockedOnReset(b.id)) bar->lockedCommands.push_back(b.id);
        } else {
            // A damaged entry: the built-in layout, reset as at creation.
            bar->buttons.clear();
            RestoreOriginalState();
        }
        frame_.ToolbarsChanged();
    }
    std::vector<ToolbarButton> original;
    ButtonListObject list(original);
    store.ReadObject("OrigResetItems", list); // validated; the layout itself is built in
    LoadPaneState(profile, section);
    if (bar) frame_.ShowToolbar(id_, m_pane.isVisible != 0);
    return 1;
}

int CMFCToolBarQRX::LoadPaneState(Profile& profile, const std::string& section)
{
    CSettingsStore_QRX store(profile);
    store.Open(section);
    ReadPaneKeys(store, m_pane);
    frame_.SetToolbarDock(id_, platform::DockSideFromAlignment(m_pane.recentFrameAlignment));
    CSettingsStore_QRX visibility(profile);
    visibility.Open(section);
    visibility.ReadInt("IsVisible", m_pane.isVisible);
    return 1;
}

// ---------------------------------------------------------------- menu bar

namespace {

// The top-level entries of a menu as buttons: their order is the bar's layout.
std::vector<ToolbarButton> MenuButtons(const platform::Menu& menu)
{
    std::vector<ToolbarButton> buttons;
    for (const platform::MenuItem& item : menu) {
        ToolbarButton b;
        b.id = item.type == platform::MenuItem::Type::Command ? item.id : 0xFFFF;
        b.textButton = true;
        b.text = item.text;
        buttons.push_back(std::move(b));
    }
    return buttons;
}

} // namespace

int CMFCMenuBarQRX::SaveMenuState(Profile& profile, const std::string& section, const platform::Menu& menu)
{
    const std::vector<ToolbarButton> buttons = MenuButtons(menu);
    ByteArchive ar;
    ar.WriteUInt32(kButtonsMagic);
    ar.WriteInt32(int32_t(buttons.size()));
    for (const ToolbarButton& b : buttons) {
        ar.WriteInt32(b.id);
        ar.WriteInt32(-1);
        ar.WriteUInt8(1);
        ar.WriteUInt16(uint16_t(b.text.size()));
        ar.Write(b.text.data(), b.text.size());
    }
    CSettingsStore_QRX store(profile);
    if (store.CreateKey(section)) {
        store.WriteString("Name", "Menu Bar");
        store.WriteBinary("Buttons", ar.Bytes());
        std::vector<ToolbarButton> original = buttons;
        ButtonListObject list(original);
        store.WriteObject("OrigResetItems_MenuBar", list);
    }
    CSettingsStore_QRX pane(profile);
    if (pane.CreateKey(section)) {
        PaneState state = m_pane;
        state.id = kMenuBarId;
        WritePaneKeys(pane, state);
        pane.WriteInt("IsVisible", 1);
    }
    return 1;
}

int CMFCMenuBarQRX::SaveState(Profile& profile, const std::string& profileName, int index, int /*menuId*/)
{
    const int controlId = index == -1 ? kMenuBarId : index;
    SaveMenuState(profile, BarSectionName(profileName, controlId, kDocumentMenuResource), DocumentMenu());
    SaveMenuState(profile, BarSectionName(profileName, controlId, 0), MainFrameMenu());
    return 1;
}

int CMFCMenuBarQRX::LoadState(Profile& profile, const std::string& profileName, int index, int /*menuId*/)
{
    // The menus are the program's own and cannot be rearranged: a saved state is only read
    // for its docking values; a damaged one changes nothing.
    const int controlId = index == -1 ? kMenuBarId : index;
    CSettingsStore_QRX store(profile);
    store.Open(BarSectionName(profileName, controlId, 0));
    std::vector<uint8_t> bytes;
    if (!store.ReadBinary("Buttons", bytes)) return 0;
    store.ReadRect("RectRecentDocked", m_pane.recentDocked);
    store.ReadInt("RecentRowIndex", m_pane.recentRowIndex);
    return 1;
}

} // namespace qrx
