#include "format/shortest_float_text.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace locprox {

ShortestFloatText::ShortestFloatText() : slots_(std::size_t{1} << kSlotBits, Slot{0, 0, {}}) {}

char* ShortestFloatText::write(float value, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  // Fibonacci hashing: the bits' product with 2^32 / golden ratio, its top
  // bits the slot. Neighbouring values spread over the table.
  Slot& slot = slots_[static_cast<std::uint32_t>(bits * 2654435769u) >> (32 - kSlotBits)];
  if (slot.length != 0 && slot.bits == bits) {
    std::memcpy(out, slot.text, sizeof slot.text);
    return out + slot.length;
  }
  char* end = std::to_chars(out, out + kRoom, value).ptr;
  const auto length = static_cast<std::size_t>(end - out);
  if (length <= sizeof slot.text) {
    slot.bits = bits;
    slot.length = static_cast<std::uint8_t>(length);
    std::memcpy(slot.text, out, length);
  }
  return end;
}

}  // namespace locprox
