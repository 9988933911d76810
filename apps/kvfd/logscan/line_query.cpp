/*
 * Parses text such as "a" AND NOT (b OR c) into a tree of operators over compiled patterns, and
 * finds the lines of a buffer that satisfy it. Parse and ParseFilter let QueryParser fill a
 * LineQuery, whose nodes refer to each other and to the patterns by index. NewFinder then gives a
 * plain matcher for a single pattern or a QueryFinder, which merges sorted lists of line starts up
 * the tree. Highlighted walks the same tree for the patterns whose matches count towards a line.
 */
#include "line_query.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace logscan {

// Recursive descent with one method per level: Or calls And, And calls Unary, and Unary takes NOT,
// a group, a quoted pattern or a bare one. Each returns the index of its node, or -1 once error_
// is filled, and callers pass -1 up without parsing on.
class QueryParser {
public:
    QueryParser(std::string_view text, const PatternSpec& rules, LineQuery& query, CompileError& error)
        : text_(text), rules_(rules), query_(query), error_(error) {}

    bool Run() {
        query_.root_ = Or();
        SkipSpace();
        // Text can be left over after a quote or a group, as the b in "a" b, because only an
        // operator may follow those.
        if (query_.root_ >= 0 && at_ < text_.size()) query_.root_ = Fail("expected AND, OR or the end");
        return query_.root_ >= 0;
    }
    // Operator words taken, right or wrong.
    int Operators() const { return operators_; }
    // The whole text was one quoted pattern.
    bool OneQuoted() const { return query_.nodes_.size() == 1 && lastQuoted_; }

private:
    using Kind = LineQuery::Node::Kind;

    // The first message stays, with at_ as its offset, so at_ must stand at the place to report
    // before the call.
    int Fail(const char* message) {
        if (error_.message.empty()) error_ = {message, at_};
        return -1;
    }

    static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    void SkipSpace() {
        while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
    }

    // The operator word at `at`, in capitals or, with `anyCase`, in any case,
    // followed by a space, a parenthesis, a quote or the end.
    bool WordAt(size_t at, std::string_view word, bool anyCase) const {
        // The min keeps the unsigned subtraction from wrapping if at lies past the end.
        if (text_.size() - std::min(at, text_.size()) < word.size()) return false;
        for (size_t k = 0; k < word.size(); ++k) {
            const char c = text_[at + k];
            // Only the text is raised to capitals, so word itself must be given in capitals.
            if (c != word[k] && !(anyCase && std::toupper(static_cast<unsigned char>(c)) == word[k])) return false;
        }
        // This keeps ORDER from being read as OR. What stands before the word is left to the
        // caller.
        const size_t after = at + word.size();
        return after == text_.size() || IsSpace(text_[after]) || text_[after] == '(' || text_[after] == ')' ||
               text_[after] == '"';
    }
    bool AnyOperatorAt(size_t at) const {
        return WordAt(at, "AND", false) || WordAt(at, "OR", false) || WordAt(at, "NOT", false);
    }

    // Spaces are skipped even when the word is not there. The count of taken words later tells
    // ParseFilter whether a failed text was meant as a query.
    bool TakeWord(std::string_view word, bool anyCase) {
        SkipSpace();
        if (!WordAt(at_, word, anyCase)) return false;
        at_ += word.size();
        ++operators_;
        return true;
    }

    // Operands are added before their operator, so the root comes last. Indices stay valid while
    // the vector grows, where pointers would not.
    int Add(Kind kind, int left, int right = -1) {
        query_.nodes_.push_back({kind, -1, left, right});
        return int(query_.nodes_.size()) - 1;
    }

    // Operands joined by one operator word, grouped from the left; after a
    // quoted pattern or a group the word may be in any case.
    int Chain(std::string_view word, Kind kind, int (QueryParser::*operand)()) {
        // lastDelimited_ is read after each operand, so it describes the one just parsed. In "a"
        // or b or c the first or is an operator, while b or c is one bare pattern.
        int left = (this->*operand)();
        while (left >= 0 && TakeWord(word, lastDelimited_)) {
            const int right = (this->*operand)();
            left = right < 0 ? -1 : Add(kind, left, right);
        }
        return left;
    }

