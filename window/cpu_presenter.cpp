// The window drawn by the processor (looks/look_cpu.h) into SDL's window
// surface, which SDL shows without scaling (on X11 a shared-memory image).
// For machines whose OpenGL runs on the processor anyway: there the shader's
// general path costs several times what these plain loops do.
//
// The surface keeps what was drawn into it, so a draw without a new picture,
// look or size (an exposed window) only shows it again; with overlays the
// look is drawn afresh beneath them.

#include <SDL.h>

#include <vector>

#include "looks/crt_picture.h"
#include "looks/look_cpu.h"
#include "window/presenter.h"

namespace retrace {

namespace {

// The byte that holds the channel of `mask` in a 32-bit pixel as it lies in
// memory; false when the mask is not one whole byte.
bool byte_of_mask(std::uint32_t mask, std::uint8_t& byte) {
  for (std::uint8_t b = 0; b < 4; ++b) {
    if (mask == (0xFFu << (8 * b))) {
      // SDL's masks are of the pixel as a native 32-bit word.
      byte = SDL_BYTEORDER == SDL_LIL_ENDIAN ? b : static_cast<std::uint8_t>(3 - b);
      return true;
    }
  }
  return false;
}

class CpuPresenter : public Presenter {
 public:
  explicit CpuPresenter(SDL_Window* window) : window_(window) {}

  bool open(std::string& error);
  bool draw(const PresentFrame& frame, std::string& error) override;
  void output_size(int& w, int& h) const override;
  const std::string& description() const override { return description_; }
  bool remake(std::string& error) override {
    (void)error;
    stale_ = true;
    border_valid_ = false;
    return true;
  }

 private:
  bool surface_layout(const SDL_Surface* surface, ColourLayout& layout) const;

  SDL_Window* window_;
  CpuLookPlan plan_;
  bool have_plan_ = false;
  bool integer_scale_ = false;
  const SDL_Surface* surface_ = nullptr;  // the one drawn into last
  bool stale_ = true;                     // the surface does not hold the look
  bool had_overlays_ = false;
  std::uint32_t border_drawn_ = 0;  // the border's colour in the surface
  bool border_valid_ = false;       // the surface's border is border_drawn_
  ColourLayout layout_ = bgra_layout;
  std::vector<std::uint8_t> picture_ = std::vector<std::uint8_t>(picture_columns * picture_rows * 4);
  std::vector<std::uint8_t> crt_picture_ = std::vector<std::uint8_t>(picture_columns * picture_rows * 4);
  std::uint32_t border_ = 0;
  std::string description_ = "the processor, into SDL's window surface";
};

bool CpuPresenter::surface_layout(const SDL_Surface* surface, ColourLayout& layout) const {
  const SDL_PixelFormat* f = surface->format;
  if (f->BytesPerPixel != 4) return false;
  layout.size = 4;
  if (!byte_of_mask(f->Rmask, layout.red) || !byte_of_mask(f->Gmask, layout.green) ||
      !byte_of_mask(f->Bmask, layout.blue))
    return false;
  // The fourth byte: alpha or unused, opaque either way.
  layout.alpha = static_cast<std::uint8_t>(6 - layout.red - layout.green - layout.blue);
  return true;
}

bool CpuPresenter::open(std::string& error) {
  // The window system's own image, not a texture of SDL's renderer, which
  // SDL would otherwise prefer: through OpenGL, the very cost this avoids.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    error = std::string("cannot get the window's surface: ") + SDL_GetError();
    return false;
  }
  if (!surface_layout(surface, layout_)) {
    error = std::string("the window's surface is ") + SDL_GetPixelFormatName(surface->format->format) +
            ", not 4 bytes a pixel of one byte a colour";
    return false;
  }
  return true;
}

void CpuPresenter::output_size(int& w, int& h) const {
  SDL_GetWindowSizeInPixels(window_, &w, &h);
}

bool CpuPresenter::draw(const PresentFrame& frame, std::string& error) {
  // A resized window gets a new surface here.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    error = std::string("cannot get the window's surface: ") + SDL_GetError();
    return false;
  }
  ColourLayout layout;
  if (!surface_layout(surface, layout)) {
    error = std::string("the window's surface became ") + SDL_GetPixelFormatName(surface->format->format);
    return false;
  }
  const bool new_layout = layout.red != layout_.red || layout.green != layout_.green || layout.blue != layout_.blue;
  layout_ = layout;
  const ScreenRect rect = picture_rect(surface->w, surface->h, frame.integer_scale);
  if (!have_plan_ || plan_.look != frame.look || plan_.surface_w != surface->w || plan_.surface_h != surface->h ||
      !(plan_.rect == rect) || new_layout) {
    plan_ = make_cpu_look_plan(frame.look, layout_, surface->w, surface->h, rect);
    have_plan_ = true;
    stale_ = true;
    border_valid_ = false;
  }
  if (frame.picture_changed || new_layout) {
    border_ = expand_picture(frame, layout_, picture_.data());
    stale_ = true;
  }
  if (surface != surface_) {
    stale_ = true;
    border_valid_ = false;
  }
  const bool overlays = frame.overlays != nullptr && !frame.overlays->empty();

  if (stale_ || overlays || had_overlays_) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
      error = std::string("cannot write to the window's surface: ") + SDL_GetError();
      return false;
    }
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    // The border only when it changed, or overlays may have been over it.
    if (!border_valid_ || border_ != border_drawn_ || overlays || had_overlays_)
      fill_cpu_border(plan_, border_, pixels, surface->pitch);
    border_drawn_ = border_;
    border_valid_ = true;
    if (frame.look == Look::crt) make_crt_picture(picture_.data(), crt_picture_.data());
    draw_cpu_look(plan_, frame.look == Look::crt ? crt_picture_.data() : picture_.data(), pixels, surface->pitch);
    if (overlays) {
      for (const OverlayImage& o : *frame.overlays)
        blend_cpu_overlay(o, layout_, surface->w, surface->h, pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    surface_ = surface;
    stale_ = false;
  }
  had_overlays_ = overlays;
  // The whole surface: handing X11 the picture's rectangle alone cost its
  // server half as much again as the whole (2.8 s against 4.2 s over 30 s of
  // play at 1920x1080 under Xvfb, bench/window_cost).
  if (SDL_UpdateWindowSurface(window_) != 0) {
    error = std::string("cannot show the window's surface: ") + SDL_GetError();
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Presenter> make_cpu_presenter(SDL_Window* window, std::string& error) {
  auto presenter = std::make_unique<CpuPresenter>(window);
  if (!presenter->open(error)) return nullptr;
  return presenter;
}

}  // namespace retrace
