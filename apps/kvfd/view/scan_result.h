// What every scan of the viewer's comes back with: the text was found at an
// offset, is not there, or the file could not be read far enough to tell.
#pragma once
#include <cstdint>

struct ScanResult {
    enum class Outcome { Found, NotFound, ReadFailed };
    Outcome outcome = Outcome::NotFound;
    int64_t offset = 0;  // of the hit, when found

    static ScanResult FoundAt(int64_t offset) { return {Outcome::Found, offset}; }
    static ScanResult NotFound() { return {}; }
    static ScanResult ReadFailed() { return {Outcome::ReadFailed, 0}; }
    bool Found() const { return outcome == Outcome::Found; }
    bool Failed() const { return outcome == Outcome::ReadFailed; }
};
