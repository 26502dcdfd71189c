// The options of a run that change what it records or how its parameters read back, as rows
// of the tables that follow a run's data down each path (the listing after the run, Save and
// Open, Retrieve, Save As Text and Import). The rows are read from the program itself, not
// written by hand:
// - every control of a chooser technique's parameter dialog that sets an option: each check
//   box turned the other way, each other button of a radio group, each other item of a list
//   (the sensitivity lists apart), and the step, segment or cycle count at 1 to 5 where the
//   field takes it; the dialog is opened by Setup > Parameters and read as it stands;
// - each channel, electrode, auxiliary-signal and noise switch of the macro table that changes
//   the loop the dispatcher plans for a technique or its auxiliary word, where its dialog has
//   no control for it;
// - each flag a check box of any chooser dialog sets, left set when the technique is changed
//   (the technique chooser keeps the flags), where the technique's own dialog has no control for
//   it and the flag changes its planned loop or its auxiliary word.
// A row is applied to the short run of its technique (short_runs.h) as the user would: the
// dialog opened and changed and closed with OK, the macro line executed, the flag set in the
// record that the dialogs edit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "link/protocol_constants.h"
#include "macro/macro_commands.h"
#include "macro/macro_executor.h"
#include "platform/scripted/scripted_host.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_executor.h"
#include "run/short_runs.h"
#include "techniques/dialogs/ac_dialogs.h"
#include "techniques/dialogs/amperometric_dialogs.h"
#include "techniques/dialogs/control_ids.h"
#include "techniques/dialogs/field_rows.h"
#include "techniques/dialogs/galvanostatic_dialogs.h"
#include "techniques/dialogs/impedance_dialogs.h"
#include "techniques/dialogs/probe_dialogs.h"
#include "techniques/dialogs/pulse_dialogs.h"
#include "techniques/dialogs/step_dialogs.h"
#include "techniques/dialogs/sweep_dialogs.h"
#include "techniques/param_sm_d.h"
#include "techniques/technique_id.h"

