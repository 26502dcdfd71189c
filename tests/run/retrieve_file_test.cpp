// The retrieve file: the 169-word header of a run, the value stream after it, the option
// that turns it off, and a file that cannot be created.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "document/app_settings.h"
#include "link/protocol_constants.h"
#include "platform/clock/local_time.h"
#include "platform/paths/paths.h"
#include "run/run_engine.h"
#include "support/as_user.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Word k of the file, assembled from its bytes least significant first.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t k)
{
    const size_t at = 4 * k;
    return uint32_t(bytes.at(at)) | uint32_t(bytes.at(at + 1)) << 8 | uint32_t(bytes.at(at + 2)) << 16 |
           uint32_t(bytes.at(at + 3)) << 24;
}
int32_t IntAt(const std::vector<uint8_t>& bytes, size_t k) { return static_cast<int32_t>(WordAt(bytes, k)); }
float FloatAt(const std::vector<uint8_t>& bytes, size_t k) { return std::bit_cast<float>(WordAt(bytes, k)); }

class RetrieveFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = g_appSettings.g_bSaveRetrieveData;
        path_ = platform::RetrievePath();
        fs::remove_all(path_);
    }
    void TearDown() override
    {
        g_appSettings.g_bSaveRetrieveData = saved_;
        fs::remove_all(path_);
    }
    int32_t saved_ = 0;
    std::string path_;
    platform::ScopedLocalTime time_{platform::LocalDateTime{2026, 3, 7, 14, 5, 9}};
};

// An engine whose header fields all hold values that tell them apart.
void FillRun(CRunEngine& e)
{
    e.m_nTechnique = 4;
    e.m_bPolarographic = 1;
    e.m_bUseDepositionE = 1;
    e.m_nSensIndex = 6;
    e.m_nSensIndex2 = 8;
    e.m_nSignalFilter2 = 3;
    e.m_nCpMode = 2;
    e.m_nSiSubstrateMode = 5;
    e.m_nImpWords[3] = 12;
    e.m_nNoiseMode = 2;
    e.m_nImpMode = 2;
    e.m_block.I(175) = 1;
    e.m_nRunOptionExtra[0] = 21;
    e.m_nRunOptionExtra[1] = 22;
    e.m_nRunOptionExtra[2] = 23;
    e.m_nRunOptionExtra[3] = 24;
    e.m_fInitE = -0.2f;
    e.m_fLowE = -0.5f;
    e.m_fSegments = 4.0f;
    e.m_fDepositionTime = 30.0f;
    e.m_block.F(60) = 150.0f;
    e.m_block.F(0) = 0.11f;
    e.m_block.F(1) = 0.12f;
    e.m_block.F(24) = 0.24f;
    e.m_block.F(53) = 5.3f;
    e.m_fEoc = 0.031f;
    e.m_fRunParamExtra[0] = 1.5f;
    e.m_fRunParamExtra[1] = 2.5f;
    e.m_fHighEHoldTime = 3.0f;
    e.m_fLowEHoldTime = 4.0f;
    e.m_nModel = kModelNumberSm00;
    e.m_bDummyCell = 1;
    // Set by the loops only after the header: the header must not carry them.
    e.m_nPointCount = 0;
    e.m_bScanReversed = 0;
}

