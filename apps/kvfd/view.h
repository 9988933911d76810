// `kvfd view FILE [--font "FACE" POINTS] [--scale N] [--size WxH]
// [--transcript PATH] [--snapshot PATH.png]`: the interactive viewer.
#pragma once
#include <string>
#include <vector>

// args are the words after "view"; returns the process exit code.
int RunView(const std::vector<std::string>& args);
