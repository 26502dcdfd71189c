#include "platform/memory/zeroed_array.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>

namespace qrx {

void ZeroFloats(float* v, size_t n)
{
    // Below 64 KB writing is as cheap as asking the system.
    constexpr size_t kHandBackBytes = size_t(64) << 10;
    const size_t bytes = n * sizeof(float);
    if (bytes < kHandBackBytes) {
        std::fill(v, v + n, 0.0f);
        return;
    }
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(v), end = begin + bytes;
    const uintptr_t from = (begin + page - 1) / page * page, to = end / page * page;
    // The pages are private anonymous memory of this array alone: handed back, they read as
    // zeros. Where the system refuses, the range is written instead.
    if (to <= from || ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) != 0) {
        std::fill(v, v + n, 0.0f);
        return;
    }
    std::fill(v, reinterpret_cast<float*>(from), 0.0f);
    std::fill(reinterpret_cast<float*>(to), v + n, 0.0f);
}

namespace {

// One past the last page of [begin, end) that may hold a value other than zero: private
// anonymous memory that is neither in memory nor in swap has never been written (or was
// handed back) and reads as zeros. The system's page map says which pages those are; where it
// cannot be read, every page may hold values.
uintptr_t EndOfWrittenPages(uintptr_t begin, uintptr_t end)
{
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return end;
    constexpr uint64_t kPresent = uint64_t(1) << 63, kSwapped = uint64_t(1) << 62;
    constexpr size_t kEntries = 4096;
    std::array<uint64_t, kEntries> entries;
    const uintptr_t first = begin / page, last = (end + page - 1) / page; // pages [first, last)
    uintptr_t at = last;
    uintptr_t result = begin;
    while (at > first) {
        const uintptr_t from = at - first > kEntries ? at - kEntries : first;
        const size_t bytes = (at - from) * sizeof(uint64_t);
        if (::pread(fd, entries.data(), bytes, off_t(from * sizeof(uint64_t))) != ssize_t(bytes)) {
            result = end;
            break;
        }
        size_t k = at - from;
        while (k > 0 && (entries[k - 1] & (kPresent | kSwapped)) == 0) --k;
        if (k > 0) {
            result = std::min(end, (from + k) * page);
            break;
        }
        at = from;
    }
    ::close(fd);
    return result;
}

} // namespace

size_t HeldLength(const float* v, size_t n)
{
    // A long array is looked at only up to its last written page.
    constexpr size_t kPageMapBytes = size_t(1) << 20;
    size_t end = n;
    if (n * sizeof(float) >= kPageMapBytes) {
        const uintptr_t begin = reinterpret_cast<uintptr_t>(v);
        const uintptr_t written = EndOfWrittenPages(begin, begin + n * sizeof(float));
        end = std::min(n, (written - begin + sizeof(float) - 1) / sizeof(float));
    }
    // From the end, a block at a time: a block of zeros is told by one OR of its bits, which
    // the compiler does a vector at a time; only the block with the last value is walked.
    constexpr size_t kBlock = 1024;
    while (end > 0) {
        const size_t begin = end > kBlock ? end - kBlock : 0;
        uint32_t bits = 0;
        for (size_t i = begin; i < end; ++i) bits |= std::bit_cast<uint32_t>(v[i]);
        if (bits != 0) {
            while (std::bit_cast<uint32_t>(v[end - 1]) == 0) --end;
            return end;
        }
        end = begin;
    }
    return 0;
}

void CopyHeldValues(const float* from, float* to, size_t count)
{
    const size_t held = HeldLength(from, count);
    std::copy(from, from + held, to);
    ZeroFloats(to + held, count - held);
}

} // namespace qrx
