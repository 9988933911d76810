// --encoding: which code page the platform's text functions decode the
// file's bytes with.
#pragma once
#include <string>

#include "kv16/types.h"

enum class Encoding { Detect, Utf8, Latin1 };

// "utf-8" (or "utf8"), "latin1" (or "cp1252"), "auto"; false otherwise.
bool ParseEncoding(const std::string& text, Encoding* out);
const char* EncodingName(Encoding encoding);  // as ParseEncoding reads it
// Detect picks UTF-8 when the whole file is valid UTF-8 holding a byte past
// ASCII (checked at memory speed), else Windows ANSI, as does a file that
// cannot be read or is no plain file.
UINT CodePageFor(Encoding encoding, const std::string& path);
// Sets the platform's code page for that file and encoding.
void UseEncoding(Encoding encoding, const std::string& path);
