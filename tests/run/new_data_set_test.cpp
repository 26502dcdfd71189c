// A data set owns what came with it. A chronopotentiogram whose extra points are kept apart
// from the arrays (a second curve lies where they would), or a file of technique 43 with its
// fourth signal, is opened; then a path puts a new data set in its place (a run against the
// emulated instrument, a retrieve of a run, a text import), the data are saved and the file is
// read back: every value in it is the new data set's and none of the opened file's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/cv_file_fixture.h"
#include "files/bin_fixture.h"
#include "files/data_file_rec.h"
#include "platform/paths/paths.h"
#include "run/document_run_fixture.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

// The opened file's values: none of them may come back in a file of a later data set.
constexpr float kFileExtraY = 400.5f;   // extra points 400.5, 401.5, ...
constexpr float kFileCurveY = 300.25f;  // first curve 300.25, 301.25, ...
constexpr float kFileSecondY = 200.75f; // second curve, and the fourth signal of technique 43
constexpr int kFilePoints = 5;
constexpr int kFileExtra = 4;

constexpr double kAmps = 1e-5; // the run's current both ways, through an RC cell at 1 V/s

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each of the opened file's values that the bytes of `path` hold, as text ("" when none).
std::string FileValuesIn(const std::string& path)
{
    const std::string bytes = Bytes(path);
    std::string found;
    for (float first : {kFileExtraY, kFileCurveY, kFileSecondY})
        for (int k = 0; k < kFilePoints; ++k) {
            const float v = first + float(k);
            char pattern[4];
            std::memcpy(pattern, &v, 4);
            if (bytes.find(std::string(pattern, 4)) != std::string::npos) found += " " + std::to_string(v);
        }
    return found;
}

// Technique 15 (version 28) with a second signal (option 36) and stored extra points
// (option 55): Y0 and Y1 of each point, then the extra Y values. Technique 43: X0, Y0 and W0
// of each point, then X, Y and W of each extra point.
std::string FileOf(int technique)
{
    test::OldVersionBin f;
    f.hdr[0] = technique;
    f.hdr[38] = kFilePoints;
    f.hdr[39] = kFileExtra;
    f.opt[2] = 1;
    f.opt[55] = 1;
    f.par[12] = 0.1f; // Sample Interval
    f.par[13] = 0.5f; // time step of the extra points
    if (technique == TECH_CP) {
        f.texts = {"CP", "Chronopotentiometry"};
        f.opt[36] = 1;
        for (int i = 0; i < kFilePoints; ++i) {
            f.points.push_back(kFileCurveY + float(i));
            f.points.push_back(kFileSecondY + float(i));
        }
        for (int j = 0; j < kFileExtra; ++j) f.points.push_back(kFileExtraY + float(j));
    } else {
        f.texts = {"CP", "Chronopotentiometry"};
        for (int i = 0; i < kFilePoints; ++i) {
            f.points.push_back(0.1f * float(i + 1));
            f.points.push_back(kFileCurveY + float(i));
            f.points.push_back(kFileSecondY + float(i));
        }
        for (int j = 0; j < kFileExtra; ++j) {
            f.points.push_back(0.5f * float(j + 1));
            f.points.push_back(kFileExtraY + float(j));
            f.points.push_back(kFileSecondY + float(j));
        }
    }
    return f.Build();
}

class NewDataSetTest : public test::DocumentRunTest<> {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_bSmoothAfterRun = 0;
        g_appSettings.g_bSaveRetrieveData = 1;
        // An RC cell whose potential ramps at I/C = 1 V/s, 100 times faster than real time.
        emulator::EmulatorOptions o;
        o.timeScale = 100.0;
        o.cell.ru = 100.0;
        o.cell.r = 1e12;
        o.cell.c = 1e-5;
        StartInstrument(o);
    }
    // The cell as before the first run: its capacitor discharged.
    void DischargeCell()
    {
        OnInstrument(1, [](emulator::Instrument& i) {
            i.Cell() = emulator::CellModel(i.Cell().Params());
            return 0;
        });
    }
    std::string Path(const std::string& name) const { return platform::ProgramBase() + "/" + name; }

    // File > Open of a hand-built file of `technique`; the file's values are the present data.
    void Open(int technique)
    {
        const std::string path = Path("opened" + std::to_string(technique) + ".bin");
        std::ofstream(path, std::ios::binary) << FileOf(technique);
        // Opened as by a program set up for any technique; the run speaks to the instrument.
        const int32_t model = doc_->m_nModel;
        doc_->m_nModel = 0;
        struct Restore {
            CLbDoc& doc;
            int32_t model;
            ~Restore() { doc.m_nModel = model; }
        } restore{*doc_, model};
        ASSERT_TRUE(doc_->OnOpenDocument(path)) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
        ASSERT_EQ(doc_->m_presentParams.m_nPointCount, kFilePoints);
    }
    // Chronopotentiometry between -0.5 V and 0.5 V, anodic first, two segments; then 0.2 s
    // held at High E and 0.1 s at Low E, their currents stored behind the potentials. The
    // run's own options: no second signal.
    void SetUpCpWithHolds()
    {
        ParamSet& p = Params(TECH_CP);
        p.m_bSecondChannel = 0;
        p.m_bAuxSignal = 0;
        p.m_bQcm = 0;
        p.m_fCurrent = p.m_fCurrent2 = float(kAmps);
        p.m_fHighE = 0.5f;
        p.m_fLowE = -0.5f;
        p.m_fInitPN = 1.0f;
        p.m_fSegments = 2;
        p.m_fSampleInterval = 0.01f;
        p.m_fStepT[0] = p.m_fStepT[1] = 10.0f; // cathodic and anodic time
        p.m_fStepT[2] = 0.2f;                  // held at High E
        p.m_fStepT[3] = 0.1f;                  // held at Low E
    }
    // The present data saved without a dialog, as the save after a run does.
    std::string Save(const std::string& name)
    {
        const std::string path = Path(name);
        doc_->m_strAutoSavePath = path;
        doc_->m_nSaveMode = 1;
        EXPECT_TRUE(doc_->SaveDataFile());
        doc_->m_nSaveMode = 0;
        return path;
    }
};

