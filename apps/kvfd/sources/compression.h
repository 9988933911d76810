// Compressed inputs: which format a file's first bytes say it is, and a
// decoder for each that the viewer decompresses into a spool.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kvfd::sources {

enum class Compression { None, Gzip, Bzip2, Xz, Zstd, Lz4 };

// By magic bytes; None when the head is no compressed stream we read.
Compression DetectCompression(const void* head, size_t count);
// "gzip", "bzip2", "xz", "zstd", "lz4" ("file" for None).
const char* CompressionName(Compression format);

struct DecodeStep {
    size_t consumed = 0, produced = 0;
    enum class Result { More, StreamEnd, Error } result = Result::More;
    std::string error;
};

// One format's decoder: takes what input it can and gives what output fits.
// StreamEnd after each complete stream (gzip member, bzip2 stream, zstd or
// lz4 frame); NextStream() readies it for another that follows.
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual DecodeStep Decode(const uint8_t* in, size_t inCount, uint8_t* out, size_t outCount, bool inputEnded) = 0;
    virtual void NextStream() {}
};

std::unique_ptr<Decoder> MakeDecoder(Compression format);

}  // namespace kvfd::sources
