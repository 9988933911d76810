#include "line_query.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace logscan {

class QueryParser {
public:
    QueryParser(std::string_view text, bool literal, bool ignoreCase, LineQuery& query, CompileError& error)
        : text_(text), literal_(literal), ignoreCase_(ignoreCase), query_(query), error_(error) {}

    bool Run() {
        query_.root_ = Or();
        SkipSpace();
        if (query_.root_ >= 0 && at_ < text_.size()) query_.root_ = Fail("expected and, or or the end");
        return query_.root_ >= 0;
    }

private:
    using Kind = LineQuery::Node::Kind;

    int Fail(const char* message) {
        if (error_.message.empty()) error_ = {message, at_};
        return -1;
    }

    void SkipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }

    bool TakeWord(std::string_view word) {
        SkipSpace();
        if (text_.size() - at_ < word.size()) return false;
        for (size_t k = 0; k < word.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(text_[at_ + k])) != word[k]) return false;
        const size_t after = at_ + word.size();
        if (after < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[after])) || text_[after] == '_'))
            return false;
        at_ = after;
        return true;
    }

    int Add(Kind kind, int left, int right = -1) {
        query_.nodes_.push_back({kind, -1, left, right});
        return int(query_.nodes_.size()) - 1;
    }

    // Operands joined by one operator word, grouped from the left.
    int Chain(std::string_view word, Kind kind, int (QueryParser::*operand)()) {
        int left = (this->*operand)();
        while (left >= 0 && TakeWord(word)) {
            const int right = (this->*operand)();
            left = right < 0 ? -1 : Add(kind, left, right);
        }
        return left;
    }

    int Or() { return Chain("or", Kind::Or, &QueryParser::And); }
    int And() { return Chain("and", Kind::And, &QueryParser::Unary); }

    int Unary() {
        if (TakeWord("not")) {
            const int operand = Unary();
            return operand < 0 ? -1 : Add(Kind::Not, operand);
        }
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == '(') {
            ++at_;
            const int inner = Or();
            SkipSpace();
            if (inner < 0) return -1;
            if (at_ >= text_.size() || text_[at_] != ')') return Fail("expected )");
            ++at_;
            return inner;
        }
        if (at_ < text_.size() && text_[at_] == '"') return Quoted();
        return Fail("expected a quoted pattern, not or (");
    }

    int Quoted() {
        const size_t open = at_++;
        std::string pattern;
        for (; at_ < text_.size() && text_[at_] != '"'; ++at_) {
            if (text_[at_] == '\\' && at_ + 1 < text_.size() && (text_[at_ + 1] == '"' || text_[at_ + 1] == '\\'))
                ++at_;
            pattern += text_[at_];
        }
        if (at_ >= text_.size()) return at_ = open, Fail("the quote is not closed");
        ++at_;
        CompileError compileError;
        auto compiled = Pattern::Compile({pattern, literal_, ignoreCase_}, compileError);
        if (!compiled) {
            // Point into the query: one byte in for the quote (escapes may shift it).
            error_ = {compileError.message, open + 1 + compileError.offset};
            return -1;
        }
        query_.patterns_.push_back(std::move(compiled));
        const int node = Add(Kind::Pattern, -1);
        query_.nodes_[size_t(node)].pattern = int(query_.patterns_.size()) - 1;
        return node;
    }

    std::string_view text_;
    bool literal_, ignoreCase_;
    LineQuery& query_;
    CompileError& error_;
    size_t at_ = 0;
};

namespace {

class StartList final : public LineSink {
public:
    explicit StartList(std::vector<size_t>& starts) : starts_(starts) {}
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
        for (const auto& pattern : query.Patterns()) matchers_.push_back(std::make_unique<LineMatcher>(pattern));
    }

    bool MatchingLines(std::string_view buffer, LineSink& sink) override {
        allLines_.clear();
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
        if (allLines_.empty()) {
            for (size_t start = 0; start < buffer.size();) {
                allLines_.push_back(start);
                const void* feed = std::memchr(buffer.data() + start, '\n', buffer.size() - start);
                start = feed ? static_cast<const char*>(feed) - buffer.data() + 1 : buffer.size();
            }
        }
        return allLines_;
    }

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
        const std::vector<size_t> right = Evaluate(node.right, buffer);
        if (node.kind == Kind::And)
            std::set_intersection(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(out));
        else
            std::set_union(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(out));
        return out;
    }

    const LineQuery& query_;
    std::vector<std::unique_ptr<LineMatcher>> matchers_;
    std::vector<size_t> allLines_;
};

}  // namespace

std::shared_ptr<const LineQuery> LineQuery::Parse(std::string_view text, bool literal, bool ignoreCase,
                                                  CompileError& error) {
    error = {};
    auto query = std::make_shared<LineQuery>();
    QueryParser parser(text, literal, ignoreCase, *query, error);
    if (!parser.Run()) return nullptr;
    return query;
}

std::unique_ptr<LineFinder> LineQuery::NewFinder() const { return std::make_unique<QueryFinder>(*this); }

}  // namespace logscan
