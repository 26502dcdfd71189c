// The electrode block of the multi-electrode records held against the dialogs' own rows: each
// binding of electrode n must name the member that the control of electrode n shows.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/electrode_block.h"
#include "series/params/technique_table.h"

namespace qrx::test {

// The controls of the Electrode 2..8 groups, electrode k + 2 at k: potential edit, sensitivity
// combo and follow box; and electrode 1's switch and combo.
inline constexpr int kPotentialId[7] = {522, 535, 532, 523, 536, 533, 529};
inline constexpr int kSensId[7] = {510, 511, 512, 513, 514, 515, 516};
inline constexpr int kFollowId[7] = {1199, 1200, 1201, 1202, 1203, 1204, 1205};
inline constexpr int kE1OnId = 1012;
inline constexpr int kE1SensId = 321;

// Each electrode binding names the member that the control of that electrode shows, read from
// the dialog's own rows: a combo that fills another electrode's slot would bind the wrong one.
template <class R>
void ExpectElectrodesBindTheirOwnControls(int followers)
{
    for (const TechniqueCase& c : R::Table().cases) {
        SCOPED_TRACE(c.className);
        const TechniqueDialogEntry* entry = FindSeriesDialog(c.className);
        ASSERT_NE(entry, nullptr);
        std::map<int, std::string> byControl;
        for (const FieldFacts& f : entry->make()->Fields())
            if (f.id >= 0) byControl[f.id] = f.name;
        std::map<std::string, std::string> byField;
        for (const MemberBinding& b : c.bindings)
            if (!b.field.empty()) byField[b.field] = b.member;
        if (!FindElectrodeDialogBlock(c.className)) {
            EXPECT_EQ(byField.count("m_bElectrodeOn"), 0u);
            continue;
        }
        EXPECT_EQ(byField["m_bElectrodeOn"], byControl[kE1OnId]);
        EXPECT_EQ(byField["m_iSensIndex"], byControl[kE1SensId]);
        for (int k = 0; k < followers; ++k) {
            const std::string n = std::to_string(k + 2);
            if (!byControl.count(kSensId[k])) {
                EXPECT_EQ(byField.count("m_iSensIndex" + n), 0u) << "electrode " << n;
                continue;
            }
            EXPECT_EQ(byField["m_iSensIndex" + n], byControl[kSensId[k]]) << "electrode " << n;
            if (byControl.count(kFollowId[k])) EXPECT_EQ(byField["m_bScan" + n], byControl[kFollowId[k]]);
            else EXPECT_EQ(byField.count("m_bScan" + n), 0u) << "electrode " << n;
            const std::string potential = byControl[kPotentialId[k]];
            bool bound = false;
            for (const MemberBinding& b : c.bindings)
                if (b.member == potential) bound = b.field.rfind("m_fStepE[", 0) == 0;
            EXPECT_TRUE(bound) << "electrode " << n << " potential " << potential;
        }
    }
}

} // namespace qrx::test
