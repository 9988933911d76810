// `kvfd render` as a user runs it: a PNG of the asked size, or one line on
// standard error and a failing exit status.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Outcome {
    // The raw value of std::system, so it is compared only with 0: on Linux an exit code of 1
    // arrives as 256.
    int status;
    std::string err;
};

// The shell reads args as they stand, so callers quote what it would interpret, such as the & in a
// caption. The space before 2> keeps the redirection apart from the last argument.
Outcome RunKvfd(const std::string& args) {
    const std::string errPath = (std::filesystem::temp_directory_path() /
                                 ("kvfd_render_err_" + std::to_string(::getpid()))).string();
    const std::string command = std::string(KVFD_BIN_DIR) + "/kvfd render " + args + " 2>" + errPath;
    const int status = std::system(command.c_str());
    std::ifstream in(errPath);
    // The extra parentheses keep this from being read as a function declaration.
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(errPath);
    return {status, err};
}

// Width and height from the PNG's header chunk.
std::pair<int, int> PngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    // A PNG starts with an 8-byte signature, then chunk length and type, so width is at byte 16
    // and height at 20, most significant byte first: 00 00 01 40 is 320. A missing file leaves the
    // zeros and gives 0 by 0.
    in.read(reinterpret_cast<char*>(header), sizeof header);
    auto be32 = [&](int at) { return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3]; };
    return {be32(16), be32(20)};
}

std::string OutPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()) + ".png")).string();
}

TEST(RenderCommand, WritesAPngOfTheAskedSize) {
    const std::string out = OutPath("kvfd_render_");
    const Outcome o = RunKvfd(std::string(KVFD_SOURCE_DIR) + "/samples/sample.txt --size 320x200 --set TopLineNumber=3 "
                              "--set BevelStyle=1 --out " + out);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(PngSize(out), std::make_pair(320, 200));
    std::filesystem::remove(out);
}

TEST(RenderCommand, DesignModeNeedsNoFile) {
    const std::string out = OutPath("kvfd_render_design_");
    // The test creates no nothing.txt and passes no --size, so 640 by 400 is the default size.
    const Outcome o = RunKvfd("nothing.txt --design --set Caption=\"&Caption\" --out " + out);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(PngSize(out), std::make_pair(640, 400));
    std::filesystem::remove(out);
}

// One line of 200,000,000 bytes (sparse: zeros, then a few letters) at a
// large font: the sanitizer build's kvfd aborts on a pixel sum that
// overflows, the others would draw wrapped coordinates.
TEST(RenderCommand, ALineOfTwoHundredMegabytes) {
    const std::string file = OutPath("kvfd_render_huge_") + ".txt";
    // resize_file needs an existing file, so an empty one is created first.
    std::ofstream(file, std::ios::binary).flush();
    std::filesystem::resize_file(file, 200'000'000);
    // Append mode matters: a plain open would cut the file back to zero bytes.
    std::ofstream(file, std::ios::binary | std::ios::app) << "end\n";
    const std::string out = OutPath("kvfd_render_huge_");
    const Outcome o = RunKvfd(file + " --size 400x300 --set FontSize=72 --set ScrollBars=3 --out " + out);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(PngSize(out), std::make_pair(400, 300));
    std::filesystem::remove(out);
    std::filesystem::remove(file);
}

struct FailureCase {
    std::string args;
    std::string message;
};

TEST(RenderCommand, FailuresPrintOneLineAndExitNonZero) {
    // The last case has both a missing file and a bad value; the message names BevelStyle, so
    // properties are set before the file is opened. ScrollBars=2 passes first.
    const FailureCase cases[] = {
        {"/no/such/file.txt",
         "kvfd: cannot display '/no/such/file.txt': Invalid property value (380): No such file or directory\n"},
        {"f.txt --bogus", "kvfd: unknown option '--bogus'\n"},
        {"f.txt --size 0x10", "kvfd: --size needs WIDTHxHEIGHT (1 to 4096 each)\n"},
        {"f.txt --set NoSuchProperty=1", "kvfd: no property 'NoSuchProperty'\n"},
        {"", "kvfd: render needs a FILE\n"},
        {"/no/such/file.txt --set ScrollBars=2 --set BevelStyle=9",
         "kvfd: cannot set BevelStyle to 9: Invalid property value (380)\n"},
    };
    for (const FailureCase& c : cases) {
        const Outcome o = RunKvfd(c.args);
        EXPECT_NE(o.status, 0) << c.args;
        // The whole text is compared, newline included, so a second line would fail.
        EXPECT_EQ(o.err, c.message) << c.args;
    }
}

}  // namespace
