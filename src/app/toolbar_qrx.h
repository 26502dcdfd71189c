// The main frame's bars with their saved layouts: the toolbar class of the main and the
// simulation toolbar (reset rule, button styles, layout kept in the INI profile through the
// settings store), the reset rule's list holder, and the menu bar class.
//
// Sections: prefix + "MFCToolBarParameters" for the class-wide settings, prefix + "MFCToolBar-"
// + control id (+ menu id in lower-case hex for a menu of the menu bar) for one bar.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/profile/byte_archive.h"
#include "platform/profile/profile.h"
#include "platform/profile/settings_store.h"
#include "platform/ui/frame.h"

namespace qrx {

// The profile name the main frame passes for every bar.
inline constexpr const char* kBarsProfileName = "MFCToolBar_";

// The section of one bar: menuId -1 for a toolbar.
std::string BarSectionName(const std::string& profileName, int controlId, int menuId = -1);

// The class-wide toolbar settings and the command-usage counter.
struct ToolbarParameters {
    int tooltips = 1;
    int shortcutKeys = 1;
    int largeIcons = 0;
    std::map<int, int> commandsUsage; // command id -> times used
};
ToolbarParameters& GetToolbarParameters();

// The two lists of the reset rule.
class CToolBarQRX {
public:
    bool IsRemovedOnReset(int commandId) const;
    bool IsLockedOnReset(int commandId) const;
    int m_nUnused = 0;
};

// Docking and visibility of a bar as they are saved.
struct PaneState {
    int32_t id = 0;
    platform::WindowRect recentFloat;
    platform::WindowRect recentDocked;
    uint32_t recentFrameAlignment = 0x2000; // docked along the top (DockSideAlignment)
    int32_t recentRowIndex = 0;
    int32_t isFloating = 0;
    int32_t mruWidth = 32767;
    int32_t pinState = 0;
    int32_t isVisible = 1;
};

// One toolbar of a main frame, addressed by its control id.
class CMFCToolBarQRX {
public:
    CMFCToolBarQRX(platform::MainFrame& frame, int controlId);

    int ControlId() const { return id_; }
    platform::Toolbar* Bar() const;

    // The reset rule: run whenever the buttons are rebuilt from the built-in layout.
    void OnReset();
    void ApplyButtonStyles();
    // Rebuilds the buttons from the built-in layout (the reset of the customisation).
    void RestoreOriginalState();

    static int SaveParameters(platform::Profile& profile, const std::string& profileName);
    static int LoadParameters(platform::Profile& profile, const std::string& profileName);

    int SaveState(platform::Profile& profile, const std::string& profileName, int index = -1, int menuId = -1);
    // 0 when the "Buttons" entry is missing (nothing else is read).
    int LoadState(platform::Profile& profile, const std::string& profileName, int index = -1, int menuId = -1);

    PaneState m_pane;

    // The button list in its saved form, and back (false: damaged, buttons untouched).
    static std::vector<uint8_t> SerializeButtons(const std::vector<platform::ToolbarButton>& buttons);
    static bool DeserializeButtons(const std::vector<uint8_t>& bytes, std::vector<platform::ToolbarButton>& buttons);

private:
    platform::Toolbar BuiltInLayout() const;
    int SavePaneState(platform::Profile& profile, const std::string& section);
    int LoadPaneState(platform::Profile& profile, const std::string& section);

    platform::MainFrame& frame_;
    int id_;
};

// The menu bar: its layout is the program's menus; the saved state records which menus it
// showed, and a Reset of the customisation leaves it unchanged.
class CMFCMenuBarQRX {
public:
    explicit CMFCMenuBarQRX(platform::MainFrame& frame) : frame_(frame) {}

    // Saves the default menu (menu id 0) and the document menu (the template's 738).
    int SaveState(platform::Profile& profile, const std::string& profileName, int index = -1, int menuId = -1);
    int LoadState(platform::Profile& profile, const std::string& profileName, int index = -1, int menuId = -1);
    int RestoreOriginalState() { return 0; }

    PaneState m_pane;

private:
    int SaveMenuState(platform::Profile& profile, const std::string& section, const platform::Menu& menu);
    [[maybe_unused]] platform::MainFrame& frame_;
};

} // namespace qrx
