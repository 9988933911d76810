/*
 * Takes patterns that come down to a few plain byte strings and finds their lines without a
 * regular expression engine. ProbeLiterals decides whether a pattern qualifies and gives the
 * strings; LiteralLines puts them with the buffer and the sink into a Walker and hands it to
 * WalkAvx2. That walks blocks of 32 positions, then the short tail byte by byte, and Report sends
 * a found line to the sink and moves the walk past it. Failed candidates are counted across
 * blocks, so that a text that keeps nearly matching ends the walk early.
 */
#include "literal_lines.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace logscan {
namespace {

constexpr size_t kMinLiteral = 2;
constexpr size_t kMaxLiteral = 64;  // keeps the scalar tail of a buffer short
constexpr size_t kMaxLiterals = 4;
constexpr size_t kStep = 32;
// Failed candidates allowed: this many, and one for each 8 bytes passed;
// each costs at most one compare of each literal, so the work stays linear.
constexpr size_t kFreeMisses = 1024;
constexpr size_t kBytesPerMiss = 8;

struct Walker {
    std::string_view buffer;
    std::span<const std::string> literals;
    LineSink& sink;
    size_t longest = 0;
    size_t misses = 0;

    // The caller has already compared the first and last byte, so only those between are left. The
    // length cannot wrap below zero because ProbeLiterals refuses literals under kMinLiteral; one
    // of 2 bytes compares nothing here and holds at once.
    bool Holds(size_t at, const std::string& literal) const {
        return std::memcmp(buffer.data() + at + 1, literal.data() + 1, literal.size() - 2) == 0;
    }

    // Looks only at the bytes before `at`, so a position that is itself a line start gives itself
    // back.
    size_t LineStartOf(size_t at) const {
        const void* before = memrchr(buffer.data(), '\n', at);
        return before ? static_cast<const char*>(before) - buffer.data() + 1 : 0;
    }

    // The line around a match at `at` of `literal`, reported; gives where to go on.
    size_t Report(size_t at, const std::string& literal, bool& stopped) {
        // A literal holds no '\n', so the line cannot end before `from`. A last line without '\n'
        // ends at the buffer's size, and the position returned is then one past that size, which
        // both loops of the walk must take as the end.
        const size_t from = at + literal.size();
        const void* feed = std::memchr(buffer.data() + from, '\n', buffer.size() - from);
        const size_t end = feed ? static_cast<const char*>(feed) - buffer.data() : buffer.size();
        stopped = !sink.Line(LineStartOf(at), end);
        return end + 1;
    }

