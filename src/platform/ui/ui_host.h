// The user-interface host: one object, installed once, that shows what the program asks
// for (modal dialogs, message boxes, file dialogs, the main frame, cursors, help pages,
// clipboard images, print dialogs). The Qt host shows real windows; the scripted host used
// by tests answers from a script and records everything.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/frame.h"
#include "platform/ui/message_box.h"

namespace qrx::platform {

class Dialog;
class MainFrame;

// ---- File dialogs -------------------------------------------------------------------

// One file type of a file dialog. The dialog hands back which type was chosen by its
// position in the request's list, whatever the window system does to the name (blanks
// trimmed, the patterns added in parentheses): callers may give names as they like.
//
// The file dialogs with more than one type, and what the type chosen does:
//   File > Open (bin, txt, csv, all files): a typed name that names no file takes the
//     type's extension (".bin" for all files); ".txt" and ".csv" are imported as text.
//   File > Save As (bin, txt, csv, all files): the ".bin" file is written for every type;
//     txt and csv also write the listing (with tabs as set, with commas) at the chosen name.
//   File > Delete (bin, txt, mcr, sim, xy, cal, sa, rep, td, all files): the type only
//     picks the files listed; whatever is chosen is deleted.
//   Macro Read and Save (mcr, txt): reading goes by the chosen file's own extension; a
//     name saved without one takes the chosen type's.
//   Motor macro Read (mcr, txt): as the macro's Read.
// Every other file dialog offers one type and checks the chosen name's extension itself.
// tests/app/file_dialog_window_test.cpp drives each of them through the real dialog.
struct FileFilter {
    std::string name;     // "Data Files (*.bin)"
    std::string patterns; // "*.bin" or "*.txt;*.csv"
    // The extension (no dot) a name typed without one gets while this type is chosen;
    // empty: the request's defaultExtension.
    std::string extension{};
};

struct FileDialogRequest {
    bool save = false;
    std::string title; // empty: "Open" / "Save As"
    std::vector<FileFilter> filters;
    int filterIndex = 0;          // 0-based filter chosen at the start
    std::string defaultExtension; // without the dot; added to a typed name without one
    std::string initialFolder;
    std::string initialName;
    bool multiSelect = false;
    bool overwritePrompt = true; // save: ask before replacing a file
    bool fileMustExist = true;   // open: only existing files
    // One optional check box below the file list ("Override"): its caption (empty: none)
    // and its state when the dialog opens.
    std::string checkBox;
    int checkBoxState = 0;
};

struct FileDialogResult {
    bool ok = false;                // false: cancelled
    std::vector<std::string> paths; // one unless multi-select
    int filterIndex = 0;            // 0-based filter in use when the user closed it
    int checkBoxState = 0;          // the check box's state when the user closed it
    bool checkBoxSet = false;       // scripted answers: the answer gives checkBoxState

