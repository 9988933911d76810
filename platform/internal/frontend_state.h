// The front end's hooks as the platform's parts call them.
#pragma once
#include "kv16/frontend.h"

namespace kv16 {
const FrontendHooks& Frontend();
void ResetFrontend();
}  // namespace kv16
