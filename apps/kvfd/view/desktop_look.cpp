/*
 * Supplies the colour values for a light or dark scheme and works out which one the desktop
 * prefers. Light values are references to system colours, which ResolveColour turns into RGB when
 * asked; dark values are fixed RGB. The preference comes from the environment first, then from the
 * GTK 3 settings file, and is light when neither speaks for dark.
 */
#include "desktop_look.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "kv16/user.h"

namespace {

constexpr uint32_t kSystemColour = 0x80000000;
constexpr uint32_t kWindow = kSystemColour | 5, kWindowText = kSystemColour | 8, kWindowFrame = kSystemColour | 6;

constexpr std::array kLight = {
    ThemeColour{"FillColor", kWindow},
    ThemeColour{"TextColor", kWindowText},
    ThemeColour{"BorderColor", kWindowFrame},
};
// RGB as 0x00BBGGRR: a near-black page, light grey text, a dim border.
constexpr std::array kDark = {
    ThemeColour{"FillColor", 0x001E1E1E},
    ThemeColour{"TextColor", 0x00D8D8D8},
    ThemeColour{"BorderColor", 0x00505050},
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string Gtk3Settings() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CONFIG_HOME is ignored, and the path under HOME is used instead.
    if (config && config[0] == '/') return std::string(config) + "/gtk-3.0/settings.ini";
    return home ? std::string(home) + "/.config/gtk-3.0/settings.ini" : std::string();
}

bool SettingsPreferDark(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // With all whitespace gone, "key = 1" matches the prefixes below, which have no spaces.
        line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); }), line.end());
        line = Lower(line);
        // The first such line decides, even with 0; a dark theme name counts only when it stands
        // before it.
        if (line.starts_with("gtk-application-prefer-dark-theme="))
            return line.ends_with("=1") || line.ends_with("=true");
        if (line.starts_with("gtk-theme-name=") && line.find("dark") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::span<const ThemeColour> ThemeColours(Theme theme) {
    if (theme == Theme::Dark) return kDark;
    return kLight;
}

uint32_t ResolveColour(uint32_t colour) {
    // 0x80000005 becomes GetSysColor(5); 0x001E1E1E has the high bit clear and is returned as it
    // is.
    return (colour & kSystemColour) != 0 ? uint32_t(GetSysColor(int(colour & 0xFF))) : colour;
}

bool ParseTheme(const std::string& text, Theme* out) {
    if (text == "light") return *out = Theme::Light, true;
    if (text == "dark") return *out = Theme::Dark, true;
    return false;
}

Theme DesktopTheme() {
    // A GTK_THEME that is not empty settles the matter, and the settings file is not read.
    if (const char* gtk = std::getenv("GTK_THEME"); gtk && gtk[0] != '\0')
        return Lower(gtk).find("dark") != std::string::npos ? Theme::Dark : Theme::Light;
    const std::string settings = Gtk3Settings();
    return !settings.empty() && SettingsPreferDark(settings) ? Theme::Dark : Theme::Light;
}
