#include "pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <hs/hs.h>
#include <pcre2.h>

#include "hs_expression.h"

namespace logscan {
namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

pcre2_code* CompilePcre(const PatternSpec& spec, CompileError& error) {
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (spec.literal) options |= PCRE2_LITERAL;
    if (spec.ignoreCase) options |= PCRE2_CASELESS;
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(spec.text.data()), spec.text.size(), options,
                                         &code, &offset, nullptr);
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
    } else if (spec.literal) {
        // A '\r' in the text could meet the one that ends a CR LF line.
        const bool confirm = text.find('\r') != std::string::npos;
        pattern->database_ = spec.ignoreCase && !IsAscii(text)
                                 ? CompileHyperscan(FoldedLiteralRegex(text), false, caseFlag | HS_FLAG_MULTILINE)
                                 : CompileHyperscan(text, true, caseFlag);
        if (pattern->database_) pattern->engine_ = confirm ? LineEngine::HyperscanConfirm : LineEngine::Hyperscan;
    } else if (const auto expression = LineExactRegex(text, spec.ignoreCase)) {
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
