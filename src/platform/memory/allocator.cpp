#include "platform/memory/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qrx::platform {

void SetUpAllocator()
{
#if defined(__GLIBC__)
    // The limits glibc itself reaches once a block of 32 MiB has been freed (its largest
    // mapping threshold on 64-bit systems, and twice that for trimming), held from the start.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace qrx::platform
