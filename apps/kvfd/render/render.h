// `kvfd render FILE [--out PATH.png] [--size WxH] [--font "FACE" POINTS]
// [--set PROP=VALUE]... [--design]`: a PNG of the control showing FILE.
#pragma once
#include <string>
#include <vector>

#include "common/subcommand.h"

extern const Subcommand kRenderCommand;
// args are the words after "render"; returns the process exit code.
int RunRender(const std::vector<std::string>& args);
