// Reading and writing a full-length ".bin" data set: a cyclic voltammogram of 256 K points
// with a second curve and stored X values, the largest common case at the default length;
// and the peak memory and time of opening a file of the longest data length, 16 Mi points.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/file_io.h"
#include "document/lb_doc.h"
#include "files/data_file_rec.h"

namespace {

constexpr int32_t kLength = 262144;

std::string MakeFile(int32_t length = kLength)
{
    qrx::CDataFileRec rec(length);
    rec.m_hdr[4] = qrx::DATA_FILE_ID;
    rec.m_hdr[38] = length / 2;
    rec.m_opt[36] = 1;
    rec.m_opt[61] = 1;
    for (int32_t i = 0; i < length; ++i) {
        rec.m_pDataX[i] = 0.001f * float(i % 1000);
        rec.m_pDataY[i] = 1e-6f * float(i % 777);
    }
    rec.m_bLoading = 0;
    rec.TransferFile();
    return rec.m_file.bytes;
}

void BM_ReadBin(benchmark::State& state)
{
    const std::string bytes = MakeFile();
    for (auto _ : state) {
        qrx::CDataFileRec rec(kLength);
        rec.m_bLoading = 1;
        rec.m_hdr[4] = qrx::DATA_FILE_ID;
        rec.m_file.bytes = bytes;
        benchmark::DoNotOptimize(rec.TransferFile());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadBin)->Unit(benchmark::kMillisecond);

void BM_WriteBin(benchmark::State& state)
{
    qrx::CDataFileRec rec(kLength);
    rec.m_hdr[4] = qrx::DATA_FILE_ID;
    rec.m_hdr[38] = kLength / 2;
    rec.m_opt[36] = 1;
    rec.m_opt[61] = 1;
    rec.m_bLoading = 0;
    for (auto _ : state) benchmark::DoNotOptimize(rec.TransferFile());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rec.m_file.bytes.size()));
}
BENCHMARK(BM_WriteBin)->Unit(benchmark::kMillisecond);

} // namespace

// ---------------------------------------------------------------------------------------
// From and to disk: opening a full-length file (read, decode, new record) and saving it,
// each against moving the same bytes with plain system calls. The goal is within 3x.

namespace {

std::string BenchPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name + "." + std::to_string(::getpid());
}

struct BinOnDisk {
    std::string path = BenchPath("qrx_bench_open.bin");
    size_t size = 0;
    BinOnDisk()
    {
        const std::string bytes = MakeFile();
        size = bytes.size();
        qrx::WriteFileAtomically(path, bytes);
    }
    ~BinOnDisk() { ::unlink(path.c_str()); }
};

std::vector<double> g_rawReadMs, g_rawWriteMs;

double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