    // Taking And as the operand makes AND bind tighter: a OR b AND c becomes a OR (b AND c).
    int Or() { return Chain("OR", Kind::Or, &QueryParser::And); }
    int And() { return Chain("AND", Kind::And, &QueryParser::Unary); }

    // NOT in any case before a quoted pattern or a parenthesis.
    bool TakeNot() {
        SkipSpace();
        if (WordAt(at_, "NOT", false)) return TakeWord("NOT", false);
        if (!WordAt(at_, "NOT", true)) return false;
        size_t next = at_ + 3;
        while (next < text_.size() && IsSpace(text_[next])) ++next;
        // A lower-case not before anything else stays pattern text, so the words not found can be
        // searched as they are.
        return next < text_.size() && (text_[next] == '"' || text_[next] == '(') && TakeWord("NOT", true);
    }

    int Unary() {
        if (TakeNot()) {
            // Recursing into Unary rather than Or makes NOT cover just the next operand, and
            // allows NOT NOT a.
            const int operand = Unary();
            return operand < 0 ? -1 : Add(Kind::Not, operand);
        }
        SkipSpace();
        // GroupEnd only decides whether this parenthesis belongs to the query; the closing one is
        // still looked for after Or. If it does not group, Bare takes it as part of a pattern.
        if (at_ < text_.size() && text_[at_] == '(' && GroupEnd(at_) != std::string_view::npos) {
            ++at_;
            // While groups_ is above zero, Bare stops at an unmatched ')' and leaves it for this
            // method.
            ++groups_;
            const int inner = Or();
            --groups_;
            SkipSpace();
            if (inner < 0) return -1;
            if (at_ >= text_.size() || text_[at_] != ')') return Fail("expected )");
            ++at_;
            // Set after the inner parse, since a bare pattern inside the group will have cleared
            // it.
            lastDelimited_ = true;
            return inner;
        }
        if (at_ < text_.size() && text_[at_] == '"') return Quoted();
        return Bare();
    }

    // Where the parenthesis at `open` closes when it groups the query (it
    // holds an operator word or a quoted pattern); npos otherwise.
    size_t GroupEnd(size_t open) const {
        // In (error|warn) OR x the parenthesis closes with neither a quote nor an operator inside,
        // so it belongs to the regular expression. Escaped characters and quoted text are stepped
        // over, so parentheses in them do not change the depth.
        bool holdsQuery = false;
        int depth = 0;
        for (size_t at = open; at < text_.size(); ++at) {
            const char c = text_[at];
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                holdsQuery = true;
                for (++at; at < text_.size() && text_[at] != '"'; ++at)
                    if (text_[at] == '\\') ++at;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return holdsQuery ? at : std::string_view::npos;
            } else if (IsSpace(c) && AnyOperatorAt(at + 1)) {
                holdsQuery = true;
            }
        }
        return std::string_view::npos;
    }

    int Compiled(std::string pattern, size_t patternStart) {
        CompileError compileError;
        // Each pattern takes all its settings from the rules and differs only in its text.
        PatternSpec spec = rules_;
        spec.text = std::move(pattern);
        auto compiled = Pattern::Compile(spec, compileError);
        if (!compiled) {
            // The offset is moved from the pattern to the whole query: 2 in a pattern that starts
            // at 8 is reported as 10.
            error_ = {compileError.message, patternStart + compileError.offset};
            return -1;
        }
        query_.patterns_.push_back(std::move(compiled));
        const int node = Add(Kind::Pattern, -1);
        // The pattern is stored only after it compiled, so its index is the last one in patterns_.
        query_.nodes_[size_t(node)].pattern = int(query_.patterns_.size()) - 1;
        return node;
    }

    int Quoted() {
        const size_t open = at_++;
        std::string pattern;
        for (; at_ < text_.size() && text_[at_] != '"'; ++at_) {
            if (text_[at_] == '\\' && at_ + 1 < text_.size() && (text_[at_ + 1] == '"' || text_[at_ + 1] == '\\'))
                ++at_;
            pattern += text_[at_];
        }
        // at_ goes back first, so that the error points at the opening quote and not at the end.
        if (at_ >= text_.size()) return at_ = open, Fail("the quote is not closed");
        ++at_;
        lastDelimited_ = lastQuoted_ = true;
        // Points into the query one byte in for the quote (escapes may shift it).
        return Compiled(std::move(pattern), open + 1);
    }

    // A pattern up to the next operator word, the ')' of its group or the
    // end; its own parentheses are kept with it.
    int Bare() {
        const size_t begin = at_;
        if (AnyOperatorAt(begin)) return Fail("expected a pattern before the operator");
        int depth = 0;
        size_t end = at_;
        for (; end < text_.size(); ++end) {
            const char c = text_[end];
            if (c == '\\') {
                // The escaped character is skipped, so \( does not open a level. A backslash at
                // the very end carries end past the text, which the min below corrects.
                ++end;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                // Outside a query group an unmatched ')' stays in the pattern.
                if (depth == 0 && groups_ > 0) break;
                if (depth > 0) --depth;
            } else if (IsSpace(c) && depth == 0) {
                size_t word = end;
                while (word < text_.size() && IsSpace(text_[word])) ++word;
                if (AnyOperatorAt(word)) break;
            }
        }
        end = std::min(end, text_.size());
        size_t last = end;
        while (last > begin && IsSpace(text_[last - 1])) --last;
        // Nothing is left for an empty text, or where a ')' follows an operator directly.
        if (last == begin) return Fail(at_ < text_.size() ? "expected a pattern here" : "expected a pattern at the end");
        at_ = end;
        lastDelimited_ = lastQuoted_ = false;
        return Compiled(std::string(text_.substr(begin, last - begin)), begin);
    }

    std::string_view text_;
    const PatternSpec& rules_;
    LineQuery& query_;
    CompileError& error_;
    size_t at_ = 0;
    int groups_ = 0;            // open parentheses of the query around here
    int operators_ = 0;
    bool lastDelimited_ = false;  // the last operand was quoted or a group
    // Parentheses add no node and leave this flag alone, so ("a") also counts as one quoted
    // pattern.
    bool lastQuoted_ = false;
};

