// What the machine costs for memory a process touches for the first time:
// a mapping like the room of a one-pass load (2 MB aligned, offered to huge
// pages) written a byte a page on a number of threads taking 2 MB in turn.
// The kernel zeroes each page first; in a VM that hands free memory back to
// the host (page reporting) the host must back it again, which can cost far
// more. A load's table pays the same, so the benchmark shows both states
// beside the load: "cold", once the guest has reported its free memory, and
// "hot", pages freed a moment before (unmapped and mapped again).
#pragma once
#include <cstddef>

struct FreshTouch {
    double cold = -1, hot = -1;  // seconds; negative when it could not be mapped
};

FreshTouch MeasureFreshTouch(size_t bytes, unsigned threads);
