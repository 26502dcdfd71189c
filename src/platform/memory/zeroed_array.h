// Arrays whose memory the system hands out as zero pages: a page costs memory only once a
// value on it is written. The data-length arrays (the document's, a data file record's, the
// channel store's) are all of this kind, so an array of 16 Mi points that holds a hundred
// points takes a page or two, and making it takes no time.
//
// The rules that keep them cheap:
// - make them at their full length once (value-initialised elements are not written);
// - zero a range with ZeroFloats, which hands whole pages back instead of writing them;
// - copy the values an array holds with CopyHeldValues, never the whole length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace qrx {

// Blocks of kMappedBlockBytes and more are mappings of their own, whatever limits the C
// library's allocator keeps: fresh zero pages that the system hands out untouched and takes
// back when the block is freed, each followed by a page that may not be touched, so a write
// past the end stops the program at once. Smaller blocks come from calloc (or malloc).
inline constexpr size_t kMappedBlockBytes = size_t(128) << 10;
// A mapping of at least `bytes` zero bytes whose block ends where its inaccessible page
// begins; nullptr when the system refuses.
void* MapZeroedBlock(size_t bytes) noexcept;
// Unmaps a block of MapZeroedBlock made for the same `bytes`.
void UnmapZeroedBlock(void* block, size_t bytes) noexcept;

// An allocator of zeroed memory that the system hands out without touching it (large blocks
// are fresh mappings, above), so value-initialised elements need no writing:
// `ZeroedArray<float>(n)` costs address space, not memory or time. Elements constructed with
// a value are written as usual (`assign(n, 0.0f)` writes every page: make the array with its
// length instead). One made with `zeroed` false takes its small blocks from malloc and leaves
// value-initialised elements as the memory was: for arrays that are written whole before
// anything reads them. A container moved into takes the allocator along.
// The arrays are made at their length and keep it: growing one after it was shrunk leaves
// the values that were there.
template <class T>
struct ZeroedAllocator {
    static_assert(std::is_trivially_copyable_v<T>, "zero pages hold plain values only");
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    bool zeroed = true;
    ZeroedAllocator() = default;
    explicit ZeroedAllocator(bool zeroedBlocks) noexcept : zeroed(zeroedBlocks) {}
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>& other) noexcept : zeroed(other.zeroed)
    {}
    T* allocate(size_t n)
    {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        const size_t count = n > 0 ? n : 1;
        const size_t bytes = count * sizeof(T);
        void* p = bytes >= kMappedBlockBytes ? MapZeroedBlock(bytes)
                  : zeroed                   ? std::calloc(count, sizeof(T))
                                             : std::malloc(bytes);
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept
    {
        const size_t bytes = (n > 0 ? n : 1) * sizeof(T);
        if (bytes >= kMappedBlockBytes) UnmapZeroedBlock(p, bytes);
        else std::free(p);
    }
    template <class U>
    void construct(U*) noexcept
    {} // already zero
    template <class U, class A, class... Rest>
    void construct(U* p, A&& a, Rest&&... rest)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a), std::forward<Rest>(rest)...);
    }
    // Blocks of either kind are freed alike (by their size).
    template <class U>
    bool operator==(const ZeroedAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using ZeroedArray = std::vector<T, ZeroedAllocator<T>>;
using ZeroedFloatArray = ZeroedArray<float>;
using ZeroedIntArray = ZeroedArray<int32_t>;

} // namespace qrx

// The members of the two arrays are compiled once, optimised (zeroed_array_instances.cpp), and
// every other file calls those: unoptimised code would make and free a long array one element
// at a time (a call per element that does nothing), which in a debug build costs more than
// anything a test does with the array.
extern template class std::vector<float, qrx::ZeroedAllocator<float>>;
extern template class std::vector<int32_t, qrx::ZeroedAllocator<int32_t>>;

namespace qrx {

// Sets v[0..n) to 0. The whole memory pages inside a large range are handed back to the
// system rather than written: they read as zeros and take memory again only when written,
// so zeroing the unused part of a data array costs neither time nor memory. `v` must lie in
// private memory of its own (a block of ZeroedAllocator or any heap block).
void ZeroFloats(float* v, size_t n);
// The same for an array of 32-bit integers (the per-point state arrays).
void ZeroInts(int32_t* v, size_t n);

// The length of the part of v[0..n) that holds values: one past the last element whose bits
// are not all zero (0 when every element is +0). In a long array the pages the system says
// were never written (nor swapped out) are skipped unread, so the cost follows what the array
// holds, not its length.
size_t HeldLength(const float* v, size_t n);

// Makes to[0..count) equal to from[0..count) at the cost of what `from` holds: the values up
// to its held length are copied and the rest of the range is zeroed with ZeroFloats, so the
// pages of `to` past the values are handed back, never written.
void CopyHeldValues(const float* from, float* to, size_t count);

// The same over two arrays, up to the shorter of them (the longer one's tail is left alone).
template <class From, class To>
void CopyHeldValues(const From& from, To& to)
{
    const size_t count = from.size() < to.size() ? from.size() : to.size();
    CopyHeldValues(from.data(), to.data(), count);
}

} // namespace qrx
