// The process's resident memory, for tests that show an array takes memory only where it holds
// values.
#pragma once

#include <unistd.h>

#include <cstddef>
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

} // namespace qrx::test
