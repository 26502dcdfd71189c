// The step every path goes through that puts a new data set in the present arrays' place: a
// run (also of a series, the multiplexer, a macro, each followed by auto-save when it is on),
// a retrieve and the multi-electrode retrieve, channel selection, a CV simulation, an approach
// curve, the impedance simulation result, a text import, an opened file; and a Fourier
// spectrum taken with override, which keeps the processing history of the data it came from.
//
// What the present data hold, and what each path does with it ("step": this step clears it;
// "own": the path writes its own; "kept": the user's setting, which stays):
//
//   held for the data                   run  retrieve channel CV sim approach imp sim import open
//   X, Y [0, n): first curve            own  own      own     own    own      own     own    own
//   X, Y [n, 2n) ...: further curves    own  own      step    step   step     own(1)  own    own
//   X, Y past the new extent            step step     step    step   step     step    step   step
//   Y2: QCM resistance (third signal)   step step     step    step   step     step    step   own
//   point state (technique 43)          step step     own(2)  step   step     step    step   own
//   fourth signal, extra points apart   step step     step    step   step     step    step   own
//   layout words (below)                own  own      step(3) step   step     step    own    own
//   point and extra counts              own  own      own     own    own      own     own    own
//   labels, file lists, mechanism,      kept kept     kept    kept   kept     kept    kept   own(4)
//   circuit, header and note texts,
//   peak options
//
// (1) Z' then Z'', with the frequencies again behind the first part, as a measured spectrum.
// (2) The channel store keeps every channel's X, Y and point state in arrays of its own (the
//     present data's arrays are copies), so no path here writes a channel's values.
// (3) The channel's own extra points set option 55 again; the channel store holds nothing of
//     the other layout words.
// (4) Simulated or fitted CV data bring their mechanism, simulated or fitted impedance data
//     their circuit, and a file its labels and file lists (the run command clears the file
//     lists itself).
//
// The layout words of the present set that this step clears, each describing a part of the
// arrays, are: second channel (36), auxiliary signal (54), extra data (55), QCM frequency
// (57), QCM resistance (58), unsegmented (61), fitted curve (5), the processing history
// (8..25; 23 a Fourier spectrum, 19 and 24 stored X values) and the extra point count. A
// path then sets those its data carry: the run from its engine, a file or text from what it
// stores. The words of one technique's own layout (DPA dual, full DDPA, the noise mode, the
// step ends) are that technique's dialog choices, which its run follows and its files store.
//
// What a run does follows its own set-up, never a layout word: chronopotentiometry records
// its second signal for the dialog's "Ext Voltage" or "Current Control" only.
//
// What names the data and where Save puts them belong to the data set as well: the window's
// title (its tab and the plot's "File: " line), the data's file name m_strDataFileName, the
// file Save As offers (m_strLastDataPath, else the window's path name m_strFilePath) and
// m_bDataSaved. By path and by command that empties the data:
//
//   path or command                     title shown              file names   m_bDataSaved
//   File > Open (".bin")                the file's name          own          1
//   text import                         the text file's name     own          0
//   run, also of a series (1)           "Run Unsaved"            cleared      0 (2)
//   retrieve, multi-electrode retrieve  "Retrieved Data Unsaved" cleared      0
//   channel with data in the store      the channel's title (3)  cleared      0
//   CV simulation, approach curve,      "Sim Unsaved"            cleared      0
//   impedance simulation result
//   processing with override            its "... Unsaved" name   kept         0
//   impedance fit result beside data    kept                     kept         0
//   channel without data in the store   kept                     kept         kept
//   technique change, Reset Data,       "Empty"                  cleared      1 (nothing
//   macro "tech", Stripping Mode                                              unsaved)
//   File > New                          a new window, "Untitled" none         1
//   a run that measured nothing         kept                     kept         kept
//   a save that wrote its file (4)      the file's name (5)      own          1
//   a command that finds no data        kept                     kept         kept
//
// (1) A series names its data when it ends: after the file that holds the data on display,
//     else "Run Unsaved".
// (2) The save after a run, when it is on, then names them after its file (a save, below).
// (3) "Run Unsaved" for a channel whose slot has no title.
// (4) File > Save and Save As (of every file type: the ".bin" written), the save after a run,
//     the macro's "save", a series' and the multiplexer's files.
// (5) Save As: the file title in capitals; the unattended saves: the file's name.
// Save never writes a data set without points (Save As is greyed then, and File > Save says
// so); an emptied data set is drawn as no data, with no results. A command that finds no data
// changes nothing, their name included.
//
// The data's name after a file has one writer, NameDataAfterFile: File > Open of a ".bin", File
// > Save and Save As (of every type: the window stands for the ".bin" written, which Ctrl+S
// rewrites and Open gives back whole), the save after a run, the macro's "save", and the files
// of a series or of the multiplexer's channels.
//
// Data that exist nowhere else (measured or processed and never saved; the retrieve file does
// not count, as the next run writes over it) are not dropped without a question. Every command
// that replaces or empties them asks as closing does, whatever the override warning says:
//
//   command                              asks                       Cancel
//   Setup > Technique                    before the chooser         nothing changes
//   File > Import Text File              before the file dialog     nothing changes
//   Sim > CV Simulate, approach curve    before the simulation      nothing changes
//   impedance circuit Simulate           before the simulation      nothing changes
//   File > Retrieve, multi-electrode     after the file's checks    nothing changes
//   the first file of an overlay or      before it is read          nothing changes
//   parallel plot
//   Stripping Mode switched              after the dialog           the mode stays
//   Run Experiment                       with the warning on only: repeated runs are the
//                                        everyday way of working
//   a macro's lines                      never: a macro runs unattended and says what it does
//
// File > Open and File > New make a window of their own and drop nothing. Channel selection
// shows another channel of the run, which the channel store keeps; processing with override
// is the user's own step on the data themselves. A run that measured
// nothing (stopped, aborted or its link lost before the first point) leaves the data before,
// their name and their saved state, and says so.
#pragma once

