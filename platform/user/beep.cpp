// MessageBeep makes no sound here: beeps are counted and reported.
#include "frontend_state.h"
#include "user_state.h"
#include "kv16/testing.h"

namespace kv16::user {
namespace {
unsigned beeps = 0;
}  // namespace

void ResetBeeps() { beeps = 0; }

}  // namespace kv16::user

using namespace kv16::user;

void MessageBeep(UINT type) {
    ++beeps;
    if (const auto& beep = kv16::Frontend().beep) beep(type);
}

unsigned BeepCount() { return beeps; }
