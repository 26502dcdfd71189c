// An unattended series end to end: the program itself (`qrx -runmacro:series.mcr` with
// QRX_UNATTENDED=1) against the emulated instrument with a 10 kOhm resistor as its cell. The
// faults and the termination signal come at the emulator's own count of what it sent, and the
// test waits for the program's end, never on the clock: a program that hangs is ended with
// the test by ctest's time-out.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "document/lb_doc.h"
#include "emulator/emulator.h"
#include "link/instr_command_code.h"
#include "platform/profile/profile.h"
#include "techniques/technique_id.h"

extern char** environ;

namespace qrx {
namespace {

namespace fs = std::filesystem;
constexpr double kOhm = 10000.0;

struct Child {
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
};

class MacroSeries : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root ? root : "/tmp") /
               (std::string("series-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "data");
        // No port search at start-up: COM1 is the emulator.
        platform::Profile((dir_ / "home" / "qrx.ini").string())
            .WriteProfileInt("CLbApp", "AutoscanDisabledOnStartup", 1);
        platform::Profile::ClearCache();
    }
    void TearDown() override
    {
        if (child_.pid > 0 && !child_.ended) {
            ::kill(child_.pid, SIGKILL);
            ::waitpid(child_.pid, &child_.status, 0);
        }
        emu_.reset();
    }

    void StartEmulator(double timeScale)
    {
        emulator::EmulatorOptions o;
        o.model = "Sm00"; // the instrument the program talks to by default
        o.timeScale = timeScale;
        o.cell.resistorOnly = true;
        o.cell.ru = kOhm;
        emu_ = std::make_unique<emulator::Emulator>(o);
        ASSERT_TRUE(emu_->Start()) << emu_->LastError();
    }

    // Writes the macro as an ".mcr" file (byte count, then CR LF text).
    std::string WriteMacro(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        const uint32_t n = uint32_t(text.size());
        std::string bytes(4, '\0');
        for (int k = 0; k < 4; ++k) bytes[size_t(k)] = char((n >> (8 * k)) & 0xFF);
        const fs::path path = dir_ / "series.mcr";
        std::ofstream(path, std::ios::binary) << bytes << text;
        return path.string();
    }

    void Launch(const std::string& macroPath)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string s(*e);
            if (s.rfind("QRX_HOME=", 0) == 0 || s.rfind("QRX_COM1=", 0) == 0 || s.rfind("ASAN_OPTIONS=", 0) == 0)
                continue;
            env.push_back(s);
        }
        env.push_back("QRX_HOME=" + (dir_ / "home").string());
        env.push_back("QRX_COM1=" + emu_->DevicePath());
        env.push_back("QRX_UNATTENDED=1");
        // The window system's libraries keep memory to the end; only the program's errors count.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        std::vector<char*> envp;
        for (std::string& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = QRX_PROGRAM;
        std::string arg = "-runmacro:" + macroPath;
        char* argv[] = {program.data(), arg.data(), nullptr};
        // What nobody at the screen would have seen goes to a file.
        posix_spawn_file_actions_t files;
        ASSERT_EQ(::posix_spawn_file_actions_init(&files), 0);
        const std::string errors = StderrPath();
        ASSERT_EQ(::posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 0);
        const int spawned = ::posix_spawn(&child_.pid, program.c_str(), &files, nullptr, argv, envp.data());
        ::posix_spawn_file_actions_destroy(&files);
        ASSERT_EQ(spawned, 0);
    }
    std::string StderrPath() const { return (dir_ / "stderr.txt").string(); }
    // What the program wrote to its standard error stream.
    std::string Stderr() const
    {
        std::ifstream in(StderrPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Waits for the program to end. No deadline of its own: how long the program takes depends
    // on the machine's load, and a program that hangs is ended with the test by ctest's
    // time-out (which ends the test's processes, the program among them).
    void WaitForExit()
    {
        while (::waitpid(child_.pid, &child_.status, 0) < 0 && errno == EINTR) {
        }
        child_.ended = true;
    }
    int ExitCode() const { return WIFEXITED(child_.status) ? WEXITSTATUS(child_.status) : -1; }

    std::vector<std::string> SeriesLines(int runs) const
    {
        return {"folder: " + (dir_ / "data").string(),
                "tech: cv",
                "ei: -0.2",
                "eh: 0.5",
                "el: -0.5",
                "sens: 1e-4", // 50 uA at most through 10 kOhm: within 1e-4 A/V
                "eiincr: 0.01",
                "for: " + std::to_string(runs),
                "run",
                "save: cv",
                "next",
                "forcequit: doitnowplz"};
    }

    fs::path dir_;
    std::unique_ptr<emulator::Emulator> emu_;
    Child child_;
};

// A data file read back as the program reads it.
struct ReadBack {
    bool ok = false;
    int32_t technique = -1;
    float initE = 0.0f;
    std::vector<float> e, i;
};

ReadBack ReadDataFile(const fs::path& path)
{
    ReadBack r;
    CLbDoc doc;
    if (!doc.AllocateDataArrays(1u << 16)) return r;
    g_strCurrentDataFile = path.string();
    if (!doc.LoadDataFile()) return r;
    const ParamSet& p = doc.m_presentParams;
    r.ok = true;
    r.technique = p.m_nTechnique;
    r.initE = p.m_fInitE;
    r.e.assign(doc.m_pXRaw.begin(), doc.m_pXRaw.begin() + p.m_nPointCount);
    r.i.assign(doc.m_pYRaw.begin(), doc.m_pYRaw.begin() + p.m_nPointCount);
    return r;
}

TEST_F(MacroSeries, ThreeRunsAreSavedWithRisingInitialPotentialAndTheProgramEndsInOrder)
{
    StartEmulator(50.0);
    Launch(WriteMacro(SeriesLines(3)));
    WaitForExit();
    EXPECT_EQ(ExitCode(), 0);
    const float initE[] = {-0.19f, -0.18f, -0.17f};
    for (int k = 1; k <= 3; ++k) {
        const fs::path file = dir_ / "data" / ("cv_" + std::to_string(k) + ".bin");
        const ReadBack r = ReadDataFile(file);
        ASSERT_TRUE(r.ok) << file;
        EXPECT_EQ(r.technique, TECH_CV);
        EXPECT_NEAR(r.initE, initE[k - 1], 1e-5) << file;
        ASSERT_GT(r.e.size(), 100u) << file;
        // A resistor: the current follows -E/R point by point (within the converter's steps).
        for (size_t n = 0; n < r.e.size(); n += r.e.size() / 25)
            EXPECT_NEAR(r.i[n], -r.e[n] / kOhm, 2e-6) << file << " point " << n;
    }
    EXPECT_FALSE(fs::exists(dir_ / "data" / "cv_4.bin"));
}

TEST_F(MacroSeries, AnInstrumentFallingSilentKeepsItsPointsAndStopsTheSeries)
{
    StartEmulator(50.0);
    // The second run's data stop a little way in. The emulator arms the silence as that run
    // begins: a test that armed it once it saw the first file could come late enough, on a
    // loaded machine, to let the whole second run through.
    emu_->SetStreamSilentInRun(CMD_RUN_SWEEP, 2, 600);
    Launch(WriteMacro(SeriesLines(3)));
    const fs::path first = dir_ / "data" / "cv_1.bin";
    WaitForExit(); // after the silence
    EXPECT_EQ(ExitCode(), 1); // the series did not run to its end
    const ReadBack one = ReadDataFile(first);
    const ReadBack two = ReadDataFile(dir_ / "data" / "cv_2.bin");
    ASSERT_TRUE(one.ok);
    ASSERT_TRUE(two.ok);
    EXPECT_GT(two.e.size(), 0u);
    EXPECT_LT(two.e.size(), one.e.size());
    EXPECT_FALSE(fs::exists(dir_ / "data" / "cv_3.bin"));
    // Nobody saw the live plot: the reason stands on the standard error stream with the line.
    const std::string errors = Stderr();
    EXPECT_NE(errors.find("Macro Error: The experiment of line 9 (\"run\") failed.\nThe instrument stopped sending "
                          "data."),
              std::string::npos)
        << errors;
    // The silent instrument took none of the commands that end the run: the cell may be on,
    // and the points before the silence are not confirmed.
    EXPECT_NE(errors.find("the cell may still be on."), std::string::npos) << errors;
    EXPECT_NE(errors.find("The instrument did not confirm the run's end"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Macro command is terminated."), std::string::npos) << errors;
}

TEST_F(MacroSeries, TerminationMidSeriesStopsTheRunAndClosesInOrder)
{
    StartEmulator(5.0);
    // Into the second run, its points on the line: the emulator itself sends the termination
    // signal once 400 bytes of that run have left, whenever a loaded machine lets it get there.
    std::atomic<pid_t> program{-1};
    emu_->CallInRun(CMD_RUN_SWEEP, 2, 400, [&program] {
        if (const pid_t pid = program.load(); pid > 0) ::kill(pid, SIGTERM); // never -1: every process
    });
    Launch(WriteMacro(SeriesLines(5)));
    program = child_.pid;
    WaitForExit();
    ASSERT_TRUE(WIFEXITED(child_.status)) << "ended by a signal, not in order";
    EXPECT_EQ(ExitCode(), 128 + SIGTERM);
    EXPECT_TRUE(fs::exists(dir_ / "data" / "cv_1.bin"));
    EXPECT_FALSE(fs::exists(dir_ / "data" / "cv_3.bin"));
    EXPECT_FALSE(fs::exists(dir_ / "data" / "cv_5.bin"));
}

} // namespace
} // namespace qrx
