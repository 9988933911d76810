// Shrinks a failing script: drops chunks of lines, then single lines, for
// as long as the script still fails. Each try runs in a child process, so a
// crash or a hang counts as failing like a failed check.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kvfuzz {

// `fails` runs in a forked child and returns true when the script fails;
// the child's crash, its abort or `seconds` without an end count as failing.
using FailureTest = std::function<bool(const std::string& script)>;
bool FailsInChild(const FailureTest& fails, const std::string& script, unsigned seconds);

// The first line (the options line) is always kept.
std::string MinimiseScript(const std::string& script, const FailureTest& fails, unsigned seconds);

}  // namespace kvfuzz