namespace {

class StartList final : public LineSink {
public:
    explicit StartList(std::vector<size_t>& starts) : starts_(starts) {}
    // Returning true each time lets the scan run through the whole buffer. Starts arrive in rising
    // order, which the set operations of QueryFinder need.
    bool Line(size_t start, size_t) override {
        starts_.push_back(start);
        return true;
    }

private:
    std::vector<size_t>& starts_;
};

// Each pattern gives the sorted starts of its lines in the block; the
// operators merge those lists, so a block costs each pattern's scan once.
class QueryFinder final : public LineFinder {
public:
    explicit QueryFinder(const LineQuery& query) : query_(query) {
        // The matchers stand in the order of the patterns, so node.pattern indexes both lists.
        for (const auto& pattern : query.Patterns()) matchers_.push_back(std::make_unique<LineMatcher>(pattern));
    }

    bool MatchingLines(std::string_view buffer, LineSink& sink) override {
        // The cached starts belong to the previous buffer and would give NOT wrong lines in this
        // one.
        allLines_.clear();
        // The whole tree is evaluated before the first line is handed on, so a sink that stops
        // early saves no scanning.
        const std::vector<size_t> starts = Evaluate(query_.Root(), buffer);
        for (const size_t start : starts) {
            const void* feed = std::memchr(buffer.data() + start, '\n', buffer.size() - start);
            const size_t end = feed ? static_cast<const char*>(feed) - buffer.data() : buffer.size();
            if (!sink.Line(start, end)) return false;
        }
        return true;
    }

private:
    using Kind = LineQuery::Node::Kind;

    const std::vector<size_t>& AllLines(std::string_view buffer) {
        // Filled at the first NOT and shared by the others in the same buffer. An empty buffer
        // stays empty here, which costs nothing to repeat.
        if (allLines_.empty()) {
            for (size_t start = 0; start < buffer.size();) {
                allLines_.push_back(start);
                const void* feed = std::memchr(buffer.data() + start, '\n', buffer.size() - start);
                start = feed ? static_cast<const char*>(feed) - buffer.data() + 1 : buffer.size();
            }
        }
        return allLines_;
    }

