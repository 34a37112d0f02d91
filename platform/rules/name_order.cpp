#include "rules/name_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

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
  if (folded.size() >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, folded.data(), 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
  }
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    head <<= 8;
    if (i < folded.size()) head |= static_cast<unsigned char>(folded[i]);
  }
  return head;
}

// The keys in the order of their heads, equal heads in the order they came:
// a radix sort, least significant byte first, with a pass for each byte in
// which the heads differ.
void sortByHeads(std::vector<Key>& keys) {
  std::array<std::array<std::uint32_t, 256>, 8> counts{};
  for (const Key& k : keys) {
    for (std::size_t d = 0; d < 8; ++d) ++counts[d][(k.head >> (8 * d)) & 0xFF];
  }
  std::vector<Key> moved(keys.size());
  for (std::size_t d = 0; d < 8; ++d) {
    std::array<std::uint32_t, 256>& c = counts[d];
    if (c[(keys.front().head >> (8 * d)) & 0xFF] == keys.size()) continue;  // one byte in every head
    std::uint32_t before = 0;
    for (std::uint32_t& n : c) before += std::exchange(n, before);
    for (const Key& k : keys) moved[c[(k.head >> (8 * d)) & 0xFF]++] = k;
    keys.swap(moved);
  }
}

}  // namespace

std::vector<std::uint32_t> sorted(std::span<const std::string_view> names) {
  const std::size_t count = names.size();
  if (count == 0) return {};
  std::vector<std::size_t> starts(count + 1, 0);
  for (std::size_t k = 0; k < count; ++k) starts[k + 1] = starts[k] + names[k].size();
  const std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(starts[count]);
  for (std::size_t k = 0; k < count; ++k) dospath::foldCaseInto(names[k], block.get() + starts[k]);
  const auto folded = [&](std::size_t k) { return std::string_view(block.get() + starts[k], starts[k + 1] - starts[k]); };

  std::size_t shared = folded(0).size();
  for (std::size_t k = 1; k < count && shared > 0; ++k) {
    const std::string_view name = folded(k);
    if (name.size() >= shared && std::memcmp(name.data(), block.get(), shared) == 0) continue;
    const std::string_view a = folded(0).substr(0, shared);
    const std::string_view b = name.substr(0, std::min(shared, name.size()));
    shared = static_cast<std::size_t>(std::mismatch(b.begin(), b.end(), a.begin()).first - b.begin());
  }

  std::vector<Key> keys(count);
  for (std::size_t k = 0; k < count; ++k) keys[k] = {headOf(folded(k).substr(shared)), static_cast<std::uint32_t>(k)};
  sortByHeads(keys);
  // A head that orders two names orders their folded names (padding sorts
  // below every byte, and a name that ends there is the shorter of the two);
  // names of equal heads are ordered by the folded names, then by the names'
  // bytes.
  const auto before = [&](const Key& a, const Key& b) {
    const int order = folded(a.index).substr(shared).compare(folded(b.index).substr(shared));
    return order != 0 ? order < 0 : names[a.index] < names[b.index];
  };
  for (auto run = keys.begin(); run != keys.end();) {
    auto end = std::find_if(run + 1, keys.end(), [&](const Key& k) { return k.head != run->head; });
    if (end - run > 1) std::sort(run, end, before);
    run = end;
  }

  std::vector<std::uint32_t> order(count);
  for (std::size_t k = 0; k < count; ++k) order[k] = keys[k].index;
  return order;
}

}  // namespace pel::nameorder
