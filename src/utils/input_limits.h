// How much one piece of outside input may make the program hold in memory at once.
#pragma once
#include <cstddef>
#include <cstdint>

namespace InputLimits {

// One unpacked entry of an archive: a backup's, or one that a rule script opens.
inline constexpr std::uint64_t largestArchiveEntry = std::uint64_t(512) << 20;
// All the entries that one restore of a backup unpacks.
inline constexpr std::uint64_t largestRestore = std::uint64_t(3) << 30;

// What one selection of a rule step may give, its results together (CSS, XPath and JSONPath alike). Selected
// nodes nest, and each holds its descendants, so a selection can outgrow its page many times over.
inline constexpr std::size_t largestSelection = std::size_t(128) << 20;

// Rule data from a link, a file or a drop.
inline constexpr std::int64_t largestRuleData = std::int64_t(64) << 20;

}  // namespace InputLimits
