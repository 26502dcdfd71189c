/*
 * Runs the dialog in which the user picks a technique, from a flat list or a tree of categories
 * that shows the same entries. m_nSelTechnique is the selection itself; the list row, tree item,
 * title box and polarographic check box are brought into line with it after each change. Opening
 * fills the list first, then builds the tree from the list's texts, sizes the controls and
 * restores which categories were expanded. Preferences live in globals shared by all instances,
 * which LoadSettings and SaveSettings exchange with the profile. RunModal settles the final
 * technique after the dialog closes, and the destructor stores it as the default if asked.
 */
#include "techniques/technique_chooser.h"

#include <algorithm>

#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "techniques/technique_catalogue.h"

namespace qrx {

// These settings hold 0 until LoadSettings runs. The dialog's check boxes are bound straight to
// most of them, so a change reaches the next instance without passing through the profile.
int g_bAlwaysShowParams = 0;
int g_nDefaultTechnique = 0;
int g_bRunNow = 0;
int g_bShowOnNewDocument = 0;
int g_bShowOnStartup = 0;
int g_bViewAsTree = 0;
// Maps a category's key (its text without blanks) to 1 for expanded or 0 for collapsed.
std::map<std::string, int> g_categoryState;

// Optional hook. When it is left empty, help is taken to be available.
std::function<bool()> CMWk60::s_isHelpUnavailable;

namespace {

using platform::ControlKind;

// The place in this array is the list row, so row 8 holds id 22. RowHasPolarographicVariant names
// rows by number and must be changed together with this order.
constexpr TechniqueId kRowTechniques[kChooserRowCount] = {0,  1,  2,  3,  4,  5,  6,  7,  22, 8,  9,
                                                          10, 41, 11, 18, 20, 19, 33, 12, 13, 27, 29,
                                                          14, 17, 28, 44, 15, 21, 32, 16, 37, 26};

// Tree order of the categories; the technique's category is looked up by id.
constexpr const char* kCategories[7] = {"Specialty",
                                        "Potential Sweep",
                                        "Potential Step/Pulse",
                                        "Galvanostatic (controlled current)",
                                        "Time-Based",
                                        "Alternating Current (AC)",
                                        "Other"};

// Rows whose technique has a polarographic variant (SCV, DPV, NPV, DNPV, ACV, SHACV).
bool RowHasPolarographicVariant(int row)
{
    // These are rows, not ids: rows 8, 10 and 11 hold ids 22, 9 and 10.
    return row == 2 || row == 6 || row == 7 || row == 8 || row == 10 || row == 11;
}

bool IsRow(int row) { return row >= 0 && row < kChooserRowCount; }

// The list (or tree) fills the left side and is sized at start by the number of categories;
// the two boxes below it follow it, the options stand to its right and the buttons keep
// their distance from the dialog's bottom edge.
constexpr int kChooserButtons[] = {platform::IDOK, platform::IDCANCEL, platform::ID_HELP, kIdTechHelp};

platform::DialogTemplate ChooserTemplate()
{
    platform::DialogTemplate t;
    t.id = 263;
    t.caption = "Electrochemical Techniques";
    t.width = 372;
    t.height = 235;
    // Appends one control. The style defaults to a tab stop, so the static label has to pass 0 to
    // stay out of the tab order.
    auto add = [&t](int id, ControlKind kind, const char* caption, platform::DluRect rect,
                    unsigned style = platform::kStyleTabStop, std::vector<std::string> items = {}) {
        t.controls.push_back({id, kind, caption, rect, style, std::move(items)});
    };
    add(-1, ControlKind::Static, "&Technique Selection (type 'cv' to select CV, etc.):", {9, 7, 350, 8}, 0);
    add(kIdChooserList, ControlKind::ListView, "", {15, 45, 235, 145},
        platform::kStyleTabStop | platform::kStyleNoHeader, {"unused column title"});
    // The tree takes the same rectangle as the list because ShowListOrTree shows one of them at a
    // time.
    add(kIdChooserTree, ControlKind::Tree, "", {15, 45, 235, 145});
    // What is typed in the title box goes to the list's (or tree's) type-ahead, as the label says.
    add(kIdChooserTitle, ControlKind::Edit, "", {9, 18, 354, 12}, platform::kStyleReadOnly | platform::kStyleTypeAhead);
    // Three states are needed: UpdatePolarographicMode uses the third one for a row whose
    // technique has no polarographic variant.
    add(kIdPolarMode, ControlKind::CheckBox, "&Polarographic Mode", {9, 196, 85, 10},
        platform::kStyleTabStop | platform::kStyleTriState);
    add(kIdViewAsTree, ControlKind::CheckBox, "&View as tree", {100, 196, 65, 10});
    add(kIdShowOnStartup, ControlKind::CheckBox, "&Show on startup", {257, 45, 108, 10});
    add(kIdShowOnNewDocument, ControlKind::CheckBox, "Show for &new documents", {257, 59, 108, 10});
    add(kIdUseAsDefault, ControlKind::CheckBox, "Use current tech on startup", {257, 73, 108, 10});
    add(kIdAlwaysShowParams, ControlKind::CheckBox, "Always confirm parameters", {257, 87, 108, 10});
    add(kIdRunNow, ControlKind::CheckBox, "Run prompt after params", {257, 101, 108, 10});
    add(platform::IDOK, ControlKind::PushButton, "OK", {152, 214, 50, 14},
        platform::kStyleTabStop | platform::kStyleDefault);
    add(platform::IDCANCEL, ControlKind::PushButton, "Cancel", {207, 214, 50, 14});
    add(platform::ID_HELP, ControlKind::PushButton, "Help", {262, 214, 50, 14});
    add(kIdTechHelp, ControlKind::PushButton, "Tech &Help", {317, 214, 50, 14});
    return t;
}

} // namespace

// ---------------------------------------------------------------- static tables

int CMWk60::IsSelectableTechnique(TechniqueId id) { return qrx::IsSelectableTechnique(id); }

// A number that is not a row comes back unchanged, so the result is not proof that the row exists.
TechniqueId CMWk60::RowToTechnique(int row) { return IsRow(row) ? kRowTechniques[row] : row; }

// An id without a row is returned as it is and may equal the number of some other row. Id 31 gives
// 31, but row 31 holds id 26, which is why callers convert back and compare.
int CMWk60::TechniqueToRow(TechniqueId id)
{
    for (int row = 0; row < kChooserRowCount; ++row)
        if (kRowTechniques[row] == id) return row;
    return id;
}

// The result is an index into kCategories. Ids not named here, such as 13 and 37, fall under the
// last entry, "Other".
int CMWk60::GetCategoryItem(TechniqueId id)
{
    switch (id) {
    case 0:
    case 1:
    case 3: return 1;
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 22:
    case 29: return 2;
    case 9:
    case 10:
    case 14:
    case 17:
    case 28:
    case 41:
    case 44: return 5;
    case 15:
    case 16:
    case 21:
    case 32:
    case 43: return 3;
    case 11:
    case 12:
    case 18:
    case 19:
    case 20:
    case 26:
    case 27:
    case 33: return 4;
    case 23:
    case 24:
    case 25:
    case 30:
    case 34:
    case 39:
    case 42: return 0;
    default: return 6;
    }
}

// The array has seven entries and no terminating null, so a caller must know the count.
const char* const* CMWk60::CategoryTexts() { return kCategories; }

// "Time-Based" stays as it is and "Potential Sweep" becomes "PotentialSweep". The key is used in
// profile entry names and in a list split at '|', so a category text must not contain that
// character.
std::string CMWk60::CategoryKey(const std::string& text)
{
    std::string key;
    for (char c : text)
        if (c != ' ') key += c;
    return key;
}

uint32_t CMWk60::GetHelpContext(TechniqueId id)
{
    static const std::map<int, uint32_t> topics = {
        {0, 144},  {1, 163},  {2, 234},  {3, 252},  {4, 138},        {5, 139},  {6, 148},  {7, 173},  {8, 250},
        {9, 134},  {10, 237}, {11, 253}, {12, 136}, {13, 155},       {14, 156}, {15, 150}, {16, 225}, {17, 133},
        {18, 194}, {19, 217}, {20, 191}, {21, 186}, {22, 193},       {23, 298}, {24, 303}, {25, 327}, {26, 341},
        {27, 343}, {28, 352}, {29, 361}, {30, 376}, {32, 512},       {33, 515}, {34, 542}, {37, 667}, {38, 728},
        {39, 761}, {41, 784}, {42, 796}, {44, 888}, {TECH_NONE, 263}};
    const auto it = topics.find(id);
    // Known topics are offset by 0x20000: id 0 gives 131072 + 144 = 131216. Ids missing from the
    // map, such as 31 and 35, share the single context 0x40000.
    return it == topics.end() ? 0x40000u : 0x20000u + it->second;
}

// The stored id is tested at each call and not corrected, so a setting that names a technique not
// on offer gives CV while the global keeps its value.
int CMWk60::GetDefaultTechnique() { return IsSelectableTechnique(g_nDefaultTechnique) ? g_nDefaultTechnique : TECH_CV; }

void CMWk60::LoadSettings(platform::Profile& profile)
{
    auto read = [&profile](const char* entry, int& value) {
        // The present value is passed as the fallback for an entry the profile lacks.
        value = profile.GetProfileInt(kChooserSection, entry, value);
    };
    read("AlwaysShowParams", g_bAlwaysShowParams);
    read("DefaultTechnique", g_nDefaultTechnique);
    read("RunNow", g_bRunNow);
    read("ShowOnNewDocument", g_bShowOnNewDocument);
    read("ShowOnStartup", g_bShowOnStartup);
    read("ViewAsTree", g_bViewAsTree);
    const std::string list = profile.GetProfileString(kChooserSection, "Categories", "");
    size_t start = 0;
    // A key counts only when a '|' follows it: "Other|Time-Based" would yield "Other" alone.
    // SaveSettings therefore writes a bar after the last key too. Keys read here are merged into
    // the map, and those already in it but not listed remain.
    for (size_t bar = list.find('|'); bar != std::string::npos; bar = list.find('|', start)) {
        const std::string key = list.substr(start, bar - start);
        start = bar + 1;
        g_categoryState[key] = profile.GetProfileInt(kChooserSection, "ExpandCategory" + key, 0);
    }
}

void CMWk60::SaveSettings(platform::Profile& profile)
{
    profile.WriteProfileInt(kChooserSection, "AlwaysShowParams", g_bAlwaysShowParams);
    profile.WriteProfileInt(kChooserSection, "DefaultTechnique", g_nDefaultTechnique);
    profile.WriteProfileInt(kChooserSection, "RunNow", g_bRunNow);
    profile.WriteProfileInt(kChooserSection, "ShowOnNewDocument", g_bShowOnNewDocument);
    profile.WriteProfileInt(kChooserSection, "ShowOnStartup", g_bShowOnStartup);
    profile.WriteProfileInt(kChooserSection, "ViewAsTree", g_bViewAsTree);
    std::string list;
    // Each state gets an entry of its own, and the joined list records the keys. LoadSettings
    // needs that list to know which entry names to ask for.
    for (const auto& [key, expanded] : g_categoryState) {
        profile.WriteProfileInt(kChooserSection, "ExpandCategory" + key, expanded);
        list += key + "|";
    }
    profile.WriteProfileString(kChooserSection, "Categories", list);
}

// ---------------------------------------------------------------- the dialog

CMWk60::CMWk60() : platform::Dialog(ChooserTemplate())
{
    // The member drives the display while the dialog is open; the check box itself is bound to the
    // global below.
    m_bViewAsTree = g_bViewAsTree;
    // "Use current tech on startup" is bound to a member and not to a global, since it is a
    // request that the destructor carries out once the technique is known.
    Bind()
        .Check(kIdShowOnStartup, &g_bShowOnStartup)
        .Check(kIdShowOnNewDocument, &g_bShowOnNewDocument)
        .Check(kIdRunNow, &g_bRunNow)
        .Check(kIdAlwaysShowParams, &g_bAlwaysShowParams)
        .Check(kIdUseAsDefault, &m_bUseAsDefault)
        .Check(kIdViewAsTree, &g_bViewAsTree);
    OnCommand(kIdPolarMode, [this] { OnPolarographicMode(); });
    // List and tree each have a change handler that updates the shared selection and then moves
    // the other control to match.
    OnChange(kIdChooserList, [this] { OnListItemChanged(); });
    OnDoubleClick(kIdChooserList, [this] { OnListDblClk(); });
    OnChange(kIdChooserTree, [this] { OnTreeSelChanged(); });
    OnDoubleClick(kIdChooserTree, [this] { OnTreeDblClk(); });
    OnCommand(kIdViewAsTree, [this] { OnViewAsTree(); });
    OnCommand(kIdTechHelp, [this] { OnTechHelp(); });
}

CMWk60::~CMWk60()
{
    // The default changes when the object is destroyed, not when the dialog closes. Code that
    // calls SaveSettings while the object still exists writes the previous default.
    if (m_bUseAsDefault && IsSelectableTechnique(m_nSelTechnique)) g_nDefaultTechnique = m_nSelTechnique;
}

int CMWk60::RunModal()
{
    const int result = DoModal();
    // Runs again on the final row, so the polarographic flag cannot stay set for a technique
    // without that variant when the caller reads it.
    UpdatePolarographicMode();
    // A technique that has no row of its own (a data file or a macro can set one) stays as
    // it was; otherwise the selected row names the technique.
    if (IsRow(m_nSelRow) || m_nSelTechnique == TECH_NONE) m_nSelTechnique = RowToTechnique(m_nSelRow);
    return result;
}

bool CMWk60::OnInitDialog()
{
    // The base class goes first, before the controls are looked up and filled.
    platform::Dialog::OnInitDialog();
    m_bShowPolarBox = 1;
    m_nSelRow = TechniqueToRow(m_nSelTechnique);
    // An id that is not the technique of its row (31, 35, 38, 40) preselects nothing.
    if (RowToTechnique(m_nSelRow) != m_nSelTechnique) m_nSelRow = kNoRow;

    platform::Control list = Item(kIdChooserList);
    list.ResetContent();
    // The list has to be filled before BuildCategoryTree, which copies its item texts. The plain
    // names entered here are replaced by RefreshTexts with titles such as "CV - Cyclic
    // Voltammetry", which begin with the abbreviation the user types.
    for (int row = 0; row < kChooserRowCount; ++row) {
        const TechniqueEntry* entry = FindTechnique(kRowTechniques[row]);
        list.AddString(entry ? entry->plain.name : "");
        list.SetItemData(row, kRowTechniques[row]);
    }
    list.SetCurSel(IsRow(m_nSelRow) ? m_nSelRow : -1);
    UpdatePolarographicMode();

    // The order of these calls matters: PlaceControls counts the category nodes that the tree
    // build creates, RestoreCategoryState expands those nodes, and RefreshTexts carries their
    // expansion over its own rebuild.
    BuildCategoryTree();
    PlaceControls();
    RestoreCategoryState();
    RefreshTexts();
    ShowListOrTree();

    // The hook is tested before it is called because calling an empty std::function throws.
    if (s_isHelpUnavailable && s_isHelpUnavailable()) {
        EnableItem(kIdTechHelp, false);
        m_bHelpFollows = 0;
    }
    return true;
}

// Refuses to close without a technique. The range test is wider than the catalogue, so an id that
// has no row, such as 35, passes and is kept.
void CMWk60::OnOK()
{
    if (m_nSelTechnique == TECH_NONE) {
        platform::MessageBox("Please select a technique.", "", platform::MbButtons::Ok);
        return;
    }
    // A technique id from a damaged file can reach here unchanged when the user picks no row.
    if (m_nSelTechnique < 0 || m_nSelTechnique > 65536) {
        platform::MessageBox(
            platform::FormatMessage2(platform::ExchangeMessageText(platform::kMsgEnterIntegerBetween), "0", "65536"),
            "", platform::MbButtons::Ok, platform::MbIcon::Warning);
        return;
    }
    platform::Dialog::OnOK();
    // The expanded categories are recorded only after the dialog has closed with OK, so Cancel
    // leaves the stored states as they were.
    if (!IsOpen() && Result() == platform::IDOK) SaveCategoryState();
}

std::string CMWk60::FormatTechniqueTitle(TechniqueId id) const
{
    // An empty title stands for no selection and for an id outside the catalogue, so Describe is
    // not reached with either.
    if (id == TECH_NONE || !FindTechnique(id)) return "";
    CTechName name;
    name.m_nId = id;
    // The polarographic flag goes to each title, as Describe ignores it where no such variant
    // exists: in that mode DPV reads "DPP - Differential Pulse Polarography" while CV is
    // unchanged. The stripping flag is limited to the selected technique.
    name.m_bPolarographic = m_bPolarMode;
    name.m_bStripping = id == m_nSelTechnique ? m_bStripMode : 0;
    name.Describe();
    return name.m_strAbbrev + " - " + name.m_strName;
}

// Four categories give 41; from five up the limit of 42 applies, so further categories no longer
// enlarge the dialog.
int CMWk60::SizeFactor(int categories) { return std::clamp(33 + 2 * categories, 13, 42); }

// Computes the layout from the controls' present sizes. It is meant for one call per opening: a
// second one would scale heights that have already been scaled.
void CMWk60::PlaceControls()
{
    int categories = 0;
    for (int node : m_categoryNode) categories += node ? 1 : 0;
    const int L = SizeFactor(categories);

    // The dialog keeps its position and width; its height follows the size factor.
    platform::PixelRect window = GetWindowRect();
    // The original height is kept because the buttons' distance from the bottom edge is measured
    // against it further down.
    const int H = window.height;
    // Each division truncates by itself. With H = 400, L = 42 and the box shown: 525 + 62 + 12 -
    // 105 = 494.
    window.height = L * H / 32 + 5 * H / 32 + H * m_bShowPolarBox / 32 - 5 * L / 2;
    SetWindowRect(window);

    // The list keeps its width; T = trunc(h (L - 2) / 26.5) with h its height before.
    platform::Control list = Item(kIdChooserList);
    platform::PixelRect listRect = list.GetRect();
    // With a list height of 200 and L = 42 this is 16000 / 53 = 301. The list then ends at 73 +
    // 276 = 349, and the check boxes start two pixels lower, at T + 50 = 351.
    const int T = 2 * listRect.height * (L - 2) / 53;
    listRect = {22, 73, listRect.width, T - 25};
    list.SetRect(listRect);
    // The 32 rows are more than the list shows, so its vertical scroll bar is always there;
    // a column wider than the room beside it would scroll every name sideways.
    list.SetColumnWidth(0, listRect.width - 23);

    platform::Control polar = Item(kIdPolarMode);
    platform::PixelRect polarRect = polar.GetRect();
    polarRect = {15, T + 50, polarRect.width, polarRect.height};
    polar.SetRect(polarRect);
    polar.Show(m_bShowPolarBox != 0);

    platform::Control view = Item(kIdViewAsTree);
    view.SetCheck(m_bViewAsTree);
    // The polarographic box starts at 15, so an offset of its width plus 25 leaves a gap of 10
    // between the two boxes.
    const platform::PixelRect viewRect{polarRect.width + 25, T + 50, view.GetRect().width, polarRect.height};
    view.SetRect(viewRect);
    if (viewRect.Bottom() >= window.height) {
        window.height = viewRect.Bottom() + 4;
        SetWindowRect(window);
    }
    Item(kIdChooserTree).SetRect(listRect);

    // The buttons keep their distance from the bottom edge; with a small font the dialog
    // grows further so that they stay below the boxes.
    const int fromBottom = H - Item(platform::IDOK).GetRect().y;
    const int lowest = std::max(polarRect.Bottom(), viewRect.Bottom()) + 4;
    // If the boxes need 470 where the buttons would stand at 454, the window grows to 470 + 40 =
    // 510 and the buttons move to 470.
    if (window.height - fromBottom < lowest) {
        window.height = lowest + fromBottom;
        SetWindowRect(window);
    }
    for (int id : kChooserButtons) {
        platform::PixelRect r = Item(id).GetRect();
        r.y = window.height - fromBottom;
        Item(id).SetRect(r);
    }
}

// ---------------------------------------------------------------- tree

void CMWk60::BuildCategoryTree()
{
    platform::Control tree = Item(kIdChooserTree);
    tree.ResetContent();
    bool used[7] = {};
    // No listed technique belongs to category 0, so "Specialty" gets no node and its handle stays
    // 0. Other methods skip a category whose handle is 0.
    for (TechniqueId id : kRowTechniques) used[GetCategoryItem(id)] = true;
    // Categories without a technique are left out.
    for (int c = 0; c < 7; ++c) m_categoryNode[c] = used[c] ? tree.InsertTreeItem(kCategories[c], 0, TECH_NONE) : 0;
    // Walking the rows in list order gives the techniques of a category the same order as in the
    // list. Each item carries its technique id as data, while category nodes carry TECH_NONE,
    // which is how the tree handlers tell them apart.
    for (int row = 0; row < kChooserRowCount; ++row) {
        const TechniqueId id = kRowTechniques[row];
        const int node =
            tree.InsertTreeItem(Item(kIdChooserList).GetItemText(row), m_categoryNode[GetCategoryItem(id)], id);
        if (id == m_nSelTechnique) tree.SelectTreeItem(node);
    }
}

void CMWk60::RestoreCategoryState()
{
    platform::Control tree = Item(kIdChooserTree);
    for (int c = 0; c < 7; ++c) {
        if (!m_categoryNode[c]) continue;
        const auto it = g_categoryState.find(CategoryKey(kCategories[c]));
        // A category with no recorded state starts collapsed.
        tree.ExpandTreeItem(m_categoryNode[c], it != g_categoryState.end() && it->second != 0);
    }
}

// Updates the shared map alone; SaveSettings is what writes it to the profile. A category without
// a node keeps its earlier state.
void CMWk60::SaveCategoryState()
{
    platform::Control tree = Item(kIdChooserTree);
    for (int c = 0; c < 7; ++c)
        if (m_categoryNode[c])
            g_categoryState[CategoryKey(kCategories[c])] = tree.IsTreeItemExpanded(m_categoryNode[c]) ? 1 : 0;
}

void CMWk60::RefreshTexts()
{
    UpdatePolarographicMode();
    platform::Control list = Item(kIdChooserList);
    // The list texts come first because the tree rebuild below copies them.
    for (int row = 0; row < kChooserRowCount; ++row) list.SetSubItem(row, 0, FormatTechniqueTitle(kRowTechniques[row]));
    // The tree is rebuilt in the same order, so its handles stay; only the texts change.
    platform::Control tree = Item(kIdChooserTree);
    // Rebuilding empties the tree, so the expansion and the selected node are noted beforehand and
    // put back afterwards.
    bool expanded[7] = {};
    for (int c = 0; c < 7; ++c) expanded[c] = m_categoryNode[c] && tree.IsTreeItemExpanded(m_categoryNode[c]);
    const int selected = tree.GetSelectedTreeItem();
    BuildCategoryTree();
    for (int c = 0; c < 7; ++c)
        if (m_categoryNode[c]) tree.ExpandTreeItem(m_categoryNode[c], expanded[c]);
    tree.SelectTreeItem(selected);
    // Runs after the old node is reselected, so the item of the current technique wins if there is
    // one; otherwise the former selection stands.
    SelectTreeItemOfTechnique();
    SelectListRowOfTechnique();
    ShowSelectionTitle();
}

// ---------------------------------------------------------------- polarographic mode

void CMWk60::UpdatePolarographicMode()
{
    m_bPolarAllowed = 0;
    // Without the box the mode is neither changed nor permitted: m_bPolarMode keeps its value and
    // m_bPolarAllowed stays 0.
    if (!m_bShowPolarBox) return;
    m_bPolarAllowed = RowHasPolarographicVariant(m_nSelRow) ? 1 : 0;
    if (m_bPolarAllowed) {
        Item(kIdPolarMode).SetCheck(m_bPolarMode ? 1 : 0);
        EnableItem(kIdPolarMode, true);
    } else {
        // The mode is switched off before the box is greyed, since this call may refresh all texts
        // and run this method again.
        SetPolarographicMode(0);
        Item(kIdPolarMode).SetCheck(2);
        EnableItem(kIdPolarMode, false);
    }
}

void CMWk60::SetPolarographicMode(int mode)
{
    // This test ends the recursion. RefreshTexts calls UpdatePolarographicMode, which may call
    // back here with 0; by then the member already holds 0 and the call returns. The member must
    // therefore be assigned before the refresh.
    if (m_bPolarMode == mode) return;
    m_bPolarMode = mode;
    RefreshTexts();
}

void CMWk60::OnPolarographicMode()
{
    // The row is read from the list again, so with nothing selected there the click changes no
    // mode.
    m_nSelRow = GetSelectedRow();
    UpdatePolarographicMode();
    if (!m_bPolarAllowed) return;
    // The new mode comes from the member and not from the box, whose third state is no valid mode.
    // The box is then set to match.
    SetPolarographicMode(m_bPolarMode ? 0 : 1);
    Item(kIdPolarMode).SetCheck(m_bPolarMode);
}

// ---------------------------------------------------------------- selection

int CMWk60::GetSelectedRow()
{
    const int sel = Item(kIdChooserList).GetCurSel();
    // Any negative answer from the control is turned into kNoRow, the value the other methods
    // compare with.
    return sel >= 0 ? sel : kNoRow;
}

// Looks for the id among the children of each category and stops at the first match. When none
// matches, the tree's selection is left alone.
void CMWk60::SelectTreeItemOfTechnique()
{
    platform::Control tree = Item(kIdChooserTree);
    for (int c = 0; c < 7; ++c) {
        if (!m_categoryNode[c]) continue;
        for (int child : tree.GetTreeChildren(m_categoryNode[c]))
            if (tree.GetTreeItemData(child) == m_nSelTechnique) {
                tree.SelectTreeItem(child);
                return;
            }
    }
}

void CMWk60::SelectListRowOfTechnique()
{
    platform::Control list = Item(kIdChooserList);
    // This also covers a selected category node: the list loses its selection, so the two views do
    // not show different techniques.
    if (m_nSelTechnique == TECH_NONE) {
        list.SetCurSel(-1);
        m_nSelRow = kNoRow;
        return;
    }
    const int row = TechniqueToRow(m_nSelTechnique);
    if (RowToTechnique(row) != m_nSelTechnique) return; // no row of its own
    m_nSelRow = row;
    list.SetCurSel(row);
}

void CMWk60::ShowSelectionTitle() { SetItemText(kIdChooserTitle, FormatTechniqueTitle(m_nSelTechnique)); }

void CMWk60::OnListItemChanged()
{
    const int row = GetSelectedRow();
    // Losing the list selection is ignored here, so the last technique is kept.
    if (!IsRow(row)) return;
    m_nSelRow = row;
    m_nSelTechnique = RowToTechnique(row);
    // The tree follows the technique set just above, so the assignments must come first. The title
    // and the help topic use the same member.
    SelectTreeItemOfTechnique();
    UpdatePolarographicMode();
    ShowSelectionTitle();
    ShowParameterHelp();
}

void CMWk60::OnTreeSelChanged()
{
    platform::Control tree = Item(kIdChooserTree);
    const int node = tree.GetSelectedTreeItem();
    // A category node yields TECH_NONE, which empties the title and makes OK ask for a technique.
    m_nSelTechnique = node ? TechniqueId(tree.GetTreeItemData(node)) : TECH_NONE;
    SelectListRowOfTechnique();
    UpdatePolarographicMode();
    ShowSelectionTitle();
    ShowParameterHelp();
}

void CMWk60::OnListDblClk()
{
    m_nSelRow = GetSelectedRow();
    if (m_nSelRow == kNoRow) return;
    // Sets the technique from the row itself, so closing does not depend on a change event having
    // come first.
    m_nSelTechnique = RowToTechnique(m_nSelRow);
    OnOK();
}

void CMWk60::OnTreeDblClk()
{
    platform::Control tree = Item(kIdChooserTree);
    const int node = tree.GetSelectedTreeItem();
    // A double click on a category does not close the dialog. For a technique, OnOK uses the
    // selection already stored by OnTreeSelChanged.
    if (!node || tree.GetTreeItemData(node) == TECH_NONE) return;
    OnOK();
}

void CMWk60::OnViewAsTree()
{
    m_bViewAsTree = Item(kIdViewAsTree).GetCheck() ? 1 : 0;
    ShowListOrTree();
}

void CMWk60::ShowListOrTree()
{
    Item(kIdChooserTree).Show(m_bViewAsTree != 0);
    Item(kIdChooserList).Show(m_bViewAsTree == 0);
    // The focus goes to the view now visible, so that typing and arrow keys act on what the user
    // sees.
    Item(m_bViewAsTree ? kIdChooserTree : kIdChooserList).SetFocus();
}

// ---------------------------------------------------------------- technique help

void CMWk60::OnTechHelp()
{
    // The first flag serves one request and lets the help open even with no technique selected.
    // The second stays set, so later selections change the topic too.
    m_bHelpAsked = 1;
    m_bHelpFollows = 1;
    ShowParameterHelp();
}

void CMWk60::ShowParameterHelp()
{
    const bool asked = m_bHelpAsked != 0;
    // Cleared before the early returns, so a request that shows nothing is not carried over to the
    // next selection.
    m_bHelpAsked = 0;
    if (!m_bHelpFollows) return;
    if (!asked && m_nSelTechnique == TECH_NONE) return;
    if (!platform::ShowHelpTopic(GetHelpContext(m_nSelTechnique))) return;
    // Puts the focus back on the list or tree after the help topic has been shown.
    ShowListOrTree();
    m_bHelpPlaced = 1;
}

} // namespace qrx
