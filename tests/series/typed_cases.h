// Fields of a series dialog typed against the other fields' valid values: every field is put
// at its range's minimum, the case's fields are typed (after a click on a button, when the
// case names one) and OK is pressed. An empty expectation means the dialog accepts; otherwise
// it refuses with that message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/scripted/scripted_host.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "techniques/dialog_transcript.h"

namespace qrx::test {

struct Typed {
    const char* className;
    std::vector<std::pair<int, std::string>> typed;
    std::string expected; // "" accepted
    int click = 0;        // a button clicked before typing (0 none)
};

inline void ExpectTyped(const std::vector<Typed>& cases)
{
    platform::ScriptedHost host;
    host.Install();
    for (const Typed& c : cases) {
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        ASSERT_NE(e, nullptr) << c.className;
        auto d = e->make();
        platform::DialogScript script(e->templateId);
        script.Do([](platform::Dialog& dd) { TypeMinimums(dd); });
        std::string what = c.className;
        if (c.click) script.Click(c.click);
        for (const auto& [id, text] : c.typed) {
            script.SetText(id, text);
            what += " " + std::to_string(id) + "=" + text;
        }
        script.Ok().Cancel();
        host.ClearRecords();
        host.QueueDialog(std::move(script));
        const int result = d->DoModal();
        if (c.expected.empty()) {
            EXPECT_EQ(result, platform::IDOK) << what << ": " << host.LastMessageText();
        } else {
            EXPECT_EQ(result, platform::IDCANCEL) << what;
            EXPECT_EQ(host.LastMessageText(), c.expected) << what;
        }
    }
}

} // namespace qrx::test
