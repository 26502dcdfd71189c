#include "platform/ui/ui_host.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/text/format.h"
#include "platform/ui/dialog.h"

namespace qrx::platform {

namespace {
UiHost* g_uiHost = nullptr;
CursorShape g_cursor = CursorShape::Arrow;
CursorImage g_cursorImage;
int g_waitDepth = 0;

std::string& HelpFolderRef()
{
    static std::string folder;
    return folder;
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}
} // namespace

void SetUiHost(UiHost* host)
{
    g_uiHost = host;
    SetMessageBoxHost(host);
}

UiHost* GetUiHost() { return g_uiHost; }

// ---- File dialogs ---------------------------------------------------------------------

const std::string& FileDialogResult::Path() const
{
    static const std::string empty;
    return paths.empty() ? empty : paths.front();
}

std::vector<FileFilter> ParseFilterString(const std::string& filter)
{
    std::vector<FileFilter> out;
    std::vector<std::string> parts;
    std::string cur;
    for (char ch : filter) {
        if (ch == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break; // "||" ends the list
        out.push_back({parts[i], parts[i + 1]});
    }
    return out;
}

std::string ApplyDefaultExtension(const std::string& path, const std::string& extension)
{
    if (path.empty() || extension.empty()) return path;
    std::filesystem::path p(path);
    if (p.has_extension()) return path;
    std::string ext = extension[0] == '.' ? extension.substr(1) : extension;
    return path + "." + ext;
}

std::string DefaultExtensionFor(const FileDialogRequest& request, int filterIndex)
{
    if (filterIndex >= 0 && size_t(filterIndex) < request.filters.size() &&
        !request.filters[size_t(filterIndex)].extension.empty())
        return request.filters[size_t(filterIndex)].extension;
    return request.defaultExtension;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Trimmed, with every run of blanks made one space.
std::string Simplified(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (IsBlank(c)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The comparison key of a name: no blanks, lower case.
std::string NameKey(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (!IsBlank(c)) out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The name without a trailing parenthesised part.
std::string WithoutPatterns(const std::string& name)
{
    const std::string s = Simplified(name);
    if (s.empty() || s.back() != ')') return s;
    const size_t open = s.find_last_of('(');
    return open == std::string::npos ? s : Simplified(s.substr(0, open));
}

} // namespace

std::vector<std::string> FilterDisplayNames(const std::vector<FileFilter>& filters)
{
    std::vector<std::string> out;
    out.reserve(filters.size());
    for (const FileFilter& f : filters) {
        std::string patterns = f.patterns;
        for (char& ch : patterns)
            if (ch == ';') ch = ' ';
        patterns = Simplified(patterns);
        std::string name = Simplified(f.name);
        const std::string own = "(" + patterns + ")";
        const std::string nameKey = NameKey(name), ownKey = NameKey(own);
        // "All Files(*.*)" keeps its look; "Text" or "Text (plain)" gets its patterns.
        const bool ends = nameKey.size() >= ownKey.size() &&
                          nameKey.compare(nameKey.size() - ownKey.size(), ownKey.size(), ownKey) == 0;
        if (!ends) name += (name.empty() ? "" : " ") + own;
        out.push_back(name);
    }
    return out;
}

int MatchFilterName(const std::vector<std::string>& names, const std::string& shown)
{
    const std::string key = NameKey(shown);
    for (size_t i = 0; i < names.size(); ++i)
        if (NameKey(names[i]) == key) return int(i);
    // Handed back without its patterns (a dialog that hides them).
    for (size_t i = 0; i < names.size(); ++i)
        if (!key.empty() && NameKey(WithoutPatterns(names[i])) == key) return int(i);
    return -1;
}

FileDialogResult RunFileDialog(const FileDialogRequest& request)
{
    if (!g_uiHost) return {};
    FileDialogResult r = g_uiHost->ShowFileDialog(request);
    if (r.ok && request.save && !r.paths.empty())
        r.paths[0] = ApplyDefaultExtension(r.paths[0], DefaultExtensionFor(request, r.filterIndex));
    return r;
}

// ---- Cursors --------------------------------------------------------------------------

void SetCursor(CursorShape shape)
{
    g_cursor = shape;
    if (g_uiHost) g_uiHost->SetCursorShape(shape);
}

void SetCursorImage(const CursorImage& image)
{
    g_cursor = CursorShape::Custom;
    g_cursorImage = image;
    if (g_uiHost) g_uiHost->SetCursorPicture(image);
}

CursorShape CurrentCursor() { return g_cursor; }

const CursorImage& CurrentCursorImage() { return g_cursorImage; }

WaitCursor::WaitCursor()
{
    if (g_waitDepth++ == 0) SetCursor(CursorShape::Wait);
}

WaitCursor::~WaitCursor()
{
    if (--g_waitDepth == 0) SetCursor(CursorShape::Arrow);
}

// ---- Help -----------------------------------------------------------------------------

void SetHelpFolder(const std::string& folder) { HelpFolderRef() = folder; }
const std::string& ActiveHelpFolder() { return HelpFolderRef(); }

std::string HelpPagePath(uint32_t contextId)
{
    const std::string& folder = HelpFolderRef();
    if (folder.empty()) return {};
    std::string page = folder + "/" + Format("%u", contextId) + ".html";
    if (FileExists(page)) return page;
    std::string index = folder + "/index.html";
    return FileExists(index) ? index : std::string();
}

namespace {
std::function<void(uint32_t)>& HelpRequestHandlerRef()
{
    static std::function<void(uint32_t)> handler;
    return handler;
}
} // namespace

void SetHelpRequestHandler(std::function<void(uint32_t contextId)> handler)
{
    HelpRequestHandlerRef() = std::move(handler);
}

void RequestHelp(uint32_t contextId)
{
    if (const auto& handler = HelpRequestHandlerRef()) handler(contextId);
    else ShowHelpTopic(contextId);
}

bool ShowHelpTopic(uint32_t contextId)
{
    std::string path = HelpPagePath(contextId);
    if (path.empty() || !g_uiHost) return false;
    return g_uiHost->OpenHelpPage(path, contextId);
}

// ---- Clipboard and printing ------------------------------------------------------------

bool CopyImageToClipboard(const ClipboardImage& image)
{
    if (!g_uiHost || image.Width() <= 0 || image.Height() <= 0) return false;
    return g_uiHost->SetClipboardImage(image);
}

bool ShowPrintDialog(PrintSettings& settings) { return g_uiHost && g_uiHost->RunPrintDialog(settings); }

PrintSettings& PrinterSetup()
{
    static PrintSettings setup;
    return setup;
}

bool RunPrinterSetup()
{
    PrintSettings chosen = PrinterSetup();
    if (!ShowPrintDialog(chosen)) return false;
    chosen.pageRange = false;
    chosen.fromPage = chosen.toPage = chosen.minPage = chosen.maxPage = 1;
    PrinterSetup() = chosen;
    return true;
}

bool PrintDocument(const PrintSettings& settings, const PrintPagesFn& draw)
{
    return g_uiHost && draw && g_uiHost->RunPrint(settings, draw);
}

bool ShowPrintPreview(const PrintSettings& settings, const PrintPagesFn& draw)
{
    return g_uiHost && draw && g_uiHost->RunPrintPreview(settings, draw);
}

// ---- Popup menus, colour and font dialogs ------------------------------------------------

int TrackPopupMenu(const Menu& menu, int screenX, int screenY, const CommandRouter* states)
{
    if (!g_uiHost || menu.empty()) return 0;
    int id = g_uiHost->RunPopupMenu(menu, screenX, screenY, states);
    // Only a command of this menu counts, and only while it is enabled.
    if (id == 0 || !FindMenuItem(menu, id)) return 0;
    if (states && !states->Update(id).Enabled()) return 0;
    return id;
}

bool ChooseColor(uint32_t& colorref)
{
    if (!g_uiHost) return false;
    uint32_t c = colorref & 0x00FFFFFFu;
    if (!g_uiHost->RunColorDialog(c, nullptr)) return false;
    colorref = c & 0x00FFFFFFu;
    return true;
}

bool ChooseColor(uint32_t& colorref, uint32_t (&customColors)[16])
{
    if (!g_uiHost) return false;
    uint32_t c = colorref & 0x00FFFFFFu;
    uint32_t custom[16];
    for (int i = 0; i < 16; ++i) custom[i] = customColors[i] & 0x00FFFFFFu;
    if (!g_uiHost->RunColorDialog(c, custom)) return false;
    colorref = c & 0x00FFFFFFu;
    for (int i = 0; i < 16; ++i) customColors[i] = custom[i] & 0x00FFFFFFu;
    return true;
}

bool ChooseFont(FontChoice& font)
{
    if (!g_uiHost) return false;
    FontChoice f = font;
    if (!g_uiHost->RunFontDialog(f)) return false;
    if (f.pointSize <= 0) f.pointSize = font.pointSize > 0 ? font.pointSize : 10;
    if (f.pointTenths <= 0) f.pointTenths = f.pointSize * 10;
    font = f;
    return true;
}

bool UiHost::CreateModelessDialog(Dialog& dialog)
{
    dialog.AttachSurface(nullptr);
    dialog.Initialize();
    return true;
}

void UiHost::DestroyModelessDialog(Dialog& dialog) { dialog.AttachSurface(nullptr); }

} // namespace qrx::platform
