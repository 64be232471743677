// The shortest text that reads back as a given float, exactly as
// std::to_chars(first, last, value) writes it, with the texts already made
// kept in a small table. Trial values repeat: a yield recorded to two
// decimals takes a few thousand values in a whole table, and the means of
// two or three replicates not many more, so most values are met again and
// their text is copied instead of worked out anew (the shortest-text search
// costs some tens of nanoseconds a value; the copy a few).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace locprox {

class ShortestFloatText {
 public:
  // Room the caller leaves at `out` for one text: the longest
  // std::to_chars makes of a float is 15 characters ("-1.17549435e-38"),
  // and a kept text is copied a whole slot at a time.
  static constexpr std::size_t kRoom = 24;

  ShortestFloatText();

  // Writes the text of `value` at `out` (kRoom characters of room) and
  // returns the end of what it wrote.
  char* write(float value, char* out);

 private:
  // A kept text: the float's bits and its text (length 0: an empty slot).
  // Texts longer than a slot's room are made every time.
  struct Slot {
    std::uint32_t bits;
    std::uint8_t length;
    char text[11];
  };
  static_assert(sizeof(Slot) == 16);
  static constexpr unsigned kSlotBits = 13;  // 8,192 slots, 128 KiB

  std::vector<Slot> slots_;
};

}  // namespace locprox
