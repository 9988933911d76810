// Turns a pattern into a Hyperscan expression over bytes that finds exactly
// the lines the PCRE2 pattern matches, where one can be written: Hyperscan
// scans bytes while PCRE2 reads UTF-8 characters, so constructs that can
// match a line feed or one character of several bytes ('.', negated
// classes, most escapes) are left to PCRE2.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace logscan {

// A letter with its other cases, each as UTF-8 ("ё" -> "ё", "Ё").
std::string CaseVariantsAlternation(char32_t codePoint, bool ignoreCase);

// The expression for a regular expression, or nothing when the bytes engine
// cannot decide its lines alone. '$' also matches before the '\r' of CR LF.
// With `latin1` the pattern's bytes are Latin-1 characters (PCRE2 without
// UTF, with Unicode properties), so \w and \b, which take Latin-1 letters
// there, are left to PCRE2.
std::optional<std::string> LineExactRegex(std::string_view pattern, bool ignoreCase, bool latin1 = false);

// The expression for literal text whose non-ASCII letters fold.
std::string FoldedLiteralRegex(std::string_view literal);
// The same for Latin-1 text: each letter of U+00C0-U+00FE (but × and ÷)
// with its other case, as PCRE2 folds them; ASCII is left to the caseless flag.
std::string FoldedLatin1LiteralRegex(std::string_view literal);

}  // namespace logscan
