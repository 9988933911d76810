// Command-line words shared by the subcommands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct CommandLine;

// "1.00", "2.00" or "3.00" -> 0x0100, 0x0200, 0x0300; false otherwise.
bool ParseHostVersion(const std::string& text, uint16_t* version);
// The value of "--host-version V", line.args[*i] being the option: parses
// the next word and steps *i over it. Returns 0, or the status of the usage
// error that names a missing or bad value.
int HostVersionOption(const CommandLine& line, size_t* i, uint16_t* version);
// A number as the host reads it (decimal, &H...), accepted from low to high.
bool ParseInt(const std::string& text, int low, int high, int* out);
// "WIDTHxHEIGHT" with each side from low to high.
bool ParseSize(const std::string& text, int low, int high, int* width, int* height);
// A word no option took: the FILE the first time; otherwise an unknown
// option or an extra argument. Empty when taken, else what is wrong.
std::string TakeFileWord(const std::string& word, std::string* file);
// Prints "kvfd: MESSAGE" on standard error; returns status.
int Fail(const std::string& message, int status = 2);
