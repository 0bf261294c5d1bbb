#include "looks/renderer_choice.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace retrace {

namespace {

constexpr std::array<const char*, all_renderer_choices.size()> names = {"auto", "gl", "cpu"};

// Lower case, as the drivers spell them in various ways ("llvmpipe (LLVM
// 15.0.6, 256 bits)", "Software Rasterizer", "SwiftShader Device").
constexpr const char* software_renderers[] = {
    "llvmpipe",       // Mesa
    "softpipe",       // Mesa's reference rasteriser
    "swrast",         // Mesa's classic software path
    "software rasterizer",
    "software renderer",
    "swiftshader",
    "basic render driver",  // the stand-in when a system has no display driver
    "gdi generic",          // an OpenGL 1.1 that runs on the processor
};

}  // namespace

const char* renderer_choice_name(RendererChoice choice) { return names[static_cast<std::size_t>(choice)]; }

bool find_renderer_choice(std::string_view name, RendererChoice& choice) {
  for (RendererChoice c : all_renderer_choices) {
    if (name == renderer_choice_name(c)) {
      choice = c;
      return true;
    }
  }
  return false;
}

bool is_software_renderer(std::string_view renderer) {
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::any_of(std::begin(software_renderers), std::end(software_renderers),
                     [&](const char* name) { return lower.find(name) != std::string::npos; });
}

}  // namespace retrace