    // Returns rising line starts without duplicates. With the lines x, y and xy starting at 0, 2
    // and 4, x AND NOT y takes {0, 4} for x and {2, 4} for y; NOT turns the latter into {0}, and
    // the intersection is {0}.
    std::vector<size_t> Evaluate(int index, std::string_view buffer) {
        const LineQuery::Node& node = query_.Nodes()[size_t(index)];
        std::vector<size_t> out;
        if (node.kind == Kind::Pattern) {
            StartList list(out);
            matchers_[size_t(node.pattern)]->MatchingLines(buffer, list);
            return out;
        }
        const std::vector<size_t> left = Evaluate(node.left, buffer);
        if (node.kind == Kind::Not) {
            const auto& all = AllLines(buffer);
            std::set_difference(all.begin(), all.end(), left.begin(), left.end(), std::back_inserter(out));
            return out;
        }
        // The right side is evaluated even when the left is empty.
        const std::vector<size_t> right = Evaluate(node.right, buffer);
        if (node.kind == Kind::And)
            std::set_intersection(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(out));
        else
            std::set_union(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(out));
        return out;
    }

    // Held by reference, so the LineQuery must outlive the finder.
    const LineQuery& query_;
    std::vector<std::unique_ptr<LineMatcher>> matchers_;
    std::vector<size_t> allLines_;
};

}  // namespace

std::shared_ptr<const LineQuery> LineQuery::Parse(std::string_view text, bool literal, bool ignoreCase,
                                                  CompileError& error) {
    PatternSpec rules;
    rules.literal = literal;
    rules.ignoreCase = ignoreCase;
    return Parse(text, rules, error);
}

std::shared_ptr<const LineQuery> LineQuery::Parse(std::string_view text, const PatternSpec& rules,
                                                  CompileError& error) {
    error = {};
    auto query = std::make_shared<LineQuery>();
    QueryParser parser(text, rules, *query, error);
    if (!parser.Run()) return nullptr;
    return query;
}

// Tries the text as a query first and falls back to one plain pattern. An operator word taken, or
// the whole text in quotes, makes it a query.
std::shared_ptr<const LineQuery> LineQuery::ParseFilter(const PatternSpec& spec, CompileError& error) {
    error = {};
    auto query = std::make_shared<LineQuery>();
    QueryParser parser(spec.text, spec, *query, error);
    const bool parsed = parser.Run();
    if (parsed && (parser.Operators() > 0 || parser.OneQuoted())) return query;
    // "a" AND fails as a query because its operator was taken; "a" b took none, so it is compiled
    // as it stands.
    if (!parsed && parser.Operators() > 0) {
        error.inQuery = true;
        return nullptr;
    }
    // No operator: the text itself, spaces and quotes and all.
    error = {};
    auto single = std::make_shared<LineQuery>();
    // The original text is compiled again, since the parser trims the spaces around a bare
    // pattern.
    auto pattern = Pattern::Compile(spec, error);
    if (!pattern) return nullptr;
    single->patterns_.push_back(std::move(pattern));
    single->nodes_.push_back({Node::Kind::Pattern, 0, -1, -1});
    single->root_ = 0;
    return single;
}

// Leaves out patterns under an odd number of NOTs: a AND NOT (b OR NOT c) gives a and c. A pattern
// written twice is listed twice.
std::vector<std::shared_ptr<const Pattern>> LineQuery::Highlighted() const {
    std::vector<std::shared_ptr<const Pattern>> shown;
    std::vector<std::pair<int, bool>> pending{{root_, false}};  // a node, under an odd number of NOTs
    while (!pending.empty()) {
        const auto [index, negated] = pending.back();
        pending.pop_back();
        const Node& node = nodes_[size_t(index)];
        if (node.kind == Node::Kind::Pattern) {
            if (!negated) shown.push_back(patterns_[size_t(node.pattern)]);
        } else if (node.kind == Node::Kind::Not) {
            pending.push_back({node.left, !negated});
        } else {
            // The right side is pushed first so that the left is popped first, which keeps the
            // patterns in the order they were written.
            pending.push_back({node.right, negated});
            pending.push_back({node.left, negated});
        }
    }
    return shown;
}

std::unique_ptr<LineFinder> LineQuery::NewFinder() const {
    // One pattern alone goes straight to its matcher.
    const Node& root = nodes_[size_t(root_)];
    if (root.kind == Node::Kind::Pattern) return std::make_unique<LineMatcher>(patterns_[size_t(root.pattern)]);
    return std::make_unique<QueryFinder>(*this);
}

}  // namespace logscan
