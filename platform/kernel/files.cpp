// Read-only files behind 16-bit handles. Offsets are 32-bit signed, so a
// file that does not fit them is refused at open rather than misread later.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "faults.h"
#include "file_windows.h"
#include "kv16/kernel.h"
#include "kv16/testing.h"
#include "read_progress.h"

namespace {

constexpr int kAccessMask = 0x0003;
constexpr int kShareMask = 0x0070;
constexpr off_t kLargestFile = 0x7FFFFFFF;  // largest 32-bit signed offset
constexpr size_t kMaxHandles = 0x7FFF;

struct FileTable {
    std::vector<int> fds{-1};  // index is the HFILE; 0 is never handed out
    size_t open = 0;
    std::string lastOpenError;
};

FileTable& Files() {
    static FileTable& table = *new FileTable;  // never destroyed: a Stop at exit may still use it
    return table;
}

int FdOf(HFILE f) {
    const auto& fds = Files().fds;
    return f > 0 && size_t(f) < fds.size() ? fds[size_t(f)] : -1;
}

HFILE FailOpen(std::string reason) {
    Files().lastOpenError = std::move(reason);
    return HFILE_ERROR;
}

HFILE FailOpenAfterClose(int fd, std::string reason) {
    ::close(fd);
    return FailOpen(std::move(reason));
}

HFILE AssignHandle(int fd) {
    FileTable& table = Files();
    for (size_t h = 1; h < table.fds.size(); ++h) {
        if (table.fds[h] < 0) {
            table.fds[h] = fd;
            return HFILE(h);
        }
    }
    if (table.fds.size() > kMaxHandles) return HFILE_ERROR;
    table.fds.push_back(fd);
    return HFILE(table.fds.size() - 1);
}

std::string TooLargeReason() { return "file is larger than " + std::to_string(kLargestFile) + " bytes"; }

// A descriptor interrupted this many times in a row, with no byte between,
// is taken as failing rather than retried for ever.
constexpr unsigned kInterruptionsBeforeAnError = 64;
// A read finding no bytes where the file says it has some is tried once
// more (the file may have grown between the two looks), then is an error.
constexpr unsigned kEmptyReadsBeforeAnError = 2;

// One system read with the test's faults of the call applied; a negative
// `at` reads from the file position.
ssize_t SystemRead(int fd, BYTE* buffer, size_t count, off_t at, kv16::kernel::ReadFault& fault) {
    if (fault.interruptions > 0) {
        if (fault.interruptions != kv16::kernel::kInterruptedForEver) --fault.interruptions;
        errno = EINTR;
        return -1;
    }
    if (fault.endsEarly) return 0;
    return at < 0 ? ::read(fd, buffer, count) : ::pread(fd, buffer, count, at);
}

// Whether the file says it holds bytes at `offset`: a read that found none
// there did not reach its end. Pipes and devices have no such size.
bool FileHoldsBytesAt(int fd, off_t offset) {
    struct stat info {};
    return offset >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > offset;
}

// Reads up to `count` bytes, continuing over partial reads; -1 on error.
// A negative `at` reads from the file position, any other from that offset.
// A read that ends before the size the file still has is an error, so a
// network file that stops giving bytes is not taken as a shorter one; a
// file that really shrank ends where it now ends.
long ReadFully(int fd, BYTE* buffer, size_t count, off_t at, kv16::kernel::ReadFault fault) {
    size_t done = 0;
    unsigned interrupted = 0, emptyReads = 0;
    while (done < count) {
        const off_t offset = at < 0 ? -1 : at + off_t(done);
        const ssize_t n = SystemRead(fd, buffer + done, count - done, offset, fault);
        if (n < 0 && errno == EINTR && ++interrupted < kInterruptionsBeforeAnError) continue;
        if (n < 0) return -1;
        if (n == 0) {
            if (!FileHoldsBytesAt(fd, at < 0 ? ::lseek(fd, 0, SEEK_CUR) : offset)) break;
            if (++emptyReads == kEmptyReadsBeforeAnError) {
                errno = EIO;
                return -1;
            }
            continue;
        }
        done += size_t(n);
        interrupted = emptyReads = 0;
    }
    return long(done);
}

// The common body of _lread, _hread and ReadFileAt, with fault injection applied.
long ReadFile(HFILE f, void* buffer, size_t count, off_t at = -1) {
    const int fd = FdOf(f);
    const kv16::kernel::ReadFault fault = kv16::kernel::NextReadFault(f);
    if (fd < 0 || (count > 0 && !buffer) || fault.fail) return -1;
    const kv16::kernel::MappedRead mapped = kv16::kernel::MapRead(f, count, at);
    at = mapped.at;
    long n = ReadFully(fd, static_cast<BYTE*>(buffer), mapped.count, at, fault);
    if (n > 0 && fault.shortBy != 0) {
        // A short read leaves the position after the bytes it returns.
        const long cut = n < long(fault.shortBy) ? n : long(fault.shortBy);
        if (at < 0 && ::lseek(fd, -off_t(cut), SEEK_CUR) < 0) return -1;
        n -= cut;
    }
    if (n > 0 && mapped.advances) kv16::kernel::AdvancePosition(f, off_t(n));
    if (n > 0) kv16::kernel::ReportRead(f, LONG(n));
    return n;
}

}  // namespace