// The run's hold currents are saved as its extra points, behind its potentials, whatever the
// window held before; the fourth signal of a technique-43 file goes with that file.
TEST_F(NewDataSetTest, ARunAfterAnOpenedFileSavesTheRunsOwnValues)
{
    for (int technique : {TECH_CP, TECH_ICHRG}) {
        SCOPED_TRACE(technique);
        DischargeCell();
        Open(technique);
        SetUpCpWithHolds();
        ASSERT_EQ(RunOnce(), 1);
        ASSERT_TRUE(boxes_.boxes.empty());
        const ParamSet& p = doc_->m_presentParams;
        const int n = p.m_nPointCount;
        const int e = p.m_nExtraPoints;
        ASSERT_NEAR(n, 150, 3);
        ASSERT_EQ(e, 30); // 0.2 s and 0.1 s at 10 ms

        const std::string saved = Save("run-after-" + std::to_string(technique) + ".bin");
        EXPECT_EQ(FileValuesIn(saved), "");
        const auto rec = test::ReadDataFile(saved);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->m_hdr[0], TECH_CP);
        ASSERT_EQ(rec->m_hdr[38], n);
        ASSERT_EQ(rec->m_hdr[39], e);
        EXPECT_TRUE(rec->m_extraY.empty()) << "the run's extra points lie behind its first curve";
        for (int j = 0; j < e; ++j) {
            // The held cell passes at most the segment's current.
            const float y = rec->m_pDataY[size_t(n + j)];
            EXPECT_TRUE(std::isfinite(y) && std::fabs(y) <= kAmps * 1.01) << j << ": " << y;
            EXPECT_EQ(y, doc_->m_pYRaw[size_t(n + j)]) << j;
            // Their times start again at the first hold interval.
            EXPECT_FLOAT_EQ(rec->m_pDataX[size_t(n + j)], 0.01f * float(j + 1)) << j;
        }
        fs::remove(saved);
    }
}

// Retrieve of the last run and a text import replace the opened file's data alike.
TEST_F(NewDataSetTest, RetrieveAndTextImportLeaveNothingOfTheOpenedFile)
{
    // A run first: its retrieve file is what Retrieve reads back later.
    SetUpCpWithHolds();
    ASSERT_EQ(RunOnce(), 1);
    const int runPoints = doc_->m_presentParams.m_nPointCount;
    ASSERT_NEAR(runPoints, 150, 3);
    // The run's text listing, which File > Open reads back as a text import.
    const std::string listing = Save("listed.bin");
    const std::string text = Path("imported.txt");
    const auto listed = test::ReadDataFile(listing);
    ASSERT_NE(listed, nullptr);
    ASSERT_EQ(doc_->WriteTextFile(*listed, text), 1);

    struct Case {
        const char* name;
        std::function<void()> replace;
        int points;
    } const cases[] = {
        {"retrieve", [&] { doc_->OnRetrieve(); }, runPoints},
        {"text import", [&] { ASSERT_TRUE(doc_->OnOpenDocument(text)); }, runPoints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(TECH_CP);
        ASSERT_EQ(doc_->m_extraApart.y.size(), size_t(kFileExtra));
        c.replace();
        ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, c.points);
        EXPECT_TRUE(doc_->m_extraApart.y.empty());
        const std::string saved = Save(std::string(c.name) + ".bin");
        EXPECT_EQ(FileValuesIn(saved), "");
        fs::remove(saved);
    }
    fs::remove(listing);
    fs::remove(text);
}

} // namespace
} // namespace qrx
