#include "platform/ui/ui_host.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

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

namespace {

// `name` taken in `folder`, with the home folder for a leading "~".
std::string TypedPath(const std::string& folder, const std::string& name)
{
    if (name == "~" || name.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        if (home && *home) return std::string(home) + name.substr(1);
    }
    if (!name.empty() && name.front() == '/') return name;
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The suffix goes to a name without a '.' in its last part that is no folder.
std::string WithSuffix(const std::string& path, const std::string& suffix)
{
    if (suffix.empty()) return path;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return path;
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + "." + suffix;
}

// The names of `"a" "b" ...`: quoted names with nothing but blanks between them; empty when
// the text has another form.
std::vector<std::string> QuotedList(const std::string& text)
{
    std::vector<std::string> names;
    size_t i = 0;
    for (;;) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i == text.size()) break;
        if (text[i] != '"') return {};
        const size_t end = text.find('"', i + 1);
        if (end == std::string::npos) return {};
        names.push_back(text.substr(i + 1, end - i - 1));
        i = end + 1;
    }
    return names;
}

} // namespace

std::vector<std::string> TypedFilePaths(const std::string& folder, const std::string& text, bool several,
                                        const std::string& suffix)
{
    if (text.empty()) return {};
    const std::string whole = WithSuffix(TypedPath(folder, text), suffix);
    std::error_code ec;
    if (!several || std::filesystem::exists(whole, ec)) return {whole};
    const std::vector<std::string> names = QuotedList(text);
    std::vector<std::string> paths;
    for (const std::string& name : names)
        if (!name.empty()) paths.push_back(WithSuffix(TypedPath(folder, name), suffix));
    return paths.empty() ? std::vector<std::string>{whole} : paths;
}

std::string FileNameLimitText(const std::string& path)
{
    namespace fs = std::filesystem;
    // The limits of the file system that would hold the file: those of the nearest folder on
    // the way that exists.
    std::error_code ec;
    fs::path folder = fs::path(path).parent_path();
    while (!folder.empty() && !fs::is_directory(folder, ec) && folder != folder.parent_path())
        folder = folder.parent_path();
    const std::string where = folder.empty() ? std::string(".") : folder.string();
    long nameMax = pathconf(where.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    long pathMax = pathconf(where.c_str(), _PC_PATH_MAX);
    if (pathMax <= 0) pathMax = PATH_MAX;
    // The limits count bytes: a character beyond ASCII takes two to four of them.
    const auto count = [](const std::string& s) {
        const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        return std::to_string(s.size()) + (ascii ? " characters" : " bytes");
    };
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > size_t(nameMax))
        return "The file name is too long: it has " + count(name) + ", and a name in this folder may have at most " +
               std::to_string(nameMax) + ".\nChoose a shorter name.";
    // The longest path counts its closing zero byte.
    if (path.size() + 1 > size_t(pathMax))
        return "The path is too long: it has " + count(path) + ", and the system takes paths of at most " +
               std::to_string(pathMax - 1) + ".\nChoose a shorter name or a folder nearer the top.";
    return "";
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
