// A data set owns what came with it. A chronopotentiogram whose extra points are kept apart
// from the arrays (a second curve lies where they would), or a file of technique 43 with its
// fourth signal, is opened; then a path puts a new data set in its place (a run against the
// emulated instrument, a retrieve of a run, a text import), the data are saved and the file is
// read back: every value in it is the new data set's and none of the opened file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/cv_file_fixture.h"
#include "cell/run_setting_dialogs.h"
#include "files/bin_fixture.h"
#include "files/data_file_rec.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/paths/paths.h"
#include "platform/scripted/scripted_host.h"
#include "platform/ui/command.h"
#include "run/document_run_fixture.h"
#include "run/run_listing_support.h"
#include "sim/cv/approach_curves.h"
#include "sim/cv/cv_sim_commands.h"
#include "sim/impedance/imp_sim.h"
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

// A file of one layout whose every stored value is its own: the file's bytes and the values,
// so that none of them may come back in a file of a later data set.
struct PoisonedFile {
    std::string bytes;
    std::vector<float> values;
};

// The layouts of the data arrays: which option words a file sets, and what it stores of each
// point and each extra point (as the ".bin" point layout orders them).
struct Layout {
    const char* name;
    int technique;
    std::vector<int> options;
    int points, extra;
    int pointValues, extraValues;
};

const Layout kLayouts[] = {
    {"t15 second signal, extra apart (36 + 55)", TECH_CP, {36, 55}, 5, 4, 2, 1},      // Y0 Y1 | Y
    {"t15 extra behind (55)", TECH_CP, {55}, 5, 4, 1, 1},                            // Y0 | Y
    {"t15 QCM resistance (55 + 57 + 58)", TECH_CP, {55, 57, 58}, 5, 4, 4, 1},         // Y0 Y1 Z0 Z1 | Y
    {"CV QCM resistance (57 + 58)", TECH_CV, {57, 58}, 5, 0, 3, 0},                   // Y0 Y1 Z0
    {"t24 two curves (36), N 1500", TECH_PAC, {36}, 1500, 0, 3, 0},                   // X0 Y0 Y1
    {"t14 spectrum, N 60", TECH_IMP, {}, 60, 0, 4, 0},                                // X0 X1 Y0 Y1
    {"t43 fourth signal, E 4", TECH_ICHRG, {55}, 5, 4, 3, 3},                          // X0 Y0 W0 | X Y W
    {"t39 auxiliary signal, extra apart (54)", TECH_SISECM, {54}, 5, 4, 2, 1},       // Y0 Y1 | Y
};

PoisonedFile MakeFile(const Layout& l)
{
    test::OldVersionBin f;
    f.hdr[0] = l.technique;
    f.hdr[38] = l.points;
    f.hdr[39] = l.extra;
    f.opt[2] = 1;
    f.opt[8] = 1; // smoothed: the history of these data, none of a later data set's
    for (int o : l.options) f.opt[o] = 1;
    f.par[12] = 0.1f; // Sample Interval
    f.par[13] = 0.5f; // time step of the extra points
    f.texts = {"X", "Layout"};
    PoisonedFile out;
    // 62 values between 8,287 and 32,000 whose two lowest bytes are 7F: no stored float ends
    // in such a byte, so the four bytes of one cannot be found across two neighbouring values,
    // and nothing else of the file holds them.
    int k = 0;
    auto value = [&] {
        const uint32_t bits = (k / 31 % 2 ? 0x47000000u : 0x46000000u) | uint32_t(1 + k % 31) << 16 | 0x7F7Fu;
        ++k;
        float v = 0.0f;
        std::memcpy(&v, &bits, 4);
        if (out.values.size() < 62) out.values.push_back(v);
        f.points.push_back(v);
    };
    for (int i = 0; i < l.points; ++i)
        for (int k = 0; k < l.pointValues; ++k) value();
    for (int j = 0; j < l.extra; ++j)
        for (int k = 0; k < l.extraValues; ++k) value();
    out.bytes = f.Build();
    return out;
}

