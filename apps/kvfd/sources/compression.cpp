/*
 * Recognises compressed data by its first bytes and decodes it piece by piece through one Decoder
 * interface over five libraries. DetectCompression names the format, MakeDecoder builds its
 * decoder, and each Decode call reports the bytes consumed and produced with More, StreamEnd or
 * Error. Library state lives on between calls, so pieces must come in order and unconsumed input
 * must be offered again. After a StreamEnd, gzip and bzip2 need NextStream before another stream;
 * zstd and lz4 start the next frame by themselves, and xz joins its streams internally.
 */
#include "compression.h"

#include <bzlib.h>
#include <lz4frame.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <climits>
#include <cstring>

namespace kvfd::sources {
namespace {

using Result = DecodeStep::Result;

struct Magic {
    Compression format;
    const char* bytes;
    // Given explicitly because the xz magic ends in a zero byte: strlen would count 5 of its 6
    // bytes.
    size_t count;
};
constexpr Magic kMagics[] = {
    {Compression::Gzip, "\x1f\x8b", 2},
    {Compression::Bzip2, "BZh", 3},
    {Compression::Xz, "\xfd" "7zXZ\0", 6},
    {Compression::Zstd, "\x28\xb5\x2f\xfd", 4},
    {Compression::Lz4, "\x04\x22\x4d\x18", 4},
};

// The libraries count in unsigned int at most.
unsigned Clamp(size_t n) { return n > UINT_MAX ? UINT_MAX : unsigned(n); }

DecodeStep Error(std::string text) { return {0, 0, Result::Error, std::move(text)}; }

class GzipDecoder : public Decoder {
public:
    // Adding 16 makes zlib expect a gzip header and trailer; MAX_WBITS accepts the largest window.
    GzipDecoder() { inflateInit2(&z_, 16 + MAX_WBITS); }
    ~GzipDecoder() override { inflateEnd(&z_); }
    DecodeStep Decode(const uint8_t* in, size_t inCount, uint8_t* out, size_t outCount, bool) override {
        z_.next_in = const_cast<Bytef*>(in);
        z_.avail_in = Clamp(inCount);
        z_.next_out = out;
        z_.avail_out = Clamp(outCount);
        const int rc = inflate(&z_, Z_NO_FLUSH);
        DecodeStep step{inCount - z_.avail_in, outCount - z_.avail_out, Result::More, {}};
        if (rc == Z_STREAM_END) step.result = Result::StreamEnd;
        // Z_BUF_ERROR is not in this list and stays More: inflate lacked input or output room and
        // can go on when given some.
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
            step.result = Result::Error;
            step.error = z_.msg ? z_.msg : "corrupt data";
        }
        return step;
    }
    // Restarts the state but keeps the gzip setting; the next Decode sets the buffers anew.
    void NextStream() override { inflateReset(&z_); }

private:
    z_stream z_{};
};

const char* Bzip2ErrorText(int rc) {
    switch (rc) {
        case BZ_DATA_ERROR_MAGIC: return "not bzip2 data";
        case BZ_MEM_ERROR: return "out of memory";
        default: return "corrupt data";
    }
}

class Bzip2Decoder : public Decoder {
public:
    Bzip2Decoder() { BZ2_bzDecompressInit(&bz_, 0, 0); }
    ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&bz_); }
    DecodeStep Decode(const uint8_t* in, size_t inCount, uint8_t* out, size_t outCount, bool) override {
        bz_.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(in));
        bz_.avail_in = Clamp(inCount);
        bz_.next_out = reinterpret_cast<char*>(out);
        bz_.avail_out = Clamp(outCount);
        const int rc = BZ2_bzDecompress(&bz_);
        DecodeStep step{inCount - bz_.avail_in, outCount - bz_.avail_out, Result::More, {}};
        if (rc == BZ_STREAM_END) step.result = Result::StreamEnd;
        // bzip2 answers BZ_OK when it merely needs more input or room, so other codes except the
        // stream end are failures.
        if (rc != BZ_OK && rc != BZ_STREAM_END) {
            step.result = Result::Error;
            step.error = Bzip2ErrorText(rc);
        }
        return step;
    }
    // bzip2 has no reset call, so the stream is torn down and set up again. Clearing bz_ leaves
    // the allocator pointers null, which selects the library's default allocator.
    void NextStream() override {
        BZ2_bzDecompressEnd(&bz_);
        bz_ = {};
        BZ2_bzDecompressInit(&bz_, 0, 0);
    }

private:
    bz_stream bz_{};
};

const char* XzErrorText(lzma_ret rc) {
    switch (rc) {
        case LZMA_FORMAT_ERROR: return "not xz data";
        case LZMA_OPTIONS_ERROR: return "unsupported xz options";
        case LZMA_MEM_ERROR: return "out of memory";
        default: return "corrupt data";
    }
}

