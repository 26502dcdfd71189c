// qrx-record-cli: runs one operation of a series parameter record from the command line and
// prints what happened, for tests and for looking at a record without the program around it.
//
//   qrx-record-cli <Record> <op> [field=value ...]   (a value may be a model name: m_iModel=Sm20) [--env key=value ...]
//                  [--dialog ok|cancel|<result> [member=value ...]] [--show [--grab file.png]]
//
// ops: check (CheckParameters), edit (EditParameters), sens, sens2 .. sens8 (the channel's
// SetSensitivityIndex), store (records that store into channel slots). --env sets the
// settings the checks read: dataLength, fastComPort, dataPointInterval, and busy=n marks
// channel n (1..8) of a multi-channel instrument busy. Without --show the dialog of an edit
// is a stand-in that ends as --dialog says (OK by default) with the members given
// ("name[i]" for element i of an array member); --show runs the real dialog (and --grab
// saves its picture and closes it as Cancel). Message boxes are printed, never shown, so a
// run never waits on one, with or without --show.
//
// Output, one item a line: "class <name>" and "given <member> = <value>" for the dialog an
// edit opens, "note <text>" for what the dialog runner noted, "box <caption>: <text>" (with
// "beep" before a box that beeped) for every message, "result <n>" for an edit, then
// "<field> = <value>" for every field of the record afterwards and "<name> = "<text>"" for
// its text fields. Exit code 0 after an operation that ran, 1 when the record reported a
// failure (the box of a technique id it has no case for); errors in the command line go to
// `err` with exit code 2.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qrx {

// Runs the command line `args` (without the program name). Returns the exit code.
int RunRecordCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Whether `args` ask for the real dialog (--show): the caller runs RunRecordCli under the Qt
// host then.
bool RecordCliWantsShow(const std::vector<std::string>& args);

} // namespace qrx
