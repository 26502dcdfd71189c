// The process's resident memory and its peak, for tests that show an array takes memory only
// where it holds values, and that an operation holds no second copy of a large data set.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qrx::test {

// The process's resident memory in bytes, as the system counts it now.
inline size_t ResidentBytes()
{
    size_t pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%zu %zu", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * size_t(::sysconf(_SC_PAGESIZE));
}

// The most resident memory the process has held since the last StartPeakResident(), in bytes;
// 0 when the system does not say.
inline size_t PeakResidentBytes()
{
    size_t kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %zu", &kb) == 1) break;
        std::fclose(f);
    }
    return kb << 10;
}

// Starts a new peak at the present resident memory. False when the system does not allow it
// (a test then has no peak to look at).
inline bool StartPeakResident()
{
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Whether the memory page of `at` is in memory (written and not handed back).
inline bool PageInMemory(const void* at)
{
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    unsigned char state = 0;
    void* start = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(at) / page * page);
    return ::mincore(start, page, &state) == 0 && (state & 1) != 0;
}

} // namespace qrx::test
