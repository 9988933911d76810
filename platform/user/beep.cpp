// MessageBeep makes no sound here: beeps are counted and reported.
#include "user_state.h"

namespace kv16::user {
namespace {
unsigned beeps = 0;
BeepHook beepHook = nullptr;
void* beepUser = nullptr;
}  // namespace

void ResetBeeps() {
    beeps = 0;
    beepHook = nullptr;
    beepUser = nullptr;
}

}  // namespace kv16::user

using namespace kv16::user;

void MessageBeep(UINT type) {
    ++beeps;
    if (beepHook) beepHook(type, beepUser);
}

void SetBeepHook(BeepHook hook, void* user) {
    beepHook = hook;
    beepUser = user;
}

unsigned BeepCount() { return beeps; }
