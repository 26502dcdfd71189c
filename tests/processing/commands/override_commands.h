// The Data Proc commands with override that the round-trip tables run over a data set, each
// with the dialog answers it takes, and the listing helpers those tables compare with: what
// the window lists after a command must be what File > Open of the saved data lists.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "platform/scripted/scripted_host.h"
#include "processing/commands/proc_dialogs.h"

namespace qrx::test {

struct OverrideCommand {
    const char* name;
    // Queues the command's dialog answers; `opened` is the data's file (signal averaging
    // averages the data with it).
    std::function<void(platform::ScriptedHost&, const std::string& opened)> script;
    void (CLbDoc::*run)();
    bool forSpectrum; // applies to a spectrum's data
};

inline platform::DialogScript Override(int id) { return platform::DialogScript(id).Check(kIdProcOverride, 1); }

// Baseline fitting with a first-order baseline fitted between `from` and `to` (X values, as
// typed), orthogonal, and the baseline subtracted.
inline platform::DialogScript BaselineScript(const std::string& from = "0.8", const std::string& to = "2.5")
{
    platform::DialogScript s(kBaseCorrDialogId);
    for (int k = 0; k < 5; ++k) s.SetText(kIdBaseFrom[k], "0").SetText(kIdBaseTo[k], "0");
    s.SetText(kIdBaseFrom[0], from).SetText(kIdBaseTo[0], to).SetText(kIdBaseOrder, "1");
    s.Check(kIdBaseOrthogonal).Check(kIdBaseNoAction + 2);
    return s;
}

// Indexes into OverrideCommands() for the tables that pick single commands.
inline constexpr size_t kInterpolationX2 = 3, kInterpolationX4 = 4, kRemovingAtStart = 5, kRemovingAtEnd = 6,
                        kMathOnX = 7, kFourierSpectrum = 9, kBaselineFit = 10;

inline const std::vector<OverrideCommand>& OverrideCommands()
{
    using H = platform::ScriptedHost;
    static const std::vector<OverrideCommand> commands = {
        {"smoothing", [](H& h, const std::string&) { h.QueueDialog(Override(kSmoothDialogId).Ok()); }, &CLbDoc::OnSmooth,
         true},
        {"derivative", [](H& h, const std::string&) { h.QueueDialog(Override(kDerivDialogId).Ok()); },
         &CLbDoc::OnDerivatives, true},
        {"integration", [](H& h, const std::string&) { h.QueueDialog(Override(kIntegDialogId).Ok()); },
         &CLbDoc::OnIntegration, true},
        {"interpolation x2",
         [](H& h, const std::string&) { h.QueueDialog(Override(kInsertDialogId).Select(kIdInsertDensity, 0).Ok()); },
         &CLbDoc::OnInterpolation, false},
        {"interpolation x4",
         [](H& h, const std::string&) { h.QueueDialog(Override(kInsertDialogId).Select(kIdInsertDensity, 1).Ok()); },
         &CLbDoc::OnInterpolation, false},
        {"removing at the start",
         [](H& h, const std::string&) {
             h.QueueDialog(Override(kRemoveDialogId).SetText(kIdRemoveBegin, "3").SetText(kIdRemoveEnd, "0").Ok());
         },
         &CLbDoc::OnDataPointRemoving, true},
        {"removing at the end",
         [](H& h, const std::string&) {
             h.QueueDialog(Override(kRemoveDialogId).SetText(kIdRemoveBegin, "0").SetText(kIdRemoveEnd, "4").Ok());
         },
         &CLbDoc::OnDataPointRemoving, true},
        {"math on X",
         [](H& h, const std::string&) {
             h.QueueDialog(Override(kMathOpDialogId)
                               .Check(kIdMathAddition)
                               .Check(kIdMathArrayX)
                               .SetText(kIdMathOperand, "0.25")
                               .Ok());
         },
         &CLbDoc::OnMathOperation, true},
        {"math on Y",
         [](H& h, const std::string&) {
             h.QueueDialog(Override(kMathOpDialogId)
                               .Check(kIdMathAddition + 2)
                               .Check(kIdMathArrayY)
                               .SetText(kIdMathOperand, "1.5")
                               .Ok());
         },
         &CLbDoc::OnMathOperation, true},
        {"Fourier spectrum",
         [](H& h, const std::string&) { h.QueueDialog(Override(kFtDialogId).Check(kIdFtMagnitude).Ok()); },
         &CLbDoc::OnFourierSpectrum, false},
        {"baseline", [](H& h, const std::string&) { h.QueueDialog(BaselineScript().Ok()); }, &CLbDoc::OnBaselineFitting,
         false},
        {"signal averaging", [](H& h, const std::string& opened) { h.AnswerOpenFile({opened}); },
         &CLbDoc::OnSignalAveraging, true},
    };
    return commands;
}

// A listing's long form of a spectrum as its short form: the heading and each row up to the
// frequency and the coefficient. The window holds a spectrum's real and imaginary parts, its
// file the spectrum alone.
inline std::vector<std::string> SpectrumShortForm(std::vector<std::string> rows)
{
    bool inSpectrum = false;
    for (std::string& row : rows) {
        if (row.rfind("FT Components, FT Coefficients", 0) == 0) {
            row = "FT Components, FT Coefficients\r";
            inSpectrum = true;
        } else if (inSpectrum && !row.empty() && row != "\r") {
            const size_t second = row.find(", ", row.find(", ") + 2);
            if (second != std::string::npos) row = row.substr(0, second) + "\r";
        }
    }
    return rows;
}

// The Data Listing of `doc`'s data written to `path`, its rows; the "File:" row (the data's
// name) left out.
inline std::vector<std::string> DataListingRows(CLbDoc& doc, const std::string& path)
{
    doc.m_strListingPath = path;
    EXPECT_EQ(doc.WriteDataListing(1), 1);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> rows;
    std::string row;
    while (std::getline(in, row))
        if (row.rfind("File:", 0) != 0) rows.push_back(row);
    return rows;
}

// The first row where the window's listing `a` and the reopened file's `b` differ, in words;
// empty when they are the same.
inline std::string FirstListingDifference(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    for (size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
        const std::string x = k < a.size() ? a[k] : "<none>", y = k < b.size() ? b[k] : "<none>";
        if (x != y) return "row " + std::to_string(k) + ": window \"" + x + "\", opened \"" + y + "\"";
    }
    return {};
}

} // namespace qrx::test
