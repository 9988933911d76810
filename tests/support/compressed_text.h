// Text compressed in memory in each format the viewer decompresses, as
// the formats' own tools write it.
#pragma once
#include <gtest/gtest.h>

#include <bzlib.h>
#include <lz4frame.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <string>

#include "sources/compression.h"

namespace compressed_text {

using kvfd::sources::Compression;

// Gives each library's compression the same shape, text in and compressed bytes out, so that a
// test can loop over the table of formats at the end. Each function makes a string large enough
// for the worst case, compresses into it and trims it to the bytes written. A failing library call
// is recorded by EXPECT against the running test.
inline std::string Gzip(const std::string& text) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound depends on the settings, so it is asked for after deflateInit2; the single
    // Z_FINISH call needs room for the whole stream to reach Z_STREAM_END.
    std::string out(deflateBound(&z, uLong(text.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // total_out is read before deflateEnd releases the stream.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string Bzip2(const std::string& text) {
    // bzip2 asks for 1% more than the input plus 600 bytes: 1000 bytes of text get 1610.
    std::string out(text.size() + text.size() / 100 + 600, '\0');
    // Goes in as the room available and comes back as the length written.
    unsigned size = unsigned(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(text.data()), unsigned(text.size()), 1, 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

inline std::string Xz(const std::string& text) {
    std::string out(lzma_stream_buffer_bound(text.size()), '\0');
    // The write position in out: encoding starts at 0 and leaves it at the end of the stream.
    size_t size = 0;
    EXPECT_EQ(lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(text.data()),
                                      text.size(), reinterpret_cast<uint8_t*>(out.data()), &size, out.size()),
              LZMA_OK);
    out.resize(size);
    return out;
}

inline std::string Zstd(const std::string& text) {
    std::string out(ZSTD_compressBound(text.size()), '\0');
    const size_t size = ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3);
    // The result is either a length or an error code in the same type, so it needs this test.
    EXPECT_FALSE(ZSTD_isError(size));
    out.resize(size);
    return out;
}

inline std::string Lz4(const std::string& text) {
    LZ4F_preferences_t checked{};
    checked.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;  // as the lz4 tool writes
    // The bound takes the same preferences as the compression, since the checksum adds bytes to
    // the frame.
    std::string out(LZ4F_compressFrameBound(text.size(), &checked), '\0');
    const size_t size = LZ4F_compressFrame(out.data(), out.size(), text.data(), text.size(), &checked);
    EXPECT_FALSE(LZ4F_isError(size));
    out.resize(size);
    return out;
}

struct Format {
    const char* name;
    Compression format;
    std::string (*compress)(const std::string&);
};

// A further format needs a function of this signature above and a row here.
inline const Format kFormats[] = {{"gzip", Compression::Gzip, Gzip}, {"bzip2", Compression::Bzip2, Bzip2},
                           {"xz", Compression::Xz, Xz},       {"zstd", Compression::Zstd, Zstd},
                           {"lz4", Compression::Lz4, Lz4}};

}  // namespace compressed_text
