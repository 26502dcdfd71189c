// What the window lists before Save is what File > Open of the saved file lists. Files of each
// layout (technique 15 with and without hold currents, two curves, technique 43 without and
// with extra points, technique 39 with probe points, a cyclic voltammogram, a spectrum) are
// opened; a Data Proc command runs with override; the Data Listing of the window is taken,
// the data are saved, the document closed and the file opened again, and its Data Listing
// must be the same, row for row (the file's name aside). Where a command places points on a
// new axis, the values expected come from the opened file and the command's own definition.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "files/bin_fixture.h"
#include "processing/commands/override_commands.h"
#include "processing/commands/proc_commands.h"
#include "processing/commands/proc_fixture.h"
#include "support/listing_options.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using test::ProcFixture;

struct Layout {
    const char* name;
    int technique;
    std::vector<int> options;
    int extra;
    int points = 40;
};

// The layouts of the table. Technique 39 steps its points by time (header word 14 = 1) and
// its probe points too (header word 13 = 1).
const Layout kLayouts[] = {
    {"t15", TECH_CP, {}, 0},
    {"t15 hold currents", TECH_CP, {55}, 4},
    {"t15 two curves", TECH_CP, {36}, 0},
    {"t43 E 0", TECH_ICHRG, {}, 0},
    {"t43 E 4", TECH_ICHRG, {}, 4},
    {"t39 probe points", TECH_SISECM, {}, 4},
    {"t39 two curves, probe points", TECH_SISECM, {36}, 4},
    {"CV", TECH_CV, {}, 0},
    {"impedance", TECH_IMP, {}, 0},
    {"spectrum", TECH_CP, {23}, 0, 64},
};

bool Has(const Layout& l, int option)
{
    return std::find(l.options.begin(), l.options.end(), option) != l.options.end();
}

// The opened file's values: Y of curve c at point i, a smooth curve of its own per curve; the
// X a file stores (technique 43 and spectra); the extra points' currents.
float OpenedY(int c, int i) { return 1000.25f * float(c + 1) + 3.0f * float(i) + 20.0f * std::sin(0.3f * float(i)); }
float StoredX(int i) { return 0.1f * float(i + 1); }
float ExtraY(int j) { return 400.5f + float(j); }

std::string FileOf(const Layout& l)
{
    test::OldVersionBin f;
    f.hdr[0] = l.technique;
    f.hdr[38] = l.points;
    f.hdr[39] = l.extra;
    f.opt[2] = 1;
    for (int o : l.options) f.opt[size_t(o)] = 1;
    const int32_t date[6] = {2024, 3, 14, 10, 20, 30}; // year .. second
    std::copy(std::begin(date), std::end(date), f.hdr.begin() + 45);
    f.par[12] = 0.1f; // Sample Interval (the potential step of a sweep)
    f.par[13] = 0.5f; // time step of the hold currents
    f.par[4] = 100.0f;
    f.par[5] = -100.0f;
    f.par[9] = 1.0f;
    f.par[10] = 1.0f;
    if (l.technique == TECH_CP && l.extra > 0) {
        f.stepT[2] = 1.0f; // hold times at the limits: two hold currents each at 0.5 s
        f.stepT[3] = 1.0f;
    }
    if (l.technique == TECH_SISECM) {
        f.hdr[14] = 1;
        f.hdr[13] = 1;
        f.stepT[0] = 0.1f;
        f.stepT[1] = 0.5f;
    }
    f.texts = {"X", "Layout"};
    const bool s2 = Has(l, 36);
    const bool xStored = l.technique == TECH_ICHRG || Has(l, 23);
    if (l.technique == TECH_IMP) {
        f.par[36] = 0.1f; // Low Frequency and High Frequency: the range the file's frequencies cover
        f.par[37] = StoredX(l.points - 1);
        f.par[38] = 10.0f;
    }
    for (int i = 0; i < l.points; ++i) {
        if (l.technique == TECH_IMP) {
            // Frequency twice, then Z' and Z''.
            f.points.insert(f.points.end(), {StoredX(i), StoredX(i), OpenedY(0, i), OpenedY(1, i)});
            continue;
        }
        if (xStored) f.points.push_back(StoredX(i));
        f.points.push_back(OpenedY(0, i));
        if (s2 && !Has(l, 23)) f.points.push_back(OpenedY(1, i));
        if (l.technique == TECH_ICHRG) f.points.push_back(9000.75f + float(i));
    }
    for (int j = 0; j < l.extra; ++j) {
        if (l.technique == TECH_ICHRG) f.points.push_back(0.5f * float(j + 1));
        f.points.push_back(ExtraY(j));
        if (l.technique == TECH_ICHRG) f.points.push_back(2000.75f + float(j));
    }
    return f.Build();
}

