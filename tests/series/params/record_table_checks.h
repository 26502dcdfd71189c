// Checks every series record's technique table shares: the table against its second
// transcription, the record's table typed a second time as a CSV (one line per
// binding: id,class,second class,selector,member,field,kind,constant or values), and every
// binding carried both ways through a stand-in dialog.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/command.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/technique_table.h"
#include "techniques/dialogs/dialog_catalogue.h"

namespace qrx::test {

struct TableCsvRow {
    int id = 0;
    std::string cls, second, selector, member, field, kind, extra;
    bool operator==(const TableCsvRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TableCsvRow& r)
{
    return os << r.id << "," << r.cls << "," << r.second << "," << r.selector << "," << r.member << "," << r.field
              << "," << r.kind << "," << r.extra;
}

inline std::vector<std::string> SplitCsvLine(const std::string& line)
{
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) out.push_back(cell);
    if (!line.empty() && line.back() == ',') out.push_back("");
    return out;
}

inline std::vector<TableCsvRow> ReadTableCsv(const std::string& path)
{
    std::ifstream in(path);
    if (!in) ADD_FAILURE() << "cannot read " << path;
    std::vector<TableCsvRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> c = SplitCsvLine(line);
        if (c.size() != 8) {
            ADD_FAILURE() << "bad line " << line;
            continue;
        }
        rows.push_back({std::stoi(c[0]), c[1], c[2], c[3], c[4], c[5], c[6], c[7]});
    }
    return rows;
}

inline const char* BindKindName(BindKind k)
{
    switch (k) {
    case BindKind::Same: return "same";
    case BindKind::Whole: return "whole";
    case BindKind::MinusOne: return "minus one";
    case BindKind::ValueList: return "value list";
    case BindKind::TenthUp: return "tenth up";
    case BindKind::ConstantIn: return "constant";
    case BindKind::BackOnly: return "back only";
    }
    return "?";
}

// A constant as an integer when it is one, else as %g; a value list as its values with %g,
// separated by spaces.
inline std::string BindingExtra(const MemberBinding& b)
{
    auto number = [](double v) {
        std::ostringstream s;
        s << v;
        return s.str();
    };
    if (b.kind == BindKind::ConstantIn) return number(b.constant);
    std::string s;
    for (float v : b.values) s += (s.empty() ? "" : " ") + number(v);
    return s;
}

inline std::vector<TableCsvRow> FlattenTable(const TechniqueTable& table)
{
    std::vector<TableCsvRow> rows;
    for (const TechniqueCase& c : table.cases)
        for (const MemberBinding& b : c.bindings)
            rows.push_back({c.id, c.className, c.secondClassName, c.selector, b.member, b.field, BindKindName(b.kind),
                            BindingExtra(b)});
    return rows;
}

inline void ExpectTableMatchesCsv(const TechniqueTable& table, const std::string& csvPath)
{
    const std::vector<TableCsvRow> csv = ReadTableCsv(csvPath);
    const std::vector<TableCsvRow> rows = FlattenTable(table);
    EXPECT_EQ(rows.size(), csv.size());
    for (std::size_t i = 0; i < std::min(rows.size(), csv.size()); ++i) EXPECT_EQ(rows[i], csv[i]) << "line " << i;
}

// Every field as bits, to compare two states of a record.
template <class R>
std::vector<uint32_t> FieldBits(R& r)
{
    std::vector<uint32_t> out;
    const FieldList fields = r.Fields();
    for (const FieldSlot& s : fields.Slots()) {
        uint32_t bits = 0;
        if (s.real) std::memcpy(&bits, s.real, sizeof bits);
        else std::memcpy(&bits, s.whole, sizeof bits);
        out.push_back(bits);
    }
    return out;
}

// A member a binding names: "name[i]" is element i of the bag's entry `name`; a plain name
// is its entry's single value (element -1).
inline std::pair<std::string, int> BagElement(const std::string& member)
{
    const std::size_t open = member.find('[');
    if (open == std::string::npos || member.back() != ']') return {member, -1};
    return {member.substr(0, open), std::stoi(member.substr(open + 1, member.size() - open - 2))};
}

