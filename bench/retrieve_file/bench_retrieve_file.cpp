// File > Retrieve of a long run: a cyclic voltammogram of 16 Mi two-value records (X, Y) read
// into arrays of 256 K points, thinned on the fly: each time the arrays fill, every second
// point held is dropped and the step between the records kept doubles. 16 Mi records fill
// them seven times, the last time with the last record, so 128 K points remain, every 128th
// record; the benchmark checks that point count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "document/lb_doc.h"
#include "document/retrieve_format.h"
#include "platform/paths/paths.h"

namespace {

constexpr int32_t kLength = 262144;
constexpr int64_t kRecords = int64_t(16) << 20;

// The retrieve file in a program base of its own, written once.
class RetrieveFixtureFile {
public:
    RetrieveFixtureFile()
    {
        if (!std::getenv("QRX_HOME")) {
            home_ = std::filesystem::temp_directory_path() / "qrx-bench-retrieve";
            std::filesystem::create_directories(home_);
            setenv("QRX_HOME", home_.c_str(), 1);
        }
        path_ = qrx::platform::RetrievePath();
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f) std::abort();
        std::vector<int32_t> header(qrx::kRetrieveHeaderWords, 0);
        header[0] = qrx::kRetrieveVersionMark;
        header[1] = 2026;
        header[2] = 1;
        header[3] = 1;
        std::fwrite(header.data(), 4, header.size(), f); // the build machine is little-endian
        std::vector<float> chunk(2 * 65536);
        for (int64_t k = 0; k < kRecords; k += 65536) {
            for (int64_t i = 0; i < 65536; ++i) {
                chunk[size_t(2 * i)] = 0.001f * float((k + i) % 2000);
                chunk[size_t(2 * i + 1)] = 1e-6f * float((k + i) % 777);
            }
            std::fwrite(chunk.data(), 4, chunk.size(), f);
        }
        std::fclose(f);
        bytes_ = int64_t(std::filesystem::file_size(path_));
    }
    ~RetrieveFixtureFile()
    {
        std::filesystem::remove(path_);
        if (!home_.empty()) std::filesystem::remove_all(home_);
    }
    int64_t Bytes() const { return bytes_; }

private:
    std::filesystem::path home_;
    std::string path_;
    int64_t bytes_ = 0;
};

void BM_RetrieveThinning16M(benchmark::State& state)
{
    static RetrieveFixtureFile file;
    qrx::g_nDataLength = kLength;
    qrx::CLbDoc doc;
    if (!doc.AllocateDataArrays(size_t(kLength))) std::abort();
    for (auto _ : state) {
        doc.m_bDataSaved = 1; // no override question between rounds
        doc.OnRetrieve();
        benchmark::DoNotOptimize(doc.m_pXRaw.data());
    }
    if (doc.m_presentParams.m_nPointCount != kLength / 2) state.SkipWithError("unexpected point count");
    state.SetBytesProcessed(int64_t(state.iterations()) * file.Bytes());
}
BENCHMARK(BM_RetrieveThinning16M)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
