/*
 * Makes a temporary file without a name and appends to it while the disk keeps a free margin.
 * Append and EndOfInput pass the bytes through the stage, if there is one, and Write asks
 * KeepsMargin before it writes at written_. The first failure leaves its reason in message_, and
 * from then on Write refuses everything, so the spool holds an unbroken start of the output.
 */
#include "spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kvfd::sources {
namespace {

std::string SpoolFolder(const char* folder) {
    if (folder && *folder) return folder;
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// Where O_TMPFILE is not supported: a named file removed at once.
int UnlinkedTempFile(const std::string& folder) {
    std::string pattern = folder + "/kvfd-spool-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // The file lives on without its name until fd is closed.
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

std::string MegabytesText(uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

}  // namespace

std::unique_ptr<Spool> Spool::Create(std::string* error, const char* folder) {
    const std::string where = SpoolFolder(folder);
    int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // O_TMPFILE contains O_DIRECTORY, so a kernel that does not know it answers EISDIR. Other
    // errors, such as a missing folder, are reported without a second try.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) fd = UnlinkedTempFile(where);
    if (fd < 0) {
        if (error) *error = "cannot make a spool in " + where + ": " + std::strerror(errno);
        return nullptr;
    }
    ::fchmod(fd, 0600);
    return std::unique_ptr<Spool>(new Spool(fd));
}

Spool::~Spool() { ::close(fd_); }

std::string Spool::Name() const { return "/proc/self/fd/" + std::to_string(fd_); }

bool SpoolWriter::KeepsMargin(size_t count) {
    if (count <= roomKnown_) {
        roomKnown_ -= count;
        return true;
    }
    struct statvfs disk {};
    if (::fstatvfs(fd_, &disk) != 0) {
        message_ = std::string("cannot tell the free disk space: ") + std::strerror(errno);
        return false;
    }
    const uint64_t size = uint64_t(disk.f_blocks) * disk.f_frsize;
    const uint64_t free = uint64_t(disk.f_bavail) * disk.f_frsize;
    // With the default margin a 100 GiB disk keeps 5 GiB free, and a 10 GiB disk keeps the 1 GiB
    // floor.
    const uint64_t margin = std::max(margin_.floorBytes, uint64_t(double(size) * margin_.fraction));
    if (free < margin + count) {
        message_ = "stopped after " + MegabytesText(written_) + ": the disk would have less than " +
                   MegabytesText(margin) + " free";
        return false;
    }
    // Look again after an eighth of what is left above the margin (others write too).
    roomKnown_ = (free - margin - count) / 8;
    return true;
}

bool SpoolWriter::Append(const void* bytes, size_t count) {
    if (!stage_) return Write(static_cast<const char*>(bytes), count);
    staged_.clear();
    stage_->Feed(static_cast<const char*>(bytes), count, &staged_);
    return Write(staged_.data(), staged_.size());
}

bool SpoolWriter::EndOfInput() {
    // Without a stage nothing is held back, so the answer only tells whether the earlier writes
    // succeeded.
    if (!stage_) return message_.empty();
    staged_.clear();
    stage_->End(&staged_);
    return Write(staged_.data(), staged_.size());
}

bool SpoolWriter::Write(const char* at, size_t count) {
    if (!message_.empty()) return false;
    if (!KeepsMargin(count)) return false;
    for (size_t done = 0; done < count;) {
        const ssize_t n = ::pwrite(fd_, at + done, count - done, off_t(written_));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            message_ = std::string("cannot write the spool: ") + std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        done += size_t(n);
        // written_ is also the file offset of the next write, so it advances with each partial
        // write.
        written_ += uint64_t(n);
    }
    return true;
}

}  // namespace kvfd::sources
