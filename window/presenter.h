#pragma once
// What draws into the window: the border, the picture in the chosen look and
// the overlays, then shows the result. Three kinds: OpenGL with the looks'
// shader (gl_presenter), the processor into the window's surface
// (cpu_presenter) where OpenGL runs on the processor itself or cannot be had,
// and SDL's own renderer (sdl_presenter) where neither works.
//
// No SDL headers here: SdlWindow's header includes this one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "looks/linear_blend.h"
#include "looks/overlay.h"
#include "platform/colours.h"
#include "platform/screen_look.h"

struct SDL_Window;

namespace retrace {

// One draw.
struct PresentFrame {
  const std::uint8_t* pixels = nullptr;  // the 320x200 picture's palette indices
  const std::uint8_t* dac = nullptr;     // the colour table: 256 x red, green, blue, 6-bit levels
  // Two or more exact pictures to mix in linear light instead (--sync
  // blend), before the look is drawn from the mix.
  const BlendPart* blend = nullptr;
  std::size_t blend_count = 0;
  bool picture_changed = true;           // the picture (or its mix) differs from the previous draw's
  Look look = Look::sharp;
  bool integer_scale = false;
  const std::vector<OverlayImage>* overlays = nullptr;  // drawn after the picture, in order; may be null
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Draws the frame and shows it. On failure returns false with `error`
  // saying why.
  virtual bool draw(const PresentFrame& frame, std::string& error) = 0;
  // The drawing surface in pixels (more than the window's size in points on
  // a high-density screen).
  virtual void output_size(int& w, int& h) const = 0;
  // How it draws, for --stats: "OpenGL 3.3 core (llvmpipe ...)".
  virtual const std::string& description() const = 0;
  // The renderer lost its textures (SDL_RENDER_DEVICE_RESET): make them anew.
  virtual bool remake(std::string& error) { (void)error; return true; }
  // Whether a draw waits for the display's refresh before it returns: asks
  // for it (`on`) or for none (--sync free). False where it cannot (the
  // processor's window surface, a driver without a swap interval).
  virtual bool wait_for_refresh(bool on) { (void)on; return false; }
  // How many overlay images it has uploaded so far (an unchanged one is not).
  std::uint64_t overlay_uploads() const { return overlay_uploads_; }

 protected:
  std::uint64_t overlay_uploads_ = 0;
};

// OpenGL through SDL, on a window made with SDL_WINDOW_OPENGL: null, with
// `why_not` saying why, where no OpenGL 3.3 core or OpenGL ES 3.0 context
// can be made or the looks' shader does not build. Unless `take_software`,
// also null where the context's renderer runs on the processor
// (is_software_renderer), with `software` naming it; that is found out
// before any shader is built, which on such a renderer takes a while.
std::unique_ptr<Presenter> make_gl_presenter(SDL_Window* window, bool take_software, std::string& why_not,
                                             std::string& software);
// The processor, into the window's surface (a window made without
// SDL_WINDOW_OPENGL): null, with `error`, where the surface is not 4 bytes a
// pixel of one byte a colour.
std::unique_ptr<Presenter> make_cpu_presenter(SDL_Window* window, std::string& error);
// SDL's renderer: every look is drawn with what it offers (see
// sdl_presenter.cpp); null, with `error`, where not even that works.
std::unique_ptr<Presenter> make_sdl_presenter(SDL_Window* window, std::string& error);

// The frame's picture (or the mix of its pictures) as 4 bytes a pixel laid
// out as `layout` says, into `out` (320 x 200 x 4 bytes); returns colour 0
// the same way, which the border shows, as a VGA monitor's did.
inline std::uint32_t expand_picture(const PresentFrame& frame, ColourLayout layout, std::uint8_t* out) {
  if (frame.blend_count > 1) return blend_pictures(frame.blend, frame.blend_count, layout, out);
  std::uint32_t colours[colour_entries];
  convert_colour_table(frame.dac, layout, reinterpret_cast<std::uint8_t*>(colours));
  auto* words = reinterpret_cast<std::uint32_t*>(out);
  for (int i = 0; i < 320 * 200; ++i) words[i] = colours[frame.pixels[i]];
  return colours[0];
}

}  // namespace retrace