TEST_F(RetrieveFileTest, HeaderOfARun)
{
    g_appSettings.g_bSaveRetrieveData = 1;
    CRunEngine e;
    FillRun(e);
    ASSERT_EQ(e.OpenRetrieveFile(), 1);
    EXPECT_EQ(e.m_bRetrieveOpen, 1);
    const float x = 0.5f;
    e.LogValue(&x); // the first value makes the file the retrieve file
    // The header as the run's start wrote it (the end is written over it when the run ends).
    e.m_retrieveFile.Flush();
    const std::vector<uint8_t> f = ReadAll(path_);
    e.CloseRetrieveFile();
    EXPECT_EQ(e.m_bRetrieveOpen, 0);

    ASSERT_EQ(f.size(), 680u);
    EXPECT_EQ(IntAt(f, 0), 105);
    const int32_t date[] = {2026, 3, 7, 14, 5, 9};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(IntAt(f, 1 + k), date[k]) << k;
    EXPECT_EQ(IntAt(f, 7), 4);
    EXPECT_EQ(IntAt(f, 8), 1);
    EXPECT_EQ(IntAt(f, 9), 1);
    EXPECT_EQ(IntAt(f, 20), 1);
    EXPECT_EQ(IntAt(f, 37), 6);
    EXPECT_EQ(IntAt(f, 42), 3);
    EXPECT_EQ(IntAt(f, 44), 8);
    EXPECT_EQ(IntAt(f, 45), 2);
    EXPECT_EQ(IntAt(f, 51), 5);
    EXPECT_EQ(IntAt(f, 56), 12);
    // The run options and parameters that File > Retrieve takes back from the reserved blocks.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(IntAt(f, 57 + k), 21 + k) << 57 + k;
    EXPECT_FLOAT_EQ(FloatAt(f, 159), 1.5f);
    EXPECT_FLOAT_EQ(FloatAt(f, 160), 2.5f);
    EXPECT_FLOAT_EQ(FloatAt(f, 161), 3.0f);
    EXPECT_FLOAT_EQ(FloatAt(f, 162), 4.0f);
    // The run record of the start: the instrument, and the internal dummy cell as the source.
    EXPECT_EQ(IntAt(f, 27), 1);
    EXPECT_EQ(IntAt(f, 28), kModelNumberSm00);
    EXPECT_EQ(IntAt(f, 31), 1);
    // How the records look: chronoamperometry with the auxiliary signal takes its loop of two
    // curves (not of two channels), which logs X, the current and the signal and keeps one
    // record in every s.
    EXPECT_EQ(IntAt(f, 32), 0);
    EXPECT_EQ(IntAt(f, 34), 3);
    EXPECT_EQ(IntAt(f, 35), 2);
    // The noise and impedance modes the run measures in.
    EXPECT_EQ(IntAt(f, 64), 2);
    EXPECT_EQ(IntAt(f, 65), 2);
    // Words written before the loop sets them, the run's end, and the rest of the reserved
    // blocks.
    std::vector<int> zeros = {12, 15, 23, 24, 43, 52, 33, 36};
    for (int k : {61, 62, 63, 66}) zeros.push_back(k);
    for (int k = 163; k <= 168; ++k) zeros.push_back(k);
    for (int k : zeros) EXPECT_EQ(WordAt(f, k), 0u) << "word " << k;

    EXPECT_FLOAT_EQ(FloatAt(f, 67), -0.2f);
    EXPECT_FLOAT_EQ(FloatAt(f, 72), -0.5f);
    EXPECT_FLOAT_EQ(FloatAt(f, 73), 0.1f); // the default scan rate
    EXPECT_FLOAT_EQ(FloatAt(f, 76), 4.0f);
    EXPECT_FLOAT_EQ(FloatAt(f, 89), 30.0f);
    EXPECT_FLOAT_EQ(FloatAt(f, 91), 100000.0f); // second impedance frequency default
    EXPECT_FLOAT_EQ(FloatAt(f, 99), 150.0f);
    EXPECT_FLOAT_EQ(FloatAt(f, 114), 0.12f);
    EXPECT_FLOAT_EQ(FloatAt(f, 119), 0.11f);
    EXPECT_FLOAT_EQ(FloatAt(f, 135), 0.5f); // Max Incr default
    EXPECT_FLOAT_EQ(FloatAt(f, 137), 0.0f);
    EXPECT_FLOAT_EQ(FloatAt(f, 138), 0.01f);
    EXPECT_FLOAT_EQ(FloatAt(f, 139), 0.24f);
    EXPECT_FLOAT_EQ(FloatAt(f, 156), 5.3f);
    EXPECT_FLOAT_EQ(FloatAt(f, 157), 0.031f);
    EXPECT_FLOAT_EQ(FloatAt(f, 158), 0.0f);
}

