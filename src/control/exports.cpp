/*
 * Answers the host's start-up calls and the version queries. The host's version number picks a
 * table generation, and the same choice serves both the class information and the registration, so
 * the two agree for a given version. The version functions share one four-part constant.
 */
#include "control/exports.h"

#include <array>
#include <cstring>

#include "control/class_tables.h"
#include "control/host_services.h"
#include "control/library_state.h"
#include "kv16/kernel.h"

namespace {
constexpr std::array<INT16, 4> kControlVersion = {3, 10, 0, 33};

// An address that does not resolve is skipped, so the other parts are still stored.
void StoreInt16(FARPTR p, INT16 value) {
    if (void* place = FarToNative(p)) std::memcpy(place, &value, sizeof value);
}
}  // namespace

FARPTR VBGETMODELINFO(WORD hostVersion) { return ModelInfoOf(GenerationOf(hostVersion)); }

BOOL VBINITCC(WORD hostVersion, BOOL) {
    return RegisterControlClass(LibraryInstance, ClassRecordOf(GenerationOf(hostVersion)));
}

void KVFILEDISPLAYVERSION(FARPTR major, FARPTR minor, FARPTR third, FARPTR fourth) {
    StoreInt16(major, kControlVersion[0]);
    StoreInt16(minor, kControlVersion[1]);
    StoreInt16(third, kControlVersion[2]);
    StoreInt16(fourth, kControlVersion[3]);
}

void VBTERMCC() {}

WORD ___EXPORTEDSTUB() { return 0; }

// Compares from the most significant part, and the first difference decides. Against 3, 10, 0, 33
// a request for 3, 9, 99, 99 gives -1 because 9 is below 10, while 3, 11, 0, 0 gives 0. Equal
// versions give -1.
BOOL KVFILEDISPLAYVERSIONOK(INT16 major, INT16 minor, INT16 third, INT16 fourth) {
    const std::array<INT16, 4> wanted = {major, minor, third, fourth};
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i] < kControlVersion[i]) return -1;
        if (wanted[i] > kControlVersion[i]) return 0;
    }
    return -1;
}
