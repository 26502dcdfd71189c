// Parameters a ".bin" file stores as floats and the program turns into integers long after the
// read: Init P/N in the battery forms of CP, the transform length of FT AC voltammetry, the
// segments in Data Point Modifying and Special Analysis, the points per decade and the sweep
// segments the simulation dialogs offer. A file may hold NaN, an infinity or a value far beyond
// any integer there; File > Open, File > Print Multiple Files, the overlay plots and the
// commands take them like any other value, and a dialog offers only a value it accepts.
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>

#include "commands/command_ids.h"
#include "files/bin_fixture.h"
#include "processing/analysis/corrosion_dialog.h"
#include "processing/commands/proc_fixture.h"
#include "sim/cv/cv_sim_commands.h"
#include "sim/cv/dialogs/cv_sim_dialogs.h"
#include "sim/impedance/element_dialogs.h"
#include "sim/impedance/imp_sim.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using test::OldVersionBin;
using test::ProcFixture;

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Hostile {
    const char* name;
    float value;
};
const Hostile kHostile[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"+inf", kInf},
    {"-inf", -kInf},
    {"3e38", 3e38f},
    {"-3.7e28", std::bit_cast<float>(0xEEEEEEEEu)},
    {"1e19", 1e19f},
};

class StoredParameters : public ProcFixture {
protected:
    std::string Write(const std::string& name, const OldVersionBin& f)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << f.Build();
        return path;
    }
    // CP of `n` potentials, shown in display form `form`, Init P/N (par 9) `initPN`.
    static OldVersionBin Cp(int n, int form, float initPN)
    {
        OldVersionBin f;
        f.hdr[0] = TECH_CP;
        f.texts[0] = "CP";
        f.texts[1] = "Chronopotentiometry";
        f.hdr[6] = form;
        f.hdr[38] = n;
        f.par[4] = 1.0f;  // High E
        f.par[5] = -1.0f; // Low E
        f.par[9] = initPN;
        f.par[12] = 0.01f;
        for (int i = 0; i < n; ++i) f.points.push_back(i < n / 2 ? 0.5f - 0.05f * float(i) : -0.5f + 0.05f * float(i));
        return f;
    }
    // FT AC voltammetry of `n` points, transform length (par 87) `length`.
    static OldVersionBin Ftacv(int n, float length)
    {
        OldVersionBin f;
        f.hdr[0] = TECH_FTACV;
        f.texts[0] = "FTACV";
        f.hdr[38] = n;
        f.par[10] = 2.0f;
        f.par[12] = 0.01f;
        f.par[87] = length;
        for (int i = 0; i < n; ++i)
            for (float v : {float(i), 1.0f, 1.0f}) f.points.push_back(v);
        return f;
    }
    // CV of `n` points, segments (par 10) `segments`.
    static OldVersionBin Cv(int n, float segments)
    {
        OldVersionBin f;
        f.hdr[0] = TECH_CV;
        f.hdr[38] = n;
        f.par[0] = -0.2f;
        f.par[4] = 0.2f;
        f.par[5] = -0.2f;
        f.par[10] = segments;
        f.par[12] = 0.001f;
        for (int i = 0; i < n; ++i) f.points.push_back(1e-6f * float(i));
        return f;
    }
    // The saturating rule of a segment count, written again from its description: NaN 0,
    // beyond the int range its nearest end.
    static int64_t Saturated(float v)
    {
        if (std::isnan(v)) return 0;
        if (v >= 2147483647.0f) return INT32_MAX;
        if (v <= -2147483648.0f) return INT32_MIN;
        return int64_t(std::trunc(v));
    }
};

TEST_F(StoredParameters, OpenPrintAndOverlayTakeHostileFormParameters)
{
    doc_->m_sendToMainFrame = [](int id) { EXPECT_EQ(id, ID_FILE_PRINT); };
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        std::vector<std::string> files;
        for (int form : {3, 4, 5}) files.push_back(Write("cp" + std::to_string(form) + ".bin", Cp(20, form, h.value)));
        files.push_back(Write("ftacv.bin", Ftacv(6, h.value)));

        // File > Open: each opens with its points and its form.
        for (size_t k = 0; k < files.size(); ++k) {
            CLbDoc doc;
            ASSERT_TRUE(doc.AllocateDataArrays(4096));
            ASSERT_TRUE(doc.OnOpenDocument(files[k])) << files[k];
            EXPECT_EQ(doc.m_presentParams.m_nPointCount, k < 3 ? 20 : 6);
            if (k < 3) {
                EXPECT_EQ(doc.m_presentParams.m_nDisplayMode, int(k) + 3);
            }
        }

        // File > Print Multiple Files prints each over present data of its own.
        Fill(TECH_CV, 40, 1, -0.2f, 0.01f, [](int, int i) { return 1e-6f * float(i); });
        doc_->PrepareDisplayData();
        host_.ClearRecords();
        host_.AnswerOpenFile(files);
        doc_->OnPrintMultipleFiles();
        EXPECT_EQ(doc_->m_bPrintingFiles, 0);
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, 40);

        // The overlay plots over present data opened from the same files: FT AC voltammetry
        // over FT AC voltammetry, the CP files over CP in a battery form.
        for (int tech : {TECH_FTACV, TECH_CP}) {
            ASSERT_TRUE(doc_->OnOpenDocument(tech == TECH_CP ? files[0] : files[3]));
            doc_->m_nPlotMode = 1;
            g_appSettings.g_bApplyToOverlay = 1;
            const std::vector<std::string> overlays =
                tech == TECH_CP ? std::vector<std::string>(files.begin(), files.begin() + 3)
                                : std::vector<std::string>{files[3]};
            host_.AnswerOpenFile(overlays);
            ASSERT_EQ(doc_->BrowsePlotFiles(), 1);
            for (size_t k = 0; k < overlays.size(); ++k) EXPECT_EQ(doc_->LoadOverlayFile(), 1) << k;
        }
    }
}

