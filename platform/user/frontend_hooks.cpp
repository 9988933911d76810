// The one table of front-end hooks.
#include <utility>

#include "frontend_state.h"

namespace kv16 {
namespace {
FrontendHooks& Installed() {
    static FrontendHooks& hooks = *new FrontendHooks;  // never destroyed: a Stop at exit may still use it
    return hooks;
}
}  // namespace

const FrontendHooks& Frontend() { return Installed(); }
void ResetFrontend() { Installed() = FrontendHooks{}; }

}  // namespace kv16

void SetFrontendHooks(FrontendHooks hooks) { kv16::Installed() = std::move(hooks); }
