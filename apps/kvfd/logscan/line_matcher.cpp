#include "line_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <hs/hs.h>
#include <pcre2.h>

#include <cstring>
#include <limits>
#include <stdexcept>

#include "literal_lines.h"

namespace logscan {
namespace {

// Hyperscan reports where matches end; the line is found around that end.
// Lines already decided (`decidedUntil`) are skipped, so each byte is looked
// at a bounded number of times however many matches a line holds.
struct HitWalk {
    std::string_view buffer;
    LineSink* sink;
    LineMatcher* confirmWith;  // null: a hit is a matching line
    size_t decidedUntil = 0;
    bool stopped = false;
};

int OnHit(unsigned, unsigned long long, unsigned long long to, unsigned, void* context) {
    auto& walk = *static_cast<HitWalk*>(context);
    const std::string_view buffer = walk.buffer;
    // A match holds no '\n'; one that ends just after a '\n' is empty and
    // lies on the line that starts there.
    size_t at = to;
    if (at > 0 && buffer[at - 1] != '\n') --at;
    if (at < walk.decidedUntil) return 0;
    if (at == buffer.size() && (at == 0 || buffer[at - 1] == '\n')) return 0;  // past the last line
    size_t start = at;
    if (start > walk.decidedUntil) {
        const void* feed = memrchr(buffer.data() + walk.decidedUntil, '\n', start - walk.decidedUntil);
        start = feed ? static_cast<const char*>(feed) - buffer.data() + 1 : walk.decidedUntil;
    }
    const void* feed = std::memchr(buffer.data() + at, '\n', buffer.size() - at);
    const size_t end = feed ? static_cast<const char*>(feed) - buffer.data() : buffer.size();
    walk.decidedUntil = end + 1;
    if (walk.confirmWith && !walk.confirmWith->Matches(buffer.substr(start, end - start))) return 0;
    if (!walk.sink->Line(start, end)) {
        walk.stopped = true;
        return 1;
    }
    return 0;
}

// A sink for the part of a buffer from `offset` on.
class ShiftedSink final : public LineSink {
public:
    ShiftedSink(LineSink& sink, size_t offset) : sink_(sink), offset_(offset) {}
    bool Line(size_t start, size_t end) override { return sink_.Line(start + offset_, end + offset_); }

private:
    LineSink& sink_;
    size_t offset_;
};

}  // namespace

LineMatcher::LineMatcher(std::shared_ptr<const Pattern> pattern) : pattern_(std::move(pattern)) {
    if (pattern_->Engine() == LineEngine::Hyperscan) probeLiterals_ = ProbeLiterals(pattern_->Spec());
    if (pattern_->Database() && hs_alloc_scratch(pattern_->Database(), &scratch_) != HS_SUCCESS)
        throw std::bad_alloc();
    matchData_ = pcre2_match_data_create_from_pattern(pattern_->Code(), nullptr);
    if (!matchData_) throw std::bad_alloc();
}

LineMatcher::~LineMatcher() {
    hs_free_scratch(scratch_);
    pcre2_match_data_free(matchData_);
}

bool LineMatcher::FindAt(std::string_view text, size_t start, uint32_t options, ByteRange& found) {
    const int result = pcre2_match(pattern_->Code(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                                   options, matchData_, nullptr);
    if (result < 0) return false;
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(matchData_);
    found = {vector[0], vector[1]};
    return true;
}

bool LineMatcher::FirstFrom(std::string_view line, size_t start, ByteRange& found) {
    const std::string_view text = LineText(line);
    return start <= text.size() && FindAt(text, start, 0, found);
}

bool LineMatcher::Matches(std::string_view line) {
    ByteRange found;
    return FindAt(LineText(line), 0, 0, found);
}

void LineMatcher::Ranges(std::string_view line, std::vector<ByteRange>& out) {
    out.clear();
    const std::string_view text = LineText(line);
    for (size_t at = 0; at <= text.size();) {
        ByteRange found;
        if (!FindAt(text, at, 0, found)) return;
        if (found.begin == found.end &&
            !FindAt(text, found.begin, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, found)) {
            // Nothing longer starts here: go on one character later.
            at = found.begin + 1;
            while (!pattern_->Spec().latin1 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
                ++at;
            continue;
        }
        out.push_back(found);
        at = found.end;
    }
}

bool LineMatcher::EachLine(std::string_view buffer, LineSink& sink, bool test) {
    for (size_t start = 0; start < buffer.size();) {
        const void* feed = std::memchr(buffer.data() + start, '\n', buffer.size() - start);
        const size_t end = feed ? static_cast<const char*>(feed) - buffer.data() : buffer.size();
        if ((!test || Matches(buffer.substr(start, end - start))) && !sink.Line(start, end)) return false;
        start = end + 1;
    }
    return true;
}

bool LineMatcher::HyperscanLines(std::string_view buffer, LineSink& sink) {
    // Hyperscan takes less than 4 GiB at once; only one line that long makes a block so large.
    if (buffer.size() > std::numeric_limits<unsigned>::max()) return EachLine(buffer, sink, true);
    size_t from = 0;
    if (!probeLiterals_.empty()) {
        const LiteralWalk probed = LiteralLines(buffer, probeLiterals_, sink);
        if (probed.end != LiteralWalk::End::TooDense) return probed.end == LiteralWalk::End::Done;
        from = probed.resumeAt;
    }
    ShiftedSink shifted(sink, from);
    const std::string_view rest = buffer.substr(from);
    HitWalk walk{rest, &shifted, pattern_->Engine() == LineEngine::HyperscanConfirm ? this : nullptr};
    hs_scan(pattern_->Database(), rest.data(), static_cast<unsigned>(rest.size()), 0, scratch_, OnHit, &walk);
    return !walk.stopped;
}

bool LineMatcher::MatchingLines(std::string_view buffer, LineSink& sink) {
    switch (pattern_->Engine()) {
        case LineEngine::Hyperscan:
        case LineEngine::HyperscanConfirm:
            return HyperscanLines(buffer, sink);
        case LineEngine::PerLine:
            return EachLine(buffer, sink, true);
        case LineEngine::EveryLine:
            return EachLine(buffer, sink, false);
        case LineEngine::NoLine:
            return true;
    }
    return true;
}

}  // namespace logscan
