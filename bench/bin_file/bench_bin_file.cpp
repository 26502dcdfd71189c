// Reading and writing a full-length ".bin" data set: a cyclic voltammogram of 256 K points
// with a second curve and stored X values, the largest common case at the default length;
// File > Open of it; and the peak memory and time of opening a file of the longest data
// length, 16 Mi points.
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

#include "../bench_pages.h"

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
// From and to disk: File > Open of a full-length file and saving it, each against moving the
// same bytes with plain system calls. The goal of File > Open after another is within 3
// times the raw read.
//
// Every case that opens a file does it in a child process of its own that starts as the
// program finds itself before its first read (bench::ForgetEarlierReads: nothing an earlier
// read kept, nothing free held by the heap), with transparent huge pages off (prctl
// PR_SET_THP_DISABLE: 4 KiB pages whatever the system's setting), so no case inherits what
// this process or an earlier case kept. Each prints the cost of a fresh page in this run
// (fresh_page_us) and the pages the open faulted in (faults): an open writes the record's
// arrays, and File > Open a new document's arrays besides, into pages the system hands out.

namespace {

std::string BenchPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name + "." + std::to_string(::getpid());
}

struct BinOnDisk {
    std::string path;
    size_t size = 0;
    explicit BinOnDisk(const char* name = "qrx_bench_open.bin", int32_t length = kLength) : path(BenchPath(name))
    {
        const std::string bytes = MakeFile(length);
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

// A document as File > Open makes one for a file (CLbApp::OpenDocumentFile): its data arrays
// at the data length (zero pages: address space only), its data set reset. The configuration
// file and the port that a new document also opens are left out.
std::unique_ptr<qrx::CLbDoc> NewDocument(int32_t length)
{
    qrx::g_nDataLength = length;
    qrx::g_appSettings.g_bOverrideWarning = 0;
    auto doc = std::make_unique<qrx::CLbDoc>();
    doc->AllocateDataArraysWithFallback(size_t(length));
    doc->ResetData();
    doc->CommitSetupToData();
    return doc;
}

// `path` opened into `doc` as the document opens a file (CLbDoc::OnOpenDocument); false when
// it did not read all `length / 2` points of the file.
bool OpenInto(qrx::CLbDoc& doc, const std::string& path, int32_t length)
{
    return doc.OnOpenDocument(path) && doc.m_presentParams.m_nPointCount == length / 2;
}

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
    double faults = 0; // pages faulted in by the work
};

// Runs `work` in a fresh child process, after `prepare` there, and reports its time, the page
// faults it took and the peak of its resident memory above what the child held when the work
// began (Linux's VmHWM after resetting it, less VmRSS). The child starts as the program before
// its first read (ForgetEarlierReads, given a file that opens) with huge pages off; after
// `prepare` the heap's free memory goes back to the system once more (unless `trim` is false:
// the work then meets the heap as `prepare` left it), so the work counts every page it takes.
// False when the child could not run or failed.
template <typename F, typename P = void (*)()>
bool InChild(
    const std::string& anyFile, F&& work, ChildFigures& out, P&& prepare = [] {}, bool trim = true)
{
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::close(fds[0]);
        ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
        qrx::bench::ForgetEarlierReads(anyFile);
        prepare(); // what the work needs, outside its figures
        if (trim) malloc_trim(0);
        // Resets VmHWM to the present resident size.
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const long before = StatusKb("VmRSS:");
        const long faults = qrx::bench::MinorFaults();
        ChildFigures figures;
        bool ok = false;
        figures.ms = TimeMs([&] { ok = work(); });
        figures.faults = double(qrx::bench::MinorFaults() - faults);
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

// File > Open of the full-length file (256K points, 2 MB), each timed open in a child process
// of its own (InChild): a new document made and the file opened into it.
// Arg 1, after another: the goal row, at most 3 times the raw read. The child first opens the
// file as a user opens a first one (its document stays, as its window does), then times the
// open after it; nothing is given back to the system between the two, as in the program.
// Arg 0, first: the first File > Open of a program; no goal: every page the open writes is a
// fresh one (fresh_page_us says what one costs here).
// Counters: x_raw_read, the median open over the median raw read; open_ms; faults, the median
// pages an open faulted in; fresh_page_us. kOpens children each.
constexpr int kOpens = 60;

void BM_OpenBin(benchmark::State& state)
{
    BinOnDisk file;
    const bool again = state.range(0) == 1;
    std::vector<double> ms, faults;
    for (int child = 0; child < kOpens; ++child) {
        ChildFigures one;
        std::unique_ptr<qrx::CLbDoc> shown, opened;
        const bool ok = InChild(
            file.path,
            [&] {
                opened = NewDocument(kLength);
                return OpenInto(*opened, file.path, kLength);
            },
            one,
            [&] {
                if (!again) return;
                shown = NewDocument(kLength);
                if (!OpenInto(*shown, file.path, kLength)) ::_exit(1);
            },
            !again);
        if (!ok) {
            state.SkipWithError("the open in a child process failed");
            return;
        }
        ms.push_back(one.ms);
        faults.push_back(one.faults);
    }
    size_t k = 0;
    for (auto _ : state) state.SetIterationTime(ms[k++ % ms.size()] / 1000.0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
    if (!g_rawReadMs.empty()) state.counters["x_raw_read"] = Median(ms) / Median(g_rawReadMs);
    state.counters["open_ms"] = Median(ms);
    state.counters["faults"] = Median(faults);
    state.counters["fresh_page_us"] = qrx::bench::FreshPageMicros();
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
// 128 MiB of values), in fresh child processes (InChild), so that nothing the benchmark made
// before is counted. A child reports the peak of its resident memory above what it held
// before the open and the open's time; beside it a child reads the same bytes with plain
// system calls into a new buffer of the file's size, left unfilled as the open's arrays are
// (nothing zeroed before the read). Counters: file_MB, peak_MB, peak_per_file (the goal is
// at most 1.5), open_ms and raw_read_ms (medians), and x_raw_read, the open's median time
// over the raw read's. The goal of 1.5 holds for the bare record that the open reads the file
// into. Opening the file into a document makes both of the document's arrays of its points,
// the present and the displayed ones: a third child opens it so, into a document made at that
// data length beforehand, and reports the peak above the document (document_peak_per_file).
// `make bench-compare` runs numpy.fromfile of the same file with huge pages off as well
// (bench/peers/fromfile.py).

constexpr int32_t kLongestLength = 16 * 1024 * 1024;

void BM_OpenLongestBinMemory(benchmark::State& state)
{
    // One full-length open here first, so that the pages of the open's code and of what it
    // sets up once are resident before the children fork, as in a program that has opened a
    // file before: the children's peaks are then the memory of the file's data alone. What the
    // open kept for a later one goes again (each child forgets it as well).
    BinOnDisk first;
    {
        auto doc = NewDocument(kLength);
        if (!OpenInto(*doc, first.path, kLength)) {
            state.SkipWithError("a full-length file did not open");
            return;
        }
    }
    qrx::bench::ForgetEarlierReads(first.path);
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
            first.path, [&] { return OpenInto(*doc, path, kLongestLength); }, document,
            [&] { doc = NewDocument(kLongestLength); });
        const bool opened = InChild(
            first.path,
            [&] {
                qrx::CDataFileRec rec(kLongestLength, qrx::CDataFileRec::ForReading{});
                rec.m_bLoading = 1;
                rec.m_hdr[4] = qrx::DATA_FILE_ID;
                rec.m_strPath = path;
                return rec.OpenByName() == 1 && rec.m_hdr[38] == kLongestLength / 2;
            },
            open);
        const bool read = InChild(
            first.path,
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
    state.counters["fresh_page_us"] = qrx::bench::FreshPageMicros();
}
BENCHMARK(BM_OpenLongestBinMemory)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A full-length file (256K and 4096K points) opened into a window's document of that length,
// made beforehand, in fresh child processes (InChild): one open alone, and two one after
// another (the second file read while the first one's points are still shown). The document
// holds the points twice (its present and displayed arrays); the record the file is read into
// keeps none of its arrays for a later open: a record that kept them would hold them a third
// time after the open (held_per_file about 3 instead of 2). Counters: file_MB; peak_MB and
// peak_per_file, the peak of the child's resident memory over the one open, above the
// document before it; held_per_file, what stays resident after the open after another, over
// the file; again_peak_per_file, the peak over the two opens; open_ms, the one open (medians
// of 5); fresh_page_us.
void BM_OpenBinIntoDocumentMemory(benchmark::State& state)
{
    const auto length = int32_t(state.range(0));
    const BinOnDisk file("qrx_bench_document_open.bin", length);
    std::vector<double> ms, peakMb, heldMb, againPeakMb;
    for (auto _ : state) {
        ChildFigures one, two;
        std::unique_ptr<qrx::CLbDoc> doc;
        const auto prepare = [&] { doc = NewDocument(length); };
        const auto opens = [&](int count) {
            bool opened = true;
            for (int k = 0; k < count && opened; ++k) opened = OpenInto(*doc, file.path, length);
            return opened;
        };
        if (!InChild(
                file.path, [&] { return opens(1); }, one, prepare) ||
            !InChild(
                file.path, [&] { return opens(2); }, two, prepare)) {
            state.SkipWithError("the child process failed");
            break;
        }
        ms.push_back(one.ms);
        peakMb.push_back(one.peakMb);
        heldMb.push_back(two.heldMb);
        againPeakMb.push_back(two.peakMb);
        state.SetIterationTime(one.ms / 1000.0);
    }
    if (ms.empty()) return;
    const double fileMb = double(file.size) / (1024.0 * 1024.0);
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = Median(peakMb);
    state.counters["peak_per_file"] = Median(peakMb) / fileMb;
    state.counters["held_per_file"] = Median(heldMb) / fileMb;
    state.counters["again_peak_per_file"] = Median(againPeakMb) / fileMb;
    state.counters["open_ms"] = Median(ms);
    state.counters["fresh_page_us"] = qrx::bench::FreshPageMicros();
}
BENCHMARK(BM_OpenBinIntoDocumentMemory)
    ->Arg(256 * 1024)
    ->Arg(4096 * 1024)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
