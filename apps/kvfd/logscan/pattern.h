// A search pattern compiled for the log tools: literal text or a PCRE
// regular expression, case-sensitive or folding Unicode letters. It is
// matched against one line's text at a time (the bytes before its '\n',
// without a '\r' that ends it), so a match never reaches into another line.
// The text is UTF-8 (invalid bytes in lines allowed), or Latin-1 bytes.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct hs_database;
typedef struct pcre2_real_code_8 pcre2_code_8;

namespace logscan {

struct PatternSpec {
    std::string text;
    bool literal = false;
    bool ignoreCase = false;
    // The text and the lines are single bytes of Windows-1252 (a file shown
    // in it), each its Latin-1 character: é is one byte and folds with É.
    bool latin1 = false;
    // With `latin1`: the bytes are ISO-8859-1's, whose 0x80-0x9F are
    // controls; otherwise Windows-1252's, whose letters there (Š Œ Ž Ÿ and
    // their small forms) fold as the others do.
    bool iso8859 = false;
    bool operator==(const PatternSpec&) const = default;
};

struct CompileError {
    std::string message;  // empty when the pattern compiled
    size_t offset = 0;    // byte of the pattern the message is about
    bool inQuery = false; // the fault is in how patterns are combined
};

// How a buffer of whole lines is searched for the lines that match.
enum class LineEngine {
    Hyperscan,         // every Hyperscan hit is a matching line
    HyperscanConfirm,  // Hyperscan finds candidate lines, PCRE2 confirms each
    PerLine,           // PCRE2 on every line (constructs Hyperscan cannot decide per line)
    EveryLine,         // the empty pattern
    NoLine,            // a literal holding a line feed
};

class Pattern {
public:
    // Null with `error` set when the text is not a valid pattern.
    static std::shared_ptr<const Pattern> Compile(const PatternSpec& spec, CompileError& error);
    // The same for a pattern only ever matched a line at a time (Matches,
    // FirstFrom, Ranges): its buffers are searched line by line, without the
    // Hyperscan database whose compile costs milliseconds.
    static std::shared_ptr<const Pattern> CompileForLines(const PatternSpec& spec, CompileError& error);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    const PatternSpec& Spec() const { return spec_; }
    LineEngine Engine() const { return engine_; }
    const hs_database* Database() const { return database_; }
    const pcre2_code_8* Code() const { return code_; }

private:
    Pattern() = default;
    static std::shared_ptr<const Pattern> Make(const PatternSpec& spec, bool hyperscan, CompileError& error);
    PatternSpec spec_;
    LineEngine engine_ = LineEngine::PerLine;
    hs_database* database_ = nullptr;
    pcre2_code_8* code_ = nullptr;
};

// The text of a line as patterns see it: without a '\r' that ends it.
inline std::string_view LineText(std::string_view lineWithoutFeed) {
    if (!lineWithoutFeed.empty() && lineWithoutFeed.back() == '\r') lineWithoutFeed.remove_suffix(1);
    return lineWithoutFeed;
}

}  // namespace logscan
