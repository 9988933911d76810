// A change made to text on its way into a spool (colour sequences taken
// out, another encoding turned into UTF-8), fed in pieces of any size: what
// a piece ends inside of waits for the next one.
#pragma once
#include <cstddef>
#include <string>

namespace kvfd::sources {

class TextStage {
public:
    virtual ~TextStage() = default;
    // Appends what bytes[0, count) become to `out`.
    virtual void Feed(const char* bytes, size_t count, std::string* out) = 0;
    // The input has ended: what was waiting for more is given out.
    virtual void End(std::string* out) { (void)out; }
    // Why the stage cannot work ("" when it can).
    virtual std::string Problem() const { return {}; }
};

}  // namespace kvfd::sources
