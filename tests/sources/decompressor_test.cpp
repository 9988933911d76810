// Each compression format decompressed into a spool: whole, concatenated,
// truncated and corrupt, with the format told by its magic bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "compressed_text.h"
#include "sources/decompressor.h"
#include "sparse_file.h"
#include "test_temp_path.h"

namespace {

using namespace kvfd::sources;
using compressed_text::Format;
using compressed_text::kFormats;

// Runs a Decompressor for each entry of kFormats and compares its spool and final status with what
// went in. Decompress() writes the compressed bytes to a temporary file, waits for the job to end,
// and returns the spool's content read back by name. It leaves the outcome in `status`, so a test
// must call it before checking the state, message or byte counts. The magic-byte tests call
// DetectCompression directly and need no spool.
class Decompression : public ::testing::TestWithParam<Format> {
protected:
    // Decompresses `compressed` from a file into a new spool; the spool's bytes.
    std::string Decompress(const std::string& compressed) {
        const std::string path = WriteTestTempFile("compressed", compressed);
        const int input = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // The open descriptor keeps the unlinked file readable, so nothing is left on disk even if
        // a later check fails.
        std::remove(path.c_str());
        EXPECT_GE(input, 0);
        std::string error;
        spool = Spool::Create(&error);
        EXPECT_NE(spool, nullptr) << error;
        {
            // `input` is closed before Wait(), so the job has to manage without the caller's
            // descriptor once its constructor has returned.
            Decompressor job(input, GetParam().format, spool->Fd(), DiskMargin{0, 0.0});
            ::close(input);
            job.Wait();
            status = job.Status();
        }
        std::ifstream in(spool->Name(), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::unique_ptr<Spool> spool;
    SpoolStatus status;
};

const std::string& Text() {
    // Built on the first call and shared by the tests of every format.
    static const std::string text = NumberedLines(0, 60000, 57);  // several output buffers
    return text;
}

TEST_P(Decompression, IsToldByItsMagicBytes) {
    const std::string compressed = GetParam().compress("magic\n");
    EXPECT_EQ(DetectCompression(compressed.data(), compressed.size()), GetParam().format);
    EXPECT_STREQ(CompressionName(GetParam().format), GetParam().name);
    EXPECT_EQ(DetectCompression(compressed.data(), 1), Compression::None) << "too short to tell";
}

TEST_P(Decompression, GivesTheWholeTextWithProgressInCompressedBytes) {
    const std::string compressed = GetParam().compress(Text());
    EXPECT_EQ(Decompress(compressed), Text());
    EXPECT_EQ(status.state, SpoolState::Complete);
    EXPECT_EQ(status.message, "decompressed");
    EXPECT_EQ(status.consumed, compressed.size());
    EXPECT_EQ(status.inputSize, compressed.size());
    EXPECT_EQ(status.written, Text().size());
}

TEST_P(Decompression, ReadsStreamsOneAfterAnother) {
    EXPECT_EQ(Decompress(GetParam().compress("first\n") + GetParam().compress("second\n")), "first\nsecond\n");
    EXPECT_EQ(status.state, SpoolState::Complete);
}

TEST_P(Decompression, ATruncatedFileKeepsWhatCameOutAndSaysWhereItStopped) {
    const std::string compressed = GetParam().compress(Text());
    const std::string cut = compressed.substr(0, compressed.size() / 2);
    const std::string shown = Decompress(cut);
    EXPECT_EQ(status.state, SpoolState::Failed);
    // Both byte numbers are the cut size: the job must have consumed all the input there was
    // before it reports the truncation.
    EXPECT_EQ(status.message, std::string(GetParam().name) + " data is truncated: the file ends inside a stream; " +
                                  "stopped at byte " + std::to_string(cut.size()) + " of " + std::to_string(cut.size()) +
                                  ", " + std::to_string(shown.size()) + " bytes decompressed");
    EXPECT_GT(shown.size(), 0u);
    EXPECT_EQ(shown, Text().substr(0, shown.size()));
}

TEST_P(Decompression, CorruptDataEndsTheSpoolWithTheReason) {
    std::string compressed = GetParam().compress(Text());
    // Inverting changes each of the 64 bytes for certain, which writing a fixed value would not.
    // The loop needs at least 96 compressed bytes to stay in bounds, which Text() has to yield in
    // every format.
    for (size_t i = compressed.size() / 3; i < compressed.size() / 3 + 64; ++i) compressed[i] = char(~compressed[i]);
    Decompress(compressed);
    EXPECT_EQ(status.state, SpoolState::Failed);
    EXPECT_NE(status.message.find(std::string(GetParam().name) + " data is corrupt: "), std::string::npos)
        << status.message;
    EXPECT_NE(status.message.find("stopped at byte "), std::string::npos) << status.message;
}

// The format's name becomes part of the test's name, so it must be unique and hold only characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Formats, Decompression, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompressionMagic, PlainTextAndNearMissesAreNoCompression) {
    // "BZx1" has a wrong third byte, "BZh" lacks the block-size digit of bzip2, and "\x1f" is only
    // the first of gzip's two magic bytes.
    for (const std::string& head : {std::string("plain text"), std::string("BZx1"), std::string("BZh"),
                                   std::string("\x1f", 1), std::string()})
        EXPECT_EQ(DetectCompression(head.data(), head.size()), Compression::None) << head;
}

}  // namespace
