// `kvfd classinfo [--host-version V]`: the class as the host read it.
#pragma once
#include "common/subcommand.h"

extern const Subcommand kClassInfoCommand;