struct BindingStandIn {
    static inline MemberBag given;
    static inline MemberBag answer;
    static inline int result = platform::IDOK;
    static int Run(const std::string&, MemberBag& bag, std::vector<std::string>&)
    {
        given = bag;
        for (const auto& [name, value] : answer) bag[name] = value;
        return result;
    }
};

// Every binding of every case of R's table, both ways: each field gets a distinct sentinel
// (fields a rule or the class choice of the case reads or writes keep the record's defaults),
// the member must arrive as its kind says; then new sentinels after OK must come back into the
// fields (those a rule after the dialog or a derived field sets are not compared).
template <class R>
void ExpectEveryBindingCarriesBothWays()
{
    for (const TechniqueCase& c : R::Table().cases) {
        SCOPED_TRACE(c.className + " (id " + std::to_string(c.id) + ")");
        R r;
        const FieldList fields = r.Fields();
        std::set<std::string> ruled{"m_iTechnique", c.selector};
        for (const FieldRule& rule : c.rules) ruled.insert({rule.flag, rule.field, rule.divisor, rule.target});
        for (const DerivedField& d : c.derived) ruled.insert({d.target, d.source});
        int k = 0;
        for (const FieldSlot& s : fields.Slots()) {
            ++k;
            if (ruled.count(s.name)) continue;
            if (s.real) *s.real = 3.25f + float(k);
            else *s.whole = 40 + k;
        }
        for (const MemberBinding& b : c.bindings)
            if (b.kind == BindKind::ValueList && !b.values.empty() && !ruled.count(b.field))
                fields.Set(b.field, b.values[b.values.size() > 1 ? 1 : 0]);
        r.m_iTechnique = c.id;

        BindingStandIn::answer.clear();
        BindingStandIn::result = platform::IDCANCEL;
        std::vector<std::string> notes;
        EXPECT_EQ(RunTechniqueTable(R::Table(), c.id, fields, BindingStandIn::Run, notes), EditOutcome::Cancelled);
        for (const MemberBinding& b : c.bindings) {
            SCOPED_TRACE(b.member);
            const auto [name, element] = BagElement(b.member);
            if (b.kind == BindKind::BackOnly) {
                EXPECT_EQ(BindingStandIn::given.count(name), 0u);
                continue;
            }
            if (b.field.empty() ? false : ruled.count(b.field)) continue;
            ASSERT_EQ(BindingStandIn::given.count(name), 1u);
            const std::vector<double>& values = BindingStandIn::given.at(name);
            if (element < 0) ASSERT_EQ(values.size(), 1u);
            else ASSERT_GT(values.size(), std::size_t(element));
            const double m = values[std::size_t(std::max(element, 0))];
            const double f = b.field.empty() ? 0 : fields.Get(b.field);
            switch (b.kind) {
            case BindKind::Same: EXPECT_EQ(m, f); break;
            case BindKind::Whole: EXPECT_EQ(m, std::trunc(f)); break;
            case BindKind::MinusOne: EXPECT_EQ(m, f - 1); break;
            case BindKind::TenthUp: EXPECT_EQ(m, std::trunc(f + 0.1)); break;
            case BindKind::ValueList: EXPECT_EQ(m, b.values.size() > 1 ? 1 : 0); break;
            case BindKind::ConstantIn: EXPECT_EQ(m, b.constant); break;
            case BindKind::BackOnly: break;
            }
        }

        BindingStandIn::answer.clear();
        k = 0;
        for (const MemberBinding& b : c.bindings) {
            ++k;
            const bool whole = b.kind != BindKind::Same || !fields.Find(b.field) || !fields.Find(b.field)->real;
            const double listed = b.values.empty() ? 0 : double(k % b.values.size());
            const auto [name, element] = BagElement(b.member);
            std::vector<double>& values = BindingStandIn::answer[name];
            if (values.size() <= std::size_t(std::max(element, 0)))
                values.resize(std::size_t(std::max(element, 0)) + 1);
            values[std::size_t(std::max(element, 0))] = b.kind == BindKind::ValueList ? listed
                                                        : whole                       ? double(k % 3)
                                                                                      : 7.5 + k;
        }
        BindingStandIn::result = platform::IDOK;
        EXPECT_EQ(RunTechniqueTable(R::Table(), c.id, fields, BindingStandIn::Run, notes), EditOutcome::Edited);
        k = 0;
        for (const MemberBinding& b : c.bindings) {
            ++k;
            SCOPED_TRACE(b.member);
            if (b.kind == BindKind::ConstantIn || b.field.empty() || ruled.count(b.field)) continue;
            const auto [name, element] = BagElement(b.member);
            const double sent = BindingStandIn::answer.at(name)[std::size_t(std::max(element, 0))];
            switch (b.kind) {
            case BindKind::MinusOne: EXPECT_EQ(fields.Get(b.field), sent + 1); break;
            case BindKind::ValueList: EXPECT_EQ(fields.Get(b.field), double(b.values[int(sent)])); break;
            default: EXPECT_EQ(fields.Get(b.field), sent); break;
            }
        }
        EXPECT_TRUE(notes.empty());
    }
}