template <typename F>
double TimeMs(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The bytes of the file into a buffer of its size: open, fstat, read, close.
void BM_RawRead(benchmark::State& state)
{
    BinOnDisk file;
    std::vector<char> buffer(file.size);
    g_rawReadMs.clear();
    for (auto _ : state) {
        g_rawReadMs.push_back(TimeMs([&] {
            const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            ::fstat(fd, &st);
            size_t done = 0;
            while (done < static_cast<size_t>(st.st_size)) {
                const ssize_t got = ::read(fd, buffer.data() + done, static_cast<size_t>(st.st_size) - done);
                if (got <= 0) break;
                done += static_cast<size_t>(got);
            }
            ::close(fd);
        }));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

// Opening, as the document opens a data file: a new record of the data length made for
// reading, the file read and decoded. The allocator is the program's own (set up as the
// program sets it up, bench/bench_main.cpp); nothing here changes it.
// Arg 1, again: File > Open after an earlier open, as a user opens one file after another:
// the opens run one after another in a child process of their own (one first, not counted,
// then kOpens timed ones), each reading into the file window and decoding into the data
// arrays that the record of the open before kept for the next one (files/data_file_rec.h),
// pages that are in memory already. This is the row with the goal of 3 times the raw read.
// Arg 0, first: the first open of a process, from fresh pages: each open runs alone in a new
// child process, after the child's heap has given what it holds free back to the system
// (malloc_trim changes no setting), so every page the open writes is faulted in as it is
// touched, whatever ran before in this process. kFirstOpens children, each timing one open;
// no goal (a page fault costs what the system makes it cost: about 10 us on a virtual machine).
constexpr int kOpens = 1000;
constexpr int kFirstOpens = 60;

// One open of `path` as the document does it; false when it failed.
bool OpenOnce(const std::string& path)
{
    qrx::CDataFileRec rec(kLength, qrx::CDataFileRec::ForReading{});
    rec.m_bLoading = 1;
    rec.m_hdr[4] = qrx::DATA_FILE_ID;
    rec.m_strPath = path;
    const bool ok = rec.OpenByName() == 1;
    benchmark::DoNotOptimize(rec.m_pDataY.data());
    return ok;
}

// The times in ms of `count` opens of `path` in a child process: after one open not counted
// (`again`), or each from fresh pages (`!again`, then `count` is 1); empty when the child failed.
std::vector<double> OpenTimesInChild(const std::string& path, bool again, int count)
{
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::vector<double> ms;
        ms.reserve(size_t(count));
        bool ok = !again || OpenOnce(path);
        if (!again) malloc_trim(0);
        for (int k = 0; k < count && ok; ++k) ms.push_back(TimeMs([&] { ok = OpenOnce(path); }));
        const ssize_t bytes = ssize_t(ms.size() * sizeof(double));
        ::_exit(ok && ::write(fds[1], ms.data(), size_t(bytes)) == bytes ? 0 : 1);
    }
    ::close(fds[1]);
    std::vector<double> ms(static_cast<size_t>(count));
    const size_t want = ms.size() * sizeof(double);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fds[0], reinterpret_cast<char*>(ms.data()) + got, want - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (got != want || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return ms;
}

void BM_OpenBin(benchmark::State& state)
{
    BinOnDisk file;
    const bool again = state.range(0) == 1;
    std::vector<double> ms;
    if (again) {
        ms = OpenTimesInChild(file.path, true, kOpens);
    } else {
        for (int k = 0; k < kFirstOpens; ++k) {
            const std::vector<double> one = OpenTimesInChild(file.path, false, 1);
            if (one.empty()) {
                ms.clear();
                break;
            }
            ms.push_back(one[0]);
        }
    }
    if (ms.empty()) {
        state.SkipWithError("the opens in a child process did not report");
        return;
    }
    size_t k = 0;
    for (auto _ : state) state.SetIterationTime(ms[k++ % ms.size()] / 1000.0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
    if (!g_rawReadMs.empty()) state.counters["x_raw_read"] = Median(ms) / Median(g_rawReadMs);
}
BENCHMARK(BM_OpenBin)->Arg(0)->Arg(1)->UseManualTime()->Iterations(kOpens)->Unit(benchmark::kMillisecond);

// The bytes written as a save writes them: a new file, write, fsync, close, rename.
void BM_RawWrite(benchmark::State& state)
{
    const std::string bytes = MakeFile();
    const std::string path = BenchPath("qrx_bench_raw.bin");
    const std::string temp = path + ".tmp";
    g_rawWriteMs.clear();
    for (auto _ : state) {
        g_rawWriteMs.push_back(TimeMs([&] {
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            ::fsync(fd);
            ::close(fd);
            std::rename(temp.c_str(), path.c_str());
        }));
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);

// Saving: the record encoded and written through the crash-safe save.
void BM_SaveBin(benchmark::State& state)
{
    qrx::CDataFileRec rec(kLength);
    rec.m_hdr[4] = qrx::DATA_FILE_ID;
    rec.m_hdr[38] = kLength / 2;
    rec.m_opt[36] = 1;
    rec.m_opt[61] = 1;
    const std::string path = BenchPath("qrx_bench_save.bin");
    std::vector<double> ms;
    for (auto _ : state) ms.push_back(TimeMs([&] { benchmark::DoNotOptimize(rec.SaveByName(path)); }));
    ::unlink(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rec.m_file.bytes.size()));
    if (!g_rawWriteMs.empty()) state.counters["x_raw_write"] = Median(ms) / Median(g_rawWriteMs);
}
BENCHMARK(BM_SaveBin)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// Memory: opening a file of the longest data length, 16 Mi points (X and Y of two curves,
// 128 MiB of values), in a fresh child process each time, so that nothing the benchmark made
// before is counted. The child reports the peak of its resident memory above what it held
// before the open (Linux's VmHWM after resetting it, less VmRSS) and the open's time; beside
// it a fresh child reads the same bytes with plain system calls into a new buffer of the
// file's size, left unfilled as the open's arrays are (nothing zeroed before the read).
// Counters: file_MB, peak_MB, peak_per_file (the goal is at most 1.5), open_ms and
// raw_read_ms (medians), and x_raw_read, the open's median time over the raw read's.
// The goal of 1.5 holds for the bare record that the open reads the file into. Opening the
// file into a document (File > Open) makes both of the document's arrays of its points, the
// present and the displayed ones: a third fresh child opens it so, into a document made at
// that data length beforehand, and reports the peak above the document
// (document_peak_per_file).
// Every child turns transparent huge pages off for itself before it allocates anything
// (prctl PR_SET_THP_DISABLE), so its memory comes in 4 KiB pages whatever the system's
// setting; `make bench-compare` runs numpy.fromfile of the same file the same way
// (bench/peers/fromfile.py).

constexpr int32_t kLongestLength = 16 * 1024 * 1024;

// A value of /proc/self/status in kB ("VmHWM:", "VmRSS:"); -1 when missing.
long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
    return -1;
}

struct ChildFigures {
    double ms = 0;
    double peakMb = 0;
    double heldMb = 0; // resident when the work is done, above what the child held before it
};

// Runs `work` in a fresh child process, after `prepare` there: its time and the peak of its
// resident memory above what the child held when the work began. False when the child could not run or failed.
template <typename F, typename P = void (*)()>
bool InChild(
    F&& work, ChildFigures& out, P&& prepare = [] {})
{
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::close(fds[0]);
        ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
        prepare(); // what the work needs, outside its figures
        // What the heap holds free, the child's own or left by this process's earlier
        // benchmarks, goes back to the system (malloc_trim changes no setting), so the work
        // counts every page it takes, whatever ran before it.
        malloc_trim(0);
        // Resets VmHWM to the present resident size.
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const long before = StatusKb("VmRSS:");
        ChildFigures figures;
        bool ok = false;
        figures.ms = TimeMs([&] { ok = work(); });
        figures.peakMb = double(StatusKb("VmHWM:") - before) / 1024.0;
        figures.heldMb = double(StatusKb("VmRSS:") - before) / 1024.0;
        if (ok && ::write(fds[1], &figures, sizeof figures) != sizeof figures) ok = false;
        ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);
    const bool got = ::read(fds[0], &out, sizeof out) == sizeof out;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_OpenLongestBinMemory(benchmark::State& state)
{
    // One full-length open here first, so that the pages of the open's code and of what it
    // sets up once are resident before the children fork, as in a program that has opened a
    // file before: the children's peaks are then the memory of the file's data alone, the same
    // whether this benchmark runs alone or after the others of this program.
    {
        BinOnDisk first;
        qrx::CDataFileRec rec(kLength, qrx::CDataFileRec::ForReading{});
        rec.m_bLoading = 1;
        rec.m_hdr[4] = qrx::DATA_FILE_ID;
        rec.m_strPath = first.path;
        if (rec.OpenByName() != 1) {
            state.SkipWithError("a full-length file did not open");
            return;
        }
    }
    // `make bench-compare` names where the file goes and keeps it, to read the same file with
    // numpy.fromfile (bench/peers/fromfile.py).
    const char* keep = std::getenv("QRX_BENCH_LONGEST_PATH");
    const std::string path = keep && *keep ? std::string(keep) : BenchPath("qrx_bench_longest.bin");
    size_t size = 0;
    {
        const std::string bytes = MakeFile(kLongestLength);
        size = bytes.size();
        qrx::WriteFileAtomically(path, bytes);
    }
    std::vector<double> openMs, rawMs, peakMb, documentPeakMb;
    for (auto _ : state) {
        ChildFigures open, raw, document;
        std::unique_ptr<qrx::CLbDoc> doc;
        const bool intoDocument = InChild(
            [&] {
                qrx::g_strCurrentDataFile = path;
                return doc->LoadDataFile() && doc->m_presentParams.m_nPointCount == kLongestLength / 2;
            },
            document,
            [&] {
                qrx::g_nDataLength = kLongestLength;
                qrx::g_appSettings.g_bOverrideWarning = 0;
                doc = std::make_unique<qrx::CLbDoc>();
                doc->AllocateDataArraysWithFallback(size_t(kLongestLength));
                doc->ResetData();
                doc->CommitSetupToData();
            });
        const bool opened = InChild(
            [&] {
                qrx::CDataFileRec rec(kLongestLength, qrx::CDataFileRec::ForReading{});
                rec.m_bLoading = 1;
                rec.m_hdr[4] = qrx::DATA_FILE_ID;
                rec.m_strPath = path;
                return rec.OpenByName() == 1 && rec.m_hdr[38] == kLongestLength / 2;
            },
            open);
        const bool read = InChild(
            [&] {
                const std::unique_ptr<char[]> buffer(new char[size]); // not value-initialised
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                size_t done = 0;
                while (fd >= 0 && done < size) {
                    const ssize_t got = ::read(fd, buffer.get() + done, size - done);
                    if (got <= 0) break;
                    done += static_cast<size_t>(got);
                }
                if (fd >= 0) ::close(fd);
                benchmark::DoNotOptimize(buffer.get());
                return done == size;
            },
            raw);
        if (!opened || !read || !intoDocument) {
            state.SkipWithError("the child process failed");
            break;
        }
        documentPeakMb.push_back(document.peakMb);
        openMs.push_back(open.ms);
        rawMs.push_back(raw.ms);
        peakMb.push_back(open.peakMb);
        state.SetIterationTime(open.ms / 1000.0);
    }
    if (!keep || !*keep) ::unlink(path.c_str());
    const double fileMb = double(size) / (1024.0 * 1024.0);
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = Median(peakMb);
    state.counters["peak_per_file"] = Median(peakMb) / fileMb;
    state.counters["document_peak_per_file"] = Median(documentPeakMb) / fileMb;
    state.counters["open_ms"] = Median(openMs);
    if (Median(rawMs) > 0) state.counters["x_raw_read"] = Median(openMs) / Median(rawMs);
    state.counters["raw_read_ms"] = Median(rawMs);
}
BENCHMARK(BM_OpenLongestBinMemory)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// File > Open of a full-length file at the data length of the argument (256K and 4096K points;
// the longest length above is the one where a record's arrays are too large to be kept for the
// next read), into a document made at that length beforehand, in fresh child processes
// (InChild): one open alone, and two one after another as a user opens files. The document
// holds the points twice (its present and displayed arrays); the record the file is read into
// keeps none of its arrays for a later open. Counters: file_MB; peak_MB and peak_per_file, the
// peak of the child's resident memory over the one open, above the document before it;
// held_per_file, what stays resident after the open after another, over the file;
// again_peak_per_file, the peak over the two opens (the second file is read while the first
// one's points are still shown); open_ms, the one open (medians of 5).
void BM_OpenBinIntoDocumentMemory(benchmark::State& state)
{
    const auto length = int32_t(state.range(0));
    const std::string path = BenchPath("qrx_bench_document_open.bin");
    size_t size = 0;
    {
        const std::string bytes = MakeFile(length);
        size = bytes.size();
        qrx::WriteFileAtomically(path, bytes);
    }
    std::vector<double> ms, peakMb, heldMb, againPeakMb;
    for (auto _ : state) {
        ChildFigures one, two;
        std::unique_ptr<qrx::CLbDoc> doc;
        const auto prepare = [&] {
            qrx::g_nDataLength = length;
            qrx::g_appSettings.g_bOverrideWarning = 0;
            doc = std::make_unique<qrx::CLbDoc>();
            doc->AllocateDataArraysWithFallback(size_t(length));
            doc->ResetData();
            doc->CommitSetupToData();
        };
        const auto opens = [&](int count) {
            qrx::g_strCurrentDataFile = path;
            bool opened = true;
            for (int k = 0; k < count && opened; ++k)
                opened = doc->LoadDataFile() && doc->m_presentParams.m_nPointCount == length / 2;
            return opened;
        };
        if (!InChild([&] { return opens(1); }, one, prepare) || !InChild([&] { return opens(2); }, two, prepare)) {
            state.SkipWithError("the child process failed");
            break;
        }
        ms.push_back(one.ms);
        peakMb.push_back(one.peakMb);
        heldMb.push_back(two.heldMb);
        againPeakMb.push_back(two.peakMb);
        state.SetIterationTime(one.ms / 1000.0);
    }
    ::unlink(path.c_str());
    if (ms.empty()) return;
    const double fileMb = double(size) / (1024.0 * 1024.0);
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = Median(peakMb);
    state.counters["peak_per_file"] = Median(peakMb) / fileMb;
    state.counters["held_per_file"] = Median(heldMb) / fileMb;
    state.counters["again_peak_per_file"] = Median(againPeakMb) / fileMb;
    state.counters["open_ms"] = Median(ms);
}
BENCHMARK(BM_OpenBinIntoDocumentMemory)
    ->Arg(256 * 1024)
    ->Arg(4096 * 1024)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
