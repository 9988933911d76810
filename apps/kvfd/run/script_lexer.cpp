/*
 * Cuts a script line into tokens in one pass from left to right: blanks separate, a quote opens a
 * string that StringEnd bounds and kvhost decodes, and other characters run on to the next blank.
 */
#include "script_lexer.h"

#include "kvhost/host.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// End of the string starting at `start` (the opening quote); npos if unterminated.
size_t StringEnd(const std::string& line, size_t start) {
    for (size_t i = start + 1; i < line.size(); ++i) {
        if (line[i] == '\\') {
            // Steps over the escaped character, so the inner quote of "a\"b" does not end the
            // string.
            ++i;
        } else if (line[i] == '"') {
            return i;
        }
    }
    return std::string::npos;
}

}  // namespace

bool SplitLine(const std::string& line, std::vector<Token>* tokens, std::string* error) {
    tokens->clear();
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size() || line[i] == '#') return true;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        Token t;
        if (line[i] == '"') {
            const size_t end = StringEnd(line, i);
            if (end == std::string::npos) return *error = "unterminated string", false;
            t.written = line.substr(i, end - i + 1);
            t.quoted = true;
            if (!kvhost::UnquoteText(t.written, &t.text, error)) return false;
            // No blank is needed after a closing quote: "a"b gives the string a and then the word
            // b.
            i = end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && !IsBlank(line[end])) ++end;
            t.written = t.text = line.substr(i, end - i);
            i = end;
        }
        tokens->push_back(std::move(t));
    }
    return true;
}