using Command = test::OverrideCommand;
using test::Override;

const std::vector<Command>& Commands() { return test::OverrideCommands(); }

class RoundTrip : public ProcFixture {
protected:
    void SetUp() override
    {
        ProcFixture::SetUp();
        test::ListWholeDataSet(false);
        g_appSettings.g_nTextSigFigures = 6;
    }

    std::string Opened(const Layout& l)
    {
        const std::string path = (dir_ / "opened.bin").string();
        std::ofstream(path, std::ios::binary) << FileOf(l);
        return path;
    }
    // Opens `path` in a document of its own, as a program set up for any technique.
    void Open(const std::string& path)
    {
        MakeDoc(g_nDataLength);
        doc_->m_nModel = 0;
        ASSERT_TRUE(doc_->OnOpenDocument(path)) << LastMessage();
        host_.ClearRecords();
    }
    // The window's Data Listing, its rows; the file's name left out.
    std::vector<std::string> Listing() { return test::DataListingRows(*doc_, (dir_ / "listing.txt").string()); }
    // File > Save As to `name`, then Close and Open of the saved file.
    void SaveCloseOpen(const std::string& name)
    {
        const std::string path = (dir_ / name).string();
        host_.AnswerSaveFile(path);
        doc_->m_nSaveMode = 0;
        ASSERT_TRUE(doc_->SaveDataFile()) << LastMessage();
        Open(path);
    }
    // The listing's four hold rows at the hold currents' times, 0.5 s apart.
    static void ExpectHoldTimes(const std::vector<std::string>& rows)
    {
        const auto hold = std::find(rows.begin(), rows.end(), "Hold Time/sec, Current/A\r");
        ASSERT_NE(hold, rows.end());
        ASSERT_GE(rows.end() - hold, 5);
        for (int j = 0; j < 4; ++j) {
            char t[16];
            std::snprintf(t, sizeof t, "%.3f", 0.5 * double(j + 1));
            EXPECT_EQ(hold[1 + j].substr(0, std::strlen(t)), t) << hold[1 + j];
        }
    }
};

// The table: every layout with every command that applies to it.
TEST_F(RoundTrip, TheWindowListsWhatOpeningTheSavedFileLists)
{
    for (const Layout& l : kLayouts)
        for (const Command& c : Commands()) {
            if (Has(l, 23) && !c.forSpectrum) continue;
            // Impedance data have no baseline to fit.
            if (l.technique == TECH_IMP && c.run == &CLbDoc::OnBaselineFitting) continue;
            SCOPED_TRACE(std::string(l.name) + ", " + c.name);
            const std::string opened = Opened(l);
            Open(opened);
            c.script(host_, opened);
            (doc_.get()->*c.run)();
            ASSERT_TRUE(host_.MessageBoxes().empty()) << LastMessage();
            const std::vector<std::string> window = Listing();
            SaveCloseOpen("saved.bin");
            const std::vector<std::string> reopened = Listing();
            // The window holds a spectrum's real and imaginary parts, its file the spectrum
            // alone: the listing's long form becomes the short form.
            const bool spectrum = c.run == &CLbDoc::OnFourierSpectrum;
            EXPECT_EQ(test::FirstListingDifference(spectrum ? test::SpectrumShortForm(window) : window, reopened), "");
            EXPECT_GT(window.size(), 10u);
            // A single curve's spectrum keeps its parts in the window.
            if (spectrum && !Has(l, 36)) {
                EXPECT_NE(test::FirstListingDifference(window, reopened), "") << "the window lists no parts";
            }
        }
}

// The probe points of technique 39 (time steps of 0.5 s, header word 13 = 1) list their own
// times and currents, with or without a second curve, after a command and after Save and Open.
TEST_F(RoundTrip, ProbeRowsListTheProbeTimesAndCurrents)
{
    const Command none{"no command", [](platform::ScriptedHost&, const std::string&) {}, nullptr, true};
    for (const Layout& l : {kLayouts[5], kLayouts[6]})
        for (const Command& c : {none, Commands()[test::kInterpolationX2], Commands()[test::kRemovingAtStart]}) {
            SCOPED_TRACE(std::string(l.name) + ", " + c.name);
            const std::string opened = Opened(l);
            Open(opened);
            c.script(host_, opened);
            if (c.run) (doc_.get()->*c.run)();
            for (const bool reopened : {false, true}) {
                SCOPED_TRACE(reopened ? "reopened" : "window");
                if (reopened) SaveCloseOpen("saved.bin");
                const std::vector<std::string> rows = Listing();
                const auto probe = std::find(rows.begin(), rows.end(), "Probe:\r");
                ASSERT_NE(probe, rows.end());
                ASSERT_GE(rows.end() - probe, 2 + l.extra);
                for (int j = 0; j < l.extra; ++j) {
                    char want[64];
                    std::snprintf(want, sizeof want, "%.3f, %.5e", 0.5 * double(j + 1), double(ExtraY(j)));
                    // The listing writes the exponent without leading zeros.
                    std::string w = want;
                    while (w.find("e+0") != std::string::npos) w.erase(w.find("e+0") + 2, 1);
                    std::snprintf(want, sizeof want, "%s", w.c_str());
                    EXPECT_EQ(probe[2 + j], std::string(want) + "\r") << "probe point " << j;
                }
            }
        }
}

