// Where the program keeps the files that a desktop program keeps beside its executable
// (profile, configuration, retrieve file, help), and the default data folder.
//
// The program base is $QRX_HOME when set, else $XDG_CONFIG_HOME/qrx, else ~/.config/qrx; it is
// created on first use. The program's code derives file names from a "module path" inside
// it, ProgramBase()/qrx.exe, by replacing the extension, so qrx.ini, qrx.cfg, qrx.tmp,
// qrx.chm and qrx.hlp all sit in the program base. Nothing is cached: tests change
// QRX_HOME between cases.
#pragma once

#include <string>
#include <string_view>

namespace qrx::platform {

// The folder, created when missing (a creation failure still returns the name; the first
// write there reports it).
std::string ProgramBase();
// ProgramBase()/qrx.exe: never a real file, only the name the others are derived from.
std::string ModulePath();
// ProgramBase()/qrx: the module path cut before its extension.
std::string ModuleStem();
// The module path with its extension (from the last "." of the file name, never of a
// folder) replaced: ModulePathWithExtension(".ini") is ProgramBase()/qrx.ini. An
// extension given without its dot gets one.
std::string ModulePathWithExtension(std::string_view extension);
// Everything from the last "." of the file name in `path` replaced by `extension`; a file
// name without "." gets the extension appended.
std::string ReplaceExtension(std::string_view path, std::string_view extension);
// A mkstemp template for the temporary file a save writes before it renames it over `path`: in
// the same folder (so the rename replaces the file at once) under a short name of its own, so
// that a file whose name is as long as the folder allows still gets one ("a/b.bin" gives
// "a/.qrx-XXXXXX"; a path with no folder gives "./.qrx-XXXXXX").
std::string SaveTempTemplate(std::string_view path);
// Creates that temporary file for a save of `path`, open for writing, with the permissions the
// saved file is to have: those of the file it replaces (0600 stays 0600), else those of any new
// file (0666 less the umask). Every save that renames a temporary over its file makes the
// temporary here. The descriptor, with the temporary's name in `tempName`; -1 when no
// temporary can be made (the folder is missing or not writable, or its permissions cannot be
// set, and then no temporary is left).
int CreateSaveTemp(std::string_view path, std::string& tempName);
// The file name of `path`: what follows its last '/' (all of it when there is none). A backslash is a
// character of a name on this system ("R\D 1.bin"), never a folder separator.
std::string FileNamePart(std::string_view path);
// `path` cut before the first '.' of its file name, when that '.' is not the name's first
// character; dots in folder names ("~/.local", "/home/a.b") stay.
std::string CutAtFirstDotOfName(std::string_view path);
// `path` with "-n" put before the extension of its file name: "/a.b/out.pdf", 2 gives
// "/a.b/out-2.pdf"; a name without extension gets "-n" at its end.
std::string NumberedFileName(std::string_view path, int n);

std::string IniPath();      // qrx.ini, the profile
std::string ConfigPath();   // qrx.cfg, the binary configuration file
std::string RetrievePath(); // qrx.tmp, the last acquired data
// The help file for ".chm" or ".hlp": the module-derived name when that file exists, else
// the same name in HelpFolder() when it exists there, else the module-derived name (which
// the caller then reports as missing).
std::string HelpPath(std::string_view extension);

// ProgramBase()/help when it exists; else the help installed with the program, beside the
// executable ("help") or in "../share/qrx/help"; else ProgramBase()/help.
std::string HelpFolder();
// The folder holding the running executable (empty when it cannot be told).
std::string ExecutableFolder();

// The user's home folder ($HOME, else the password database, else "/").
std::string HomeFolder();
// The default data folder: ~/Documents/qrx when it exists, else the home folder.
std::string DefaultDataFolder();
// The folder a file dialog starts in: `folder` (the data folder setting, which follows the
// last file opened or saved) when it is an existing folder, else DefaultDataFolder().
std::string DataFolderOrDefault(const std::string& folder);

} // namespace qrx::platform