// Concatenated xz streams are read as one; the end is known at LZMA_FINISH.
class XzDecoder : public Decoder {
public:
    // UINT64_MAX sets no memory limit. A constructor cannot return the failure, so it is kept in
    // init_ and reported by each Decode.
    XzDecoder() : init_(lzma_stream_decoder(&s_, UINT64_MAX, LZMA_CONCATENATED)) {}
    ~XzDecoder() override { lzma_end(&s_); }
    DecodeStep Decode(const uint8_t* in, size_t inCount, uint8_t* out, size_t outCount, bool inputEnded) override {
        if (init_ != LZMA_OK) return Error(XzErrorText(init_));
        s_.next_in = in;
        s_.avail_in = inCount;
        s_.next_out = out;
        s_.avail_out = outCount;
        // Until inputEnded is true the library expects another stream, so StreamEnd here means the
        // end of all input. Once it is true, later calls must keep it true and pass exactly the
        // input left over, or liblzma returns an error that reads as "corrupt data".
        const lzma_ret rc = lzma_code(&s_, inputEnded ? LZMA_FINISH : LZMA_RUN);
        DecodeStep step{inCount - s_.avail_in, outCount - s_.avail_out, Result::More, {}};
        if (rc == LZMA_STREAM_END) step.result = Result::StreamEnd;
        // LZMA_BUF_ERROR means no progress was possible. Input cut short therefore shows as More
        // with nothing consumed or produced, not as Error.
        if (rc != LZMA_OK && rc != LZMA_STREAM_END && rc != LZMA_BUF_ERROR) {
            step.result = Result::Error;
            step.error = XzErrorText(rc);
        }
        return step;
    }

private:
    lzma_stream s_ = LZMA_STREAM_INIT;
    // Must stay declared after s_: members are initialised in declaration order, and this one's
    // initialiser hands s_ to the library.
    lzma_ret init_;
};

// A frame that ends returns 0; the next frame starts by itself.
class ZstdDecoder : public Decoder {
public:
    ~ZstdDecoder() override { ZSTD_freeDCtx(ctx_); }
    DecodeStep Decode(const uint8_t* in, size_t inCount, uint8_t* out, size_t outCount, bool) override {
        ZSTD_inBuffer input{in, inCount, 0};
        ZSTD_outBuffer output{out, outCount, 0};
        const size_t rc = ZSTD_decompressStream(ctx_, &output, &input);
        if (ZSTD_isError(rc)) return Error(ZSTD_getErrorName(rc));
        // A nonzero rc is only zstd's hint for the next input size; the byte counts are the two
        // pos fields, which started at 0.
        return {input.pos, output.pos, rc == 0 ? Result::StreamEnd : Result::More, {}};
    }

private:
    ZSTD_DCtx* ctx_ = ZSTD_createDCtx();
};

class Lz4Decoder : public Decoder {
public:
    Lz4Decoder() { LZ4F_createDecompressionContext(&ctx_, LZ4F_VERSION); }
    ~Lz4Decoder() override { LZ4F_freeDecompressionContext(ctx_); }
    DecodeStep Decode(const uint8_t* in, size_t inCount, uint8_t* out, size_t outCount, bool) override {
        // Both go in as buffer sizes and come back as the bytes written and read.
        size_t produced = outCount, consumed = inCount;
        const size_t rc = LZ4F_decompress(ctx_, out, &produced, in, &consumed, nullptr);
        if (LZ4F_isError(rc)) return Error(LZ4F_getErrorName(rc));
        return {consumed, produced, rc == 0 ? Result::StreamEnd : Result::More, {}};
    }

private:
    LZ4F_dctx* ctx_ = nullptr;
};

}  // namespace

// A head shorter than a magic cannot match it, so xz needs at least 6 bytes. "BZh9" is bzip2, but
// "BZhe" fails the digit test and ends as None, as does a bare "BZh".
Compression DetectCompression(const void* head, size_t count) {
    for (const Magic& m : kMagics)
        if (count >= m.count && std::memcmp(head, m.bytes, m.count) == 0) {
            // bzip2 names its block size next: '1' to '9'.
            if (m.format == Compression::Bzip2 && (count < 4 || static_cast<const char*>(head)[3] < '1' ||
                                                   static_cast<const char*>(head)[3] > '9'))
                continue;
            return m.format;
        }
    return Compression::None;
}

const char* CompressionName(Compression format) {
    switch (format) {
        case Compression::Gzip: return "gzip";
        case Compression::Bzip2: return "bzip2";
        case Compression::Xz: return "xz";
        case Compression::Zstd: return "zstd";
        case Compression::Lz4: return "lz4";
        case Compression::None: break;
    }
    return "file";
}

// Null for None, so callers must check the result before decoding.
std::unique_ptr<Decoder> MakeDecoder(Compression format) {
    switch (format) {
        case Compression::Gzip: return std::make_unique<GzipDecoder>();
        case Compression::Bzip2: return std::make_unique<Bzip2Decoder>();
        case Compression::Xz: return std::make_unique<XzDecoder>();
        case Compression::Zstd: return std::make_unique<ZstdDecoder>();
        case Compression::Lz4: return std::make_unique<Lz4Decoder>();
        case Compression::None: break;
    }
    return nullptr;
}

}  // namespace kvfd::sources