// Interpolation without override changes what the window shows, not the present data: their
// listing stays as it was, its interval included.
TEST_F(RoundTrip, ADisplayOnlyInterpolationLeavesTheListing)
{
    for (const Layout& l : {kLayouts[0], kLayouts[6], kLayouts[7]}) {
        SCOPED_TRACE(l.name);
        Open(Opened(l));
        const std::vector<std::string> before = Listing();
        host_.QueueDialog(DialogScript(kInsertDialogId).Check(kIdProcOverride, 0).Select(kIdInsertDensity, 0).Ok());
        doc_->OnInterpolation();
        EXPECT_EQ(test::FirstListingDifference(before, Listing()), "");
    }
}

// A listing of chronopotentiometry with hold currents, imported as text: the hold currents
// keep their times (0.5 s steps) in the window and in the file saved from it.
TEST_F(RoundTrip, AnImportedListingKeepsItsHoldTimes)
{
    Open(Opened(kLayouts[1]));
    doc_->m_strListingPath = (dir_ / "listing.txt").string();
    ASSERT_EQ(doc_->WriteDataListing(1), 1);
    const std::string text = (dir_ / "as_text.txt").string();
    std::filesystem::copy_file(doc_->m_strListingPath, text, std::filesystem::copy_options::overwrite_existing);
    Open(text);
    EXPECT_FLOAT_EQ(doc_->m_presentParams.m_fRunResult1, 0.5f);
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "reopened" : "imported");
        if (reopened) SaveCloseOpen("saved.bin");
        ExpectHoldTimes(Listing());
    }
}

// Technique 39 in sweep mode with stored X and probe points on a sweep of their own: the
// reader computes the probe points' sweep between that sweep's own limits, the file's High E
// and Low E stand, and Save writes the bytes it opened.
TEST_F(RoundTrip, ASurfaceInterrogationFileWithStoredXSavesAsItWasOpened)
{
    test::OldVersionBin f;
    f.hdr[0] = TECH_SISECM;
    f.hdr[38] = 20;
    f.hdr[39] = 6;
    f.opt[24] = 1;    // X stored
    f.par[4] = 0.8f;  // High E
    f.par[5] = -0.7f; // Low E
    f.par[14] = 0.05f;
    f.par[26] = 0.1f;
    f.sweepFrom = {0.2f, 0.1f};
    f.sweepTo = {-0.3f, 0.4f};
    f.texts = {"SI", "Surface Interrogation"};
    for (int i = 0; i < 20; ++i) {
        f.points.push_back(0.2f - 0.025f * float(i));
        f.points.push_back(OpenedY(0, i));
    }
    for (int j = 0; j < 6; ++j) f.points.push_back(ExtraY(j));
    const std::string path = (dir_ / "si.bin").string();
    std::ofstream(path, std::ios::binary) << f.Build();
    Open(path);
    EXPECT_EQ(doc_->m_presentParams.m_fHighE, 0.8f);
    EXPECT_EQ(doc_->m_presentParams.m_fLowE, -0.7f);
    // The probe sweep from 0.1 V up to 0.4 V in 0.1 V steps, turning at 0.4 V.
    const float probe[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.3f, 0.2f};
    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(doc_->m_extraApart.x.empty() ? doc_->m_pXRaw[size_t(20 + j)] : doc_->m_extraApart.x[size_t(j)],
                    probe[j], 1e-5f)
            << j;
    const std::string once = SavedBytes(*doc_, (dir_ / "once.bin").string());
    Open((dir_ / "once.bin").string());
    EXPECT_EQ(SavedBytes(*doc_, (dir_ / "twice.bin").string()), once);

    // Without probe points and with the X computed, the points' own sweep gives both.
    f.hdr[39] = 0;
    f.opt[24] = 0;
    f.points.clear();
    for (int i = 0; i < 20; ++i) f.points.push_back(OpenedY(0, i));
    std::ofstream(path, std::ios::binary) << f.Build();
    Open(path);
    EXPECT_EQ(doc_->m_presentParams.m_fHighE, 0.2f);
    EXPECT_EQ(doc_->m_presentParams.m_fLowE, -0.3f);
    // The sweep from 0.2 V down in 0.05 V steps turns at -0.3 V.
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(doc_->m_pXRaw[size_t(i)], i <= 10 ? 0.2 - 0.05 * i : -0.3 + 0.05 * (i - 10), 1e-6) << i;
}

