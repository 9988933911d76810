// Command-line words shared by the subcommands.
#pragma once
#include <cstdint>
#include <string>

// "1.00", "2.00" or "3.00" -> 0x0100, 0x0200, 0x0300; false otherwise.
bool ParseHostVersion(const std::string& text, uint16_t* version);
// Prints "kvfd: MESSAGE" and the usage line on stderr; returns 2.
int UsageError(const std::string& message);