// The values of `file` that the bytes at `path` hold, as text ("" when none). Values that
// `setUp` holds are left out: the parameters a file's data gave (the frequency range of a
// spectrum) are the next run's set-up, which the file leaves behind as any parameter.
std::string PoisonIn(const PoisonedFile& file, const std::string& path, const std::vector<float>& setUp)
{
    const std::string bytes = Bytes(path);
    std::string found;
    for (float v : file.values) {
        if (std::find(setUp.begin(), setUp.end(), v) != setUp.end()) continue;
        char pattern[4];
        std::memcpy(pattern, &v, 4);
        if (bytes.find(std::string(pattern, 4)) != std::string::npos) found += " " + std::to_string(v);
    }
    return found;
}

class NewDataSetTest : public test::DocumentRunTest<> {
protected:
    // The values of `file` that the present raw arrays hold, anywhere ("" when none).
    std::string PoisonInArrays(const PoisonedFile& file) const
    {
        const std::set<float> poison(file.values.begin(), file.values.end());
        std::string found;
        for (const ZeroedFloatArray* a : {&doc_->m_pXRaw, &doc_->m_pYRaw, &doc_->m_pY2Raw})
            for (size_t i = 0; i < a->size(); ++i) {
                // Every value of the file ends in the bytes 7F 7F (see MakeFile).
                uint32_t bits = 0;
                std::memcpy(&bits, &(*a)[i], 4);
                if ((bits & 0xFFFFu) == 0x7F7Fu && poison.count((*a)[i]) && found.size() < 200)
                    found += " [" + std::to_string(i) + "]";
            }
        return found;
    }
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
    // A CP run with its hold currents on a discharged cell, saved by itself after the run; the
    // path it was saved to.
    std::string AutoSavedCpRun()
    {
        DischargeCell();
        SetUpCpWithHolds();
        g_appSettings.g_bAutoSaveAfterRun = 1;
        EXPECT_EQ(RunOnce(), 1);
        g_appSettings.g_bAutoSaveAfterRun = 0;
        return doc_->m_strRunFilePath;
    }

