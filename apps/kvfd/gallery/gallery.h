// `kvfd gallery --out FILE.png`: a labelled sheet of everything the drawing
// kit draws, so a person can look at it.
#pragma once

// argv holds the words after "gallery". Returns 0, 1 when the PNG cannot be
// written, 2 for a usage error.
int RunGallery(int argc, char** argv);
