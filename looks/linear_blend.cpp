#include "looks/linear_blend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace retrace {

namespace {

// Light in 2^24ths of full white, weights in 2^24ths of the whole: a
// weighted sum is at most 2^48, and the thresholds between two levels are
// in the same units. Finer than any difference that matters: a mix differs
// from the exact sum's rounding only within some 1e-7 of a threshold.
constexpr int light_bits = 24, weight_bits = 24;
constexpr std::int64_t whole_weight = std::int64_t{1} << weight_bits;
// The sum's top 12 bits find a level to start from: a step of 2^-12 of
// white is finer than the gap between any two levels' thresholds (the
// narrowest, at black, is 1/255/12.92 = 3.0e-4), so at most one threshold
// lies within a step.
constexpr int bucket_shift = light_bits + weight_bits - 12;
constexpr std::size_t bucket_count = (std::size_t{1} << 12) + 1;

struct Tables {
  std::array<std::int64_t, 256> light{};      // each level's light
  std::array<std::int64_t, 257> threshold{};  // level k from threshold[k]: where the nearest level becomes k
  std::array<std::uint8_t, bucket_count> first_level{};
  Tables() {
    for (int k = 0; k < 256; ++k)
      light[static_cast<std::size_t>(k)] = std::llround(srgb_to_linear(k / 255.0) * (1 << light_bits));
    const double full = static_cast<double>(std::int64_t{1} << (light_bits + weight_bits));
    threshold[0] = 0;
    for (int k = 1; k < 256; ++k)
      threshold[static_cast<std::size_t>(k)] = std::llround(srgb_to_linear((k - 0.5) / 255.0) * full);
    threshold[256] = INT64_MAX;
    std::size_t level = 0;
    for (std::size_t b = 0; b < bucket_count; ++b) {
      const std::int64_t start = static_cast<std::int64_t>(b) << bucket_shift;
      while (level < 255 && threshold[level + 1] <= start) ++level;
      first_level[b] = static_cast<std::uint8_t>(level);
    }
  }
  std::uint8_t encode(std::int64_t sum) const {
    std::size_t level = first_level[static_cast<std::size_t>(sum >> bucket_shift)];
    if (level < 255 && sum >= threshold[level + 1]) ++level;
    return static_cast<std::uint8_t>(level);
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

double srgb_to_linear(double level) {
  return level <= 0.04045 ? level / 12.92 : std::pow((level + 0.055) / 1.055, 2.4);
}

double linear_to_srgb(double linear) {
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

std::uint32_t blend_pictures(const BlendPart* parts, std::size_t count, ColourLayout layout, std::uint8_t* out) {
  count = std::min(count, max_blend_parts);
  std::uint8_t colours[max_blend_parts][colour_entries * 3];
  for (std::size_t i = 0; i < count; ++i) convert_colour_table(parts[i].dac, rgb_layout, colours[i]);
  const auto put = [&](std::uint8_t* at, const std::uint8_t* rgb) {
    at[layout.red] = rgb[0];
    at[layout.green] = rgb[1];
    at[layout.blue] = rgb[2];
    if (layout.alpha != no_alpha) at[layout.alpha] = 0xFF;
  };
  std::uint32_t border = 0;
  if (count == 1) {
    // One part is its picture, exactly.
    for (int i = 0; i < 64000; ++i) put(out + i * layout.size, colours[0] + parts[0].pixels[i] * 3);
    put(reinterpret_cast<std::uint8_t*>(&border), colours[0]);
    return border;
  }
  // The weights in whole 2^24ths that sum to exactly one, the largest taking
  // what the rounding of the others leaves.
  std::int64_t weights[max_blend_parts] = {};
  std::size_t largest = 0;
  std::int64_t given = 0;
  for (std::size_t i = 0; i < count; ++i) {
    weights[i] = std::llround(std::clamp(parts[i].weight, 0.0, 1.0) * static_cast<double>(whole_weight));
    if (parts[i].weight > parts[largest].weight) largest = i;
    given += weights[i];
  }
  weights[largest] += whole_weight - given;
  // Each part's colours as weighted light: a pixel is then one sum a channel.
  const Tables& t = tables();
  static thread_local std::int64_t light[max_blend_parts][colour_entries * 3];
  for (std::size_t i = 0; i < count; ++i)
    for (int c = 0; c < colour_entries * 3; ++c) light[i][c] = weights[i] * t.light[colours[i][c]];
  const auto mix = [&](int pixel, std::uint8_t* rgb) {
    std::int64_t sum[3] = {0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t* l = light[i] + (pixel < 0 ? 0 : parts[i].pixels[pixel]) * 3;
      sum[0] += l[0];
      sum[1] += l[1];
      sum[2] += l[2];
    }
    for (int c = 0; c < 3; ++c) rgb[c] = t.encode(sum[c]);
  };
  std::uint8_t rgb[3];
  for (int i = 0; i < 64000; ++i) {
    mix(i, rgb);
    put(out + i * layout.size, rgb);
  }
  mix(-1, rgb);  // colour 0
  put(reinterpret_cast<std::uint8_t*>(&border), rgb);
  return border;
}

}  // namespace retrace