    const std::string& Path() const; // the first path, or ""
};

// A filter string of the form "Data (*.bin)|*.bin|All Files (*.*)|*.*||" as a list.
std::vector<FileFilter> ParseFilterString(const std::string& filter);
// Adds the default extension to a name that has none (the save dialog's rule).
std::string ApplyDefaultExtension(const std::string& path, const std::string& extension);
// The default extension while filter `filterIndex` is chosen: that type's own, else the
// request's defaultExtension.
std::string DefaultExtensionFor(const FileDialogRequest& request, int filterIndex);
// The names as a file dialog shows them: blanks trimmed and runs of blanks made one, and
// " (patterns)" added to a name that does not end in its own patterns in parentheses
// (the window system reads a type's patterns from those parentheses).
std::vector<std::string> FilterDisplayNames(const std::vector<FileFilter>& filters);
// The position in `names` of the type that a file dialog calls `shown`: letter case and
// blanks do not count, and a name handed back without its patterns still matches. The
// first of equal names; -1 when none matches.
int MatchFilterName(const std::vector<std::string>& names, const std::string& shown);

// The paths that the text typed in a file dialog's name box names, each with `suffix` (no
// dot) added to a name without a '.' that is not a folder. A relative name is taken in
// `folder`, "~" and "~/..." in the home folder. A Linux name may hold '"': a dialog of one file
// takes the whole text as one name; a dialog of several takes `"a.bin" "b.bin"` (the form the
// dialog writes when several files are chosen in its list) as a list of names, unless the
// whole text names an existing file. Empty text: no path.
std::vector<std::string> TypedFilePaths(const std::string& folder, const std::string& text, bool several,
                                        const std::string& suffix);

// Why the file system cannot hold a file at `path`: a message naming the limit that its name
// (the longest name its folder takes, NAME_MAX) or the whole path (PATH_MAX) goes beyond.
// Empty when both fit.
std::string FileNameLimitText(const std::string& path);

FileDialogResult RunFileDialog(const FileDialogRequest& request);

// ---- Cursors -------------------------------------------------------------------------

// UpArrow: an arrow pointing up; None: no cursor shown; Custom: a picture of the program's
// own (SetCursorImage); Help: the help pointer.
enum class CursorShape { Arrow, Wait, Cross, IBeam, SizeAll, SizeWE, SizeNS, Hand, UpArrow, None, Custom, Help };

// A cursor picture of the program's own: width x height pixels, row by row, 0xAARRGGBB
// (alpha 0 is transparent), with the hot spot that points.
struct CursorImage {
    int id = 0; // the program's name for the picture
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint32_t> argb;
};

// Sets the cursor over the program's windows.
void SetCursor(CursorShape shape);
// Sets a picture of the program's own as the cursor (CurrentCursor() is then Custom).
void SetCursorImage(const CursorImage& image);
CursorShape CurrentCursor();
// The picture of the Custom cursor (id 0 when none was set).
const CursorImage& CurrentCursorImage();

// The wait cursor for the lifetime of the object (nests; the last one restores the arrow).
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// ---- Help ----------------------------------------------------------------------------

// The folder of the HTML help pages; page of context id n: <folder>/<n>.html (decimal),
// else <folder>/index.html.
void SetHelpFolder(const std::string& folder);
const std::string& ActiveHelpFolder();
std::string HelpPagePath(uint32_t contextId); // "" when neither page exists
// Opens the page of the context id; false when there is no page (nothing is shown).
bool ShowHelpTopic(uint32_t contextId);
// A dialog's Help button asks through here. The program installs its own route (the main
// frame's, which names a missing help file in a box); without one the page opens directly.
// An empty handler removes the route.
void SetHelpRequestHandler(std::function<void(uint32_t contextId)> handler);
void RequestHelp(uint32_t contextId);

// ---- Clipboard ------------------------------------------------------------------------

// An image handed to the clipboard. The drawing backend that made it implements this; the
// host takes the native image when it knows it, else copies the pixels.
class ClipboardImage {
public:
    virtual ~ClipboardImage() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Pixels as 0xAARRGGBB, rows top to bottom; false when not available.
    virtual bool ReadPixels(std::vector<uint32_t>& argb) const = 0;
    // The toolkit's own image object (a QImage* for the Qt backend), or nullptr.
    virtual const void* NativeImage() const { return nullptr; }
};

bool CopyImageToClipboard(const ClipboardImage& image);

// ---- Printing -------------------------------------------------------------------------

struct PrintSettings {
    std::string printerName; // empty: the default printer
    std::string outputFile;  // non-empty: print into this PDF file
    int copies = 1;
    int fromPage = 1;
    int toPage = 1;
    int minPage = 1;
    int maxPage = 1;
    bool landscape = true;
    bool pageRange = false; // the user chose a range
};

// The target that a print or preview pass draws on. The drawing backend builds its device
// context from NativePrinter() (a QPrinter* in the Qt host).
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    virtual int DotsPerInchX() const = 0;
    virtual int DotsPerInchY() const = 0;
    virtual int PageWidthDots() const = 0;
    virtual int PageHeightDots() const = 0;
    virtual bool NewPage() = 0; // before every page but the first
    virtual void* NativePrinter() = 0;
};

using PrintPagesFn = std::function<bool(PrintTarget& target, const PrintSettings& settings)>;