TEST_F(RetrieveFileTest, LoggedValuesFollowTheHeaderAndTheFileIsReplaced)
{
    g_appSettings.g_bSaveRetrieveData = 1;
    {
        std::ofstream old(path_, std::ios::binary);
        old << std::string(5000, 'x');
    }
    CRunEngine e;
    ASSERT_EQ(e.OpenRetrieveFile(), 1);
    // The header is on disk at once, beside the file of the run before, which stays until
    // the run logs its first value.
    const std::string pending = RetrieveFile::PendingPath(path_);
    EXPECT_EQ(fs::file_size(pending), 676u);
    EXPECT_EQ(fs::file_size(path_), 5000u);
    const float x = 0.25f, y = -1.5e-6f;
    const int32_t n = -7;
    e.LogValue(&x);
    EXPECT_FALSE(fs::exists(pending));
    e.LogValue(&y);
    e.LogValue(&n);
    // The values are on disk once the run's deferred output goes out (a loop's last point
    // forces it; otherwise it is due within the display interval).
    e.PutOutRunOutput(nullptr, true);
    EXPECT_EQ(fs::file_size(path_), 676u + 12u);
    e.CloseRetrieveFile();
    e.LogValue(&x); // after closing: nothing
    const std::vector<uint8_t> f = ReadAll(path_);
    ASSERT_EQ(f.size(), 676u + 4u * 3u);
    EXPECT_EQ(f[676], 0x00); // 0.25f = 0x3E800000, least significant byte first
    EXPECT_EQ(f[679], 0x3E);
    EXPECT_FLOAT_EQ(FloatAt(f, 170), -1.5e-6f);
    EXPECT_EQ(IntAt(f, 171), -7);
}

// What the run chose or measured on the way is written over the header when it ends; the
// words that decide the records' width keep the values the records were written with. A run
// that never ends (the program stopped) leaves the header of its start.
TEST_F(RetrieveFileTest, TheRunsEndIsWrittenOverItsStart)
{
    g_appSettings.g_bSaveRetrieveData = 1;
    for (const bool ended : {true, false}) {
        SCOPED_TRACE(ended ? "ended" : "never ended");
        {
            CRunEngine e;
            FillRun(e);
            e.m_fSampleInterval = 0.001f;
            e.m_bSecondChannel = 0;
            ASSERT_EQ(e.OpenRetrieveFile(), 1);
            const float x = 0.25f;
            e.LogValue(&x);
            // The loop: the step it takes, a reversed scan, the residual current, the charge.
            e.m_fSampleInterval = 0.004f;
            e.m_bScanReversed = 1;
            e.m_fPreelectrolysisCurrent = 2.5e-7f;
            e.m_block.F(72) = 3e-5f;
            e.m_bTwoChannel = 1;
            e.m_bSecondChannel = 1; // not what the records were written with
            platform::ScopedLocalTime end{platform::LocalDateTime{2026, 3, 7, 14, 6, 40}};
            if (ended) {
                e.CloseRetrieveFile();
                EXPECT_EQ(e.m_bRunEndStamped, 1);
                EXPECT_EQ(e.m_runEnd, (platform::LocalDateTime{2026, 3, 7, 14, 6, 40}));
            }
        }
        const std::vector<uint8_t> f = ReadAll(path_);
        ASSERT_EQ(f.size(), 676u + 4u);
        EXPECT_EQ(IntAt(f, 0), 105);
        const int32_t start[] = {2026, 3, 7, 14, 5, 9};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(IntAt(f, 1 + k), start[k]) << k;
        EXPECT_EQ(IntAt(f, 13), 0);
        EXPECT_FLOAT_EQ(FloatAt(f, 169), 0.25f);
        EXPECT_EQ(IntAt(f, 27), ended ? 2 : 1);
        EXPECT_EQ(IntAt(f, 28), kModelNumberSm00);
        EXPECT_EQ(IntAt(f, 15), ended ? 1 : 0);
        EXPECT_EQ(IntAt(f, 32), 0); // the two-channel word of the start, as the records were written
        EXPECT_FLOAT_EQ(FloatAt(f, 77), ended ? 0.004f : 0.001f);
        EXPECT_FLOAT_EQ(FloatAt(f, 111), ended ? 2.5e-7f : 0.0f);
        EXPECT_FLOAT_EQ(FloatAt(f, 61), ended ? 3e-5f : 0.0f);
        const int32_t finish[] = {2026, 3, 7, 14, 6, 40};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(IntAt(f, 163 + k), ended ? finish[k] : 0) << k;
    }
}

