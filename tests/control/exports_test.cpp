// The module's exports, called as a host calls them after dlopen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_vb_host.h"
#include "kv16/resources.h"

using namespace fakehost;

namespace {

// Looks up the module's exported names and calls them through plain function pointers, as a host
// would after loading it. FakeHost stands in for the host: it records each service call and
// supplies the registration result, so the tests can see what the module asked for and what it
// handed back. The class record from the model information must be the very one that is later
// registered. The toolbox bitmaps are read from the module's resources and checked byte by byte.
const BYTE* Bytes(FARPTR p) { return static_cast<const BYTE*>(FarToNative(p)); }
WORD Word(FARPTR p) { return WORD(Bytes(p)[0] | Bytes(p)[1] << 8); }
DWORD Dword(FARPTR p) { return DWORD(Word(p)) | DWORD(Word(FarAdd(p, 2))) << 16; }

// The internal names are tried both plain and in C++ mangled form, since _Z8LoadFilej is how
// LoadFile(unsigned) would appear if it were exported.
TEST(Exports, ExactlySevenNamesAreFound) {
    ASSERT_NE(Module(), nullptr) << dlerror();
    for (const char* name : {"VBGETMODELINFO", "VBINITCC", "KVFILEDISPLAYVERSION", "VBTERMCC", "FDVWCTLPROC",
                             "___EXPORTEDSTUB", "KVFILEDISPLAYVERSIONOK"})
        EXPECT_NE(dlsym(Module(), name), nullptr) << name;
    // Internals stay hidden.
    for (const char* name : {"LoadFile", "_Z8LoadFilej", "_Z6Locatej", "CurrentRecord"})
        EXPECT_EQ(dlsym(Module(), name), nullptr) << name;
}

struct VersionCase {
    WORD hostVersion;
    WORD expectedFormat;
};

class ModelInfo : public ::testing::TestWithParam<VersionCase> {};

// The model information is fetched before this test creates its FakeHost, then registration is run
// with the same version. Both paths have to arrive at one record, otherwise a host could be told
// of one layout and be given another.
TEST_P(ModelInfo, PicksTheRecordsOfTheHostGeneration) {
    const auto [hostVersion, format] = GetParam();
    const FARPTR info = Export<GetModelInfoFn>("VBGETMODELINFO")(hostVersion);
    ASSERT_NE(Bytes(info), nullptr);
    EXPECT_EQ(Word(info), format);
    const FARPTR list = Dword(FarAdd(info, MI_CLASS_LIST));
    const FARPTR classRecord = Dword(list);
    EXPECT_EQ(Dword(FarAdd(list, 4)), 0u) << "one class, then the null end";
    EXPECT_EQ(Word(classRecord), format);

    FakeHost host;
    // The -1 comes from the host's registration service, and the export hands it on.
    EXPECT_EQ(Export<InitFn>("VBINITCC")(hostVersion, 0), -1) << "the service's result is returned";
    // Has to hold before the first recorded call is used, as front() on an empty list is
    // undefined.
    ASSERT_EQ(host.CountCalls(HS_RegisterControlClass), 1u);
    const Call& call = host.calls.front();
    EXPECT_EQ(call.args[1], classRecord) << "the same record as the model information";
    EXPECT_NE(call.args[0], 0u) << "the library's instance handle";
    // Asking again under the module's name gives the handle that was registered, so the bitmap
    // test can find the resources in the same way.
    EXPECT_EQ(call.args[0], RegisterModuleInstance("KVFDVW"));
}

// The format is chosen by range and is no echo of the version: 0x01FF still gets 0x0100, and
// 0x0300 gets 0x0200.
INSTANTIATE_TEST_SUITE_P(HostVersions, ModelInfo,
                         ::testing::Values(VersionCase{0x0100, 0x0100}, VersionCase{0x01FF, 0x0100},
                                           VersionCase{0x0200, 0x0200}, VersionCase{0x0300, 0x0200}));

// Both answers of the service must come back unchanged. The second call must also register with
// the same arguments, so a first answer of 0 leaves nothing behind that alters it.
TEST(Exports, RegistrationResultAndRunTimeFlagPassThrough) {
    FakeHost host;
    host.registerResult = 0;
    EXPECT_EQ(Export<InitFn>("VBINITCC")(0x0300, 1), 0);
    host.registerResult = -1;
    EXPECT_EQ(Export<InitFn>("VBINITCC")(0x0300, 1), -1);
    EXPECT_EQ(host.calls[0].args, host.calls[1].args);
}

TEST(Exports, VersionIsStoredThroughFourFarPointers) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
    const FARPTR base = GlobalLock(block);
    using VersionFn = void (*)(FARPTR, FARPTR, FARPTR, FARPTR);
    // The pointers are passed from the highest address down, so memory holds the numbers in
    // reverse. Reading 33, 0, 10, 3 upwards means the arguments received 3, 10, 0, 33.
    Export<VersionFn>("KVFILEDISPLAYVERSION")(FarAdd(base, 6), FarAdd(base, 4), FarAdd(base, 2), base);
    const auto* v = static_cast<const INT16*>(FarToNative(base));
    EXPECT_EQ(std::vector<INT16>(v, v + 4), (std::vector<INT16>{33, 0, 10, 3}));
    GlobalFree(block);
}

