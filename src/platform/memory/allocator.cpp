#include "platform/memory/allocator.h"

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qrx::platform {

namespace {

std::atomic<int> g_setUps{0};

} // namespace

void SetUpAllocator()
{
#if defined(__GLIBC__)
    // The limits glibc itself reaches once a block of 32 MiB has been freed (its largest
    // mapping threshold on 64-bit systems, and twice that for trimming), held from the start.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    ++g_setUps;
}

int AllocatorSetUps() { return g_setUps.load(); }

} // namespace qrx::platform
