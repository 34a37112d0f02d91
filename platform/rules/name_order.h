#pragma once
// The order in which a folder's names are listed: without regard to case
// (dospath::foldCase), and names that fold alike in the order of their bytes.
//
// Made for large folders of names alike ("Minutes of the meeting, part
// 000001.txt" ...): every name is folded once, into one block; the beginning
// that all folded names share orders nothing and is skipped; and the next
// eight bytes of each name are compared as one number, so that most
// comparisons read no name at all.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pel::nameorder {

// The positions of `names` in listing order: names[order[0]] comes first.
std::vector<std::uint32_t> sorted(std::span<const std::string_view> names);

}  // namespace pel::nameorder
