// SDL's X11 driver wakes its own wait by sending an event to its window over
// a second connection; one still queued there when the window is destroyed
// comes back as BadWindow when SDL closes that connection, and Xlib's default
// handler then ends the process with status 1.
#pragma once

// Lets that one error pass (BadWindow of a SendEvent); any other goes to the
// handler installed before. Called before SDL starts, so SDL's own handler
// chains to it.
void LetLateWakeupsPass();
