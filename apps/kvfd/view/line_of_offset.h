// The line of a file that holds a byte offset, counted as the control counts
// lines (each ends with its line feed), for a found text whose start the
// control gives only as an offset.
#pragma once
#include <cstdint>
#include <string>

// Line number from 1; 0 when the file cannot be read up to that offset.
int32_t LineOfOffset(const std::string& path, int64_t offset);
