// One walker over a catalogue of parameter dialogs (the technique dialogs, the other series'
// dialogs): the checks every dialog must pass whatever its family, written once.
// - constructor defaults: numbers 0, check boxes clear, lists and radio groups without a choice;
// - the generic exchange probe (bounds, messages, focus, first failure only, Cancel);
// - list and check members out of range come back cleared, a two-state box given 2 opens
//   checked and comes back 1;
// - Esc and the close box end the dialog without a message whatever the fields hold;
// - enable and visible states at open as the rows say;
// - every list a row names loads its catalogue items, first and last row included.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/scripted/exchange_probe.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/dialog_transcript.h"
#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/dialogs/list_catalogue.h"

namespace qrx::test {

using uchar = unsigned char;

// `skip` names a class ("CName") or one control of a class ("CName:517") whose state the
// check leaves alone.
inline bool Skipped(const std::set<std::string>& skip, const std::string& className, int controlId)
{
    return skip.count(className + ":" + std::to_string(controlId)) > 0;
}

inline void WalkDefaults(const std::vector<TechniqueDialogEntry>& catalogue, const std::set<std::string>& skip = {})
{
    for (const TechniqueDialogEntry& e : catalogue) {
        if (skip.count(e.className)) continue;
        auto d = e.make();
        for (const platform::Binding& b : d->GetBindings().List()) {
            if (Skipped(skip, e.className, b.controlId)) continue;
            const bool none = b.kind == platform::BindKind::ComboIndex || b.kind == platform::BindKind::Radio;
            if (b.getNumber) { EXPECT_EQ(b.getNumber(), 0.0) << e.className << " " << b.controlId; }
            if (b.getInt) { EXPECT_EQ(b.getInt(), none ? -1 : 0) << e.className << " " << b.controlId; }
        }
    }
}

// Of a long catalogue, a test may walk one slice (every `slices`-th entry from `slice` on).
inline void WalkProbe(const std::vector<TechniqueDialogEntry>& catalogue, size_t slice = 0, size_t slices = 1)
{
    platform::ScriptedHost host;
    host.Install();
    for (size_t k = slice; k < catalogue.size(); k += slices) {
        const TechniqueDialogEntry& e = catalogue[k];
        auto make = [&e] { return std::unique_ptr<platform::Dialog>(e.make()); };
        for (const auto& m : platform::ProbeExchangeTable(make, host))
            ADD_FAILURE() << e.className << " control " << m.controlId << " typed '" << m.typed << "': expected "
                          << m.expected << ", got " << m.got;
    }
}

// Lists beyond their end show nothing and come back -1; checks of 5 show clear and come back
// 0; a two-state check of 2 shows checked and comes back 1 (a three-state one keeps 2). A
// class in `skip` ("CName") is held by its family's own test; the controls in `skip`
// ("CName:id"), whose state a dialog sets at open from other members, are given the values
// but not held to them.
inline void WalkOutOfRangeMembers(const std::vector<TechniqueDialogEntry>& catalogue,
                                  const std::set<std::string>& skip = {})
{
    platform::ScriptedHost host;
    host.Install();
    for (int checkValue : {5, 2}) {
        for (const TechniqueDialogEntry& e : catalogue) {
            if (skip.count(e.className)) continue;
            auto d = e.make();
            const auto& table = d->GetBindings().List();
            std::set<int> triState;
            for (const platform::ControlTemplate& c : d->Template().controls)
                if (c.style & platform::kStyleTriState) triState.insert(c.id);
            auto expectedCheck = [&](int id) { return checkValue == 5 ? 0 : triState.count(id) ? 2 : 1; };
            for (const platform::Binding& b : table) {
                if (b.kind == platform::BindKind::ComboIndex) b.setInt(99);
                if (b.kind == platform::BindKind::Check) b.setInt(checkValue);
            }
            platform::DialogScript script(e.templateId);
            script.Do([&](platform::Dialog& dd) {
                for (const platform::Binding& b : table) {
                    if (Skipped(skip, e.className, b.controlId)) {
                        if (b.HasRange()) dd.SetItemText(b.controlId, MinText(b));
                        continue;
                    }
                    if (b.kind == platform::BindKind::ComboIndex) {
                        EXPECT_EQ(dd.Item(b.controlId).GetCurSel(), -1) << e.className << " " << b.controlId;
                    }
                    if (b.kind == platform::BindKind::Check) {
                        EXPECT_EQ(dd.Item(b.controlId).GetCheck(), expectedCheck(b.controlId))
                            << e.className << " " << b.controlId << " given " << checkValue;
                    }
                    if (b.HasRange()) dd.SetItemText(b.controlId, MinText(b));
                }
            });
            script.Ok();
            host.QueueDialog(std::move(script));
            ASSERT_EQ(d->DoModal(), platform::IDOK) << e.className << ": " << host.LastMessageText();
            for (const platform::Binding& b : table) {
                if (Skipped(skip, e.className, b.controlId)) continue;
                if (b.kind == platform::BindKind::ComboIndex) {
                    EXPECT_EQ(b.getInt(), -1) << e.className << " " << b.controlId;
                }
                if (b.kind == platform::BindKind::Check) {
                    EXPECT_EQ(b.getInt(), expectedCheck(b.controlId)) << e.className << " " << b.controlId;
                }
            }
        }
    }
}

// Every number field typed with letters, then Esc (Cancel) or the close box: no message, the
// dialog ends with IDCANCEL.
inline void WalkCancelValidatesNothing(const std::vector<TechniqueDialogEntry>& catalogue)
{
    platform::ScriptedHost host;
    host.Install();
    for (bool closeBox : {false, true}) {
        for (const TechniqueDialogEntry& e : catalogue) {
            auto d = e.make();
            const auto& table = d->GetBindings().List();
            platform::DialogScript script(e.templateId);
            script.Do([&table](platform::Dialog& dd) {
                for (const platform::Binding& b : table)
                    if (b.kind == platform::BindKind::Float || b.kind == platform::BindKind::Int)
                        dd.SetItemText(b.controlId, "x");
            });
            if (closeBox) script.Close();
            else script.Cancel();
            host.ClearRecords();
            host.QueueDialog(std::move(script));
            EXPECT_EQ(d->DoModal(), platform::IDCANCEL) << e.className;
            EXPECT_TRUE(host.MessageBoxes().empty()) << e.className << ": " << host.LastMessageText();
        }
    }
}

// The enable and visible states at open are those the rows give.
inline void WalkStatesAtOpen(const std::vector<TechniqueDialogEntry>& catalogue)
{
    platform::ScriptedHost host;
    host.Install();
    for (const TechniqueDialogEntry& e : catalogue) {
        auto d = e.make();
        const std::vector<FieldFacts> facts = d->Fields();
        if (facts.empty()) continue;
        host.QueueDialog(platform::DialogScript(e.templateId)
                             .Do([&](platform::Dialog& dd) {
                                 for (const FieldFacts& f : facts) {
                                     if (f.id < 0) continue;
                                     EXPECT_EQ(dd.Item(f.id).IsEnabled(), !f.disabled) << e.className << " " << f.id;
                                     EXPECT_EQ(dd.Item(f.id).IsVisible(), !f.hidden) << e.className << " " << f.id;
                                 }
                             })
                             .Cancel());
        d->DoModal();
    }
}

// The list choices of one row: (selector value, list name) pairs; a plain list is one pair
// with no selector. "sel 0:a, 1:b, else:c" gives (0, a), (1, b) and (a value no case takes, c).
struct ListChoice {
    std::string selector;
    int value = 0;
    std::string list;
};
inline std::vector<ListChoice> ParseListFacts(const std::string& text)
{
    const size_t colon = text.find(':');
    const size_t space = text.find(' ');
    if (colon == std::string::npos || space == std::string::npos || space > colon) return {{"", 0, text}};
    std::vector<ListChoice> out;
    const std::string selector = text.substr(0, space);
    std::string rest = text.substr(space + 1);
    int unused = -7;
    while (!rest.empty()) {
        const size_t comma = rest.find(", ");
        const std::string part = rest.substr(0, comma);
        const size_t c = part.find(':');
        const std::string key = part.substr(0, c);
        if (key == "else") out.push_back({selector, unused, part.substr(c + 1)});
        else out.push_back({selector, std::stoi(key), part.substr(c + 1)});
        if (comma == std::string::npos) break;
        rest = rest.substr(comma + 2);
    }
    return out;
}

// Every list row's combo holds its catalogue list, for every value of its selector; its
// first and last rows are named so a failure shows which end is wrong.
inline void WalkListsAgainstCatalogue(const std::vector<TechniqueDialogEntry>& catalogue)
{
    platform::ScriptedHost host;
    host.Install();
    for (const TechniqueDialogEntry& e : catalogue) {
        for (const FieldFacts& f : e.make()->Fields()) {
            if (f.list.empty()) continue;
            for (const ListChoice& choice : ParseListFacts(f.list)) {
                auto d = e.make();
                if (!choice.selector.empty())
                    for (const DialogMember& m : d->Members())
                        if (m.name == choice.selector && !m.real && m.ints[0]) *m.ints[0] = choice.value;
                std::vector<std::string> expected = ListItems(choice.list);
                // A sorted combo shows its list in alphabetical order.
                const platform::ControlTemplate* c = d->Template().Find(f.id);
                if (c && (c->style & platform::kStyleSort))
                    std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
                        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                            return std::tolower(uchar(x)) < std::tolower(uchar(y));
                        });
                    });
                // Only a selector value that no case takes may load nothing.
                if (choice.selector.empty() || !choice.list.empty()) {
                    EXPECT_FALSE(expected.empty()) << e.className << " " << f.id << " names no list: " << choice.list;
                }
                host.QueueDialog(platform::DialogScript(e.templateId)
                                     .Do([&](platform::Dialog& dd) {
                                         platform::Control c = dd.Item(f.id);
                                         ASSERT_EQ(c.GetCount(), int(expected.size()))
                                             << e.className << " " << f.id << " " << choice.list;
                                         if (expected.empty()) return;
                                         EXPECT_EQ(c.GetItemText(0), expected.front()) << e.className << " " << f.id;
                                         EXPECT_EQ(c.GetItemText(c.GetCount() - 1), expected.back())
                                             << e.className << " " << f.id;
                                         for (int k = 0; k < c.GetCount(); ++k)
                                             EXPECT_EQ(c.GetItemText(k), expected[size_t(k)])
                                                 << e.className << " " << f.id << " row " << k;
                                     })
                                     .Cancel());
                d->DoModal();
            }
        }
    }
}

} // namespace qrx::test
