// Colours as users write them: a name ("red", "lightyellow") or #RRGGBB.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace logscan {

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

std::optional<Rgb> ParseColour(std::string_view text);

}  // namespace logscan
