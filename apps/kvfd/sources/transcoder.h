// Turns a file in another encoding (UTF-16, one uchardet named, one the
// user chose) into a UTF-8 spool on a thread of its own, with iconv. A
// sequence that is not valid in the encoding becomes U+FFFD.
#pragma once
#include <string>

#include "staged_copy.h"
#include "utf8_converter.h"

namespace kvfd::sources {

class Transcoder : public StagedCopy {
public:
    // Reads the open file `input` (duplicated) from `skip` on (a byte-order
    // mark); where `marks` fall in the spool is told as it passes them.
    Transcoder(int input, const std::string& encoding, uint64_t skip, int spoolFd, DiskMargin margin = {},
               Changed changed = nullptr, std::vector<uint64_t> marks = {})
        : StagedCopy(input, skip, std::make_unique<Utf8Converter>(encoding), "converted from " + encoding, spoolFd,
                     margin, std::move(changed), std::move(marks)) {}

    // Whether iconv turns `encoding` into UTF-8.
    static bool Known(const std::string& encoding) { return Utf8Converter::Known(encoding); }
};

}  // namespace kvfd::sources
