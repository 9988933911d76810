/*
 * Takes stamps of a file and works out from two of them what happened in between. StatFile leaves
 * the tail to a separate read, by path or by descriptor. CompareStamps goes from identity to size
 * to content, so each test relies on those before it.
 */
#include "file_stamp.h"

#include <sys/stat.h>

#include "positional_read.h"

FileStamp StatFile(const std::string& path) {
    FileStamp stamp;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return stamp;
    stamp.exists = true;
    stamp.device = uint64_t(info.st_dev);
    stamp.inode = uint64_t(info.st_ino);
    stamp.size = int64_t(info.st_size);
    stamp.mtimeNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

namespace {

std::string TailFrom(const ReadAt& read, int64_t end) {
    // An end of 200 gives bytes 136 to 199; an end of 40 starts at 0.
    const int64_t start = end > kStampTailBytes ? end - kStampTailBytes : 0;
    std::string bytes(size_t(end - start), '\0');
    if (bytes.empty()) return bytes;
    // A short read must shorten the string too, or its zero bytes would pass for content.
    bytes.resize(read(start, bytes.data(), bytes.size()));
    return bytes;
}

}  // namespace

std::string ReadTail(const std::string& path, int64_t end) {
    if (end <= 0) return {};
    const PositionalFile file(path);
    return TailFrom(file.Reader(), end);
}

std::string ReadTailAt(int fd, int64_t end) {
    return TailFrom([fd](int64_t offset, char* into, size_t size) { return ReadAtMost(fd, offset, into, size); }, end);
}

FileChange CompareStamps(const FileStamp& before, const FileStamp& now, std::string_view nowBeforeOldEnd) {
    if (!before.exists) return now.exists ? FileChange::Appeared : FileChange::None;
    if (!now.exists) return FileChange::Gone;
    if (now.device != before.device || now.inode != before.inode) return FileChange::Replaced;
    if (now.size < before.size) return FileChange::Shrunk;
    // Has to precede the growth test: a file rewritten from 100 to 150 bytes would otherwise count
    // as grown.
    if (nowBeforeOldEnd != before.tail) return FileChange::Rewritten;
    if (now.size > before.size) return FileChange::Grown;
    // Same size and tail but another time: the change may lie before the tail, so it counts as a
    // rewrite.
    return now.mtimeNs != before.mtimeNs ? FileChange::Rewritten : FileChange::None;
}
