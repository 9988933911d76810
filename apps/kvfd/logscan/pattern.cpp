#include "pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <hs/hs.h>
#include <pcre2.h>

#include <cstdio>
#include <optional>

#include "byte_text.h"
#include "hs_expression.h"

namespace logscan {
namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Literal text as an expression of its bytes, each \xHH.
std::string EscapedBytes(std::string_view text) {
    std::string out;
    for (const char c : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
        out += hex;
    }
    return out;
}

std::optional<ByteText> BytesOf(const PatternSpec& spec) {
    if (!spec.latin1) return std::nullopt;
    return spec.iso8859 ? ByteText::Latin1 : ByteText::Windows1252;
}

// Without UTF, PCRE2_UCP reads bytes as Latin-1 characters: their cases
// fold and \w takes their letters. Windows-1252 is read through tables of
// its own characters instead, as PCRE2_UCP would take its letters at
// 0x80-0x9F for controls.
pcre2_compile_context* ContextFor(const PatternSpec& spec) {
    const uint8_t* tables = BytesOf(spec) == ByteText::Windows1252 ? Windows1252Tables() : nullptr;
    pcre2_compile_context* context = tables ? pcre2_compile_context_create(nullptr) : nullptr;
    if (context) pcre2_set_character_tables(context, tables);
    return context;
}

pcre2_code* CompilePcre(const PatternSpec& spec, CompileError& error) {
    // PCRE2_LITERAL refuses PCRE2_UCP, so literal single-byte text is
    // compiled as the expression of its bytes.
    const bool escaped = spec.latin1 && spec.literal;
    const std::string text = escaped ? EscapedBytes(spec.text) : spec.text;
    pcre2_compile_context* context = ContextFor(spec);
    uint32_t options = context ? 0 : spec.latin1 ? PCRE2_UCP : PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (spec.literal && !escaped) options |= PCRE2_LITERAL;
    if (spec.ignoreCase) options |= PCRE2_CASELESS;
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &code, &offset, context);
    pcre2_compile_context_free(context);
    if (!compiled) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(code, message, sizeof message);
        error.message = reinterpret_cast<const char*>(message);
        error.offset = offset;
        return nullptr;
    }
    pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);  // the interpreter serves where JIT is missing
    return compiled;
}

// Null when Hyperscan cannot take the expression; PCRE2 then decides alone.
hs_database_t* CompileHyperscan(const std::string& expression, bool isLiteral, unsigned flags) {
    hs_database_t* database = nullptr;
    hs_compile_error_t* failure = nullptr;
    const hs_error_t result =
        isLiteral ? hs_compile_lit(expression.data(), flags, expression.size(), HS_MODE_BLOCK, nullptr, &database,
                                   &failure)
                  : hs_compile(expression.c_str(), flags | HS_FLAG_ALLOWEMPTY, HS_MODE_BLOCK, nullptr, &database,
                               &failure);
    if (result != HS_SUCCESS) {
        hs_free_compile_error(failure);
        return nullptr;
    }
    return database;
}

}  // namespace

std::shared_ptr<const Pattern> Pattern::Compile(const PatternSpec& spec, CompileError& error) {
    return Make(spec, true, error);
}

std::shared_ptr<const Pattern> Pattern::CompileForLines(const PatternSpec& spec, CompileError& error) {
    return Make(spec, false, error);
}

std::shared_ptr<const Pattern> Pattern::Make(const PatternSpec& spec, bool hyperscan, CompileError& error) {
    error = {};
    pcre2_code* code = CompilePcre(spec, error);
    if (!code) return nullptr;
    std::shared_ptr<Pattern> pattern(new Pattern);
    pattern->spec_ = spec;
    pattern->code_ = code;
    const std::string& text = spec.text;
    const unsigned caseFlag = spec.ignoreCase ? HS_FLAG_CASELESS : 0;
    if (text.empty()) {
        pattern->engine_ = LineEngine::EveryLine;
    } else if (spec.literal && text.find('\n') != std::string::npos) {
        pattern->engine_ = LineEngine::NoLine;
    } else if (!hyperscan) {
        pattern->engine_ = LineEngine::PerLine;
    } else if (spec.literal) {
        // A '\r' in the text could meet the one that ends a CR LF line.
        const bool confirm = text.find('\r') != std::string::npos;
        const auto folded = [&] {
            const std::optional<ByteText> bytes = BytesOf(spec);
            return bytes ? FoldedByteLiteralRegex(text, *bytes) : FoldedLiteralRegex(text);
        };
        pattern->database_ = spec.ignoreCase && !IsAscii(text)
                                 ? CompileHyperscan(folded(), false, caseFlag | HS_FLAG_MULTILINE)
                                 : CompileHyperscan(text, true, caseFlag);
        if (pattern->database_) pattern->engine_ = confirm ? LineEngine::HyperscanConfirm : LineEngine::Hyperscan;
    } else if (const auto expression = LineExactRegex(text, spec.ignoreCase, BytesOf(spec))) {
        pattern->database_ = CompileHyperscan(*expression, false, caseFlag | HS_FLAG_MULTILINE);
        if (pattern->database_) pattern->engine_ = LineEngine::Hyperscan;
    }
    return pattern;
}

Pattern::~Pattern() {
    hs_free_database(database_);
    pcre2_code_free(code_);
}

}  // namespace logscan
