// The viewer's colour schemes, set through the control's colour properties:
// a light one in the desktop's window colours and a dark one, and the
// desktop's preference between them where it can be read.
#pragma once
#include <cstdint>
#include <span>
#include <string>

enum class Theme { Light, Dark };

struct ThemeColour {
    const char* property;
    uint32_t value;  // an RGB colour, or 0x80000000 plus a system colour index
};

std::span<const ThemeColour> ThemeColours(Theme theme);
// A colour property's value as the RGB it stands for now.
uint32_t ResolveColour(uint32_t colour);
bool ParseTheme(const std::string& text, Theme* out);
// Dark when GTK_THEME names a dark variant, or else when GTK 3's settings.ini
// (under $XDG_CONFIG_HOME) prefers a dark theme; light otherwise.
Theme DesktopTheme();