// Interpolation of data whose times a reader computes: the opened file's point i, measured at
// (i + 1)·0.1 s, lies at new point i·F + F − 1, the time (k + 1)·0.1/F a reader gives point k;
// the hold currents stay at their own 0.5 s steps.
TEST_F(RoundTrip, InterpolatedPointsLieAtTheTimesAReaderGivesThem)
{
    for (const Layout& l : {kLayouts[0], kLayouts[1], kLayouts[3], kLayouts[4]})
        for (const int select : {0, 1}) {
            const int F = 2 << select;
            SCOPED_TRACE(std::string(l.name) + ", x" + std::to_string(F));
            Open(Opened(l));
            host_.QueueDialog(Override(kInsertDialogId).Select(kIdInsertDensity, select).Ok());
            doc_->OnInterpolation();
            SaveCloseOpen("saved.bin");
            const int M = l.points * F;
            ASSERT_EQ(doc_->m_presentParams.m_nPointCount, M);
            for (int k = 0; k < M; ++k)
                ASSERT_NEAR(doc_->m_pXRaw[size_t(k)], 0.1 * double(k + 1) / double(F), 1e-4) << k;
            for (int i = 0; i < l.points; ++i)
                EXPECT_NEAR(doc_->m_pYRaw[size_t(i * F + F - 1)], OpenedY(0, i), 0.05) << "point " << i;
            for (int j = 0; j < l.extra; ++j) {
                EXPECT_NEAR(doc_->m_pXRaw[size_t(M + j)], 0.5 * double(j + 1), 1e-5) << "extra " << j;
                EXPECT_EQ(doc_->m_pYRaw[size_t(M + j)], ExtraY(j)) << "extra " << j;
            }
            if (l.technique == TECH_CP && l.extra > 0) {
                ExpectHoldTimes(Listing());
            }
        }
}

// Points removed from data with extra points: the X of the points are stored from now on, the
// extra points' times are still computed from their own step.
TEST_F(RoundTrip, RemovingKeepsTheExtraPointsTimes)
{
    for (const Layout& l : {kLayouts[1], kLayouts[5]}) {
        SCOPED_TRACE(l.name);
        Open(Opened(l));
        host_.QueueDialog(Override(kRemoveDialogId).SetText(kIdRemoveBegin, "3").SetText(kIdRemoveEnd, "2").Ok());
        doc_->OnDataPointRemoving();
        SaveCloseOpen("saved.bin");
        const int M = l.points - 5;
        ASSERT_EQ(doc_->m_presentParams.m_nPointCount, M);
        for (int i = 0; i < M; ++i) EXPECT_NEAR(doc_->m_pXRaw[size_t(i)], 0.1 * double(i + 4), 1e-4) << i;
        for (int j = 0; j < l.extra; ++j)
            EXPECT_NEAR(doc_->m_pXRaw[size_t(M + j)], 0.5 * double(j + 1), 1e-5) << "extra " << j;
    }
}

// A spectrum with override of data longer than a quarter of the data length: its parts do
// not fit, and nothing of the data before stands in their place; the magnitudes are those of
// the opened file's first curve, transformed here.
TEST_F(RoundTrip, ASpectrumKeepsOnlyWhatItWrote)
{
    Layout l{"t15 two curves, N 1,500", TECH_CP, {36}, 0, 1500};
    Open(Opened(l));
    host_.QueueDialog(Override(kFtDialogId).Check(kIdFtMagnitude).Ok());
    doc_->OnFourierSpectrum();
    const std::vector<std::string> window = Listing();
    SaveCloseOpen("saved.bin");
    const int L = 2048;
    ASSERT_EQ(doc_->m_presentParams.m_nPointCount, L);
    for (const std::string& row : window) EXPECT_EQ(row.find("Real"), std::string::npos) << row;
    EXPECT_EQ(test::FirstListingDifference(window, Listing()), "");
    for (const int k : {0, 1, 7, 100}) {
        std::complex<double> sum = 0;
        for (int i = 0; i < l.points; ++i)
            sum += double(OpenedY(0, i)) * std::polar(1.0, -2.0 * M_PI * double(k) * double(i) / double(L));
        EXPECT_NEAR(doc_->m_pYRaw[size_t(k)], std::abs(sum) / L, 1e-3 * (1.0 + std::abs(sum) / L)) << k;
    }
}

} // namespace
} // namespace qrx
