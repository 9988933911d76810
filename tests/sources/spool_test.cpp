// Spools and what fills them from a pipe, standard input or a FIFO: growth
// while the writer is slow, the close, a stop while the writer idles, and
// the disk margin.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sources/spool.h"
#include "sources/stream_spooler.h"
#include "sources/utf8_converter.h"
#include "test_temp_path.h"

namespace {

using namespace kvfd::sources;

// Fills spools directly, from pipes and from FIFOs, and reads them back through their names to
// compare the bytes. A test makes a spool, hands its descriptor to a SpoolWriter or StreamSpooler,
// then waits for a status before it looks at the content. The spool must stay alive until that
// reading is done, since its file has no name in a folder. How a run ended is told by its state
// and message: complete, failed, cancelled or stopped at the disk margin.
std::string ReadByName(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A fatal assertion cannot be used in a function that returns a value, so callers must check for
// null themselves.
std::unique_ptr<Spool> NewSpool() {
    std::string error;
    auto spool = Spool::Create(&error);
    EXPECT_NE(spool, nullptr) << error;
    return spool;
}

const DiskMargin kNoMargin{0, 0.0};
// Lets the tests reach the margin without filling a disk.
const DiskMargin kWholeDisk{0, 1.0};  // never room

TEST(Spool, HasNoNameInAnyFolderIsTheUsersAloneAndReadsByItsProcName) {
    auto spool = NewSpool();
    ASSERT_NE(spool, nullptr);
    struct stat info {};
    ASSERT_EQ(::fstat(spool->Fd(), &info), 0);
    // No folder entry refers to the file, so the kernel frees it once its last descriptor or
    // mapping is gone.
    EXPECT_EQ(info.st_nlink, 0u) << "gone when the process ends";
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    SpoolWriter writer(spool->Fd(), kNoMargin);
    ASSERT_TRUE(writer.Append("spooled\n", 8));
    EXPECT_EQ(ReadByName(spool->Name()), "spooled\n");

    std::string error;
    EXPECT_EQ(Spool::Create(&error, "/nonexistent-folder"), nullptr);
    EXPECT_EQ(error, "cannot make a spool in /nonexistent-folder: No such file or directory");
}

TEST(Spool, WritingStopsAtTheDiskMarginWithAMessage) {
    auto spool = NewSpool();
    ASSERT_NE(spool, nullptr);
    SpoolWriter writer(spool->Fd(), kWholeDisk);
    EXPECT_FALSE(writer.Append("x", 1));
    EXPECT_EQ(writer.Written(), 0u);
    // Only the fixed beginning of the message is compared; what follows "less than" is left open.
    EXPECT_NE(writer.Message().find("stopped after 0 MB: the disk would have less than "), std::string::npos)
        << writer.Message();
    EXPECT_FALSE(writer.Append("x", 1)) << "and stays stopped";
}

// Holds both ends until the reader is handed over. The destructor closes the write end alone, so a
// test must take the reader and give it to an owner.
class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe2(ends_, O_CLOEXEC), 0); }
    ~Pipe() { CloseWriter(); }
    // Leaves -1 behind, so a second call does not hand out the same descriptor.
    int TakeReader() { return std::exchange(ends_[0], -1); }
    void Write(const std::string& bytes) { ASSERT_EQ(::write(ends_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void CloseWriter() {
        // The exchange makes a repeated close harmless, as when a test closes the writer and the
        // destructor runs later.
        if (ends_[1] >= 0) ::close(std::exchange(ends_[1], -1));
    }

private:
    int ends_[2] = {-1, -1};
};

TEST(StreamSpooler, SpoolsAPipeWrittenSlowlyAndSaysWhenItCloses) {
    auto spool = NewSpool();
    ASSERT_NE(spool, nullptr);
    Pipe pipe;
    unsigned changes = 0;
    StreamSpooler spooler(pipe.TakeReader(), spool->Fd(), kNoMargin, [&](const SpoolStatus&) { ++changes; });
    pipe.Write("first\n");
    // Waiting for the 6 bytes of "first\n" before writing again keeps the two writes from arriving
    // as one growth.
    EXPECT_EQ(spooler.WaitUntil([](const SpoolStatus& s) { return s.written == 6; }).written, 6u);
    EXPECT_EQ(ReadByName(spool->Name()), "first\n") << "shown while it grows";
    pipe.Write("second\n");
    // 6 + 7 bytes are in, yet the state stays Running because the write end is still open.
    EXPECT_EQ(spooler.WaitUntil([](const SpoolStatus& s) { return s.written == 13; }).state, SpoolState::Running);
    pipe.CloseWriter();
    spooler.Wait();
    const SpoolStatus done = spooler.Status();
    EXPECT_EQ(done.state, SpoolState::Complete);
    EXPECT_EQ(done.message, "the pipe has closed");
    EXPECT_EQ(done.consumed, 13u);
    EXPECT_EQ(ReadByName(spool->Name()), "first\nsecond\n");
    // Read after Wait, when the run is over; a lower bound, as more reports than these three are
    // allowed.
    EXPECT_GE(changes, 3u) << "each growth and the close";
}

// With an encoding named, the spool holds UTF-8 as the pipe's bytes arrive:
// a character cut between two writes is whole once its end arrives, and one
// the pipe closes inside of becomes U+FFFD.
TEST(StreamSpooler, ConvertsWhatArrivesFromTheEncodingNamed) {
    auto spool = NewSpool();
    ASSERT_NE(spool, nullptr);
    Pipe pipe;
    StreamSpooler spooler(pipe.TakeReader(), spool->Fd(), kNoMargin, nullptr,
                          std::make_unique<Utf8Converter>("SHIFT_JIS"));
    pipe.Write("ab\x93\xfa\x96");  // a, b, 日, and the first byte of 本
    // Five bytes are consumed, the last of them held back. The five written are a, b and the three
    // UTF-8 bytes of the first character, so the two counts agree only by chance.
    EXPECT_EQ(spooler.WaitUntil([](const SpoolStatus& s) { return s.consumed == 5; }).written, 5u);
    EXPECT_EQ(ReadByName(spool->Name()), "ab\xE6\x97\xA5");
    pipe.Write("\x7b\n\x93");  // the rest of 本, a line feed, half of a character
    // The second character adds three bytes and the line feed one: 5 + 3 + 1 = 9. The trailing
    // half character counts as consumed but is not written yet.
    EXPECT_EQ(spooler.WaitUntil([](const SpoolStatus& s) { return s.consumed == 8; }).written, 9u);
    pipe.CloseWriter();
    spooler.Wait();
    EXPECT_EQ(spooler.Status().state, SpoolState::Complete);
    EXPECT_EQ(ReadByName(spool->Name()), "ab\xE6\x97\xA5\xE6\x9C\xAC\n\xEF\xBF\xBD");
}

TEST(StreamSpooler, AnEncodingIconvDoesNotKnowFailsTheSpoolAtOnce) {
    auto spool = NewSpool();
    ASSERT_NE(spool, nullptr);
    Pipe pipe;
    StreamSpooler spooler(pipe.TakeReader(), spool->Fd(), kNoMargin, nullptr,
                          std::make_unique<Utf8Converter>("no-such-encoding"));
    // Nothing was written and the write end is still open, so only the failed conversion can end
    // this wait.
    spooler.Wait();
    EXPECT_EQ(spooler.Status().state, SpoolState::Failed);
    EXPECT_EQ(spooler.Status().message, "cannot read the text as no-such-encoding");
}

TEST(StreamSpooler, AFifoWithAnIdleWriterNeverBlocksTheCallerAndStops) {
    const std::string fifo = TestTempPath("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto spool = NewSpool();
    ASSERT_NE(spool, nullptr);
    for (bool writerConnects : {false, true}) {
        SCOPED_TRACE(writerConnects ? "an idle writer" : "no writer yet");
        std::string error;
        const int reader = StreamSpooler::OpenStream(fifo.c_str(), &error);  // returns without a writer
        ASSERT_GE(reader, 0) << error;
        // A non-blocking open for writing fails on a FIFO without a reader, so the reader has to
        // be opened first.
        const int writer = writerConnects ? ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        StreamSpooler spooler(reader, spool->Fd(), kNoMargin);
        // A FIFO that has had no writer yet must not be taken for one that has closed.
        EXPECT_EQ(spooler.Status().state, SpoolState::Running);
        spooler.Stop();  // wakes the spooler from its wait on the FIFO
        // The writer is closed only after this, so the end of the run comes from Stop and not from
        // a close.
        EXPECT_EQ(spooler.Status().state, SpoolState::Cancelled);
        if (writer >= 0) ::close(writer);
    }
    std::remove(fifo.c_str());
}

TEST(StreamSpooler, AFifoSpoolsWhatItsWriterWritesUntilItCloses) {
    const std::string fifo = TestTempPath("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto spool = NewSpool();
    ASSERT_NE(spool, nullptr);
    const int reader = StreamSpooler::OpenStream(fifo.c_str(), nullptr);
    ASSERT_GE(reader, 0);
    StreamSpooler spooler(reader, spool->Fd(), kNoMargin);
    // This open may block, but the reader is already there, so it returns at once.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "via fifo\n", 9), 9);
    ::close(writer);
    spooler.Wait();
    EXPECT_EQ(spooler.Status().state, SpoolState::Complete);
    EXPECT_EQ(ReadByName(spool->Name()), "via fifo\n");
    std::remove(fifo.c_str());
}

TEST(StreamSpooler, StopsAtTheDiskMarginWithAMessage) {
    auto spool = NewSpool();
    ASSERT_NE(spool, nullptr);
    Pipe pipe;
    StreamSpooler spooler(pipe.TakeReader(), spool->Fd(), kWholeDisk);
    pipe.Write("more than there is room for\n");
    // The write end stays open, so the wait ends because of the margin and not because the pipe
    // closed.
    spooler.Wait();
    const SpoolStatus stopped = spooler.Status();
    EXPECT_EQ(stopped.state, SpoolState::Stopped);
    EXPECT_NE(stopped.message.find("the disk would have less than"), std::string::npos) << stopped.message;
    EXPECT_EQ(stopped.written, 0u);
}

TEST(StreamSpooler, OpeningAMissingStreamSaysWhy) {
    std::string error;
    EXPECT_EQ(StreamSpooler::OpenStream("/nonexistent-fifo", &error), -1);
    // The reason comes without the path, unlike the message from Spool::Create.
    EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
