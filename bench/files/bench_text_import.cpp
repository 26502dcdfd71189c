// A listing of 1,048,576 points read back by the text import: the date, title, header and
// parameter lines, then one row of potential and current per point, as the listing writes
// them. Goal: at least 1.3 times as fast as numpy.loadtxt of the same listing into single
// precision (`make bench-compare`, QRX_BENCH_ONLY=import), with the same largest deviation
// from the listed decimals. The rows lie on no axis of the interval the listing names, so the
// import tries each interval it may take on the first rows and computes none in full.
#include <benchmark/benchmark.h>

#include <sys/prctl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/data_file_rec.h"
#include "link/protocol_constants.h"
#include "platform/text/format.h"

#include "../bench_pages.h"

namespace {

constexpr int32_t kPoints = int32_t(1) << 20;

std::string ListingPath()
{
    const char* root = std::getenv("TMPDIR");
    return std::string(root && *root ? root : "/tmp") + "/qrx_bench_text_import.txt";
}

// The potential and current of row i, before they are written with three decimals.
double RowX(int32_t i) { return -0.2 + 0.8 * double(i) / double(kPoints); }
double RowY(int32_t i) { return 1e-6 * double(i % 777) - 3e-4; }

void WriteListing(const std::string& path)
{
    std::string text = "Mar. 7, 2026   09:05:02\r\nCyclic Voltammetry\r\nFile: C:\\DATA\\RUN.BIN\r\n"
                       "Data Source:  Experiment\r\nInstrument Model:  QRX" +
                       std::to_string(qrx::kModelNumberWk60) +
                       "\r\nHeader: \r\nNote: \r\n\r\n"
                       "Init E (V) = -0.2\r\nHigh E (V) = 0.6\r\nLow E (V) = -0.2\r\nInit P/N = P\r\n"
                       "Scan Rate (V/s) = 0.1\r\nSegment = 2\r\nSample Interval (V) = 0.001\r\n"
                       "Quiet Time (sec) = 2\r\nSensitivity (A/V) = 1e-5\r\n\r\nPotential/V, Current/A\r\n\r\n";
    text.reserve(size_t(kPoints) * 22);
    for (int32_t i = 0; i < kPoints; ++i) {
        text += qrx::platform::Format("%.3f, %.3e\r\n", RowX(i), RowY(i));
    }
    std::ofstream(path, std::ios::binary) << text;
}

// The values a row of the listing holds, as decimals read into double.
double ListedX(int32_t i) { return std::strtod(qrx::platform::Format("%.3f", RowX(i)).c_str(), nullptr); }
double ListedY(int32_t i) { return std::strtod(qrx::platform::Format("%.3e", RowY(i)).c_str(), nullptr); }

// Each import starts as a program's first: what earlier reads kept for a later one and what
// the heap holds free go back to the system first (bench::ForgetEarlierReads, untimed), and
// the record is made as File > Open of a listing makes it, its arrays fresh zero pages. So the
// import writes its points into fresh pages, as the command does; numpy.loadtxt's peer run
// writes into fresh pages as well (bench/peers/loadtxt.py). Transparent huge pages are off
// for this process (prctl PR_SET_THP_DISABLE), as for the peer: 4 KiB pages on both sides.
// Counters: max_rel_error; faults, the median pages an import faulted in; fresh_page_us, what
// one fresh page costs in this run.
void BM_ImportMillionPointListing(benchmark::State& state)
{
    ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    const std::string path = ListingPath();
    WriteListing(path);
    std::unique_ptr<qrx::CDataFileRec> rec;
    std::vector<double> faults;
    for (auto _ : state) {
        state.PauseTiming();
        rec.reset();
        qrx::bench::ForgetEarlierReads(path);
        rec = std::make_unique<qrx::CDataFileRec>(kPoints);
        rec->m_bLoading = 1;
        const long before = qrx::bench::MinorFaults();
        state.ResumeTiming();
        if (rec->ImportTextFile(path) != 1 || rec->m_hdr[38] != kPoints) state.SkipWithError("listing not read");
        state.PauseTiming();
        faults.push_back(double(qrx::bench::MinorFaults() - before));
        state.ResumeTiming();
    }
    std::nth_element(faults.begin(), faults.begin() + faults.size() / 2, faults.end());
    state.counters["faults"] = faults.empty() ? 0.0 : faults[faults.size() / 2];
    state.counters["fresh_page_us"] = qrx::bench::FreshPageMicros();
    // The largest deviation of a value read from the decimal in the listing, relative to the
    // largest magnitude of its column.
    double dx = 0.0, dy = 0.0, mx = 0.0, my = 0.0;
    if (rec && rec->m_hdr[38] == kPoints) {
        for (int32_t i = 0; i < kPoints; ++i) {
            const double x = ListedX(i), y = ListedY(i);
            dx = std::max(dx, std::fabs(double(rec->m_pDataX[i]) - x));
            dy = std::max(dy, std::fabs(double(rec->m_pDataY[i]) - y));
            mx = std::max(mx, std::fabs(x));
            my = std::max(my, std::fabs(y));
        }
    }
    state.counters["max_rel_error"] = mx > 0.0 && my > 0.0 ? std::max(dx / mx, dy / my) : 1.0;
    // `make bench-compare` reads the same listing with numpy.loadtxt (bench/peers/loadtxt.py).
    if (!std::getenv("QRX_BENCH_KEEP_LISTING")) std::remove(path.c_str());
}
BENCHMARK(BM_ImportMillionPointListing)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
