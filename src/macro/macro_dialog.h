// The Macro Command dialog (template 164): an editor for a macro with buttons that read it
// from a file, save it to a file, test it with the macro checker and run it. Its owner hands
// in the last macro text and the data folder and takes back the text, the folder and the
// request to run. Built without a window, the same class reads a macro file for a run
// named on the command line.
#pragma once

#include <cstdint>
#include <string>

#include "macro/macro_checker.h"
#include "macro/macro_file.h"
#include "platform/profile/profile.h"
#include "platform/ui/dialog.h"

namespace qrx {

inline constexpr int IDD_MACRO = 164;
inline constexpr int kIdMacroEdit = 308;
inline constexpr int kIdMacroRead = 309;
inline constexpr int kIdMacroSave = 310;
inline constexpr int kIdRunMacro = 312;
inline constexpr int kIdMacroTest = 1450;
inline constexpr int kIdRunOnOK = 1713;

// Run on OK: kept in the profile, section "CMacro", key "RunOnOK".
extern int32_t g_bMacroRunOnOK;

inline constexpr const char* kMacroFileFilter = "Macro Files (*.mcr) |*.mcr|Text Files (*.txt)|*.txt||";
inline constexpr const char* kMacroTestSucceeded = "Macro test succeeded.";
inline constexpr const char* kCannotOpenForRead = "Can not open file for read.";
inline constexpr const char* kCannotOpenForWrite = "Can not open file for write.";
inline constexpr const char* kMacroTooLongToSave =
    "The macro is too long to be saved: a macro file holds at most 262,143 bytes of text, "
    "each line end taking two.";

platform::DialogTemplate MacroDialogTemplate();

class CMacro : public platform::Dialog, public CMacroChecker {
public:
    explicit CMacro(MacroFileProbe* probe = nullptr);

    bool OnInitDialog() override;
    // With Run on OK checked the three checks run first; a failure keeps the dialog open,
    // success asks for a run. Then the text and the option are stored and the dialog closes.
    void OnOK() override;
    // Run Macro: the checks, then a run request and OK.
    void OnRunMacro();
    // Test: the checks, then "Macro test succeeded.".
    void OnTest();
    // Read: an ".mcr" or ".txt" file into the editor; any other extension is error 7.
    void OnReadFile();
    // Save: the editor's text to an ".mcr" or ".txt" file through a temporary file.
    void OnSaveFile();

    // Reads the file into the editor (toEditor nonzero) or into m_strMacroText; the ".mcr"
    // form when `extension` is "mcr" in any case. 1 when read; else 0 after "Can not open
    // file for read." or error 7, and nothing changed.
    int ReadMacroFile(const std::string& path, const std::string& extension, int toEditor);
    size_t TransferBytes(char* buffer, size_t count) { return m_file.TransferBytes(buffer, count); }

    // The three checks on the editor's text; 1 when all accept.
    int CheckEditorText();

    static void LoadSettings(platform::Profile& profile);
    static void SaveSettings(platform::Profile& profile);

    std::string m_strMacroText; // in from and out to the owner (edit 308)
    MacroByteTransfer m_file;   // the file being read or written
    int32_t m_bRunRequested = 0;

private:
    void LimitEditorText();
};

} // namespace qrx
