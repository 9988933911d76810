// Text in an encoding iconv knows turned into UTF-8, fed in pieces of any
// size (a sequence may straddle two). A sequence that is not valid in the
// encoding becomes U+FFFD, as does one the input ends inside.
#pragma once
#include <iconv.h>

#include <string>

#include "text_stage.h"

namespace kvfd::sources {

class Utf8Converter : public TextStage {
public:
    explicit Utf8Converter(std::string encoding);
    ~Utf8Converter() override;
    Utf8Converter(const Utf8Converter&) = delete;
    Utf8Converter& operator=(const Utf8Converter&) = delete;

    void Feed(const char* bytes, size_t count, std::string* out) override;
    void End(std::string* out) override;
    std::string Problem() const override;

    // Whether iconv turns `encoding` into UTF-8.
    static bool Known(const std::string& encoding);

private:
    // Converts bytes[0, count) and keeps a cut sequence at its end unless `last`.
    void Convert(const char* bytes, size_t count, bool last, std::string* out);

    std::string encoding_;
    iconv_t cd_;
    size_t unit_;           // what a bad sequence is stepped over by
    std::string carried_;   // the start of a sequence the last piece cut
};

}  // namespace kvfd::sources