    // The run's points saved as "listed.bin" and listed as the text file "imported.txt",
    // which File > Open reads back as a text import.
    void SaveAndListRun(std::string& listing, std::string& text)
    {
        listing = Save("listed.bin");
        text = Path("imported.txt");
        const auto listed = test::ReadDataFile(listing);
        ASSERT_NE(listed, nullptr);
        ASSERT_EQ(doc_->WriteTextFile(*listed, text), 1);
    }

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
    // File > Open of a file of `layout`; its values are the present data.
    PoisonedFile OpenLayout(const Layout& layout)
    {
        PoisonedFile file = MakeFile(layout);
        const std::string path = Path("poisoned.bin");
        std::ofstream(path, std::ios::binary) << file.bytes;
        const int32_t model = doc_->m_nModel;
        doc_->m_nModel = 0;
        const bool opened = doc_->OnOpenDocument(path);
        doc_->m_nModel = model;
        EXPECT_TRUE(opened) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, layout.points);
        boxes_.boxes.clear();
        return file;
    }
    // Chronopotentiometry between -0.5 V and 0.5 V, anodic first, two segments; then 0.2 s
    // held at High E and 0.1 s at Low E, their currents stored behind the potentials. The
    // dialog's "Auxiliary Signal Recording": "No". What the data on display carry (a second
    // signal of an opened file) is left as it is.
    void SetUpCpWithHolds() { test::SetUpCpWithHolds(*doc_, Params(TECH_CP), float(kAmps)); }
    // The simulations that make a new data set: a CV of A+e=B over +-0.2 V in two segments,
    // a probe approach curve, and an impedance simulation result over `points` frequencies.
    // The mechanism A+e=B, compiled.
    void CompileMechanism()
    {
        doc_->m_strMechanism = "A+e=B";
        doc_->m_fSimRateConst[1] = 1.0f;
        doc_->m_fSimAlpha[1] = 0.5f;
        doc_->m_fSimConc[1] = 1e-3f;
        doc_->m_fSimDiffCoef[1] = doc_->m_fSimDiffCoef[2] = 1e-5f;
        EXPECT_EQ(CompileStoredMechanism(*doc_), 1);
    }
    void SimulateCv()
    {
        ParamSet& p = Params(TECH_CV);
        p.m_fInitE = p.m_fHighE = p.m_fFinalE = 0.2f;
        p.m_fLowE = -0.2f;
        p.m_fInitPN = 0.0f;
        p.m_fSegments = p.m_fSegments2 = 2.0f;
        p.m_fScanRate = 0.1f;
        p.m_fSampleInterval = 0.01f;
        CompileMechanism();
        platform::RecordingBackend backend;
        platform::DeviceContext dc(backend);
        EXPECT_EQ(RunCvSimulation(*doc_, dc), 1);
    }
    void SimulateApproach()
    {
        doc_->m_presentParams.m_nTechnique = TECH_PAC;
        doc_->m_presentParams.m_fTipRadius = 5.0f;
        EXPECT_TRUE(SimulateApproachCurve(*doc_));
    }
    void SimulateImpedance(int points)
    {
        doc_->m_presentParams.m_nTechnique = TECH_IMP;
        CImpSim& sim = doc_->ImpSim();
        sim.m_fit.measured.count = points;
        for (int i = 0; i < points; ++i) {
            sim.m_fit.measured.f[size_t(i + 1)] = 0.25f * float(i + 1);
            sim.m_fit.measured.re[size_t(i + 1)] = 10.0f + float(i);
            sim.m_fit.measured.im[size_t(i + 1)] = -1.0f - float(i);
        }
        sim.m_nResultMode = 1;
        doc_->TransferImpedanceResults();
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
    std::string listing, text;
    ASSERT_NO_FATAL_FAILURE(SaveAndListRun(listing, text));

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

// Every path that makes a new data set, after a file of every layout: the saved file holds
// none of the opened file's values, and its layout words describe the new data alone.
TEST_F(NewDataSetTest, EveryPathAfterEveryLayoutSavesOnlyTheNewDataSet)
{
    // A run first: its retrieve file is what Retrieve reads back, its listing the text import.
    SetUpCpWithHolds();
    ASSERT_EQ(RunOnce(), 1);
    const int runPoints = doc_->m_presentParams.m_nPointCount;
    std::string listing, text;
    ASSERT_NO_FATAL_FAILURE(SaveAndListRun(listing, text));
    doc_->m_stateHooks.probeApproachSettings = [] { return platform::IDOK; };
    InstallCvSimulation(*doc_);

    constexpr int kChannelPoints = 12;
    constexpr int kSimPoints = 20;
    struct PathCase {
        const char* name;
        std::function<std::string()> make; // the new data set's saved file
        int points;                         // -1: the run's own count
        int extra;                          // extra points behind the curve (option 55)
    } const paths[] = {
        {"CP run",
         [&] {
             DischargeCell();
             SetUpCpWithHolds();
             EXPECT_EQ(RunOnce(), 1);
             return Save("cp-run.bin");
         },
         -1, 30},
        {"CP run, auto-saved",
         [&] { return AutoSavedCpRun(); },
         -1, 30},
        {"retrieve", // the run's hold currents come back with it
         [&] {
             doc_->OnRetrieve();
             return Save("retrieved.bin");
         },
         runPoints, 30},
        {"text import",
         [&] {
             EXPECT_TRUE(doc_->OnOpenDocument(text));
             return Save("imported.bin");
         },
         runPoints, 30},
        {"channel 2",
         [&] {
             ChannelSlot& slot = doc_->m_channels[1];
             slot.m_nTechnique = TECH_IT;
             slot.m_nPointCount = kChannelPoints;
             slot.m_nExtraPoints = 0;
             slot.m_pX.assign(size_t(g_nDataLength), 0.0f);
             slot.m_pY.assign(size_t(g_nDataLength), 0.0f);
             slot.m_pPointState.assign(size_t(g_nDataLength), 0);
             for (int i = 0; i < kChannelPoints; ++i) {
                 slot.m_pX[size_t(i)] = 0.5f * float(i + 1);
                 slot.m_pY[size_t(i)] = 1e-6f * float(i);
             }
             doc_->OnChannel2();
             slot.m_nPointCount = 0;
             return Save("channel.bin");
         },
         kChannelPoints, 0},
        {"approach curve",
         [&] {
             SimulateApproach();
             return Save("approach.bin");
         },
         kApproachCurvePoints, 0},
        {"CV simulation",
         [&] {
             SimulateCv();
             return Save("cv-sim.bin");
         },
         80, 0},
        {"impedance simulation",
         [&] {
             SimulateImpedance(kSimPoints);
             return Save("imp-sim.bin");
         },
         kSimPoints, 0},
    };
    for (const Layout& layout : kLayouts) {
        for (const PathCase& c : paths) {
            SCOPED_TRACE(std::string(layout.name) + " then " + c.name);
            const PoisonedFile file = OpenLayout(layout);
            const std::string saved = c.make();
            EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
            boxes_.boxes.clear();
            const auto rec = test::ReadDataFile(saved);
            ASSERT_NE(rec, nullptr);
            const std::vector<float> setUp(rec->m_par.begin(), rec->m_par.end());
            EXPECT_EQ(PoisonIn(file, saved, setUp), "");
            // Nothing of the file stays in the arrays either, past the new data's extent
            // included, where a later command that lengthens the data would find it.
            EXPECT_EQ(PoisonInArrays(file), "");
            for (int word = 8; word <= 25; ++word) {
                // Option 24 is the new data's own: it says whether their X are stored.
                if (word == 24) continue;
                EXPECT_EQ(rec->m_opt[size_t(word)], 0) << "processing history, option " << word;
            }
            if (c.points >= 0) {
                EXPECT_EQ(rec->m_hdr[38], c.points);
            }
            EXPECT_EQ(rec->m_hdr[39], c.extra);
            EXPECT_EQ(rec->m_opt[55], c.extra > 0 ? 1 : 0);
            for (int word : {36, 54, 57, 58}) {
                EXPECT_EQ(rec->m_opt[size_t(word)], 0) << "option " << word;
            }
            EXPECT_TRUE(rec->m_extraY.empty());
            if (std::string(c.name) == "impedance simulation") {
                for (int i = 0; i < kSimPoints; ++i) {
                    EXPECT_EQ(rec->m_pDataX[size_t(kSimPoints + i)], 0.25f * float(i + 1)) << "X1 " << i;
                }
            }
            fs::remove(saved);
        }
    }
    fs::remove(listing);
    fs::remove(text);
}

// What names the data and where Save puts them, after an opened file, for every path that
// makes a new data set and every command that empties one: the title of the window, its tab
// and the plot's "File: " line, the name Save As offers, m_bDataSaved, and what File > Save
// does. Once the opened file's data are gone, none of it is the opened file's, and no data set
// without points is written over that file.
TEST_F(NewDataSetTest, TheDataSetsNameAndSaveFollowTheDataOnDisplay)
{
    // A run first: its retrieve file is what Retrieve reads back, its listing the text import.
    SetUpCpWithHolds();
    ASSERT_EQ(RunOnce(), 1);
    std::string listing, text;
    ASSERT_NO_FATAL_FAILURE(SaveAndListRun(listing, text));
    doc_->m_stateHooks.probeApproachSettings = [] { return platform::IDOK; };
    InstallCvSimulation(*doc_);
    platform::ScriptedHost host;
    host.Install();

    // The opened file, in a folder of its own.
    const std::string folder = Path("earlier");
    fs::create_directories(folder);
    const std::string opened = folder + "/census.bin";
    test::WriteCurrentCv(opened, 200, doc_->m_nModel);
    const std::string openedBytes = Bytes(opened);

    constexpr int kChannelPoints = 12;
    const auto fillChannel2 = [&](int points) {
        ChannelSlot& slot = doc_->m_channels[1];
        slot.m_nTechnique = TECH_IT;
        slot.m_nPointCount = points;
        slot.m_strTitleText = points > 0 ? "Retrieved Data Unsaved" : "";
        for (int i = 0; i < points; ++i) {
            slot.m_pX[size_t(i)] = 0.5f * float(i + 1);
            slot.m_pY[size_t(i)] = 1e-6f * float(i);
        }
    };
    // The file a row's own save wrote ("" none); a row's title and offered name kWritten stand
    // for its name and its title.
    std::string written;
    const std::string kWritten = "(the file written)";
    struct Row {
        const char* name;
        std::function<void()> act;
        std::string title;   // the window's title afterwards (also the plot's "File: " line)
        std::string offered; // the name Save As offers ("" none)
        int saved;           // m_bDataSaved
        bool empty;          // no points: nothing for Save to write
    } const rows[] = {
        {"run",
         [&] {
             DischargeCell();
             SetUpCpWithHolds();
             EXPECT_EQ(RunOnce(), 1);
         },
         "Run Unsaved", "", 0, false},
        {"run, auto-saved", [&] { written = AutoSavedCpRun(); }, kWritten, kWritten, 1, false},
        {"retrieve", [&] { doc_->OnRetrieve(); }, "Retrieved Data Unsaved", "", 0, false},
        {"channel with data",
         [&] {
             fillChannel2(kChannelPoints);
             doc_->OnChannel2();
             fillChannel2(0);
         },
         "Retrieved Data Unsaved", "", 0, false},
        {"channel without data", [&] { doc_->OnChannel2(); }, "census.bin", "census", 1, false},
        {"CV simulation", [&] { SimulateCv(); }, "Sim Unsaved", "", 0, false},
        {"approach curve", [&] { SimulateApproach(); }, "Sim Unsaved", "", 0, false},
        {"impedance simulation", [&] { SimulateImpedance(20); }, "Sim Unsaved", "", 0, false},
        {"text import", [&] { EXPECT_TRUE(doc_->OnOpenDocument(text)); }, "imported.txt", "imported", 0, false},
        {"smooth with override",
         [&] {
             doc_->m_bSmoothOverride = 1;
             host.QueueDialog(platform::DialogScript().Ok());
             doc_->OnSmooth();
         },
         "Smooth Unsaved", "census", 0, false},
        {"new experiment (technique change, macro \"tech\")", [&] { doc_->ResetData(); }, "Empty", "", 1, true},
        {"Stripping Mode switched",
         [&] {
             host.QueueDialog(
                 platform::DialogScript(strip_ids::kTemplateId).Check(strip_ids::kStrippingEnabled, 1).Ok());
             doc_->OnStrippingMode();
         },
         "Empty", "", 1, true},
        // Last: a run that measured nothing leaves no run in the retrieve file for the row above.
        {"run stopped before its first point",
         [&] {
             // Stop comes with the run's first wait, before it has stored a point.
             platform::SetEventPump([&] {
                 g_bStopRequest = 1;
                 doc_->m_bStopRequested = 1;
             });
             DischargeCell();
             SetUpCpWithHolds();
             RunOnce();
             host.Install();
             ASSERT_FALSE(host.MessageBoxes().empty());
             EXPECT_EQ(host.MessageBoxes().back().request.text,
                       "The run was stopped before its first point.\nThe data on display stay as they were.");
         },
         "census.bin", "census", 1, false},
        {"Fourier spectrum with override of no data",
         [&] {
             doc_->ResetData();
             doc_->m_bFtOverride = 1;
             host.QueueDialog(platform::DialogScript().Ok());
             doc_->OnFourierSpectrum();
             EXPECT_EQ(host.MessageBoxes().back().request.text, "No data available.");
         },
         "Empty", "", 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // File > Open in a window: the frame names the window after the file.
        doc_->m_bSmoothOverride = 0;
        doc_->m_presentParams.m_bStripping = 0;
        const int32_t model = doc_->m_nModel;
        doc_->m_nModel = 0;
        ASSERT_TRUE(doc_->OnOpenDocument(opened));
        doc_->m_nModel = model;
        doc_->SetTitle("census.bin");
        ASSERT_EQ(doc_->m_presentParams.m_nPointCount, 200);
        boxes_.boxes.clear();

        written.clear();
        row.act();
        const std::string title = row.title == kWritten ? platform::FileNamePart(written) : row.title;
        std::string offered = row.offered;
        if (offered == kWritten) offered = fs::path(written).stem().string();
        EXPECT_EQ(doc_->GetTitle(), title);
        EXPECT_EQ(doc_->m_bDataSaved, row.saved);
        const bool fileKept = row.offered == "census";
        for (const std::string* name : {&doc_->m_strDataFileName, &doc_->m_strFilePath, &doc_->m_strLastDataPath}) {
            EXPECT_EQ(name->find("census") != std::string::npos, fileKept) << *name;
        }
        // A save names the data after the file written: Save As offers it, Ctrl+S rewrites it.
        if (!written.empty()) {
            EXPECT_EQ(doc_->m_strLastDataPath, written);
            EXPECT_EQ(doc_->m_strFilePath, written);
        }

        const size_t dialogs = host.FileDialogs().size();
        const size_t messages = host.MessageBoxes().size();
        if (!row.empty) host.CancelFileDialog();
        doc_->OnSave(); // File > Save (Ctrl+S)
        if (row.empty) {
            // Nothing to write: no dialog, a plain word why, the file as it was, and the plot
            // draws no data.
            EXPECT_EQ(host.FileDialogs().size(), dialogs);
            ASSERT_EQ(host.MessageBoxes().size(), messages + 1);
            EXPECT_EQ(host.MessageBoxes().back().request.text, "There are no data to save.");
            EXPECT_EQ(doc_->m_displayedParams.m_nPointCount, 0);
            EXPECT_EQ(doc_->HasNoData(), 1);
        } else {
            ASSERT_EQ(host.FileDialogs().size(), dialogs + 1);
            EXPECT_EQ(host.FileDialogs().back().request.initialName, offered);
        }
        // A Save that wrote nothing leaves the title as it was.
        EXPECT_EQ(doc_->GetTitle(), title);
        EXPECT_EQ(Bytes(opened), openedBytes);
        if (!written.empty()) fs::remove(written);
    }
    fs::remove(listing);
    fs::remove(text);
}

// Data measured and never saved exist nowhere else: every command that would put other data in
// their place asks first, also with the override warning off, as closing does; Cancel leaves
// every array, name and flag as it was, and OK lets the command go on.
TEST_F(NewDataSetTest, CommandsOverAnUnsavedRunAskAndCancelKeepsIt)
{
    platform::ScriptedHost host;
    host.Install();
    int probeSettings = 0; // the approach curve's settings dialog, shown after the question
    doc_->m_stateHooks.probeApproachSettings = [&] {
        ++probeSettings;
        return platform::IDCANCEL;
    };

    // What the command must not touch on Cancel.
    struct State {
        ParamSet present, displayed;
        std::vector<float> xRaw, yRaw, xDisp, yDisp;
        std::string title, titleText, dataFile, lastPath, filePath;
        int32_t saved = 0, fitCurve = 0, simRequested = 0;
        bool operator==(const State&) const = default;
    };
    const auto state = [&] {
        const CLbDoc& d = *doc_;
        return State{d.m_presentParams,
                     d.m_displayedParams,
                     {d.m_pXRaw.begin(), d.m_pXRaw.end()},
                     {d.m_pYRaw.begin(), d.m_pYRaw.end()},
                     {d.m_pXDisp.begin(), d.m_pXDisp.end()},
                     {d.m_pYDisp.begin(), d.m_pYDisp.end()},
                     d.GetTitle(),
                     d.m_strTitleText,
                     d.m_strDataFileName,
                     d.m_strLastDataPath,
                     d.m_strFilePath,
                     d.m_bDataSaved,
                     d.m_bCvFitCurve,
                     d.m_bCvSimRequested};
    };
    const std::string kOverridden = "Present data will be overridden!";
    struct Row {
        const char* name;
        std::function<void()> prepare; // set-up the command needs, after the run
        std::function<void()> command;
        std::string question;
        std::function<bool()> wentOn; // after OK: the command went past the question
    } const rows[] = {
        {"Setup > Technique", [] {}, [&] { doc_->OnTechnique(); },
         "Present data will be lost if a different technique is selected!",
         [&] { return !host.Dialogs().empty(); }}, // the chooser, closed unanswered
        {"File > Import Text File", [] {}, [&] { doc_->OnImportTextFile(); },
         "Present data will be lost. \nTo avoid the data lost, please click File New before import.",
         [&] { return !host.FileDialogs().empty(); }},
        {"Sim > CV Simulate",
         [&] {
             CompileMechanism();
             doc_->m_bCvFitCurve = 1; // a fitted curve on display goes only with OK
         },
         [&] { OnCvSimulate(*doc_); }, kOverridden, [&] { return doc_->m_bCvSimRequested == 1; }},
        {"approach curve simulation", [] {},
         [&] {
             doc_->m_presentParams.m_nTechnique = TECH_PAC;
             OnCvSimulate(*doc_);
             doc_->m_presentParams.m_nTechnique = TECH_CP;
         },
         kOverridden, [&] { return probeSettings > 0; }},
        {"File > Retrieve", [] {}, [&] { doc_->OnRetrieve(); }, kOverridden,
         [&] { return doc_->GetTitle() == "Retrieved Data Unsaved"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DischargeCell();
        SetUpCpWithHolds();
        ASSERT_EQ(RunOnce(), 1);
        ASSERT_EQ(doc_->GetTitle(), "Run Unsaved");
        ASSERT_EQ(doc_->m_bDataSaved, 0);
        row.prepare();
        const State before = state();

        host.ClearRecords();
        host.AnswerMessageBox(platform::MbResult::Cancel);
        row.command();
        ASSERT_EQ(host.MessageBoxes().size(), 1u);
        EXPECT_EQ(host.MessageBoxes()[0].request.text, row.question);
        EXPECT_EQ(host.MessageBoxes()[0].request.caption, "Warning");
        EXPECT_TRUE(host.Dialogs().empty());
        EXPECT_TRUE(host.FileDialogs().empty());
        EXPECT_TRUE(state() == before);

        host.ClearRecords();
        host.AnswerMessageBox(platform::MbResult::Ok);
        host.CancelFileDialog();
        row.command();
        ASSERT_FALSE(host.MessageBoxes().empty());
        EXPECT_EQ(host.MessageBoxes()[0].request.text, row.question);
        EXPECT_TRUE(row.wentOn());
        doc_->m_bCvSimRequested = 0;
    }
}

// The channel store keeps channel 1's values in its own array: an opened file whose data carry
// a third signal, then Ch 1, shows and saves channel 1's values, none of the file's.
TEST_F(NewDataSetTest, ChannelOneKeepsItsOwnValuesAfterAnOpenedFile)
{
    constexpr int kPoints = 8;
    ChannelSlot& slot = doc_->m_channels[0];
    slot.m_nTechnique = TECH_IT;
    slot.m_nPointCount = kPoints;
    slot.m_strTitleText = "Retrieved Data Unsaved";
    for (int i = 0; i < kPoints; ++i) {
        slot.m_pX[size_t(i)] = 0.5f * float(i + 1);
        slot.m_pY[size_t(i)] = 711.625f + float(i);
    }
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const PoisonedFile file = OpenLayout(layout);
        doc_->OnChannel1();
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, kPoints);
        const std::string saved = Save("channel1.bin");
        const auto rec = test::ReadDataFile(saved);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(PoisonIn(file, saved, std::vector<float>(rec->m_par.begin(), rec->m_par.end())), "");
        for (int i = 0; i < kPoints; ++i) {
            EXPECT_EQ(rec->m_pDataY[size_t(i)], 711.625f + float(i)) << i;
        }
        fs::remove(saved);
    }
}

// A chronopotentiogram runs what its dialog says: after a file whose data carry a second
// signal, "No" holds at the limits and stores the hold currents; "Current Control" records
// the current beside the potential.
TEST_F(NewDataSetTest, ChronopotentiometryRunsItsOwnAuxiliaryChoice)
{
    Open(TECH_CP); // option 36: a second signal
    ASSERT_EQ(doc_->m_presentParams.m_bSecondChannel, 1);
    SetUpCpWithHolds();
    doc_->m_bAuxCurrentControl = 0;
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_EQ(doc_->m_presentParams.m_nExtraPoints, 30);
    EXPECT_EQ(doc_->m_presentParams.m_bExtraData, 1);
    EXPECT_EQ(doc_->m_presentParams.m_bSecondChannel, 0);

    DischargeCell();
    doc_->m_bAuxCurrentControl = 1;
    ASSERT_EQ(RunOnce(), 1);
    EXPECT_EQ(doc_->m_presentParams.m_nExtraPoints, 0);
    EXPECT_EQ(doc_->m_presentParams.m_bSecondChannel, 1);
}

} // namespace
} // namespace qrx
