// What `tintara render --legend [POSITION] --title TEXT` asks for.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tintara::cli {

// Where the legend stands: in a corner of the map, or to the right of it in a strip
// that widens the picture.
enum class LegendPosition { TopLeft, TopRight, BottomLeft, BottomRight, OutsideRight };

struct LegendOptions {
    bool show = false;
    LegendPosition position = LegendPosition::BottomLeft;
    // The legend's title (UTF-8); unset: the value column's header, if any.
    std::optional<std::string> title;
};

inline constexpr std::array<std::pair<std::string_view, LegendPosition>, 5> kLegendPositions{{
    {"top-left", LegendPosition::TopLeft},
    {"top-right", LegendPosition::TopRight},
    {"bottom-left", LegendPosition::BottomLeft},
    {"bottom-right", LegendPosition::BottomRight},
    {"outside-right", LegendPosition::OutsideRight},
}};

// The position named text, or nullopt.
inline std::optional<LegendPosition> ParseLegendPosition(std::string_view text)
{
    for (const auto& [name, position] : kLegendPositions) {
        if (text == name)
            return position;
    }
    return std::nullopt;
}

}  // namespace tintara::cli