// The header says, from the run's start, how the loop the run will take logs and keeps its
// records (each row as that loop's own description has it): values a record, the keep word
// (1 fixed, 2 thinning, 3 averaging; + 256 << c for a curve that keeps its group's last
// value, + 65536 for a full buffer keeping the later point of a pair, + 1 << (24 + c) for a
// curve stored negated), the points a curve holds when the run halves them, the records of
// the first point, the two-channel word.
TEST_F(RetrieveFileTest, TheHeaderSaysHowTheLoopLogsAndKeepsItsRecords)
{
    g_appSettings.g_bSaveRetrieveData = 1;
    struct Case {
        const char* name;
        int technique;
        std::function<void(CRunEngine&)> setup;
        int32_t values, keep, compactDivisor, group, twoChannel;
    };
    const Case cases[] = {
        {"i-t keeps the odd points", TECH_IT, [](CRunEngine&) {}, 2, 3 + 65536, 1, 1, 0},
        {"i-t with i2", TECH_IT, [](CRunEngine& e) { e.m_bSecondElectrode = 1; }, 3, 3 + 65536, 2, 1, 1},
        {"CP with the external voltage", TECH_CP, [](CRunEngine& e) { e.m_block.I(175) = 1; }, 3, 3 + 512, 2, 1, 0},
        {"CP under current control", TECH_CP, [](CRunEngine& e) { e.m_bTwoChannel = 1; }, 3, 3 + 512, 2, 1, 1},
        {"PSA with the auxiliary word", TECH_PSA, [](CRunEngine& e) { e.m_block.I(175) = 1; }, 2, 3, 1, 1, 0},
        {"BE at 0.05 s: five readings a point", TECH_BE, [](CRunEngine& e) { e.m_fSampleIntervalParam = 0.05f; }, 3,
         3 + 256 + 65536, 2, 5, 0},
        {"BE at 0.2 s: one reading a point", TECH_BE, [](CRunEngine& e) { e.m_fSampleIntervalParam = 0.2f; }, 3,
         3 + 256 + 65536, 2, 1, 0},
        {"ECN current, anodic positive", TECH_ECN, [](CRunEngine& e) { e.m_bCathodicPositive = 0; }, 2, 3 + (1 << 24),
         1, 1, 0},
        {"ECN potential", TECH_ECN, [](CRunEngine& e) { e.m_nNoiseMode = 1; }, 2, 3, 1, 1, 0},
        {"ECN both", TECH_ECN, [](CRunEngine& e) { e.m_nNoiseMode = 2; }, 3, 3 + 512 + (1 << 24), 2, 1, 0},
        {"SWV with an E2 scan", TECH_SWV, [](CRunEngine& e) { e.m_bE2Scan = 1; }, 7, 1, 0, 0, 1},
        {"SSF with the auxiliary signal", TECH_SSF, [](CRunEngine& e) { e.m_block.I(175) = 1; }, 3, 2, 0, 0, 0},
        {"SSTEP logs nothing", TECH_SSTEP, [](CRunEngine&) {}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRunEngine e;
        e.m_nTechnique = c.technique;
        c.setup(e);
        ASSERT_EQ(e.OpenRetrieveFile(), 1);
        const int32_t prefix = c.technique == TECH_SSF ? 12 : 0;
        for (int32_t k = 0; k <= prefix; ++k) e.LogValue(&k);
        e.m_retrieveFile.Flush();
        const std::vector<uint8_t> f = ReadAll(path_);
        e.CloseRetrieveFile();
        ASSERT_GE(f.size(), 680u);
        EXPECT_EQ(IntAt(f, 32), c.twoChannel);
        EXPECT_EQ(IntAt(f, 34), c.values);
        EXPECT_EQ(IntAt(f, 35), c.keep);
        EXPECT_EQ(IntAt(f, 36), c.compactDivisor ? e.m_nMaxPoints / c.compactDivisor : 0);
        EXPECT_EQ(IntAt(f, 63), c.group);
    }
}

// A run that ends before its first value (stopped at once, refused after its header, alone or
// in a series) leaves the retrieve file of the run before as it was, and nothing beside it:
// Retrieve still gives back that run. The segment counts a step-sweep run logs before its
// records are no value of a point.
TEST_F(RetrieveFileTest, ARunWithoutAValueLeavesTheFileOfTheRunBefore)
{
    g_appSettings.g_bSaveRetrieveData = 1;
    for (const int technique : {TECH_CV, TECH_SSF}) {
        for (const bool ended : {true, false}) {
            SCOPED_TRACE(std::to_string(technique) + (ended ? " ended" : " never ended"));
            {
                std::ofstream old(path_, std::ios::binary | std::ios::trunc);
                old << "previous run";
            }
            {
                CRunEngine e;
                e.m_nTechnique = technique;
                ASSERT_EQ(e.OpenRetrieveFile(), 1);
                if (technique == TECH_SSF)
                    for (int32_t k = 0; k < 12; ++k) e.LogValue(&k);
                if (ended) e.CloseRetrieveFile();
            }
            EXPECT_EQ(fs::file_size(path_), 12u);
            EXPECT_FALSE(fs::exists(RetrieveFile::PendingPath(path_)));
        }
    }
}

// A run that logged values but keeps none of them (its end says it measured no point) leaves
// the retrieve file of the run before, byte for byte, or none when there was none; a run that
// keeps its points leaves its own file and nothing beside it.
TEST_F(RetrieveFileTest, ARunThatKeepsNoPointLeavesTheFileOfTheRunBefore)
{
    g_appSettings.g_bSaveRetrieveData = 1;
    const std::string previous = std::string("previous run") + std::string(3, '\0') + "\xff";
    for (const bool before : {true, false}) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(before ? "a file before" : "no file before") + (keep ? ", kept" : ", not kept"));
            fs::remove_all(path_);
            if (before) {
                std::ofstream old(path_, std::ios::binary | std::ios::trunc);
                old << previous;
            }
            {
                CRunEngine e;
                e.m_nTechnique = TECH_ISTEP;
                ASSERT_EQ(e.OpenRetrieveFile(), 1);
                const float x = 0.002f, y = -10.0f;
                e.LogValue(&x);
                e.LogValue(&y);
                EXPECT_EQ(fs::file_size(path_), 676u) << "the values published the file";
                e.CloseRetrieveFile(keep);
                EXPECT_EQ(e.m_bRetrieveWritten, keep ? 1 : 0);
            }
            if (keep) {
                EXPECT_EQ(fs::file_size(path_), 684u);
            } else if (before) {
                const std::vector<uint8_t> f = ReadAll(path_);
                EXPECT_EQ(std::string(f.begin(), f.end()), previous);
            } else {
                EXPECT_FALSE(fs::exists(path_));
            }
            EXPECT_FALSE(fs::exists(RetrieveFile::PendingPath(path_)));
            EXPECT_FALSE(fs::exists(RetrieveFile::ReplacedPath(path_)));
        }
    }
}

