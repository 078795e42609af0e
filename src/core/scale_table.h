#pragma once
// The scoring key as a constant table: the nine subscales of the checklist in
// key order, then the additional items that belong to none of them.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/sheet.h"

namespace core {

/// One scale of the key.
struct Scale {
  std::string_view name;       ///< the full name, as the reports print it
  std::string_view shortName;  ///< the column name: "SOM" ... "PSY", "ADD"
  std::span<const int> items;  ///< the item numbers in key order (ascending)
};

/// The nine subscales and the additional items.
inline constexpr int SCALE_COUNT = SUBSCALE_COUNT + 1;
/// The index of the additional items among the scales (0-based; subscale i is index i - 1).
inline constexpr int ADDITIONAL_SCALE = SUBSCALE_COUNT;

namespace scale_items {
inline constexpr int SOMATIZATION[] = {1, 4, 12, 27, 40, 42, 48, 49, 52, 53, 56, 58};
inline constexpr int OBSESSIVE_COMPULSIVE[] = {3, 9, 10, 28, 38, 45, 46, 51, 55, 65};
inline constexpr int INTERPERSONAL_SENSITIVITY[] = {6, 21, 34, 36, 37, 41, 61, 69, 73};
inline constexpr int DEPRESSION[] = {5, 14, 15, 20, 22, 26, 29, 30, 31, 32, 54, 71, 79};
inline constexpr int ANXIETY[] = {2, 17, 23, 33, 39, 57, 72, 78, 80, 86};
inline constexpr int HOSTILITY[] = {11, 24, 63, 67, 74, 81};
inline constexpr int PHOBIC_ANXIETY[] = {13, 25, 47, 50, 70, 75, 82};
inline constexpr int PARANOID_IDEATION[] = {8, 18, 43, 68, 76, 83};
inline constexpr int PSYCHOTICISM[] = {7, 16, 35, 62, 77, 84, 85, 87, 88, 90};
inline constexpr int ADDITIONAL[] = {19, 44, 59, 60, 64, 66, 89};
}  // namespace scale_items

/// The key: index 0 to 8 the subscales 1 to 9, index 9 the additional items.
inline constexpr std::array<Scale, SCALE_COUNT> SCALES = {{
    {"SOMATIZATION", "SOM", scale_items::SOMATIZATION},
    {"OBSESSIVE-COMPULSIVE", "OC", scale_items::OBSESSIVE_COMPULSIVE},
    {"INTERPERSONAL SENSITIVITY", "IS", scale_items::INTERPERSONAL_SENSITIVITY},
    {"DEPRESSION", "DEP", scale_items::DEPRESSION},
    {"ANXIETY", "ANX", scale_items::ANXIETY},
    {"HOSTILITY", "HOS", scale_items::HOSTILITY},
    {"PHOBIC ANXIETY", "PHOB", scale_items::PHOBIC_ANXIETY},
    {"PARANOID IDEATION", "PAR", scale_items::PARANOID_IDEATION},
    {"PSYCHOTICISM", "PSY", scale_items::PSYCHOTICISM},
    {"ADDITIONAL ITEMS", "ADD", scale_items::ADDITIONAL},
}};

/// Whether every item 1 to 90 is in exactly one scale, each scale ascends and
/// fits a subscale row.
constexpr bool isPartitionOfTheItems(const std::array<Scale, SCALE_COUNT>& scales) {
  std::array<int, ITEM_COUNT + 1> seen{};
  for (const Scale& scale : scales) {
    if (scale.items.empty() || scale.items.size() > static_cast<std::size_t>(SUBSCALE_ITEM_LIMIT)) return false;
    int previous = 0;
    for (int item : scale.items) {
      if (item <= previous || item > ITEM_COUNT) return false;
      ++seen[static_cast<std::size_t>(item)];
      previous = item;
    }
  }
  for (int item = 1; item <= ITEM_COUNT; ++item)
    if (seen[static_cast<std::size_t>(item)] != 1) return false;
  return true;
}
static_assert(isPartitionOfTheItems(SCALES), "the scales share out the 90 items");

/// The scale of each item 1 to 90 (its index in SCALES); slot 0 is unused.
inline constexpr std::array<std::uint8_t, ITEM_COUNT + 1> SCALE_OF_ITEM = [] {
  std::array<std::uint8_t, ITEM_COUNT + 1> scaleOf{};
  for (std::size_t scale = 0; scale < SCALES.size(); ++scale)
    for (int item : SCALES[scale].items) scaleOf[static_cast<std::size_t>(item)] = static_cast<std::uint8_t>(scale);
  return scaleOf;
}();

}  // namespace core
