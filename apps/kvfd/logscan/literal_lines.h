// The lines holding a literal of a few bytes, case by case: two probe bytes
// (its first and last) compared 32 positions at a time, each candidate then
// compared whole, and after a matching line the search goes on at the next.
// Dense matches cost a few steps a line instead of a matcher's call a match.
#pragma once
#include <cstddef>
#include <string_view>

#include "line_matcher.h"

namespace logscan {

// Whether this machine and literal can take the probe search.
bool LiteralProbeFits(std::string_view literal);

struct LiteralWalk {
    enum class End { Done, Stopped, TooDense } end = End::Done;
    size_t resumeAt = 0;  // TooDense: the line start the caller searches on from
};

// Reports the lines of `buffer` (whole lines; the last may lack '\n')
// holding `literal` (no '\n' or '\r' in it) to `sink`. Gives up with
// TooDense when candidates that fail pile up (a periodic text, say), so that
// the caller's linear matcher takes the rest.
LiteralWalk LiteralLines(std::string_view buffer, std::string_view literal, LineSink& sink);

}  // namespace logscan
