// Reading and writing a full-length ".bin" data set: a cyclic voltammogram of 256 K points
// with a second curve and stored X values, the largest common case at the default length.
#include <benchmark/benchmark.h>

#include <string>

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
