#pragma once
// Which drawer the window uses for the looks: OpenGL with the looks' shader,
// or the processor (looks/look_cpu.h). Where OpenGL is itself drawn in
// software (a virtual machine, a remote desktop, a machine without a GPU),
// the processor draws the same looks for a fraction of the cost, so `automatic`
// takes OpenGL only where it is in hardware.

#include <array>
#include <cstdint>
#include <string_view>

namespace retrace {

enum class RendererChoice : std::uint8_t { automatic, gl, cpu };

inline constexpr std::array<RendererChoice, 3> all_renderer_choices = {RendererChoice::automatic, RendererChoice::gl,
                                                                       RendererChoice::cpu};
// For messages: every choice's name, in order.
inline constexpr const char* renderer_choice_names = "auto, gl, cpu";

const char* renderer_choice_name(RendererChoice choice);
// The choice called `name`; false if there is none.
bool find_renderer_choice(std::string_view name, RendererChoice& choice);

// Whether an OpenGL renderer string (GL_RENDERER) names a rasteriser that
// runs on the processor: Mesa's llvmpipe, softpipe and swrast, and the
// like of other systems.
bool is_software_renderer(std::string_view renderer);

}  // namespace retrace
