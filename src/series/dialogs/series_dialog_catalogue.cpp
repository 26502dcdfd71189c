/*
 * Finds parameter dialogs by class name and runs them on a bag of named values. The catalogue
 * pairs a template id and a class name with a factory, and the lookup goes on to
 * TechniqueDialogCatalogue when the name is not in it. A run makes a new dialog, checks the whole
 * bag against the members the dialog reports, copies the values in through their pointers, shows
 * the dialog and, after OK, writes the members back to the bag.
 */
#include "series/dialogs/series_dialog_catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/text/checked_number.h"
#include "series/dialogs/qcm_swg_dialogs.h"
#include "series/dialogs/series_dialog_families.h"
#include "series/dialogs/tafel_dialogs.h"
#include "series/pulse_step_dialogs/psa_dialogs.h"
#include "series/pulse_step_dialogs/pulse_step_families.h"

namespace qrx {

namespace {

// Gives every dialog class a factory of the same signature, so listing a class in the catalogue
// constructs no dialog.
template <class D>
std::unique_ptr<CTechniqueDialog> Make()
{
    return std::make_unique<D>();
}

// Without a log the line goes to stderr, so a refusal is still reported.
void Log(std::vector<std::string>* log, const std::string& line)
{
    if (log) log->push_back(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

const std::vector<TechniqueDialogEntry>& SeriesDialogCatalogue()
{
    static const std::vector<TechniqueDialogEntry> entries = [] {
        std::vector<TechniqueDialogEntry> e = {
            // Sweep, A.C. and other techniques.
            {467, "CTafelPw", Make<CTafelPw>},
            {252, "CTafelWk", Make<CTafelWk>},
            {386, "CTafelWkA", Make<CTafelWkA>},
            {376, "CQcm", Make<CQcm>},
            {587, "CSwg", Make<CSwg>},
            // Pulse and step techniques.
            {472, "CPsaPw", Make<CPsaPw>},
            {225, "CPsaWk", Make<CPsaWk>},
            {210, "CPsaBp", Make<CPsaBp>},
            {211, "CPsaDt", Make<CPsaDt>},
            {321, "CPsaSm", Make<CPsaSm>},
            {419, "CPsaSmA", Make<CPsaSmA>},
            {559, "CPsaSmB", Make<CPsaSmB>},
        };
        // Each family function appends its own entries to e, so a new family takes effect only
        // once it is named here.
        for (auto add : {AddCvFamily, AddLsvFamily, AddAcImpedanceFamily, AddChronoFamily, AddItOcptFamily,
                         AddPulseVoltammetryFamily, AddCpSwvFamily, AddHmvScvProbeFamily, AddPulseAmperometryFamily})
            add(e);
        // The sort is stable: entries that share a template id stay in the order they were added.
        std::stable_sort(e.begin(), e.end(), [](const TechniqueDialogEntry& a, const TechniqueDialogEntry& b) {
            return a.templateId < b.templateId;
        });
        return e;
    }();
    return entries;
}

const TechniqueDialogEntry* FindSeriesDialog(std::string_view className)
{
    // The series catalogue is searched first, so its class wins if a name is in both. The result
    // points at the catalogue's own entry and is null for an unknown name.
    for (const auto* catalogue : {&SeriesDialogCatalogue(), &TechniqueDialogCatalogue()})
        for (const TechniqueDialogEntry& e : *catalogue)
            if (className == e.className) return &e;
    return nullptr;
}

// Makes a dialog only to ask for its members and never shows it. An unknown class gives an empty
// list.
std::vector<MemberInfo> SeriesDialogMembers(std::string_view className)
{
    std::vector<MemberInfo> out;
    const TechniqueDialogEntry* e = FindSeriesDialog(className);
    if (!e) return out;
    for (const DialogMember& m : e->make()->Members()) out.push_back({m.name, m.real, m.length});
    return out;
}

// An unknown class or a bad bag returns IDCANCEL, the same as a user's Cancel; only the log tells
// them apart.
int RunSeriesDialog(std::string_view className, MemberBag& bag, std::vector<std::string>* log)
{
    const TechniqueDialogEntry* e = FindSeriesDialog(className);
    if (!e) {
        Log(log, "No parameter dialog class " + std::string(className) + ".");
        return platform::IDCANCEL;
    }
    // The member entries hold pointers through which the values are copied, so the dialog must
    // live until the copy back is done.
    std::unique_ptr<CTechniqueDialog> dialog = e->make();
    const std::vector<DialogMember> members = dialog->Members();
    auto find = [&members](const std::string& name) {
        return std::find_if(members.begin(), members.end(), [&name](const DialogMember& m) { return m.name == name; });
    };
    // Every value is checked before any is copied, so a bad bag changes nothing.
    bool bad = false;
    // The loop goes on after a bad entry, so one call reports every entry that is wrong. Members
    // the bag does not name are no error and keep the values the constructor gave them.
    for (const auto& [name, values] : bag) {
        auto m = find(name);
        const std::string where = std::string(className) + "::" + name;
        if (m == members.end()) {
            Log(log, "The parameter dialog " + std::string(className) + " has no member " + name + ".");
            bad = true;
        } else if (int(values.size()) != m->length) {
            Log(log,
                where + " takes " + std::to_string(m->length) + " values, not " + std::to_string(values.size()) + ".");
            bad = true;
        } else if (!m->real) {
            // The condition is a negated "is good", so a NaN, which compares false with
            // everything, is refused too. 2.5 fails against its floor of 2, and 3e9 is whole but
            // above the largest 32-bit int. The break limits this to one message per member.
            for (double v : values)
                if (!(v == std::floor(v) && v >= std::numeric_limits<int>::min() &&
                      v <= std::numeric_limits<int>::max())) {
                    Log(log, where + " takes whole numbers only.");
                    bad = true;
                    break;
                }
        }
    }
    if (bad) return platform::IDCANCEL;
    for (const auto& [name, values] : bag) {
        auto m = find(name);
        for (size_t k = 0; k < values.size(); ++k) {
            // A null slot is skipped. The double is narrowed to float, so 0.1 comes back after OK
            // as about 0.1000000015 even if nobody edited it.
            if (m->real && m->reals[k]) *m->reals[k] = float(values[k]);
            if (!m->real && m->ints[k]) *m->ints[k] = platform::TruncHeld<int>(values[k]);
        }
    }
    const int result = dialog->DoModal();
    // Only a confirmed dialog goes back: Cancel and a window that could not be made (-1)
    // leave the record's values as they were.
    if (result != platform::IDOK) return result;
    // All members go back, not only those the bag came with: bag[m.name] adds the missing ones.
    // Each gets exactly m.length values, and a slot with a null pointer reads as 0.
    for (const DialogMember& m : members) {
        std::vector<double>& values = bag[m.name];
        values.assign(size_t(m.length), 0.0);
        for (size_t k = 0; k < size_t(m.length); ++k) {
            if (m.real && m.reals[k]) values[k] = *m.reals[k];
            if (!m.real && m.ints[k]) values[k] = *m.ints[k];
        }
    }
    return result;
}

} // namespace qrx
