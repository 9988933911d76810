// Windows ANSI (code page 1252) <-> UTF-8, for the desktop's clipboard and
// typed text.
#pragma once
#include <string>
#include <string_view>

// A byte that goes on with a UTF-8 character rather than starting one.
constexpr bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string AnsiToUtf8(std::string_view ansi);
// Characters without an ANSI code become '?'.
std::string Utf8ToAnsi(std::string_view utf8);

// The platform's text in its active code page <-> the desktop's UTF-8.
std::string PlatformToDesktop(std::string_view text);
std::string DesktopToPlatform(std::string_view utf8);
