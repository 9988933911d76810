// Session-script lines as words and strings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Token {
    std::string text;  // a word as written, or a string's decoded text
    bool quoted = false;
    std::string written;  // as in the script (quotes and escapes included)
};

// Splits one line. Blank lines and lines starting with '#' give no tokens.
// False with a reason for an unterminated string or a bad escape.
bool SplitLine(const std::string& line, std::vector<Token>* tokens, std::string* error);
