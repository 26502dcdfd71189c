// Where the program keeps the files that a desktop program keeps beside its executable
// (profile, configuration, retrieve file, help), and the default data folder.
//
// The program base is $QRX_HOME when set, else $XDG_CONFIG_HOME/qrx, else ~/.config/qrx; it is
// created on first use. The program's code derives file names from a "module path" inside
// it, ProgramBase()/qrx.exe, by replacing the extension, so qrx.ini, qrx.cfg, qrx.tmp,
// qrx.chm and qrx.hlp all sit in the program base. Nothing is cached: tests change
// QRX_HOME between cases.
#pragma once

#include <functional>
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
// The file a save of `path` writes: `path` with its symbolic links followed (a relative link
// from the link's own folder), so that a save through a link writes the file it points at and
// the link stays a link. A link to a file not there yet gives that file's name. `path` itself
// when it is no link; empty when the links go round in a circle or more than 40 deep, or when
// one of them is a link the system would not follow either: one in a folder every user may
// write and whose sticky bit is set (/tmp), owned neither by this user (the effective one) nor
// by the folder's owner.
std::string SaveTarget(std::string_view path);

// A save in progress: the temporary file beside the file it is to replace.
struct SaveTemp {
    int fd = -1;        // open for writing; -1 when no temporary was made
    std::string name;   // the temporary
    std::string target; // the file the save writes (SaveTarget of the name given)
    // The file replaced belonged to another user or group than the saver's, and the saver may
    // not give the new file that owner or group (only the superuser gives a file away, and a
    // group only to its members): the new file is the saver's, or has the saver's group.
    bool ownerKept = true;
    bool groupKept = true;
    int error = 0; // the errno of a failure
};

// Starts a save of `path`: makes the temporary file in the folder of the file the name stands
// for, open for writing, with the owner, group and permissions the saved file is to have. A
// file that is there keeps its owner, group and permissions where the saver may keep them
// (where the group cannot be kept, its rights are cut to what every user has, and a file that
// changes hands loses its set-id bits); a new file gets 0666 less the umask. The temporary is
// created open to no one but its owner and given its final rights before anything is
// written, so the data are never readable by more users than the file's.
// No temporary (fd -1, `error` set, nothing left behind) when the file there is no regular
// file or may not be written by this user (EACCES; EROFS on a read-only file system), when the folder is missing or not writable, or the links cannot be
// followed (ELOOP; EACCES for a link SaveTarget refuses to follow). Every save that renames a
// temporary over its file starts here.
SaveTemp BeginSave(std::string_view path);
// Ends a save begun by BeginSave: flushes and closes the temporary and renames it over its
// target, then flushes the folder. False (the temporary removed, the old file as it was) when
// any of it fails; `error` is then set. The descriptor is closed either way.
bool CommitSave(SaveTemp& save);
// Gives up a save: closes and removes the temporary; the old file stays as it was.
void AbandonSave(SaveTemp& save);
// The system's reason for a save refused with `error` (an errno: "Permission denied"); "" for 0.
std::string SaveRefusalReason(int error);
// What a refused save says: the writer's own `message` as it is, then "File: " and `path`
// (unless `path` is empty: the message names the file already), then the system's reason for
// `error` on a line of its own. Every save that tells the user it was refused says it so.
std::string SaveRefusalText(std::string_view message, std::string_view path, int error);
// For tests: called with each temporary's descriptor and name the moment it is created, before
// it gets its owner, group and rights; none when `hook` is empty.
void SetSaveTempCreatedHook(std::function<void(int fd, const std::string& name)> hook);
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