TEST_F(RetrieveFileTest, OptionOffCreatesAndTouchesNothing)
{
    g_appSettings.g_bSaveRetrieveData = 0;
    {
        CRunEngine e;
        EXPECT_EQ(e.OpenRetrieveFile(), 0);
        const float v = 1.0f;
        e.LogValue(&v);
        EXPECT_EQ(e.m_bRetrieveOpen, 0);
    }
    EXPECT_FALSE(fs::exists(path_));

    {
        std::ofstream old(path_, std::ios::binary);
        old << "previous run";
    }
    const auto before = fs::last_write_time(path_);
    {
        CRunEngine e;
        EXPECT_EQ(e.OpenRetrieveFile(), 0);
    }
    EXPECT_EQ(fs::file_size(path_), 12u);
    EXPECT_EQ(fs::last_write_time(path_), before);
}

TEST_F(RetrieveFileTest, EngineBuiltAndDestroyedTouchesNoFile)
{
    g_appSettings.g_bSaveRetrieveData = 1;
    {
        CRunEngine e;
    }
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(RetrieveFileTest, FileThatCannotBeCreatedCostsTheRunNothing)
{
    g_appSettings.g_bSaveRetrieveData = 1;
    fs::create_directories(path_); // a folder stands where the file would go
    CRunEngine e;
    EXPECT_EQ(e.OpenRetrieveFile(), 0);
    EXPECT_EQ(e.m_bRetrieveOpen, 0);
    const float v = 2.0f;
    e.LogValue(&v);
    EXPECT_TRUE(fs::is_directory(path_));
}

// A retrieve file reached through a symbolic link is written where the link points, and the
// link stays; a retrieve file the user may not write is left as it is, and the run goes on
// without one. As an ordinary user.
TEST_F(RetrieveFileTest, ALinkIsFollowedAndAFileThatMayNotBeWrittenIsLeft)
{
    g_appSettings.g_bSaveRetrieveData = 1;
    const fs::path folder = fs::path(path_).parent_path() / "retrieve-rights";
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), testing::OrdinaryUid(), testing::OrdinaryGid()), 0);
    ASSERT_EQ(::chown(fs::path(path_).parent_path().c_str(), testing::OrdinaryUid(), testing::OrdinaryGid()), 0);
    const fs::path real = folder / "real.tmp";
    fs::create_symlink(real, path_);
    const std::string linked = testing::AsOrdinaryUser([&]() {
        CRunEngine e;
        if (e.OpenRetrieveFile() != 1) return std::string("not opened");
        const float x = 0.25f;
        e.LogValue(&x);
        e.CloseRetrieveFile();
        return std::string("opened");
    });
    EXPECT_EQ(linked, "opened");
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(ReadAll(real.string()).size(), 676u + 4u);
    EXPECT_FALSE(fs::exists(RetrieveFile::PendingPath(real.string())));
    EXPECT_FALSE(fs::exists(RetrieveFile::PendingPath(path_)));

    fs::remove(path_);
    std::ofstream(path_, std::ios::binary) << "older";
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    ASSERT_EQ(::chown(path_.c_str(), testing::OrdinaryUid(), testing::OrdinaryGid()), 0);
    const std::string readOnly = testing::AsOrdinaryUser([&]() {
        CRunEngine e;
        const int opened = e.OpenRetrieveFile();
        const float x = 0.25f;
        e.LogValue(&x);
        e.CloseRetrieveFile();
        return std::to_string(opened);
    });
    EXPECT_EQ(readOnly, "0");
    EXPECT_EQ(ReadAll(path_).size(), 5u);
    fs::remove_all(folder);
}

} // namespace
} // namespace qrx
