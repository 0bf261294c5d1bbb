#include "platform/screen_look.h"

#include <algorithm>
#include <cmath>

namespace retrace {

namespace {

constexpr std::array<const char*, all_looks.size()> names = {"sharp", "pixels", "crt"};

}  // namespace

const char* look_name(Look look) { return names[static_cast<std::size_t>(look)]; }

bool find_look(std::string_view name, Look& look) {
  for (Look l : all_looks) {
    if (name == look_name(l)) {
      look = l;
      return true;
    }
  }
  return false;
}

Look next_look(Look look) {
  return all_looks[(static_cast<std::size_t>(look) + 1) % all_looks.size()];
}

AxisTaps sharp_taps(int picture_pixels, int screen_pixels, int screen_index) {
  return area_taps(picture_pixels, screen_pixels, screen_index, 0.0f);
}

AxisTaps area_taps(int picture_pixels, int screen_pixels, int screen_index, float least_span) {
  // The screen pixel spans [a, b] in picture pixels around its centre; each
  // picture pixel k gets the part of that span over [k, k + 1]. Single
  // precision and the shader's steps.
  const float scale = static_cast<float>(picture_pixels) / static_cast<float>(screen_pixels);
  const float span = std::max(std::min(scale, 2.0f), least_span);
  const float per_span = 1.0f / span;
  const float centre = (static_cast<float>(screen_index) + 0.5f) * scale;
  const float b = centre + 0.5f * span;
  AxisTaps taps;
  if (span <= 1.0f) {
    // At most one boundary under the span: the last one before its end.
    const float boundary = std::floor(b);
    const float after = std::clamp((b - boundary) * per_span, 0.0f, 1.0f);
    taps.first = static_cast<int>(boundary) - 1;
    taps.share[0] = 1.0f - after;
    taps.share[1] = after;
    return taps;
  }
  const float a = centre - 0.5f * span;
  const float first = std::floor(a);
  taps.first = static_cast<int>(first);
  taps.share[0] = (std::min(b, first + 1.0f) - a) * per_span;
  taps.share[1] = (std::clamp(b, first + 1.0f, first + 2.0f) - (first + 1.0f)) * per_span;
  taps.share[2] = (std::max(b, first + 2.0f) - (first + 2.0f)) * per_span;
  return taps;
}

std::vector<double> sharp_coverage(int picture_pixels, int screen_pixels) {
  std::vector<double> coverage(static_cast<std::size_t>(std::max(picture_pixels, 0)), 0.0);
  for (int j = 0; j < screen_pixels; ++j) {
    const AxisTaps taps = sharp_taps(picture_pixels, screen_pixels, j);
    for (int t = 0; t < 3; ++t) {
      // Past the edge the shader reads the edge pixel again.
      const int k = std::clamp(taps.first + t, 0, picture_pixels - 1);
      coverage[static_cast<std::size_t>(k)] += taps.share[t];
    }
  }
  return coverage;
}

}  // namespace retrace
