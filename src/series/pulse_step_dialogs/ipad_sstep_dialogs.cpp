/*
 * Describes two six-step dialogs as static tables of rows, one edit pair of potential and time per
 * step. Each table is built in two passes: the rows are first laid out in screen order with
 * exchange order 0, then ExchangeOrder numbers them from a separate list of control ids. Screen
 * layout and exchange order can thus be changed independently, but a new exchanged row needs its
 * id in both places. The constructors at the end only hand the finished table to CTableDialog.
 */
#include "series/pulse_step_dialogs/ipad_sstep_dialogs.h"

#include "series/pulse_step_dialogs/pulse_amperometry_rows.h"

namespace qrx {

namespace {

using namespace pulse_amp;

// Potential and time edits of steps 1..6.
constexpr int kStepEIds[6] = {1076, 1077, 1080, 1084, 1088, 1092};
// The ids are not evenly spaced, so they are looked up by step index and not computed. Step 3, for
// example, is k = 2 and uses controls 1080 and 1081.
constexpr int kStepTimeIds[6] = {1072, 1075, 1081, 1085, 1089, 1093};

} // namespace

const DialogTable<IpadFields>& CIpadTable()
{
    using F = IpadFields;
    using R = Rows<F>;
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid for every dialog that uses it.
    static const DialogTable<F> t = [] {
        struct Stage {
            const char *group, *e, *time;
            double timeMin;
        };
        // Labels and the shortest time differ per step: the two scans need at least 0.15 s, the
        // other four steps 0.05 s. The upper limit of 1 s is common to all six.
        const Stage stages[6] = {
            {"Step 1: Start", "Start E (V) ................", "Hold Time (s) ........", 0.05},
            {"Step 2: Forward Scan", "Peak E (V) ..............", "Scan Time (s) ........", 0.15},
            {"Step 3: Reverse Scan", "Return E (V) ...........", "Scan Time (s) ........", 0.15},
            {"Step 4: Hold", "Hold E (V) ...............", "Hold Time (s) ........", 0.05},
            {"Step 5: Oxidation", "Oxd E (V) ................", "Oxd Time (s) .........", 0.05},
            {"Step 6: Reduction", "Red E (V) ...............", "Red Time (s) ........", 0.05},
        };
        std::vector<FieldRow<F>> rows;
        for (int k = 0; k < 6; ++k) {
            // Lays the groups out three to a line. k = 0 opens the first set of columns, k = 3
            // closes it and opens the second, and the other steps move one column on. The second
            // set is closed after the loop.
            if (k % 3 == 0) {
                if (k > 0) rows.push_back(R::EndColumns());
                rows.push_back(R::Columns(3));
            } else rows.push_back(R::NextColumn());
            Append(rows, {
                             R::Group(stages[k].group),
                             R::Real(kStepEIds[k], stages[k].e, -3.276, 3.276, 0, QRX_ELEMENT(F, m_fStepE, k)),
                             R::Real(kStepTimeIds[k], stages[k].time, stages[k].timeMin, 1, 0,
                                     QRX_ELEMENT(F, m_fStepTime, k)),
                             R::EndGroup(),
                         });
        }
        Append(rows, {
                         R::EndColumns(),
                         R::Columns(2),
                         R::Whole(128, "No. of Cycles ..........", 5, 65535, 0, QRX_MEMBER(F, m_nCycles)),
                         R::Real(139, "&Quiet Time (sec) ......", 0, 100000, 0, QRX_MEMBER(F, m_fQuietTime)),
                         R::NextColumn(),
                         ScalesRow<F>("Scales &during Run ..."),
                         R::List(321, "Sensitivity (A/V) ......", 0, QRX_MEMBER(F, m_nSensitivity)).Loads(kLadder),
                         R::EndColumns(),
                         R::Buttons(platform::IDOK),
                     });
        // Gives cycles number 1, the potentials 2 to 7, the times 8 to 13, then sensitivity 14,
        // quiet time 15 and scales 16. All potentials come before all times, although the screen
        // shows them in pairs.
        std::vector<int> order = {128};
        order.insert(order.end(), std::begin(kStepEIds), std::end(kStepEIds));
        order.insert(order.end(), std::begin(kStepTimeIds), std::end(kStepTimeIds));
        order.insert(order.end(), {321, 139, 377});
        // Must run after the last row is added: an id without an unnumbered exchanged row stops
        // the program at the table's first use.
        ExchangeOrder(rows, order);
        return DialogTable<F>{515, "Parameters for Integrated Pulsed Amperometric Detection", 360, 160, rows};
    }();
    return t;
}

const DialogTable<SstepFields>& CSstepTable()
{
    using F = SstepFields;
    using R = Rows<F>;
    static const DialogTable<F> t = [] {
        std::vector<FieldRow<F>> rows;
        // Same three-column layout as in CIpadTable, with limits that are equal for all steps.
        for (int k = 0; k < 6; ++k) {
            if (k % 3 == 0) {
                if (k > 0) rows.push_back(R::EndColumns());
                rows.push_back(R::Columns(3));
            } else rows.push_back(R::NextColumn());
            Append(rows,
                   {
                       R::Group("Step " + std::to_string(k + 1)),
                       R::Real(kStepEIds[k], "Step E (V) ...............", -10, 10, 0, QRX_ELEMENT(F, m_fStepE, k)),
                       R::Real(kStepTimeIds[k], "Step Time (s) ........", 0, 850, 0, QRX_ELEMENT(F, m_fStepTime, k)),
                   });
            // True for k = 1, 3 and 5, that is steps 2, 4 and 6. Integer division then gives
            // elements 0, 1 and 2 and controls 1211, 1212 and 1213.
            if (k % 2 == 1)
                rows.push_back(R::Real(1211 + k / 2, "Smpl Width (s) ......", 0, 849.99, 0,
                                       QRX_ELEMENT(F, m_fStepSampleWidth, k / 2)));
            // Closed only now so that the sampling width, where there is one, lies inside its
            // step's group.
            rows.push_back(R::EndGroup());
        }
        Append(rows, {
                         R::EndColumns(),
                         R::Columns(2),
                         R::Real(134, "Init E (V) .................", -10, 10, 0, QRX_MEMBER(F, m_fInitE)),
                         R::Whole(128, "No. of Cycles .......", 10, 128000, 0, QRX_MEMBER(F, m_nCycles)),
                         R::NextColumn(),
                         R::Real(139, "Quiet Time (S) ......", 0, 100000, 0, QRX_MEMBER(F, m_fQuietTime)),
                         R::List(321, "Sensitivity (A/V) ...", 0, QRX_MEMBER(F, m_nSensitivity)).Loads(kLadder),
                         R::EndColumns(),
                         R::Buttons(platform::IDOK),
                     });
        // Cycles and Init E get 1 and 2, the potentials 3 to 8, quiet time 9, the times 10 to 15,
        // sensitivity 16 and the sampling widths 17 to 19. Quiet time sits between the two arrays
        // here, unlike in CIpadTable.
        std::vector<int> order = {128, 134};
        order.insert(order.end(), std::begin(kStepEIds), std::end(kStepEIds));
        order.push_back(139);
        order.insert(order.end(), std::begin(kStepTimeIds), std::end(kStepTimeIds));
        order.insert(order.end(), {321, 1211, 1212, 1213});
        ExchangeOrder(rows, order);
        return DialogTable<F>{439, "Special Step Functions Parameters", 360, 160, rows};
    }();
    return t;
}

CIpad::CIpad() : CTableDialog<IpadFields>(CIpadTable()) {}
CSstep::CSstep() : CTableDialog<SstepFields>(CSstepTable()) {}

} // namespace qrx
