// Turns a pattern into a Hyperscan expression over bytes that finds exactly
// the lines the PCRE2 pattern matches, where one can be written: Hyperscan
// scans bytes while PCRE2 reads UTF-8 characters, so constructs that can
// match a line feed or one character of several bytes ('.', negated
// classes, most escapes) are left to PCRE2.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "byte_text.h"

namespace logscan {

// A letter with its other cases, each as UTF-8 ("ё" -> "ё", "Ё").
std::string CaseVariantsAlternation(char32_t codePoint, bool ignoreCase);

// The expression for a regular expression, or nothing when the bytes engine
// cannot decide its lines alone. '$' also matches before the '\r' of CR LF.
// With `bytes` the pattern's bytes are characters of that text (PCRE2
// without UTF), so \w and \b, which take its letters there, are left to
// PCRE2; without, the pattern is UTF-8.
std::optional<std::string> LineExactRegex(std::string_view pattern, bool ignoreCase,
                                          std::optional<ByteText> bytes = std::nullopt);

// The expression for literal text whose non-ASCII letters fold.
std::string FoldedLiteralRegex(std::string_view literal);
// The same for single-byte text: each non-ASCII letter with its other case
// in that text, as PCRE2 folds them; ASCII is left to the caseless flag.
std::string FoldedByteLiteralRegex(std::string_view literal, ByteText text);

}  // namespace logscan
