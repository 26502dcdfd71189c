// What the technique-dialog tests share: a dialog's exchange table as text, for comparing with
// a second transcription written straight from the dialog tables, and the catalogue lookup.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "techniques/dialogs/dialog_catalogue.h"

namespace qrx::test {

// One dialog transcribed in exchange order: "id:kind[min,max]" with kind f (real),
// i (whole number), l (list), c (check box), r (radio group).
struct Transcript {
    const char* className;
    int templateId;
    const char* caption;
    const char* exchange;
};

// The dialog's exchange table in the transcription's notation.
inline std::string Describe(const platform::Dialog& d)
{
    using platform::BindKind;
    std::ostringstream s;
    bool first = true;
    for (const platform::Binding& b : d.GetBindings().List()) {
        if (!first) s << ' ';
        first = false;
        s << b.controlId << ':';
        switch (b.kind) {
        case BindKind::Float: s << 'f'; break;
        case BindKind::Int: s << 'i'; break;
        case BindKind::ComboIndex: s << 'l'; break;
        case BindKind::Check: s << 'c'; break;
        case BindKind::Radio: s << 'r'; break;
        default: s << '?'; break;
        }
        if (b.HasRange() && b.kind == BindKind::Int) s << '[' << (long long)*b.min << ',' << (long long)*b.max << ']';
        else if (b.HasRange()) s << '[' << *b.min << ',' << *b.max << ']';
    }
    return s.str();
}

// Text that reads back as a field's minimum.
inline std::string MinText(const platform::Binding& b)
{
    std::ostringstream s;
    s.precision(9);
    if (b.kind == platform::BindKind::Int) s << (long long)*b.min;
    else s << *b.min;
    return s.str();
}

// Types every ranged field's minimum, so that OK passes whatever the record held.
inline void TypeMinimums(platform::Dialog& d)
{
    for (const platform::Binding& b : d.GetBindings().List())
        if (b.HasRange()) d.SetItemText(b.controlId, MinText(b));
}

// The widened transcription: the exchange table as above, then the rows' members in row
// order, "; "-separated: "id=name" ("-=name" for a member no control exchanges, "name[i]"
// for an array element), "<list>" for the list a combo loads (its catalogue name, or
// "selector v:list, ..., else:list"), and " hidden", " disabled", " 3state" (a three-state
// box that toggles itself) or " program" (a three-state box set by the program).
struct WideTranscript {
    const char* className;
    int templateId;
    const char* caption;
    const char* exchange;
    const char* fields;
};

// One row of the widened transcription's members: "id=name<list>" and its marks (the
// three-state ones only with `checkStyles`).
inline std::string DescribeField(const FieldFacts& f, bool checkStyles = true)
{
    std::string s = (f.id < 0 ? std::string("-") : std::to_string(f.id)) + "=" + f.name;
    if (!f.list.empty()) s += "<" + f.list + ">";
    if (f.hidden) s += " hidden";
    if (f.disabled) s += " disabled";
    if (checkStyles && f.checkStyle == '3') s += " 3state";
    if (checkStyles && f.checkStyle == 'p') s += " program";
    return s;
}

inline std::string DescribeFields(const CTechniqueDialog& d)
{
    std::string s;
    for (const FieldFacts& f : d.Fields()) {
        if (!s.empty()) s += "; ";
        s += DescribeField(f);
    }
    return s;
}

// The rows of DescribeFields without the three-state marks, sorted, for a transcription that
// lists the members by id.
inline std::vector<std::string> SortedFields(const CTechniqueDialog& d)
{
    std::vector<std::string> out;
    for (const FieldFacts& f : d.Fields()) out.push_back(DescribeField(f, false));
    std::sort(out.begin(), out.end());
    return out;
}

inline const TechniqueDialogEntry* Entry(const std::string& className)
{
    for (const TechniqueDialogEntry& e : TechniqueDialogCatalogue())
        if (e.className == className) return &e;
    return nullptr;
}

// The dialog of catalogue entry `e` has the template, caption and exchange table given and,
// when `fields` is given, the sorted rows of SortedFields.
inline void ExpectDialogMatches(const TechniqueDialogEntry* e, int templateId, const std::string& caption,
                                const std::string& exchange, const std::vector<std::string>* fields = nullptr)
{
    ASSERT_NE(e, nullptr);
    auto d = e->make();
    EXPECT_EQ(e->templateId, templateId);
    EXPECT_EQ(d->TemplateId(), templateId);
    EXPECT_EQ(d->Template().caption, caption);
    EXPECT_EQ(Describe(*d), exchange);
    if (fields) { EXPECT_EQ(SortedFields(*d), *fields); }
}

// Every class of a family's second transcription (className, templateId, caption) against
// the catalogue entry that `find` gives for its name, with the exchange table and the sorted
// fields that `exchange` and `fields` write for it; no class twice. Returns the class names.
template <class Class, class Find, class Exchange, class Fields>
std::set<std::string> ExpectClassesMatch(const std::vector<Class>& classes, Find find, Exchange exchange, Fields fields)
{
    std::set<std::string> names;
    for (const Class& x : classes) {
        SCOPED_TRACE(x.className);
        EXPECT_TRUE(names.insert(x.className).second);
        const std::vector<std::string> rows = fields(x);
        ExpectDialogMatches(find(x.className), x.templateId, x.caption, exchange(x), &rows);
    }
    return names;
}

// Every transcribed dialog is in the catalogue with its template, caption and exchange table.
inline void ExpectTranscriptsMatch(const std::vector<Transcript>& transcripts)
{
    for (const Transcript& t : transcripts) {
        SCOPED_TRACE(t.className);
        ExpectDialogMatches(Entry(t.className), t.templateId, t.caption, t.exchange);
    }
}

} // namespace qrx::test
