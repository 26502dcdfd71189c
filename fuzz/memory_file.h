// A file in memory that the readers open by path, as they open files on disk: the fuzz
// targets read their input through the file window without touching the disk. With it, the
// window and the data length an input picks.
#pragma once

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace qrx::fuzz {

class MemoryFile {
public:
    MemoryFile(const void* data, size_t size) : fd_(::memfd_create("qrx-fuzz", 0))
    {
        const char* p = static_cast<const char*>(data);
        for (size_t done = 0; fd_ >= 0 && done < size;) {
            const ssize_t n = ::write(fd_, p + done, size - done);
            if (n <= 0) break;
            done += size_t(n);
        }
    }
    ~MemoryFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    bool Ok() const { return fd_ >= 0; }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

// The reading window for an input: its first byte picks 1 to 256 bytes, or a power of two
// up to 64 KB, so that values, texts and lines straddle window ends.
inline size_t WindowBytes(unsigned char b) { return b < 128 ? size_t(b) * 2 + 1 : size_t(1) << (b % 17); }

// The data length of the records an input reads into. Most inputs get short records, so that
// making, comparing and freeing them (work over every point of the data length) stays small
// beside the reading; one input in 32 gets records long enough for the unused parts of their
// arrays to be handed back to the system rather than written. A hash of the whole input
// chooses, so that no byte value common in inputs makes the long records common too.
inline constexpr int32_t kShortDataLength = 1024;
inline int32_t DataLength(const uint8_t* data, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash % 32 == 31 ? 65536 : kShortDataLength;
}

} // namespace qrx::fuzz