namespace qrx::test {

enum class OptionSource { Dialog, Macro, Carried };

// One control of a technique's dialog that sets an option: its kind, id and label, the
// record field it copies (none for a control the dialog handles itself), its range, the value
// it shows at open, and the buttons of a radio group or the items of a list.
struct OptionControl {
    RowKind kind = RowKind::Check;
    int id = -1;
    std::string label;
    RecordField record;
    double min = 0, max = 0;
    int open = 0;
    std::vector<std::pair<int, std::string>> choices; // radio: button id and label; list: position and item
};

struct RunOption {
    std::string name; // the row's test name
    int technique = 0;
    OptionSource source = OptionSource::Dialog;
    OptionControl control; // Dialog: the control and the value it is given
    int value = 0;         // check state, radio button id, list position or count
    std::string line;      // Macro: the line
    int ParamSmFields::*flag = nullptr; // Carried: the record flag set to 1
};

// A label as part of a test name: letters and digits, "_" for the rest.
inline std::string NamePart(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '&') continue;
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
        else if (!out.empty() && out.back() != '_') out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// The sensitivity lists and gains are not options of what a run records: they scale it.
inline bool IsSensitivityField(const RecordField& r)
{
    return r.whole == &ParamSmFields::m_nSensIndex || r.whole == &ParamSmFields::m_nSensIndex2;
}
inline bool IsCountField(const RecordField& r)
{
    return r.real == &ParamSmFields::m_fSegments || r.real == &ParamSmFields::m_fCycles;
}

// A record field a dialog copies, with its control's label.
struct DialogField {
    std::string label;
    RecordField record;
};

// The option controls of a dialog made from a table of fields F, as it stands open, and every
// record field it copies.
template <class F>
bool ReadOptionControls(platform::Dialog& d, std::vector<OptionControl>& out, std::vector<DialogField>& fields)
{
    auto* table = dynamic_cast<CTableDialog<F>*>(&d);
    if (!table) return false;
    const std::vector<FieldRow<F>>& rows = table->Table().rows;
    std::string group; // the caption of the group box around the row
    for (size_t k = 0; k < rows.size(); ++k) {
        const FieldRow<F>& r = rows[k];
        if (r.kind == RowKind::Group) group = r.label;
        if (r.kind == RowKind::EndGroup) group.clear();
        if (r.record.Named()) fields.push_back({r.label.empty() ? std::to_string(r.id) : r.label, r.record});
        if (r.order <= 0 || r.id < 0 || r.hidden || IsSensitivityField(r.record)) continue;
        if (r.id == kIdSens || r.id == kIdSens2) continue;
        OptionControl c;
        c.kind = r.kind;
        c.id = r.id;
        c.label = r.label;
        c.record = r.record;
        c.min = r.min;
        c.max = r.max;
        platform::Control item = d.Item(r.id);
        if (!item.Exists() || !item.IsEnabled()) continue;
        switch (r.kind) {
        case RowKind::Check: c.open = item.GetCheck(); break;
        case RowKind::Radio:
            // A radio group is named by its box.
            if (!group.empty()) c.label = group;
            c.choices.push_back({r.id, r.label});
            for (size_t j = k + 1; j < rows.size() && rows[j].kind == RowKind::RadioNext; ++j)
                c.choices.push_back({rows[j].id, rows[j].label});
            c.open = -1;
            for (const auto& [id, label] : c.choices)
                if (d.Item(id).GetCheck()) c.open = id;
            break;
        case RowKind::List:
            c.open = item.GetCurSel();
            for (int i = 0; i < item.GetCount(); ++i) c.choices.push_back({i, item.GetItemText(i)});
            break;
        case RowKind::Whole:
            if (!IsCountField(r.record)) continue;
            c.open = std::atoi(item.GetText().c_str());
            break;
        default: continue;
        }
        out.push_back(c);
    }
    return true;
}

inline void ReadAnyOptionControls(platform::Dialog& d, std::vector<OptionControl>& out, std::vector<DialogField>& f)
{
    ReadOptionControls<SweepFields>(d, out, f) || ReadOptionControls<AmperometricFields>(d, out, f) ||
        ReadOptionControls<StepFields>(d, out, f) || ReadOptionControls<GalvanostaticFields>(d, out, f) ||
        ReadOptionControls<ImpedanceFields>(d, out, f) || ReadOptionControls<AcFields>(d, out, f) ||
        ReadOptionControls<PulseFields>(d, out, f) || ReadOptionControls<ProbeFields>(d, out, f);
}

// The option controls of the parameter dialog of `technique` as Setup > Parameters opens it
// on the technique's short run in `doc` (cancelled: nothing changes). Empty when the technique
// has no dialog.
inline std::vector<OptionControl> DialogOptionControls(CLbDoc& doc, int technique, std::vector<DialogField>& fields)
{
    std::vector<OptionControl> controls;
    SetUpShortRun(doc, technique);
    // A host of its own: a script no dialog took goes with it.
    platform::ScriptedHost host;
    host.Install();
    host.QueueDialog(
        platform::DialogScript().Do([&](platform::Dialog& d) { ReadAnyOptionControls(d, controls, fields); }).Cancel());
    doc.OnParameters();
    return controls;
}

// The record fields of `technique`'s dialog whose values differ between `a` and `b`, named.
inline std::vector<std::string> DifferingFields(const std::vector<DialogField>& fields, CParamSmD& a, CParamSmD& b)
{
    std::vector<std::string> out;
    for (const DialogField& f : fields) {
        const float *fa = f.record.Real(a), *fb = f.record.Real(b);
        const int *ia = f.record.Int(a), *ib = f.record.Int(b);
        std::ostringstream s;
        if (fa && fb && !(*fa == *fb)) s << f.label << " " << *fa << " against " << *fb;
        else if (ia && ib && *ia != *ib) s << f.label << " " << *ia << " against " << *ib;
        if (!s.str().empty()) out.push_back(s.str());
    }
    return out;
}

// The record fields of the present set of `doc`, as the dialogs edit them.
inline CParamSmD RecordOf(const CLbDoc& doc)
{
    CParamSmD r;
    doc.LoadParamRecord(r);
    return r;
}

// What the run reads that the options change: the loop the dispatcher plans, whether it runs
// two channels, and the auxiliary-signal word.
inline std::string PlannedRecording(CLbDoc& doc)
{
    CRunEngine e;
    FillEngineFromDocument(doc, e);
    const DispatchChoice c = PlannedRunLoop(e);
    return std::string(RunLoopName(c.loop)) + (c.twoChannel ? " two channels" : "") +
           (c.probeFlags ? " probe flags" : "") + (e.m_block.I(175) ? " aux" : "");
}

// The macro table's switches of what a run records: the second current, the second electrode
// and its scan, the swapped electrodes, the auxiliary signal and the noise modes.
inline const std::vector<std::string>& RecordingMacroLines()
{
    static const std::vector<std::string> lines = {"i2on", "e2on", "e2scan", "e2dscan", "swapon",
                                                   "auxon", "ecni", "ecne", "ecn2"};
    return lines;
}

// Applies the macro line to the present set of `doc`; false when the line failed.
inline bool ApplyMacroLine(CLbDoc& doc, const std::string& line)
{
    MacroState(doc).m_strLine = line;
    return ExecuteMacroLine(doc) == 1;
}

// Applies row `o` to the short run of its technique set up in `doc`: the dialog opened by
// Setup > Parameters, its control changed and OK pressed; the macro line executed; or the flag
// set in the record. False, with `why`, when the program did not take it.
inline bool ApplyRunOption(const RunOption& o, CLbDoc& doc, platform::ScriptedHost& host, std::string& why)
{
    switch (o.source) {
    case OptionSource::Dialog: {
        platform::DialogScript s;
        switch (o.control.kind) {
        case RowKind::Check: s.Check(o.control.id, o.value); break;
        case RowKind::Radio: s.Check(o.value, 1); break;
        case RowKind::List: s.Select(o.control.id, o.value); break;
        default: s.SetText(o.control.id, std::to_string(o.value)); break;
        }
        s.Ok();
        const size_t before = host.Dialogs().size(), boxes = host.MessageBoxes().size();
        host.QueueDialog(s);
        doc.OnParameters();
        if (host.Dialogs().size() <= before) {
            why = "no dialog opened";
            return false;
        }
        const platform::DialogRecord& r = host.Dialogs()[before];
        if (!r.failedSteps.empty()) {
            why = "the dialog did not take " + r.failedSteps.front();
            return false;
        }
        if (r.result == platform::IDOK) return true;
        why = "the dialog did not close with OK";
        if (host.MessageBoxes().size() > boxes) why += ": " + host.MessageBoxes()[boxes].request.text;
        // The dialog refused a value of the short run (shorter than it takes), not the option:
        // the option goes into the record field the control copies, as OK would copy it.
        if (!o.control.record.Named()) return false;
        CParamSmD record = RecordOf(doc);
        float* real = o.control.record.Real(record);
        int* whole = o.control.record.Int(record);
        int value = o.value;
        if (o.control.kind == RowKind::Radio)
            for (size_t k = 0; k < o.control.choices.size(); ++k)
                if (o.control.choices[k].first == o.value) value = int(k);
        if (real) *real = float(value);
        else if (whole) *whole = value;
        else return false;
        doc.StoreParamRecord(record);
        return true;
    }
    case OptionSource::Macro:
        if (!ApplyMacroLine(doc, o.line)) {
            why = "the macro line \"" + o.line + "\" failed";
            return false;
        }
        return true;
    case OptionSource::Carried: {
        CParamSmD r = RecordOf(doc);
        r.*o.flag = 1;
        doc.StoreParamRecord(r);
        return true;
    }
    }
    return false;
}

// The value name of a dialog row.
inline std::string ValueName(const OptionControl& c, int value)
{
    switch (c.kind) {
    case RowKind::Check: return value ? "on" : "off";
    case RowKind::Radio:
    case RowKind::List:
        for (const auto& [v, label] : c.choices)
            if (v == value) return label;
        return std::to_string(value);
    default: return std::to_string(value);
    }
}

struct RunOptionTable {
    std::vector<RunOption> rows;
    // Each chooser technique's option controls, for the coverage check, and the record fields
    // its dialog copies.
    std::map<int, std::vector<OptionControl>> controls;
    std::map<int, std::vector<DialogField>> fields;
};

// The record flags a check box of some chooser dialog sets.
inline std::vector<int ParamSmFields::*> DialogFlags(const std::map<int, std::vector<OptionControl>>& controls)
{
    std::vector<int ParamSmFields::*> flags;
    for (const auto& [t, list] : controls)
        for (const OptionControl& c : list)
            if (c.kind == RowKind::Check && c.record.whole &&
                std::find(flags.begin(), flags.end(), c.record.whole) == flags.end())
                flags.push_back(c.record.whole);
    return flags;
}

inline bool DialogCopies(const std::vector<OptionControl>& controls, int ParamSmFields::*flag)
{
    for (const OptionControl& c : controls)
        if (c.record.whole == flag) return true;
    return false;
}

// The techniques whose runs measure no point (a step sequence, a square wave generator):
// nothing of theirs goes down a path.
inline bool MeasuresNoPoint(int technique) { return technique == TECH_SSTEP || technique == TECH_SWG; }

// The table, read once from the program.
inline const RunOptionTable& RunOptions()
{
    static const RunOptionTable table = [] {
        RunOptionTable t;
        auto doc = std::make_unique<CLbDoc>();
        doc->m_nModel = kModelNumberSm00; // the model of the run tables' documents
        std::set<std::string> names;
        auto add = [&](RunOption o) {
            std::string name = o.name;
            for (int k = 2; names.count(name); ++k) name = o.name + "_" + std::to_string(k);
            o.name = name;
            names.insert(name);
            t.rows.push_back(std::move(o));
        };
        // A document of its own for each look: the flags a look sets stay in its document.
        auto fresh = [&doc] {
            doc = std::make_unique<CLbDoc>();
            doc->m_nModel = kModelNumberSm00; // the model of the run tables' documents
        };
        for (int tech : ChooserTechniques()) {
            fresh();
            const std::vector<OptionControl> controls = DialogOptionControls(*doc, tech, t.fields[tech]);
            t.controls[tech] = controls;
            for (const OptionControl& c : controls) {
                std::vector<int> values;
                switch (c.kind) {
                case RowKind::Check: values = {c.open ? 0 : 1}; break;
                case RowKind::Radio:
                case RowKind::List:
                    for (const auto& [v, label] : c.choices)
                        if (v != c.open) values.push_back(v);
                    break;
                default:
                    for (int n = 1; n <= 5; ++n)
                        if (n != c.open && (!(c.min < c.max) || (n >= c.min && n <= c.max))) values.push_back(n);
                    // A count that starts above 5: its least.
                    if (c.min > 5 && int(c.min) != c.open) values.push_back(int(c.min));
                    break;
                }
                for (int v : values) {
                    RunOption o;
                    o.technique = tech;
                    o.source = OptionSource::Dialog;
                    o.control = c;
                    o.value = v;
                    o.name = "technique" + std::to_string(tech) + "_" + NamePart(c.label) + "_" +
                             NamePart(ValueName(c, v));
                    add(o);
                }
            }
        }
        const std::vector<int ParamSmFields::*> flags = DialogFlags(t.controls);
        for (int tech : ChooserTechniques()) {
            if (MeasuresNoPoint(tech)) continue;
            fresh();
            SetUpShortRun(*doc, tech);
            const std::string plain = PlannedRecording(*doc);
            for (const std::string& line : RecordingMacroLines()) {
                fresh();
                SetUpShortRun(*doc, tech);
                if (!ApplyMacroLine(*doc, line) || PlannedRecording(*doc) == plain) continue;
                RunOption o;
                o.technique = tech;
                o.source = OptionSource::Macro;
                o.line = line;
                o.name = "technique" + std::to_string(tech) + "_macro_" + line;
                add(o);
            }
            for (int ParamSmFields::*flag : flags) {
                if (DialogCopies(t.controls[tech], flag)) continue;
                fresh();
                SetUpShortRun(*doc, tech);
                CParamSmD r = RecordOf(*doc);
                if (r.*flag) continue;
                r.*flag = 1;
                doc->StoreParamRecord(r);
                if (PlannedRecording(*doc) == plain) continue;
                RunOption o;
                o.technique = tech;
                o.source = OptionSource::Carried;
                o.flag = flag;
                // The flag's name: the label of a check box that sets it.
                std::string label;
                for (const auto& [other, list] : t.controls)
                    for (const OptionControl& c : list)
                        if (label.empty() && c.record.whole == flag) label = NamePart(c.label);
                o.name = "technique" + std::to_string(tech) + "_kept_" + label;
                add(o);
            }
        }
        // The record flags above are left as the last technique had them: the document goes.
        doc.reset();
        return t;
    }();
    return table;
}

inline std::vector<size_t> RunOptionIndexes()
{
    std::vector<size_t> k(RunOptions().rows.size());
    for (size_t i = 0; i < k.size(); ++i) k[i] = i;
    return k;
}

inline std::string RunOptionName(const ::testing::TestParamInfo<size_t>& i) { return RunOptions().rows[i.param].name; }

// A fault still open, and the rows (names, or patterns with "*", below) that show it until
// it is mended.
struct PendingMend {
    const char* rows;
    const char* fault;
};

// A row name against a pattern of the pending lists: the whole name, or with a '*' at its end
// (a prefix), at its start (an ending) or at both (a part of the name).
inline bool MatchesRowPattern(const std::string& pattern, const std::string& row)
{
    const bool anyStart = !pattern.empty() && pattern.front() == '*';
    const bool anyEnd = pattern.size() > 1 && pattern.back() == '*';
    const std::string core = pattern.substr(anyStart ? 1 : 0, pattern.size() - (anyStart ? 1 : 0) - (anyEnd ? 1 : 0));
    if (anyStart && anyEnd) return row.find(core) != std::string::npos;
    if (anyEnd) return row.rfind(core, 0) == 0;
    if (anyStart) return row.size() >= core.size() && row.compare(row.size() - core.size(), core.size(), core) == 0;
    return pattern == row;
}

inline const char* PendingFault(const std::vector<PendingMend>& list, const std::string& row)
{
    for (const PendingMend& p : list)
        if (MatchesRowPattern(p.rows, row)) return p.fault;
    return nullptr;
}

// The data columns of a listing that are 0 at every row of a block of at least four rows of
// numbers, each named by the column heading above the block (or its position).
inline std::vector<std::string> ZeroColumns(const std::vector<std::string>& rows)
{
    auto fields = [](const std::string& row, std::vector<double>& out) {
        out.clear();
        std::stringstream ss(row);
        std::string f;
        while (std::getline(ss, f, ',')) {
            const char* s = f.c_str();
            while (*s == ' ') ++s;
            char* end = nullptr;
            const double v = std::strtod(s, &end);
            if (end == s) return false;
            while (*end == ' ') ++end;
            if (*end) return false;
            out.push_back(v);
        }
        return out.size() >= 2;
    };
    std::vector<std::string> zero;
    std::vector<double> values;
    for (size_t k = 0; k < rows.size();) {
        if (!fields(rows[k], values)) {
            ++k;
            continue;
        }
        std::string heading; // the nearest row above that is not blank
        for (size_t h = k; h > 0 && heading.empty(); --h) heading = rows[h - 1];
        const size_t columns = values.size();
        std::vector<bool> allZero(columns, true);
        size_t n = 0;
        for (; k < rows.size() && fields(rows[k], values) && values.size() == columns; ++k, ++n)
            for (size_t c = 0; c < columns; ++c)
                if (values[c] != 0.0) allZero[c] = false;
        if (n < 4) continue;
        std::vector<std::string> names;
        std::stringstream hs(heading);
        std::string h;
        while (std::getline(hs, h, ',')) names.push_back(h.substr(h.find_first_not_of(' ') == std::string::npos ? 0 : h.find_first_not_of(' ')));
        for (size_t c = 0; c < columns; ++c)
            if (allZero[c]) zero.push_back(c < names.size() ? names[c] : "column " + std::to_string(c + 1));
    }
    return zero;
}

// The columns a path's listing shows as 0 at every point that the run's own listing does not:
// a column of zeros shown as measured.
inline std::vector<std::string> ZeroColumnsNotInRun(const std::vector<std::string>& run,
                                                    const std::vector<std::string>& path)
{
    const std::vector<std::string> own = ZeroColumns(run);
    std::vector<std::string> added;
    for (const std::string& c : ZeroColumns(path))
        if (std::find(own.begin(), own.end(), c) == own.end()) added.push_back(c);
    return added;
}

} // namespace qrx::test
