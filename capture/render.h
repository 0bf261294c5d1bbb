#pragma once
#include <cstdint>
#include <functional>

#include "run/options.h"

namespace retrace {

// Lets tests act in the middle of a render (raise a signal at a given period).
struct RenderHooks {
  std::function<void(std::uint32_t period)> after_period;
};

// Plays the show headless into options.render_path in options.render_format.
// Returns the exit status: 0, 1 on failure, 128 + signal when interrupted,
// 141 when the reader of standard output went away.
int render_show(const Options& options, const RenderHooks* hooks = nullptr);

// Plays the show headless to options.screenshot_period and writes that
// period's picture as a PNG. Returns the exit status.
int render_screenshot(const Options& options, const RenderHooks* hooks = nullptr);

}  // namespace retrace
