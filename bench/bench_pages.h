// Pages for the benchmarks whose figures depend on the memory the system hands out: what a
// fresh page costs on this machine in this run, how many pages some work faults in, and
// the file layer's state as a program meets it before its first read.
#pragma once

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "files/data_file_rec.h"

namespace qrx::bench {

// The minor page faults of this process so far (pages the system handed out or mapped in).
inline long MinorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Microseconds a fresh 4 KiB page costs now: a new anonymous mapping of 16 MiB without huge
// pages, one byte written into each page, the mapping given back; the median of five.
inline double FreshPageMicros()
{
    constexpr size_t kBytes = size_t(16) << 20;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<double> us;
    for (int k = 0; k < 5; ++k) {
        void* block = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return 0.0;
        ::madvise(block, kBytes, MADV_NOHUGEPAGE);
        auto* bytes = static_cast<volatile char*>(block);
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t at = 0; at < kBytes; at += page) bytes[at] = 1;
        const auto t1 = std::chrono::steady_clock::now();
        ::munmap(block, kBytes);
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / double(kBytes / page));
    }
    std::nth_element(us.begin(), us.begin() + 2, us.end());
    return us[2];
}

// The file layer as a program finds it before its first read: what the reads before kept on
// this thread for a later one (the data arrays of the last bare record read, the file buffer
// of the last read; files/data_file_rec.cpp) is given back, and so is what the heap holds
// free (malloc_trim changes no setting). `anyFile` is a file that opens for reading. A case
// calls it before its work so that it starts from the state its command meets in the
// program, whatever ran before it in this process.
inline void ForgetEarlierReads(const std::string& anyFile)
{
    {
        // A record made for reading takes the kept arrays (or drops those of another length)
        // and gives them back; opening a file takes the kept buffer, which goes with the window.
        CDataFileRec rec(1, CDataFileRec::ForReading{});
        rec.OpenForRead(anyFile);
        rec.m_file = DataFileBuffer{};
        rec.ReleaseArrays();
    }
    malloc_trim(0);
}

} // namespace qrx::bench
