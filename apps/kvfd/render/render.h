// `kvfd render FILE [--out PATH.png] [--size WxH] [--font "FACE" POINTS]
// [--set PROP=VALUE]... [--design]`: a PNG of the control showing FILE.
#pragma once
#include <string>
#include <vector>

// args are the words after "render"; returns the process exit code.
int RunRender(const std::vector<std::string>& args);
