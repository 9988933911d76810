// Turns a file in another encoding (UTF-16, one uchardet named, one the
// user chose) into a UTF-8 spool on a thread of its own, with iconv. A
// sequence that is not valid in the encoding becomes U+FFFD.
#pragma once
#include <string>

#include "spool.h"
#include "spool_job.h"

namespace kvfd::sources {

class Transcoder : public SpoolJob {
public:
    // Reads the open file `input` (duplicated) from `skip` on (a byte-order mark).
    Transcoder(int input, std::string encoding, uint64_t skip, int spoolFd, DiskMargin margin = {},
               Changed changed = nullptr);
    ~Transcoder() override;

    // Whether iconv turns `encoding` into UTF-8.
    static bool Known(const std::string& encoding);

private:
    void Run();

    int input_;
    std::string encoding_;
    uint64_t skip_;
    SpoolWriter writer_;
};

}  // namespace kvfd::sources