#include <cstddef>
#include <string>

namespace qrx {

// The titles of the table above that name no file.
inline constexpr const char* kRunUnsavedTitle = "Run Unsaved";
inline constexpr const char* kRetrievedTitle = "Retrieved Data Unsaved";
inline constexpr const char* kSimUnsavedTitle = "Sim Unsaved";
inline constexpr const char* kEmptyTitle = "Empty";

// The question before a command replaces present data (MayDropPresentData).
inline constexpr const char* kDataOverriddenText = "Present data will be overridden!";

class CLbDoc;
struct ParamSet;

// Clears what the table above marks "step". `written` values at the front of the raw X and Y
// arrays stay: a retrieve reads its curves there before it knows the file held a run; every
// other path passes 0 and writes its data after this step.
void BeginNewDataSet(CLbDoc& doc, size_t written = 0);

// The layout words of the table above and the extra point count (not the processing
// history): cleared, or copied from one set to another.
void ClearLayoutWords(ParamSet& p);
void CopyLayoutWords(const ParamSet& from, ParamSet& to);

// The data set on display came from no file: the file names of the table above are cleared,
// so Save As offers no earlier file's name and the window no longer stands for that file.
void ForgetDataFile(CLbDoc& doc);

// ForgetDataFile, and `title` is the data's title (m_strTitleText), shown at once in the
// window, its tab and the plot's "File: " line. m_bDataSaved is the caller's.
void NameUnsavedDataSet(CLbDoc& doc, const std::string& title);

// The data on display are those of the file at `path`, just opened or written: the window, its
// tab and the plot's "File: " line show `name` at once, Save As offers `path`, and nothing of
// them is unsaved (m_bDataSaved 1).
void NameDataAfterFile(CLbDoc& doc, const std::string& path, const std::string& name);

// True when dropping the present data needs the unsaved-data question (closing and every
// command of the table above): they are unsaved, and hold points or the override warning is on.
bool DataNeedQuestion(const CLbDoc& doc);

// The question before data that exist nowhere else are replaced or emptied (the table above):
// true when there is nothing to ask (the data are saved; no data and the override warning
// off) or the user answered OK to `question` (a beep, caption "Warning", OK / Cancel).
bool MayDropPresentData(CLbDoc& doc, const std::string& question);

// Empties the present data set (Stripping Mode switched): no points in either set, the step
// above, plain plot modes, the title "Empty", no file names, nothing unsaved; the views are
// redrawn, so no plot or result of the data before stays on display.
void EmptyDataSet(CLbDoc& doc);

} // namespace qrx