// ---- Helpers of the record tests ----

// A dialog runner that records what each opening hands over and answers from a script: the
// class it was asked for (the last in `cls`, all in `classes`), the members given, how many
// times it ran; it writes `answer` into the bag and returns `result`.
struct RecordingStandIn {
    static inline std::string cls;
    static inline std::vector<std::string> classes;
    static inline MemberBag given;
    static inline MemberBag answer;
    static inline int result = platform::IDOK;
    static inline int runs = 0;
    static int Run(const std::string& className, MemberBag& bag, std::vector<std::string>&)
    {
        ++runs;
        cls = className;
        classes.push_back(className);
        given = bag;
        for (const auto& [name, value] : answer) bag[name] = value;
        return result;
    }
};

// The value of member `member` ("name" or "name[i]") in a bag; false when the bag lacks it.
inline bool MemberValue(const MemberBag& bag, const std::string& member, double& value)
{
    const auto [name, element] = BagElement(member);
    const auto it = bag.find(name);
    const std::size_t i = std::size_t(std::max(element, 0));
    if (it == bag.end() || it->second.size() <= i) return false;
    value = it->second[i];
    return true;
}

// The dialog template of a class: the other series' dialogs first, then the program's own
// technique dialogs; -1 for a class neither knows.
inline int TemplateOf(const std::string& className)
{
    if (const TechniqueDialogEntry* e = FindSeriesDialog(className)) return e->templateId;
    for (const TechniqueDialogEntry& e : TechniqueDialogCatalogue())
        if (className == e.className) return e.templateId;
    return -1;
}

// Every case of R's table opens its class's template through the current runner with every
// member it hands over (the dialog is cancelled).
template <class R>
void ExpectEveryCaseOpensItsTemplate(platform::ScriptedHost& host)
{
    for (const TechniqueCase& c : R::Table().cases) {
        SCOPED_TRACE(c.className);
        const int templateId = TemplateOf(c.className);
        ASSERT_GE(templateId, 0);
        host.QueueDialog(platform::DialogScript(templateId).Cancel());
        R r;
        r.m_iTechnique = c.id;
        std::vector<std::string> notes;
        EXPECT_EQ(RunTechniqueTable(R::Table(), c.id, r.Fields(), CurrentRecordDialogRunner(), notes),
                  EditOutcome::Cancelled);
        EXPECT_TRUE(notes.empty()) << notes.front();
        ASSERT_FALSE(host.Dialogs().empty());
        EXPECT_EQ(host.Dialogs().back().templateId, templateId);
    }
}

} // namespace qrx::test
