// The technique chooser: a modal dialog that lists the offered techniques as 32 rows or as a
// tree of categories, with the polarographic-mode box and the chooser's start-up and workflow
// options. The options and the categories' expanded states live for the whole program run;
// they are read from and written to the profile section "CMWk60".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/profile/profile.h"
#include "techniques/dialogs/technique_dialog.h"
#include "techniques/technique_id.h"

namespace qrx {

// Program-wide options of the chooser (all 0 at start).
extern int g_bAlwaysShowParams;
extern int g_nDefaultTechnique;
extern int g_bRunNow;
extern int g_bShowOnNewDocument;
extern int g_bShowOnStartup;
extern int g_bViewAsTree;
// Expanded state of each category by its key (the category text without blanks).
extern std::map<std::string, int> g_categoryState;

inline constexpr const char* kChooserSection = "CMWk60";
inline constexpr int kNoRow = 65537;
inline constexpr int kChooserRowCount = 32;

// Control ids of the chooser.
inline constexpr int kIdChooserList = 1120;
inline constexpr int kIdChooserTree = 1721;
inline constexpr int kIdChooserTitle = 349;
inline constexpr int kIdPolarMode = 122;
inline constexpr int kIdViewAsTree = 1722;
inline constexpr int kIdShowOnStartup = 1712;
inline constexpr int kIdShowOnNewDocument = 1717;
inline constexpr int kIdUseAsDefault = 1714;
inline constexpr int kIdAlwaysShowParams = 1715;
inline constexpr int kIdRunNow = 1713;
inline constexpr int kIdTechHelp = 1723;

class CMWk60 : public platform::Dialog {
public:
    CMWk60();
    ~CMWk60() override;

    // Runs the dialog modally and then does what closing the window does: the polarographic
    // mode is settled for the row, and the chosen technique is taken from the selected row.
    int RunModal();

    bool OnInitDialog() override;
    void OnOK() override;

    std::string FormatTechniqueTitle(TechniqueId id) const;

    static int IsSelectableTechnique(TechniqueId id);
    static TechniqueId RowToTechnique(int row);
    static int TechniqueToRow(TechniqueId id);
    // Category of a technique: index into CategoryTexts().
    static int GetCategoryItem(TechniqueId id);
    static const char* const* CategoryTexts(); // seven texts, in tree order
    static std::string CategoryKey(const std::string& text);
    static uint32_t GetHelpContext(TechniqueId id);
    // The size factor of the start-up layout: 33 + 2 per category shown, held to 13..42.
    static int SizeFactor(int categories);

    static int GetAlwaysShowParams() { return g_bAlwaysShowParams; }
    static int GetRunNow() { return g_bRunNow; }
    static int GetShowOnNewDocument() { return g_bShowOnNewDocument; }
    static int GetShowOnStartup() { return g_bShowOnStartup; }
    static int GetDefaultTechnique();
    static void LoadSettings(platform::Profile& profile);
    static void SaveSettings(platform::Profile& profile);

    // Tells whether technique help cannot be shown (the old help system, or no help file);
    // the application sets it. Unset: help is available.
    static std::function<bool()> s_isHelpUnavailable;

    int m_bPolarMode = 0;
    int m_bPolarAllowed = 0;
    int m_bStripMode = 0;
    TechniqueId m_nSelTechnique = 0;
    int m_nSelRow = 0;
    int m_bShowPolarBox = 1;
    int m_bUseAsDefault = 0;
    int m_bViewAsTree = 0;
    int m_bHelpFollows = 0;
    int m_bHelpPlaced = 0;
    int m_bHelpAsked = 0;

private:
    void OnPolarographicMode();
    void OnListItemChanged();
    void OnListDblClk();
    void OnTreeSelChanged();
    void OnTreeDblClk();
    void OnViewAsTree();
    void OnTechHelp();

    void BuildCategoryTree();
    // Sizes the dialog, the list and the tree by the number of categories and puts the
    // polarographic and view-as-tree boxes below the list.
    void PlaceControls();
    void RestoreCategoryState();
    void SaveCategoryState();
    void RefreshTexts();
    void UpdatePolarographicMode();
    void SetPolarographicMode(int mode);
    void SelectTreeItemOfTechnique();
    void SelectListRowOfTechnique();
    void ShowSelectionTitle();
    void ShowParameterHelp();
    void ShowListOrTree();
    int GetSelectedRow();

    int m_categoryNode[7] = {}; // tree handle of each category, 0 when it has none
};

} // namespace qrx
