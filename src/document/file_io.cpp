/*
 * Reads and replaces files through POSIX descriptors, either whole in one call or in pieces
 * through a reader that keeps its descriptor open between calls. The read paths accept regular
 * files only, and the transfer loops carry on after short transfers and signal interruptions.
 * Writing goes through the platform's save sequence of begin, write, then commit or abandon. A
 * chunk reader must be opened first; after that AppendTo and Skip move the same file position.
 */
#include "document/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths/paths.h"
#include "platform/ui/message_box.h"

namespace qrx {

bool ReadFileBytesInto(const std::string& path, size_t maxBytes, std::string& bytes)
{
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Checking the open descriptor instead of the path ties the test to the very file that is
    // read, even if the path is renamed meanwhile. A directory can be opened read-only, so it is
    // turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // The file's size gives the buffer at once; a file that grows while it is read still
    // reads on to its end (or the limit), a file that shrinks gives what it still has.
    const size_t expected = st.st_size > 0 ? std::min(static_cast<size_t>(st.st_size), maxBytes) : 0;
    try {
        // Grown only where it is shorter than the file (grown characters are zeroed).
        const size_t want = expected < maxBytes ? expected + 1 : expected;
        // The one extra byte leaves room for the read that reports end of file: a 1000-byte file
        // gets 1001 characters and never triggers the growth step below.
        if (bytes.size() < want) bytes.resize(want);
        // The loop fills the whole string, so a longer buffer kept from an earlier read would let
        // it pass the limit.
        if (bytes.size() > maxBytes) bytes.resize(maxBytes);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return false;
    }
    size_t done = 0;
    for (;;) {
        // A full buffer must grow before the next read, since a read of zero bytes would look like
        // end of file. With an empty buffer, a reported size of 0 and a limit of 100000, the sizes
        // go 1, 65536, 100000.
        if (done == bytes.size()) {
            if (done >= maxBytes) break;
            try {
                bytes.resize(std::min(maxBytes, std::max<size_t>(2 * done, 65536)));
            } catch (const std::bad_alloc&) {
                ::close(fd);
                return false;
            }
        }
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    // Drops the spare room and any characters left from an earlier read.
    bytes.resize(done);
    return true;
}

std::optional<std::string> ReadFileBytes(const std::string& path, size_t maxBytes)
{
    std::string bytes;
    if (!ReadFileBytesInto(path, maxBytes, bytes)) return std::nullopt;
    return bytes;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, int* error)
{
    auto fail = [error](int e) {
        if (error) *error = e;
        return false;
    };
    if (path.empty()) return fail(ENOENT);
    platform::SaveTemp save = platform::BeginSave(path);
    if (save.fd < 0) return fail(save.error);
    size_t done = 0;
    // Empty content skips the loop and is still committed, giving an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(save.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is saved before the abandon call, which may overwrite it. A write that returns
            // 0 sets no errno, so EIO stands in.
            const int e = n < 0 ? errno : EIO;
            platform::AbandonSave(save);
            return fail(e);
        }
        done += static_cast<size_t>(n);
    }
    if (!platform::CommitSave(save)) return fail(save.error);
    TellOwnershipNotKept(save.target, save.ownerKept, save.groupKept);
    return true;
}

void TellOwnershipNotKept(const std::string& target, bool ownerKept, bool groupKept)
{
    if (ownerKept && groupKept) return;
    // When both were lost, only the owner is mentioned.
    const std::string what = !ownerKept ? "The file now belongs to you: its owner could not be kept."
                                        : "The file now has your group: its group could not be kept.";
    platform::MessageBox("The data are saved.\n" + what + "\nFile: " + target, "Save", platform::MbButtons::Ok,
                         platform::MbIcon::Information);
}

FileChunkReader::~FileChunkReader() { Close(); }

bool FileChunkReader::Open(const std::string& path)
{
    // Releases the descriptor of an earlier Open, so the reader can be reused and a failed Open
    // leaves it closed with size 0.
    Close();
    if (path.empty()) return false;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    size_ = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    return true;
}

size_t FileChunkReader::AppendTo(std::string& out, size_t n)
{
    // A result of 0 can mean a closed reader, a zero request, no memory, a read error or the end
    // of the file.
    if (fd_ < 0 || n == 0) return 0;
    const size_t at = out.size();
    try {
        out.resize(at + n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd_, out.data() + at + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    // Cuts off what was not filled: 10 characters plus a request for 100 that finds 40 ends at 50.
    out.resize(at + done);
    return done;
}

bool FileChunkReader::Skip(size_t n)
{
    // Seeking beyond the end of a regular file succeeds, so true does not prove that the bytes
    // exist; the next AppendTo then returns 0.
    return fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(n), SEEK_CUR) >= 0;
}

void FileChunkReader::Close()
{
    if (fd_ >= 0) ::close(fd_);
    // Resetting the descriptor makes a second Close harmless, which the destructor relies on after
    // an explicit one.
    fd_ = -1;
    size_ = 0;
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a dangling link counts as absent, while a directory counts
    // as existing.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

} // namespace qrx
