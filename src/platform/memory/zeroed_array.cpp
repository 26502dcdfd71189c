#include "platform/memory/zeroed_array.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace qrx {

namespace {

// Sets v[0..n) to zero: the whole pages inside the range handed back, the ends written.
template <class T>
void ZeroRange(T* v, size_t n)
{
    // Below 64 KB writing is as cheap as asking the system.
    constexpr size_t kHandBackBytes = size_t(64) << 10;
    const size_t bytes = n * sizeof(T);
    if (bytes < kHandBackBytes) {
        std::fill(v, v + n, T{});
        return;
    }
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(v), end = begin + bytes;
    const uintptr_t from = (begin + page - 1) / page * page, to = end / page * page;
    // The pages are private anonymous memory of this array alone: handed back, they read as
    // zeros. Where the system refuses, the range is written instead.
    if (to <= from || ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) != 0) {
        std::fill(v, v + n, T{});
        return;
    }
    std::fill(v, reinterpret_cast<T*>(from), T{});
    std::fill(reinterpret_cast<T*>(to), v + n, T{});
}

} // namespace

void* MapZeroedBlock(size_t bytes) noexcept
{
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t rounded = (bytes + page - 1) / page * page;
    void* base = ::mmap(nullptr, rounded + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    // The page after the block: a write past its end faults instead of landing in other data.
    // Where the system refuses, the block works as well, unguarded.
    ::mprotect(static_cast<char*>(base) + rounded, page, PROT_NONE);
    return static_cast<char*>(base) + (rounded - bytes);
}

void UnmapZeroedBlock(void* block, size_t bytes) noexcept
{
    if (!block) return;
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t rounded = (bytes + page - 1) / page * page;
    ::munmap(static_cast<char*>(block) - (rounded - bytes), rounded + page);
}

void ZeroFloats(float* v, size_t n) { ZeroRange(v, n); }

void ZeroInts(int32_t* v, size_t n) { ZeroRange(v, n); }

namespace {

constexpr uint64_t kPresent = uint64_t(1) << 63, kSwapped = uint64_t(1) << 62;

// Calls run(from, to) for the runs of pages within [begin, end) that may hold a value other
// than zero, clipped to [begin, end): private anonymous memory that is neither in memory nor
// in swap has never been written (or was handed back) and reads as zeros. The system's page
// map says which pages those are; where it cannot be read, the whole range is one run. The
// runs come from the last to the first when `backward`, else from the first; `run` returns
// true to stop. A run may come in pieces.
template <class Run>
void ForEachWrittenRun(uintptr_t begin, uintptr_t end, bool backward, Run run)
{
    if (end <= begin) return;
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        run(begin, end);
        return;
    }
    constexpr size_t kEntries = 4096;
    std::array<uint64_t, kEntries> entries;
    const uintptr_t first = begin / page, last = (end + page - 1) / page; // pages [first, last)
    const auto clipped = [&](uintptr_t fromPage, uintptr_t toPage) {
        return run(std::max(begin, fromPage * page), std::min(end, toPage * page));
    };
    uintptr_t done = 0; // pages looked at
    while (done < last - first) {
        const size_t count = size_t(std::min<uintptr_t>(kEntries, last - first - done));
        const uintptr_t from = backward ? last - done - count : first + done;
        const size_t bytes = count * sizeof(uint64_t);
        if (::pread(fd, entries.data(), bytes, off_t(from * sizeof(uint64_t))) != ssize_t(bytes)) {
            // The rest of the range, unread, may hold anything.
            const uintptr_t restFrom = backward ? first : from, restTo = backward ? from + count : last;
            clipped(restFrom, restTo);
            break;
        }
        const auto written = [&](size_t k) { return (entries[k] & (kPresent | kSwapped)) != 0; };
        bool stop = false;
        if (backward) {
            size_t k = count;
            while (k > 0 && !stop) {
                if (!written(k - 1)) {
                    --k;
                    continue;
                }
                const size_t runEnd = k;
                while (k > 0 && written(k - 1)) --k;
                stop = clipped(from + k, from + runEnd);
            }
        } else {
            size_t k = 0;
            while (k < count && !stop) {
                if (!written(k)) {
                    ++k;
                    continue;
                }
                const size_t runBegin = k;
                while (k < count && written(k)) ++k;
                stop = clipped(from + runBegin, from + k);
            }
        }
        if (stop) break;
        done += count;
    }
    ::close(fd);
}

// Below this size an array is looked at whole: asking the system costs more than reading.
constexpr size_t kPageMapBytes = size_t(1) << 20;

// One past the last element of v[from, to) whose bits are not all zero; `from` when none.
// From the end, a block at a time: a block of zeros is told by one OR of its bits, which the
// compiler does a vector at a time; only the block with the last value is walked.
size_t LastValueEnd(const float* v, size_t from, size_t to)
{
    constexpr size_t kBlock = 1024;
    size_t end = to;
    while (end > from) {
        const size_t begin = end - from > kBlock ? end - kBlock : from;
        uint32_t bits = 0;
        for (size_t i = begin; i < end; ++i) bits |= std::bit_cast<uint32_t>(v[i]);
        if (bits != 0) {
            while (std::bit_cast<uint32_t>(v[end - 1]) == 0) --end;
            return end;
        }
        end = begin;
    }
    return from;
}

// Element range [from, to) of v for a byte range inside it.
std::pair<size_t, size_t> Elements(const float* v, uintptr_t from, uintptr_t to)
{
    const uintptr_t base = reinterpret_cast<uintptr_t>(v);
    return {(from - base) / sizeof(float), (to - base + sizeof(float) - 1) / sizeof(float)};
}

} // namespace

size_t HeldLength(const float* v, size_t n)
{
    if (n * sizeof(float) < kPageMapBytes) return LastValueEnd(v, 0, n);
    // Only pages that were written are read: reading one that was not may cost a page of
    // memory, and an array of zeros with a written page at its end (the tail a zeroing wrote
    // by hand) is still empty.
    const uintptr_t base = reinterpret_cast<uintptr_t>(v);
    size_t held = 0;
    ForEachWrittenRun(base, base + n * sizeof(float), true, [&](uintptr_t from, uintptr_t to) {
        const auto [first, last] = Elements(v, from, to);
        const size_t end = LastValueEnd(v, first, std::min(last, n));
        if (end == first) return false;
        held = end;
        return true;
    });
    return held;
}

void CopyHeldValues(const float* from, float* to, size_t count)
{
    const size_t held = HeldLength(from, count);
    if (held * sizeof(float) < kPageMapBytes) {
        std::copy(from, from + held, to);
    } else {
        // The written runs are copied and the gaps between them zeroed, so that a page of
        // `from` that was never written is not read.
        const uintptr_t base = reinterpret_cast<uintptr_t>(from);
        size_t at = 0;
        ForEachWrittenRun(base, base + held * sizeof(float), false, [&](uintptr_t a, uintptr_t b) {
            const auto [first, last] = Elements(from, a, b);
            const size_t end = std::min(last, held);
            if (first > at) ZeroFloats(to + at, first - at);
            std::copy(from + first, from + end, to + first);
            at = end;
            return false;
        });
        if (held > at) ZeroFloats(to + at, held - at);
    }
    ZeroFloats(to + held, count - held);
}

} // namespace qrx