TEST_F(StoredParameters, CommandsHoldHostileSegmentsToTheirRange)
{
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        const std::string cv = Write("cv.bin", Cv(30, h.value));
        MakeDoc(4096);
        ASSERT_TRUE(doc_->OnOpenDocument(cv));
        ASSERT_EQ(doc_->m_presentParams.m_nPointCount, 30);

        // Data Point Modifying: the chosen segment held to 1 .. the segments (at most 32767).
        host_.ClearRecords();
        host_.QueueDialog(DialogScript(kModifyCvDialogId).SetText(kIdModifySegment, "2").Ok());
        doc_->OnDataPointModifying();
        const int64_t last = std::clamp<int64_t>(Saturated(h.value), 1, 32767);
        EXPECT_EQ(doc_->m_nModifyOption, std::min<int64_t>(2, last));
        EXPECT_EQ(doc_->m_displayedParams.m_nFirstSegment, std::min<int64_t>(2, last));

        // Analysis > Special Analysis: the dialog gets the segments saturated.
        int segments = -1;
        host_.QueueDialog(DialogScript(IDD_CORROSION)
                              .Do([&](platform::Dialog& d) { segments = static_cast<CCorr&>(d).m_nSegments; })
                              .Cancel());
        doc_->OnSpecialAnalysis();
        EXPECT_EQ(segments, Saturated(h.value));
    }
}

// Each dialog fed from a stored float offers a value its own OK accepts: OK on what it offers
// closes it without a word, and the value taken is the one offered.
TEST_F(StoredParameters, DialogsOfferOnlyValuesTheyAccept)
{
    struct Case {
        float stored;
        int perDecade; // offered by the circuit's Param dialog (2 .. 200, else the simulation's 12)
        int segments;  // offered by the CV simulation's sweep dialog (1 .. 1000000, else 2)
    };
    const float huge = std::bit_cast<float>(0xEEEEEEEEu);
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 12, 2},
        {kInf, 12, 2},
        {-kInf, 12, 2},
        {huge, 12, 2},
        {3e38f, 12, 2},
        {0.0f, 12, 2},
        {0.5f, 12, 2},
        {1.0f, 2, 1},
        {20.9f, 20, 20},
        {500.0f, 200, 500},
        {2e6f, 200, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Points per decade (par 38) of an impedance file, in the circuit's Param dialog.
        OldVersionBin imp;
        imp.hdr[0] = TECH_IMP;
        imp.texts[0] = "IMP";
        imp.texts[1] = "A.C. Impedance";
        imp.hdr[38] = 5;
        imp.par[36] = 1.0f;
        imp.par[37] = 10.0f;
        imp.par[38] = c.stored;
        // Less than a decade, so the reader finds no decade to put in its place and keeps it.
        for (int i = 0; i < 5; ++i) {
            const float f = float(10.0 / std::pow(10.0, i / 10.0));
            for (float v : {f, f, 100.0f, -float(i)}) imp.points.push_back(v);
        }
        MakeDoc(4096);
        ASSERT_TRUE(doc_->OnOpenDocument(Write("imp.bin", imp)));
        const float kept = doc_->m_displayedParams.m_fImpValue;
        ASSERT_TRUE(std::bit_cast<uint32_t>(kept) == std::bit_cast<uint32_t>(c.stored)) << kept;
        const int expectPerDecade = c.perDecade;
        host_.ClearRecords();
        std::string offered;
        host_.QueueDialog(DialogScript(kIdSimParamDialog)
                              .Do([&](platform::Dialog& d) { offered = d.GetItemText(kIdSimPerDecade); })
                              .Ok());
        doc_->OnCircuitParam();
        EXPECT_EQ(offered, std::to_string(expectPerDecade));
        EXPECT_TRUE(host_.MessageBoxes().empty()) << host_.MessageBoxes().front().request.text;
        ASSERT_EQ(host_.Dialogs().size(), 1u);
        EXPECT_EQ(host_.Dialogs()[0].result, platform::IDOK);
        EXPECT_EQ(doc_->ImpSim().m_fPerDecade, float(expectPerDecade));

        // The requested segments (par 11) in the CV simulation's sweep dialog.
        CvSimSettings v;
        v.segmentsReq = c.stored;
        v.highE = 0.5f;
        v.lowE = -0.5f;
        v.sampleInterval = 0.001f;
        v.scanRate = 0.1f;
        host_.ClearRecords();
        offered.clear();
        host_.QueueDialog(DialogScript(cv_sim_ids::kCvSimTemplate)
                              .Do([&](platform::Dialog& d) { offered = d.GetItemText(cv_sim_ids::kSegments); })
                              .Ok());
        EXPECT_EQ(EditSweepParameters(v), 1);
        EXPECT_EQ(offered, std::to_string(c.segments));
        EXPECT_TRUE(host_.MessageBoxes().empty()) << host_.MessageBoxes().front().request.text;
        EXPECT_EQ(v.segmentsReq, float(c.segments));
    }
}

} // namespace
} // namespace qrx
