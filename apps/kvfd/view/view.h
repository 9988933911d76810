// `kvfd view [FILE] [--font "FACE" POINTS] [--scale N] [--size WxH]
// [--transcript PATH] [--snapshot PATH.png] [--follow]
// [--search PATTERN] [--literal] [--ignore-case] [--highlight 'PATTERN=COLOUR']...`: the interactive viewer.
// With --snapshot, F12 also writes the screen now as PATH-1.png, PATH-2.png, ...
#pragma once
#include "common/subcommand.h"

extern const Subcommand kViewCommand;
