#pragma once
// The mix of pictures in linear light as its definition says, per level in
// double precision, for the tests to hold the mixes against: each 8-bit
// level decoded from sRGB, weighted, summed, encoded and rounded to the
// nearest level.

#include <cmath>

namespace retrace::testing {

inline double srgb_decoded(int level) {
  const double v = level / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

inline int srgb_encoded(double linear) {
  const double v = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<int>(std::lround(v * 255));
}

}  // namespace retrace::testing
