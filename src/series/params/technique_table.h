// A parameter record's technique switch as data. Each case names the dialog class (or a pair
// chosen by a flag or a model), the bindings of dialog members to record fields by name, the
// rules on option flags before and after the dialog, and the fields derived after OK.
// RunTechniqueTable runs one case on a record's field list through the dialog runner;
// EditSeriesRecord wraps it in the edit protocol every record shares.
//
// Recipe for a series record (toy_record.* shows one): its fields as public members with the
// record's defaults; Fields() listing every one by name; its technique table, one
// case per id with the class (or pair), the bindings, the rules before and after the dialog
// and the derived fields; its SensitivityScale per channel and its AdjustMessageTable; then
// EditParameters() is EditSeriesRecord(*this), ApplySensitivityIndexes() is each channel's
// ApplyIndex and CheckParameters() its own checks with CurrentParamCheckEnvironment(). Type
// the table a second time, as a CSV, for the double-entry test, and add
// the record to qrx-record-cli and to the param_records fuzz target. The table is written with
// the makers of table_makers.h, a scale two records share comes from series_scales.h, and the
// checks call the families of techniques/check_families.h.
#pragma once

#include <string>
#include <vector>

#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/record_fields.h"
#include "techniques/param_edit_protocol.h"

namespace qrx {

enum class BindKind {
    Same,       // a float member from a float field, an int member from an int field
    Whole,      // an int member from a float field: truncated, saturated; back as its float
    MinusOne,   // an int member shows the field minus one (scales during run); back plus one
    ValueList,  // a list position: the position of the value equal to the field (-1 none);
                // back: the value at the position, a position outside the list keeps it
    TenthUp,    // an int member from a float field: trunc(x + 0.1); back as its float
    ConstantIn, // the member is set to `constant` before the dialog; nothing comes back
    BackOnly,   // nothing goes in; after OK the member goes back into the field
};

struct MemberBinding {
    std::string member; // the dialog member's name
    std::string field;  // the record field's name ("" for ConstantIn)
    BindKind kind = BindKind::Same;
    double constant = 0;       // ConstantIn
    std::vector<float> values; // ValueList
};

enum class RulePhase { Before, After, Both };

// A rule on the record's fields: when `field` (divided by `divisor` when one is named)
// compares with `threshold` as `op` says, and `flag` (when named) is set, `target` becomes
// `value` (Set), at least `value` (AtLeast) or its own magnitude (Magnitude: a negative
// value changes sign; `value` is not read).
struct FieldRule {
    enum class Op { Above, Below, Always };
    enum class Action { Set, AtLeast, Magnitude };
    RulePhase phase = RulePhase::Both;
    std::string flag;
    std::string field;
    std::string divisor;
    Op op = Op::Always;
    double threshold = 0;
    std::string target;
    Action action = Action::Set;
    double value = 0;
};

// After OK: `target` takes the value of `source` (Cycles = Segments).
struct DerivedField {
    std::string target;
    std::string source;
};

struct TechniqueCase {
    int id = 0;
    std::string className;
    // The second class of a pair, taken when the field `selector` is non-zero or, when
    // `selectorValues` is given, equals one of them (a model number).
    std::string secondClassName;
    std::string selector;
    std::vector<int> selectorValues;
    std::vector<MemberBinding> bindings;
    std::vector<FieldRule> rules;
    std::vector<DerivedField> derived;

    // The class this case opens for the record's fields.
    const std::string& ClassFor(const FieldList& fields) const;
};

struct TechniqueTable {
    std::vector<TechniqueCase> cases;
    NoCaseNotice noCase = NoCaseNotice::Silent;

    const TechniqueCase* Find(int id) const;
};

// The table a two-channel record edits technique `id` with: `twoChannel` when the record's
// two-channel flag is set and that table has a case for `id`, else `oneChannel`.
const TechniqueTable& TableForChannels(const TechniqueTable& oneChannel, const TechniqueTable& twoChannel,
                                       int twoChannelFlag, int id);

// Opens the dialog class `className` with the members of `bag` (an element of an array member
// that a binding names as `name[i]` is value i of the member's list); after OK the bag holds
// the members as the dialog left them. Returns the dialog's result (platform::IDOK after OK); an
// unknown class or member is noted in `notes`, and an unknown class returns IDCANCEL.
using RecordDialogRunner = int (*)(const std::string& className, MemberBag& bag, std::vector<std::string>& notes);

// Applies the rules of `phase` in order, each on the values the earlier ones left.
void ApplyFieldRules(const std::vector<FieldRule>& rules, RulePhase phase, const FieldList& fields);

// The bag a case hands its dialog, made from the record's fields.
MemberBag MembersIn(const TechniqueCase& c, const FieldList& fields);
// Copies the members of `bag` back into the record's fields.
void MembersBack(const TechniqueCase& c, const MemberBag& bag, const FieldList& fields);

// One technique's case: the rules before the dialog (kept on Cancel), the copy in, the modal
// run, and after OK the copy back, the rules after the dialog and the derived fields. An id
// without a case gives EditOutcome::NoCase. `notes` gathers what the runner noted.
EditOutcome RunTechniqueTable(const TechniqueTable& table, int technique, const FieldList& fields,
                              RecordDialogRunner runner, std::vector<std::string>& notes);

// The record's dialog runner (a test or the command-line program replaces it); the default
// opens the classes of the dialog catalogues.
RecordDialogRunner CurrentRecordDialogRunner();
void SetRecordDialogRunner(RecordDialogRunner runner); // nullptr: the default

// EditParameters of a series record R: R gives `int m_iTechnique`, `FieldList Fields()`,
// `static const TechniqueTable& Table()`, `void ApplySensitivityIndexes()` and
// `void CheckParameters()`. `notice` is what an id without a case shows (the table's own by
// default).
template <class R>
int EditSeriesRecord(R& record, NoCaseNotice notice = R::Table().noCase)
{
    std::vector<std::string> notes;
    return RunEditProtocol(
        record, record.m_iTechnique, notice,
        [&notes](R& r) {
            return RunTechniqueTable(R::Table(), r.m_iTechnique, r.Fields(), CurrentRecordDialogRunner(), notes);
        },
        [](R& r) { r.ApplySensitivityIndexes(); }, [](R& r) { r.CheckParameters(); });
}

} // namespace qrx
