// What a file's text is: its encoding (UTF-8 when the whole file is valid
// UTF-8, UTF-16 by its byte-order mark or its pattern of NULs, another one
// as uchardet guesses it, else Windows-1252), and whether it looks binary.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "utf8_check.h"

namespace kvfd::sources {

struct TextNature {
    std::string encoding = "windows-1252";  // "utf-8", "utf-16le", "utf-16be" or what uchardet named
    size_t bomBytes = 0;                     // a byte-order mark at the start, not text
    bool transcode = false;                  // shown through a UTF-8 spool
    bool looksBinary = false;
};

// Reads the file's head and, to decide on UTF-8, the whole of it; nullopt
// on a read error or when `cancel` is set.
std::optional<TextNature> DetectTextNature(int fd, const std::atomic<bool>* cancel = nullptr);

// The steps it takes. The head: the first 64 KB (all of a shorter file).
std::string ReadHead(int fd);
// What the head alone decides: a byte-order mark, UTF-16's NULs, a look of
// binary; nullopt when it takes a UTF-8 verdict.
std::optional<TextNature> NatureOfHead(const std::string& head);
// The UTF-8 verdict the head gives alone: it holds an invalid sequence, or
// it is the whole file; nullopt when the rest must be read.
std::optional<Utf8Verdict> Utf8VerdictOfHead(const std::string& head, uint64_t fileSize);
// UTF-8 when the whole file is valid UTF-8, else what uchardet guesses from
// the head and from where UTF-8 failed (Windows-1252 for what the control
// draws as it is).
TextNature NatureFromVerdict(int fd, const std::string& head, const Utf8Verdict& verdict);

// The pieces it decides by, on the file's first bytes.
std::optional<std::string> Utf16ByNulPattern(const char* head, size_t count);
bool LooksBinary(const char* head, size_t count);
// uchardet's guess in lower case ("" when it has none).
std::string GuessCharset(const char* sample, size_t count);

}  // namespace kvfd::sources
