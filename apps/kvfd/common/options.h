// Command-line words shared by the subcommands.
#pragma once
#include <cstdint>
#include <string>

// "1.00", "2.00" or "3.00" -> 0x0100, 0x0200, 0x0300; false otherwise.
bool ParseHostVersion(const std::string& text, uint16_t* version);
// Prints "kvfd: MESSAGE" and the usage line on stderr; returns 2.
int UsageError(const std::string& message);
// The value of "--host-version V", argv[*i] being the option: parses the
// next word and steps *i over it. Returns 0, or the status of the usage
// error that names a missing or bad value.
int HostVersionOption(int argc, char** argv, int* i, uint16_t* version);
