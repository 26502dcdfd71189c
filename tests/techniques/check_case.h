// Table rows for the parameter check tests: a record set up from the defaults, the program-wide
// settings, and the expected record fields and boxes afterwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shown_warnings.h"
#include "techniques/param_sm_d.h"

namespace qrx::test {

struct CheckCase {
    const char* name;
    std::function<void(CParamSmD&)> input;
    std::function<void(const CParamSmD&)> expect;
    std::vector<int> warnings; // warning numbers shown, in order (0 = an information box)
    ParamCheckEnvironment env{};
};

inline void RunCheckCases(const std::vector<CheckCase>& cases)
{
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        CParamSmD p;
        c.input(p);
        p.CheckParameters(c.env);
        c.expect(p);
        EXPECT_EQ(ShownWarnings(host), c.warnings);
        // Correction warnings beep and carry the warning icon; information boxes do neither.
        for (const ShownBox& b : host.Boxes()) {
            const bool warning = b.caption == "Warning";
            EXPECT_EQ(b.beeped, warning) << b.text;
            EXPECT_EQ(b.icon == platform::MbIcon::Warning, warning) << b.text;
        }
    }
}

} // namespace qrx::test
