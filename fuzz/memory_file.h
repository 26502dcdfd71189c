// A file in memory that the readers open by path, as they open files on disk: the fuzz
// targets read their input through the file window without touching the disk.
#pragma once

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
inline size_t WindowBytes(unsigned char b)
{
    return b < 128 ? size_t(b) * 2 + 1 : size_t(1) << (b % 17);
}

} // namespace qrx::fuzz
