#include "rules/name_order.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "rules/dospath.h"

namespace pel::nameorder {
namespace {

// A name's place among the others: the eight folded bytes after the shared
// beginning as a big-endian number (a shorter name padded with zero bytes),
// and which name it is.
struct Key {
  std::uint64_t head;
  std::uint32_t index;
};

std::uint64_t headOf(std::string_view folded) {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    head <<= 8;
    if (i < folded.size()) head |= static_cast<unsigned char>(folded[i]);
  }
  return head;
}

}  // namespace

std::vector<std::uint32_t> sorted(std::span<const std::string_view> names) {
  const std::size_t count = names.size();
  std::vector<std::size_t> starts(count + 1, 0);
  for (std::size_t k = 0; k < count; ++k) starts[k + 1] = starts[k] + names[k].size();
  std::string block(starts[count], '\0');
  for (std::size_t k = 0; k < count; ++k) dospath::foldCaseInto(names[k], block.data() + starts[k]);
  const auto folded = [&](std::size_t k) {
    return std::string_view(block).substr(starts[k], starts[k + 1] - starts[k]);
  };

  std::size_t shared = count == 0 ? 0 : folded(0).size();
  for (std::size_t k = 1; k < count && shared > 0; ++k) {
    const std::string_view a = folded(0).substr(0, shared);
    const std::string_view b = folded(k).substr(0, std::min(shared, folded(k).size()));
    shared = static_cast<std::size_t>(std::mismatch(b.begin(), b.end(), a.begin()).first - b.begin());
  }

  std::vector<Key> keys(count);
  for (std::size_t k = 0; k < count; ++k) keys[k] = {headOf(folded(k).substr(shared)), static_cast<std::uint32_t>(k)};
  // A head that orders two names orders their folded names (padding sorts
  // below every byte, and a name that ends there is the shorter of the two);
  // equal heads leave it to the folded names and then to the names' bytes.
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    if (a.head != b.head) return a.head < b.head;
    const int order = folded(a.index).substr(shared).compare(folded(b.index).substr(shared));
    return order != 0 ? order < 0 : names[a.index] < names[b.index];
  });

  std::vector<std::uint32_t> order(count);
  for (std::size_t k = 0; k < count; ++k) order[k] = keys[k].index;
  return order;
}

}  // namespace pel::nameorder
