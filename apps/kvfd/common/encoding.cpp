/*
 * Turns the word given for --encoding into a code page and makes it the active one. UseEncoding
 * relies on CodePageFor, which opens the file only for Detect; a fixed encoding never touches the
 * path.
 */
#include "common/encoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kv16/gdi.h"
#include "sources/utf8_check.h"

bool ParseEncoding(const std::string& text, Encoding* out) {
    if (text == "utf-8" || text == "utf8" || text == "UTF-8") *out = Encoding::Utf8;
    else if (text == "latin1" || text == "cp1252") *out = Encoding::Latin1;
    else if (text == "auto") *out = Encoding::Detect;
    else return false;
    return true;
}

const char* EncodingName(Encoding encoding) {
    // Each encoding has one spelling here, though ParseEncoding takes several: "cp1252" comes back
    // as "latin1".
    return encoding == Encoding::Utf8 ? "utf-8" : encoding == Encoding::Latin1 ? "latin1" : "auto";
}

UINT CodePageFor(Encoding encoding, const std::string& path) {
    if (encoding != Encoding::Detect) return encoding == Encoding::Utf8 ? CP_UTF8 : kCodePageAnsi;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kCodePageAnsi;
    struct stat info {};
    std::optional<kvfd::sources::Utf8Verdict> verdict;
    // The verdict stays empty when fstat fails or the path is a directory, pipe or device, and an
    // empty verdict falls through to Windows ANSI below.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) verdict = kvfd::sources::IsUtf8File(fd, uint64_t(info.st_size));
    ::close(fd);
    // ASCII alone draws alike either way and stays in Windows ANSI.
    return verdict && verdict->valid && verdict->sawNonAscii ? CP_UTF8 : kCodePageAnsi;
}

void UseEncoding(Encoding encoding, const std::string& path) { SetActiveCodePage(CodePageFor(encoding, path)); }
