#pragma once

// The View menu's groups of check items of which exactly one is marked: the value the page
// reports picks the item, and choosing an item sends the group's prefix and its value. The
// menu is built from these tables and its marks follow them, so an item is added in one place.

#include <array>
#include <cstddef>
#include <string_view>

namespace veradin {

struct MenuChoice {
    std::string_view label;
    std::string_view value;
};

struct MenuChoiceGroup {
    std::string_view label;
    std::string_view idPrefix;
    std::array<MenuChoice, 3> choices; // the first is marked until the page says otherwise
};

inline constexpr MenuChoiceGroup kAppearanceChoices{
    "Appearance", "appearance:", {{{"System", "system"}, {"Light", "light"}, {"Dark", "dark"}}}};

inline constexpr MenuChoiceGroup kColourSchemeChoices{"Colour scheme",
                                                      "colour-scheme:",
                                                      {{{"Colour-blind safe", "safe"},
                                                        {"Blue / Yellow", "blue-yellow"},
                                                        {"Red / Green", "red-green"}}}};

} // namespace veradin