    // At position 8000 the limit is 1024 + 1000, so the 2025th failed compare ends the walk.
    bool TooDense(size_t at) const { return misses > kFreeMisses + at / kBytesPerMiss; }
};

#if defined(__x86_64__)
// The target attribute lets this function alone use AVX2 and BMI. Running it needs the processor
// check in ProbeLiterals, and the arrays below need its limit of kMaxLiterals.
__attribute__((target("avx2,bmi"))) LiteralWalk WalkAvx2(Walker& walk) {
    const std::string_view buffer = walk.buffer;
    const size_t count = walk.literals.size();
    __m256i firsts[kMaxLiterals], lasts[kMaxLiterals];
    for (size_t k = 0; k < count; ++k) {
        firsts[k] = _mm256_set1_epi8(walk.literals[k].front());
        lasts[k] = _mm256_set1_epi8(walk.literals[k].back());
    }
    size_t at = 0;
    bool stopped = false;
    // The farthest load starts longest - 1 bytes after `at` and reads 32 bytes, so this bound
    // keeps both loads inside the buffer. With a longest literal of 10 and a buffer of 100 bytes,
    // the last block may start at 59.
    while (at + walk.longest - 1 + kStep <= buffer.size()) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer.data() + at));
        uint32_t masks[kMaxLiterals];
        uint32_t any = 0;
        for (size_t k = 0; k < count; ++k) {
            const size_t last = walk.literals[k].size() - 1;
            const __m256i there = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer.data() + at + last));
            // Bit n is set when the literal's first byte stands at at + n and its last byte where
            // it would then have to be.
            masks[k] = uint32_t(_mm256_movemask_epi8(
                _mm256_and_si256(_mm256_cmpeq_epi8(here, firsts[k]), _mm256_cmpeq_epi8(there, lasts[k]))));
            any |= masks[k];
        }
        size_t next = at + kStep;
        // Takes candidates from the lowest position up and stops at the first hit. The rest of the
        // block is dropped because `next` is now the start of the following line, which may lie
        // within these same 32 bytes and is loaded again from there.
        for (bool hit = false; any != 0 && !hit; any = _blsr_u32(any)) {
            const uint32_t bit = any & (0u - any);
            for (size_t k = 0; k < count && !hit; ++k) {
                if (!(masks[k] & bit)) continue;
                const size_t candidate = at + size_t(_tzcnt_u32(bit));
                hit = walk.Holds(candidate, walk.literals[k]);
                if (hit) next = walk.Report(candidate, walk.literals[k], stopped);
                else ++walk.misses;
            }
        }
        if (stopped) return {LiteralWalk::End::Stopped, 0};
        // Checked once a block, so the misses can run over the limit by at most 128, 32 positions
        // times 4 literals.
        if (walk.TooDense(next))
            return {LiteralWalk::End::TooDense, walk.LineStartOf(std::min(next, buffer.size()))};
        at = next;
    }
    // The last positions, fewer than a step and the longest literal, one by one.
    for (; at < buffer.size(); ++at) {
        for (const std::string& literal : walk.literals) {
            const size_t last = literal.size() - 1;
            if (at + last >= buffer.size() || buffer[at] != literal.front() || buffer[at + last] != literal.back() ||
                !walk.Holds(at, literal))
                continue;
            // One less than the next line's start, as the loop's ++at follows.
            at = walk.Report(at, literal, stopped) - 1;
            if (stopped) return {LiteralWalk::End::Stopped, 0};
            break;
        }
    }
    return {};
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
}
#endif

// A regular expression without any of these is plain text between its '|'.
constexpr std::string_view kMetaCharacters = "\\^$.?*+()[]{}";

// "error|warn" gives two parts. "error|" gives "error" and an empty part, which ProbeLiterals then
// refuses, as an empty alternative matches every line.
std::vector<std::string> Alternatives(const PatternSpec& spec) {
    if (spec.literal) return {spec.text};
    if (spec.text.find_first_of(kMetaCharacters) != std::string::npos) return {};
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        const size_t bar = spec.text.find('|', from);
        parts.push_back(spec.text.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) return parts;
        from = bar + 1;
    }
}

}  // namespace

std::vector<std::string> ProbeLiterals(const PatternSpec& spec) {
#if defined(__x86_64__)
    static const bool avx2 = HasAvx2();
    if (!avx2 || spec.ignoreCase) return {};
    std::vector<std::string> literals = Alternatives(spec);
    // One unfit part refuses the whole pattern, since lines holding only that part would be
    // missed. '\r' is refused because patterns do not see the one that ends a line, while the walk
    // compares the raw bytes.
    const bool fit = !literals.empty() && literals.size() <= kMaxLiterals &&
                     std::all_of(literals.begin(), literals.end(), [](const std::string& literal) {
                         return literal.size() >= kMinLiteral && literal.size() <= kMaxLiteral &&
                                literal.find_first_of("\r\n") == std::string::npos;
                     });
    return fit ? literals : std::vector<std::string>{};
#else
    (void)spec;
    return {};
#endif
}

LiteralWalk LiteralLines(std::string_view buffer, std::span<const std::string> literals, LineSink& sink) {
    Walker walk{buffer, literals, sink};
    for (const std::string& literal : literals) walk.longest = std::max(walk.longest, literal.size());
#if defined(__x86_64__)
    return WalkAvx2(walk);
#else
    (void)walk;
    return {LiteralWalk::End::TooDense, 0};
#endif
}

}  // namespace logscan