HFILE _lopen(const char* path, int mode) {
    if (!path) return FailOpen("no file name");
    if ((mode & kAccessMask) != OF_READ || (mode & ~(kAccessMask | kShareMask)) != 0)
        return FailOpen("files can only be opened for reading");
    const kv16::kernel::OpenTarget target = kv16::kernel::ResolveOpenName(path);
    if (target.error != 0) return FailOpen(std::strerror(target.error));
    // Non-blocking so that a FIFO cannot hang the open; cleared right after.
    // A held descriptor's duplicate shares its flags, which stay as they are.
    const bool held = target.fd >= 0;
    const int fd = held ? target.fd : ::open(target.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return FailOpen(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) return FailOpenAfterClose(fd, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return FailOpenAfterClose(fd, std::strerror(EISDIR));
    if (target.window && !S_ISREG(info.st_mode)) return FailOpenAfterClose(fd, "a window needs a regular file");
    const off_t size = target.window ? kv16::kernel::WindowSize(*target.window, info.st_size) : info.st_size;
    if (size > kLargestFile) return FailOpenAfterClose(fd, TooLargeReason());
    if (!held) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const HFILE f = AssignHandle(fd);
    if (f == HFILE_ERROR) return FailOpenAfterClose(fd, "too many open files");
    kv16::kernel::AttachWindow(f, target.window);
    ++Files().open;
    Files().lastOpenError.clear();
    return f;
}

UINT _lread(HFILE f, void* buffer, UINT count) {
    const long n = ReadFile(f, buffer, count);
    return n < 0 ? UINT(-1) : UINT(n);
}

LONG _hread(HFILE f, void* buffer, LONG count) {
    if (count < 0) {
        kv16::kernel::NextReadFault(f);  // still one read call for the counters
        return -1;
    }
    return LONG(ReadFile(f, buffer, size_t(count)));
}

LONG ReadFileAt(HFILE f, LONG offset, void* buffer, LONG count) {
    if (count < 0 || offset < 0) {
        kv16::kernel::NextReadFault(f);
        return -1;
    }
    return LONG(ReadFile(f, buffer, size_t(count), off_t(offset)));
}

LONG _llseek(HFILE f, LONG offset, int origin) {
    const int fd = FdOf(f);
    if (fd < 0) return -1;
    int whence;
    switch (origin) {
        case SEEK_FROM_START: whence = SEEK_SET; break;
        case SEEK_FROM_CURRENT: whence = SEEK_CUR; break;
        case SEEK_FROM_END: whence = SEEK_END; break;
        default: return -1;
    }
    // A window's offsets count from its start in the real file.
    const off_t start = kv16::kernel::WindowOrigin(f);
    const std::optional<off_t> here = kv16::kernel::PositionOf(f, fd);
    const std::optional<off_t> end = whence == SEEK_END ? kv16::kernel::EndOf(f, fd) : std::optional<off_t>(0);
    if (!here || !end) return -1;
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? *here - start : *end;
    const off_t target = base + off_t(offset);
    if (base < 0 || target < 0 || target > kLargestFile) {
        kv16::kernel::SetPosition(f, fd, *here);  // an error leaves the position alone (a plain end moved it)
        return -1;
    }
    return kv16::kernel::SetPosition(f, fd, start + target) ? LONG(target) : -1;
}

HFILE _lclose(HFILE f) {
    const int fd = FdOf(f);
    if (fd < 0) return HFILE_ERROR;
    ::close(fd);
    Files().fds[size_t(f)] = -1;
    kv16::kernel::DetachWindow(f);
    --Files().open;
    return 0;
}

const char* LastOpenError() { return Files().lastOpenError.c_str(); }

void NoteFileTooLarge() { Files().lastOpenError = TooLargeReason(); }

size_t OpenFileCount() { return Files().open; }
