#include "format/shortest_float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace locprox {
namespace {

std::string reference(float value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string written(ShortestFloatText& texts, float value) {
  char text[ShortestFloatText::kRoom];
  return std::string(text, texts.write(value, text));
}

// Every value twice over (the second time from the kept texts, unless
// another value took its slot meanwhile), the same text as std::to_chars.
void expect_same_texts(ShortestFloatText& texts, const std::vector<float>& values) {
  for (int pass = 0; pass < 2; ++pass) {
    for (float value : values) {
      ASSERT_EQ(written(texts, value), reference(value))
          << "bits " << std::bit_cast<std::uint32_t>(value) << ", pass " << pass;
    }
  }
}

TEST(ShortestFloatText, WritesWhatToCharsWrites) {
  using limits = std::numeric_limits<float>;
  ShortestFloatText texts;
  expect_same_texts(texts, {0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            0.1f,
                            4.43f,
                            3.9699998f,
                            4.3450003f,
                            1e30f,
                            -1e30f,
                            123456790.0f,
                            1e-7f,
                            limits::min(),
                            limits::denorm_min(),
                            -limits::min(),
                            limits::max(),
                            -limits::max(),
                            limits::infinity(),
                            -limits::infinity(),
                            limits::quiet_NaN()});
}

// Two-decimal values and their means of two and three replicates: far more
// values than the table has slots, so that values share slots and push one
// another out.
TEST(ShortestFloatText, ValuesThatShareSlotsKeepTheirOwnTexts) {
  std::vector<float> values;
  for (int hundredths = -20000; hundredths <= 20000; ++hundredths) {
    const float value = static_cast<float>(hundredths) / 100.0f;
    values.push_back(value);
    values.push_back(static_cast<float>((static_cast<double>(value) + 0.01) / 2.0));
    values.push_back(static_cast<float>((static_cast<double>(value) + 0.02) / 3.0));
  }
  ShortestFloatText texts;
  expect_same_texts(texts, values);
}

TEST(ShortestFloatText, AnyBitPattern) {
  std::mt19937 random(20261213);
  std::vector<float> values;
  for (int k = 0; k < 200000; ++k)
    values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
  ShortestFloatText texts;
  expect_same_texts(texts, values);
}

}  // namespace
}  // namespace locprox
