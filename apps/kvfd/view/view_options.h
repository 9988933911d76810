// What the viewer was asked for on its command line.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "common/encoding.h"

struct ViewOptions {
    std::string file;  // empty: start with no file
    std::string fontFace = "monospace";  // the system's monospace face
    int fontPoints = 10;
    int tabs = 8;                      // ExpandTabs: columns between tab stops, 0 shows tab glyphs
    Encoding encoding = Encoding::Detect;
    int scale = 1;                     // each screen pixel shown as scale x scale
    int width = 800, height = 560;     // the platform's screen, in its pixels
    std::string transcript;            // empty: none
    std::string snapshot;              // PNG of the screen written on exit; empty: none
    bool follow = false;               // keep the view at the end while the file grows
};

// The look the viewer gives its control, as saved-property values.
inline std::vector<std::pair<std::string, int>> ViewerControlLook(const ViewOptions& o) {
    return {{"ScrollBars", 3}, {"BevelStyle", 0}, {"BorderStyle", 1}, {"BevelSize", 2}, {"ExpandTabs", o.tabs}};
}
