// Checks the microbalance, power and Lx records share in their tests: every technique case
// opens its real dialog by name with every member the case hands it, and the checks end with
// finite values whatever a field holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/message_box.h"
#include "series/params/technique_table.h"
#include "support/recording_message_box_host.h"
#include "techniques/param_check_environment.h"

namespace qrx::test {

// Each case of R's table through the real dialog runner: the dialog opens (no member or class
// is unknown to it) and OK brings the members back.
template <class R>
void ExpectEveryCaseOpensItsDialog(platform::ScriptedHost& host)
{
    for (const TechniqueCase& c : R::Table().cases) {
        SCOPED_TRACE(c.className + " (id " + std::to_string(c.id) + ")");
        R r;
        r.m_iTechnique = c.id;
        const std::size_t shown = host.Dialogs().size();
        host.QueueDialog(platform::DialogScript(0).Ok());
        std::vector<std::string> notes;
        const std::size_t boxes = host.MessageBoxes().size();
        const EditOutcome outcome = RunTechniqueTable(R::Table(), c.id, r.Fields(), CurrentRecordDialogRunner(), notes);
        for (const std::string& n : notes) ADD_FAILURE() << n;
        ASSERT_EQ(host.Dialogs().size(), shown + 1);
        // A default that the dialog's ranges refuse keeps it open with its message.
        if (outcome != EditOutcome::Edited) {
            EXPECT_GT(host.MessageBoxes().size(), boxes);
        }
    }
}

// Zero, negative, huge and non-finite values in every real field, for every technique id and
// one the record does not know: the checks end, and for the ids in `guarded` (whose loops or
// divisions depend on it) the sample interval comes back as a positive number. Returns the
// number of boxes the checks showed.
template <class R>
std::size_t ExpectChecksEndOnAnyValue(std::initializer_list<int> guarded)
{
    const float values[] = {
        0.0f, -1.0f, 1e-30f, 3e38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    testing_support::RecordingHost boxes;
    for (int id = -1; id <= 45; ++id) {
        for (float v : values) {
            SCOPED_TRACE("id " + std::to_string(id) + " value " + std::to_string(v));
            R r;
            const FieldList fields = r.Fields();
            for (const FieldSlot& s : fields.Slots())
                if (s.real) *s.real = v;
            r.m_iTechnique = id;
            ParamCheckEnvironment env;
            r.CheckParameters(env);
            if (std::find(guarded.begin(), guarded.end(), id) != guarded.end()) {
                EXPECT_TRUE(std::isfinite(r.m_fSampleInterval));
                EXPECT_GT(r.m_fSampleInterval, 0.0f);
            }
        }
    }
    return boxes.Boxes().size();
}

// The record's fields in their order with the record's defaults, typed a second time as
// "name=value" words ("name=a,b,c" for an array, element by element): a default record must
// list exactly these.
template <class R>
void ExpectFieldsAndDefaults(const std::string& transcription)
{
    std::vector<std::pair<std::string, double>> expected;
    std::istringstream words(transcription);
    std::string word;
    while (words >> word) {
        const std::size_t eq = word.find('=');
        ASSERT_NE(eq, std::string::npos) << word;
        const std::string name = word.substr(0, eq);
        std::vector<double> values;
        std::istringstream list(word.substr(eq + 1));
        std::string v;
        while (std::getline(list, v, ',')) values.push_back(std::stod(v));
        if (values.size() == 1) expected.emplace_back(name, values[0]);
        else
            for (std::size_t i = 0; i < values.size(); ++i)
                expected.emplace_back(name + "[" + std::to_string(i) + "]", values[i]);
    }
    R r;
    const FieldList fields = r.Fields();
    ASSERT_EQ(fields.Slots().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const FieldSlot& s = fields.Slots()[i];
        EXPECT_EQ(s.name, expected[i].first);
        if (s.real) EXPECT_EQ(*s.real, static_cast<float>(expected[i].second)) << s.name;
        else EXPECT_EQ(*s.whole, static_cast<int>(expected[i].second)) << s.name;
    }
}

} // namespace qrx::test
