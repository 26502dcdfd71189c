// Reading and writing a full-length ".bin" data set: a cyclic voltammogram of 256 K points
// with a second curve and stored X values, the largest common case at the default length.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/file_io.h"
#include "files/data_file_rec.h"

namespace {

constexpr int32_t kLength = 262144;

std::string MakeFile()
{
    qrx::CDataFileRec rec(kLength);
    rec.m_hdr[4] = qrx::DATA_FILE_ID;
    rec.m_hdr[38] = kLength / 2;
    rec.m_opt[36] = 1;
    rec.m_opt[61] = 1;
    for (int32_t i = 0; i < kLength; ++i) {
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
// reading, the file read and decoded. Fresh memory costs a
// page fault per 4 KB page on first touch (about 60 us each on the shared virtual machine
// this was measured on, some 1,000 per open); the raw read reuses its buffer. Arg 1 keeps
// the C library from handing freed memory back to the system, so an open reuses the pages
// of the previous one, as the raw read does; arg 0 measures the cold case.
void BM_OpenBin(benchmark::State& state)
{
    if (state.range(0) == 1) {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
    }
    BinOnDisk file;
    std::vector<double> ms;
    for (auto _ : state) {
        ms.push_back(TimeMs([&] {
            qrx::CDataFileRec rec(kLength, qrx::CDataFileRec::ForReading{});
            rec.m_bLoading = 1;
            rec.m_hdr[4] = qrx::DATA_FILE_ID;
            rec.m_strPath = file.path;
            benchmark::DoNotOptimize(rec.OpenByName());
            benchmark::DoNotOptimize(rec.m_pDataY.data());
        }));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
    if (!g_rawReadMs.empty()) state.counters["x_raw_read"] = Median(ms) / Median(g_rawReadMs);
}
BENCHMARK(BM_OpenBin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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

} // namespace