struct VersionOkCase {
    INT16 a, b, c, d;
    BOOL expected;
};

class VersionOk : public ::testing::TestWithParam<VersionOkCase> {};

TEST_P(VersionOk, ComparesPairwiseAsSignedNumbers) {
    using Fn = BOOL (*)(INT16, INT16, INT16, INT16);
    const auto& p = GetParam();
    EXPECT_EQ(Export<Fn>("KVFILEDISPLAYVERSIONOK")(p.a, p.b, p.c, p.d), p.expected)
        << p.a << "." << p.b << "." << p.c << "." << p.d;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionOk,
    ::testing::Values(VersionOkCase{3, 10, 0, 33, -1}, VersionOkCase{3, 9, 99, 99, -1},
                      VersionOkCase{2, 99, 99, 99, -1}, VersionOkCase{3, 10, 0, 34, 0},
                      VersionOkCase{3, 11, 0, 0, 0}, VersionOkCase{3, 10, 1, 0, 0}, VersionOkCase{4, 0, 0, 0, 0},
                      VersionOkCase{-1, 99, 99, 99, -1}, VersionOkCase{3, -5, 99, 99, -1},
                      VersionOkCase{3, 10, -1, 99, -1}, VersionOkCase{3, 10, 0, -32768, -1},
                      VersionOkCase{-32768, 0, 0, 0, -1}, VersionOkCase{32767, 0, 0, 0, 0}));

TEST(Exports, StubAndTerminationDoNothing) {
    FakeHost host;
    EXPECT_EQ(Export<WORD (*)()>("___EXPORTEDSTUB")(), 0);
    Export<void (*)()>("VBTERMCC")();
    EXPECT_TRUE(host.calls.empty());
}

struct BitmapCase {
    WORD id;
    LONG width, height;
};

class ToolboxBitmap : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(ToolboxBitmap, IsAFourBitDeviceIndependentBitmap) {
    const auto [id, width, height] = GetParam();
    ASSERT_NE(Module(), nullptr);
    DWORD size = 0;
    const auto* dib = static_cast<const BYTE*>(FindResourceBytes(RegisterModuleInstance("KVFDVW"), RT_BITMAP, id, &size));
    ASSERT_NE(dib, nullptr) << id;
    // The top byte is widened before the shift, because shifting a byte of 0x80 or more by 24
    // would not fit a signed int.
    auto dword = [&](int at) { return DWORD(dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 | DWORD(dib[at + 3]) << 24); };
    EXPECT_EQ(dword(0), 40u);
    EXPECT_EQ(LONG(dword(4)), width);
    EXPECT_EQ(LONG(dword(8)), height);
    EXPECT_EQ(dib[12] | dib[13] << 8, 1);
    EXPECT_EQ(dib[14] | dib[15] << 8, 4);
    // Rows are padded to whole 32-bit units: 28 pixels of 4 bits are 112 bits, which round up to
    // 128 bits or 16 bytes.
    const DWORD stride = DWORD((width * 4 + 31) / 32 * 4);
    // Header, sixteen 4-byte palette entries and the rows, with nothing after them: 40 + 64 + 16 *
    // 28 = 552 bytes for a 28 by 28 picture.
    EXPECT_EQ(size, 40 + 16 * 4 + stride * DWORD(height));
    // A picture, not a blank: more than one colour is used.
    const BYTE* bits = dib + 40 + 64;
    bool varied = false;
    for (DWORD i = 1; i < stride * DWORD(height); ++i) varied |= bits[i] != bits[0];
    EXPECT_TRUE(varied);
}

INSTANTIATE_TEST_SUITE_P(Ids, ToolboxBitmap,
                         ::testing::Values(BitmapCase{8010, 28, 28}, BitmapCase{8011, 28, 28},
                                           BitmapCase{8013, 28, 22}, BitmapCase{8016, 28, 22}));

}  // namespace
