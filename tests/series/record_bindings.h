// Checks that what the parameter records bind exists in the series dialogs: control ids bound as
// their kind, and members named in words resolving through a table of aliases to members of
// the right kind and length.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/data_exchange.h"
#include "series/dialogs/series_dialog_catalogue.h"

namespace qrx::test {

// `records`: class -> its controls, each a kind letter and an id ("f134 i128 l321 c521 r201":
// a real, a whole number, a list, a check box, a radio group).
inline void ExpectControlsExchangedAsTheirKinds(const std::vector<std::pair<const char*, const char*>>& records)
{
    for (const auto& [className, controls] : records) {
        SCOPED_TRACE(className);
        const TechniqueDialogEntry* e = FindSeriesDialog(className);
        ASSERT_NE(e, nullptr);
        auto d = e->make();
        std::map<int, platform::BindKind> bound;
        for (const platform::Binding& b : d->GetBindings().List()) bound[b.controlId] = b.kind;
        std::istringstream in(controls);
        for (std::string c; in >> c;) {
            const int id = std::stoi(c.substr(1));
            const platform::BindKind kind = c[0] == 'f'   ? platform::BindKind::Float
                                            : c[0] == 'i' ? platform::BindKind::Int
                                            : c[0] == 'l' ? platform::BindKind::ComboIndex
                                            : c[0] == 'r' ? platform::BindKind::Radio
                                                          : platform::BindKind::Check;
            auto it = bound.find(id);
            EXPECT_TRUE(it != bound.end() && it->second == kind) << c;
        }
    }
}

// `cases`: class -> the members its records name in words, "; " apart. `aliases`: word -> the
// dialog members it stands for, each "name" or "name:n" (an array of n), or "a|b" (the first
// of the two the dialog has). A member named m_f... is a real, any other a whole number.
inline void ExpectWordsResolve(const std::vector<std::pair<std::string, std::string>>& cases,
                               const std::map<std::string, std::vector<std::string>>& aliases)
{
    for (const auto& [className, words] : cases) {
        SCOPED_TRACE(className);
        std::map<std::string, MemberInfo> members;
        for (MemberInfo& m : SeriesDialogMembers(className)) members[m.name] = m;
        ASSERT_FALSE(members.empty());
        std::string rest = words;
        while (!rest.empty()) {
            const size_t semi = rest.find("; ");
            const std::string word = rest.substr(0, semi);
            rest = semi == std::string::npos ? "" : rest.substr(semi + 2);
            auto alias = aliases.find(word);
            ASSERT_NE(alias, aliases.end()) << word;
            for (const std::string& entry : alias->second) {
                std::string choice = entry;
                for (size_t bar; (bar = choice.find('|')) != std::string::npos;) {
                    if (members.count(choice.substr(0, bar))) choice = choice.substr(0, bar);
                    else choice = choice.substr(bar + 1);
                }
                const size_t colon = choice.find(':');
                const std::string name = choice.substr(0, colon);
                const int length = colon == std::string::npos ? 1 : std::stoi(choice.substr(colon + 1));
                auto it = members.find(name);
                ASSERT_NE(it, members.end()) << word << " -> " << name;
                EXPECT_EQ(it->second.real, name.rfind("m_f", 0) == 0) << name;
                EXPECT_EQ(it->second.length, length) << name;
            }
        }
    }
}

} // namespace qrx::test
