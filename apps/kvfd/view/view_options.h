// What the viewer was asked for on its command line.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/encoding.h"
#include "desktop_look.h"
#include "whole_file.h"

// How the window shows the screen: SDL's window surface, its software
// renderer (both without GL), or its accelerated renderer.
enum class RendererKind { Surface, Software, Accelerated };

inline bool ParseRenderer(const std::string& text, RendererKind* out) {
    constexpr std::pair<const char*, RendererKind> kNames[] = {
        {"surface", RendererKind::Surface}, {"software", RendererKind::Software}, {"accelerated", RendererKind::Accelerated}};
    for (const auto& [name, kind] : kNames)
        if (text == name) return *out = kind, true;
    return false;
}

// How a pattern given on the command line or typed in a prompt is read; the
// viewer's pattern features share it.
struct PatternOptions {
    bool literal = false;     // --literal: the text itself, not a regular expression
    bool ignoreCase = false;  // --ignore-case: letters match in either case (Unicode folding)
};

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
    RendererKind renderer = RendererKind::Surface;
    PatternOptions pattern;
    // The results view (filter).
    std::string filter;  // --filter PATTERN: the results view opens for it; empty: closed
    // Regular-expression search and highlighting.
    std::string search;                   // --search: the view placed on its first match
    std::vector<std::string> highlights;  // --highlight 'PATTERN=COLOUR', in order
    // The looks of a desktop program (desktop_look.h).
    Theme theme = Theme::Light;  // view_main picks the desktop's preference when none is given
    bool crisp = false;          // true: glyphs without anti-aliasing or fallback faces, as kvfd render draws
    // Sources: an encoding iconv knows, for --encoding NAME other than the code pages.
    std::string transcodeFrom;
    bool showEscapes = false;  // colour sequences shown as bytes, not hidden
    // The window on a file too large for the control, and on a followed
    // file's tail (tests make them small, and the largest file given whole).
    WindowSizes window;
};

// The look the viewer gives its control, as saved-property values.
inline std::vector<std::pair<std::string, int32_t>> ViewerControlLook(const ViewOptions& o) {
    std::vector<std::pair<std::string, int32_t>> look = {
        {"ScrollBars", 3}, {"BevelStyle", 0}, {"BorderStyle", 1}, {"BevelSize", 2}, {"ExpandTabs", o.tabs}};
    for (const auto& colour : ThemeColours(o.theme)) look.emplace_back(colour.property, int32_t(colour.value));
    return look;
}