// The print dialog: true when the user accepted; `settings` then holds the choice.
bool ShowPrintDialog(PrintSettings& settings);
// The printer, orientation and copies chosen with File > Print Setup, kept for the session:
// every print and print preview starts from these (without a page range).
PrintSettings& PrinterSetup();
// Print Setup: the print dialog on the kept choice; OK keeps the new choice.
bool RunPrinterSetup();
// Prints with the settings (no dialog); `draw` draws every page.
bool PrintDocument(const PrintSettings& settings, const PrintPagesFn& draw);
// Print preview: shows the pages that `draw` draws; returns when the preview is closed.
bool ShowPrintPreview(const PrintSettings& settings, const PrintPagesFn& draw);

// ---- Popup menus, colour and font dialogs ------------------------------------------------

// Shows a context menu at a screen point and returns the chosen command id (0: none). With
// a router, the items show the states of its update handlers (and disabled ones cannot be
// chosen). The command is not run: the caller does what the id asks.
int TrackPopupMenu(const Menu& menu, int screenX, int screenY, const CommandRouter* states = nullptr);

// Colours as COLORREF values: 0x00BBGGRR.
bool ChooseColor(uint32_t& colorref);
// The colour dialog opened in full with the 16 custom colours of the caller: it starts at
// `colorref` and shows `customColors` in its custom colour table, which the user may edit.
// On OK the chosen colour and the table as the user left it are written back (the high byte
// of each cleared); on Cancel neither changes. False without a host or on Cancel.
bool ChooseColor(uint32_t& colorref, uint32_t (&customColors)[16]);

struct FontChoice {
    std::string face = "Arial";
    int pointSize = 10;
    int weight = 400; // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint32_t color = 0;  // text colour (COLORREF 0x00BBGGRR)
    int pointTenths = 0; // size in tenths of a point (0: pointSize x 10)
};
bool ChooseFont(FontChoice& font);

// ---- The host -------------------------------------------------------------------------

class UiHost : public MessageBoxHost {
public:
    // Shows the dialog modally: attach a surface (or none), Initialize(), run until the
    // dialog is no longer open, detach; returns dialog.Result().
    virtual int RunModalDialog(Dialog& dialog) = 0;
    // Shows the dialog modeless and returns at once: attach a surface (or none),
    // Initialize(), show it; it stays until DestroyModelessDialog. Control changes appear
    // when events are pumped. Base: no window, the dialog only initialises.
    virtual bool CreateModelessDialog(Dialog& dialog);
    // Takes the modeless window down and detaches its surface.
    virtual void DestroyModelessDialog(Dialog& dialog);
    virtual FileDialogResult ShowFileDialog(const FileDialogRequest& request) = 0;
    virtual void SetCursorShape(CursorShape shape) = 0;
    // A picture cursor; hosts that cannot show one show the arrow.
    virtual void SetCursorPicture(const CursorImage& image)
    {
        (void)image;
        SetCursorShape(CursorShape::Arrow);
    }
    virtual bool OpenHelpPage(const std::string& path, uint32_t contextId) = 0;
    virtual bool SetClipboardImage(const ClipboardImage& image) = 0;
    virtual bool RunPrintDialog(PrintSettings& settings) = 0;
    virtual bool RunPrint(const PrintSettings& settings, const PrintPagesFn& draw) = 0;
    virtual bool RunPrintPreview(const PrintSettings& settings, const PrintPagesFn& draw) = 0;
    virtual int RunPopupMenu(const Menu& menu, int screenX, int screenY, const CommandRouter* states) = 0;
    // `customColors`: the 16 custom colours to show and edit in place, or nullptr (the
    // host's own table); the dialog opens in full when they are given.
    virtual bool RunColorDialog(uint32_t& colorref, uint32_t* customColors) = 0;
    virtual bool RunFontDialog(FontChoice& font) = 0;
    // Shows the main frame (menus, toolbars, status bar, MDI children); the frame stays
    // the caller's.
    virtual bool ShowMainFrame(MainFrame& frame) = 0;
    // The frame is being destroyed: the host lets go of it (and of its windows).
    virtual void MainFrameDestroyed(MainFrame& frame) { (void)frame; }
    // Runs the main loop until Quit; the scripted host returns at once.
    virtual int RunEventLoop() = 0;
    virtual void Quit(int exitCode) = 0;
};

// Installs the host (not owned; nullptr removes it). It also becomes the message box host.
void SetUiHost(UiHost* host);
UiHost* GetUiHost();

} // namespace qrx::platform
