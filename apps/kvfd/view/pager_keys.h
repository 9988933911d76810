// The keys of text pagers that the viewer takes besides the control's own:
// they are taken by the character they type, so they work on any layout.
#pragma once
#include "viewer_command.h"

// The command of a typed character; kCommandNone when it is none of them.
ViewerCommand PagerCommand(char typed);
