// The window drawn with SDL's renderer, where neither OpenGL nor the window's
// own surface can be had. It has no shaders, so the looks are only
// approximated, with what its scaling offers (the other drawers, the page's
// among them, are held to the processor's drawing, looks/look_cpu.h; this one
// is not):
// - pixels: nearest neighbour, as the renderer always drew;
// - sharp:  the picture first enlarged by whole numbers into a texture
//           (nearest), then that scaled linearly to the rectangle: rows and
//           columns even to about a tenth of a screen pixel, edges up to two
//           screen pixels soft (without render targets: pixels);
// - crt:    drawn as sharp; the renderer has nothing to draw beam lines with
//           at this cost.

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/screen_geometry.h"
#include "window/overlay_textures.h"
#include "window/presenter.h"

namespace retrace {

namespace {

class SdlPresenter : public Presenter {
 public:
  explicit SdlPresenter(SDL_Window* window) : window_(window) {}
  ~SdlPresenter() override;

  bool open(std::string& error);
  bool draw(const PresentFrame& frame, std::string& error) override;
  void output_size(int& w, int& h) const override;
  const std::string& description() const override { return description_; }
  bool remake(std::string& error) override;
  bool wait_for_refresh(bool on) override { return SDL_RenderSetVSync(renderer_, on ? 1 : 0) == 0 && on; }

 private:
  bool make_picture_texture();
  void release_textures();
  bool draw_overlays(const std::vector<OverlayImage>& overlays, std::string& error);

  SDL_Window* window_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;
  SDL_Texture* enlarged_ = nullptr;  // the sharp look's whole-number enlargement
  int enlarged_w_ = 0, enlarged_h_ = 0;
  // Set by a new picture or a new enlarged_ texture, cleared once the enlargement is drawn. It
  // stays set while the pixels look is shown, so a picture that changed meanwhile is enlarged when
  // another look returns.
  bool enlarged_stale_ = true;
  std::vector<std::uint8_t> picture_pixels_ = std::vector<std::uint8_t>(picture_columns * picture_rows * 4);
  // Kept because every draw clears with it, while expand_picture runs only for changed pictures.
  std::uint32_t border_ = 0;  // colour 0, bytes B, G, R, A
  OverlayTextures<SDL_Texture*> overlay_textures_;
  std::string description_;
};

SdlPresenter::~SdlPresenter() {
  // Textures go first: SDL_DestroyRenderer frees the renderer's textures itself, which would leave
  // these handles dangling.
  release_textures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
}

void SdlPresenter::release_textures() {
  overlay_textures_.release_all([](SDL_Texture* t) { SDL_DestroyTexture(t); });
  if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  enlarged_ = picture_ = nullptr;
  // With the handle null and the size zero, the next draw that needs the enlargement makes it
  // again and marks it stale.
  enlarged_w_ = enlarged_h_ = 0;
}

bool SdlPresenter::open(std::string& error) {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);  // any, even software
  if (renderer_ == nullptr) {
    error = std::string("cannot create a renderer: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    description_ = std::string("SDL renderer (") + info.name + ")";
  } else {
    description_ = "SDL renderer";
  }
  // On failure the renderer stays in renderer_ for the destructor to free.
  if (!make_picture_texture()) {
    error = std::string("cannot create the picture texture: ") + SDL_GetError();
    return false;
  }
  return true;
}

bool SdlPresenter::make_picture_texture() {
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STREAMING, picture_columns,
                               picture_rows);
  if (picture_ == nullptr) return false;
  // Nearest keeps pixel edges hard both in the pixels look and in the copy into enlarged_.
  SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
  return true;
}

// Keeps the renderer and replaces only textures. The new picture texture has no content until a
// draw with picture_changed set; overlays upload again by themselves, since their entries went
// with their serials.
bool SdlPresenter::remake(std::string& error) {
  release_textures();
  if (make_picture_texture()) return true;
  error = std::string("the display was reset and the picture cannot be remade: ") + SDL_GetError();
  return false;
}

void SdlPresenter::output_size(int& w, int& h) const {
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) w = h = 0;
}

bool SdlPresenter::draw(const PresentFrame& frame, std::string& error) {
  const auto fail = [&](const char* what) {
    error = std::string(what) + ": " + SDL_GetError();
    return false;
  };
  if (frame.picture_changed) {
    // Bytes B, G, R, A: the texture's BGRA32.
    border_ = expand_picture(frame, bgra_layout, picture_pixels_.data());
    if (SDL_UpdateTexture(picture_, nullptr, picture_pixels_.data(), picture_columns * 4) != 0)
      return fail("cannot draw the picture");
    enlarged_stale_ = true;
  }
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return fail("cannot read the window size");
  const ScreenRect r = picture_rect(width, height, frame.integer_scale);
  const SDL_Rect target{r.x, r.y, r.w, r.h};

  // Whole-number enlargement first, for the looks that keep pixels even.
  SDL_Texture* source = picture_;
  if (frame.look != Look::pixels && SDL_RenderTargetSupported(renderer_)) {
    // The largest whole multiple that fits, at least 1: a 1000x625 rectangle gives 3 and 3, so
    // 960x600, leaving the linear step a stretch of about 1.04. A 300 wide rectangle divides to 0,
    // and max keeps the width at 320.
    const int ew = picture_columns * std::max(1, r.w / picture_columns);
    const int eh = picture_rows * std::max(1, r.h / picture_rows);
    if (enlarged_ == nullptr || ew != enlarged_w_ || eh != enlarged_h_) {
      if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
      enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_TARGET, ew, eh);
      if (enlarged_ == nullptr) return fail("cannot create the enlarged picture");
      SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
      enlarged_w_ = ew;
      enlarged_h_ = eh;
      enlarged_stale_ = true;
    }
    if (enlarged_stale_) {
      // The target must return to the window here, or the clear and copies below would land in
      // enlarged_.
      if (SDL_SetRenderTarget(renderer_, enlarged_) != 0 || SDL_RenderCopy(renderer_, picture_, nullptr, nullptr) != 0 ||
          SDL_SetRenderTarget(renderer_, nullptr) != 0)
        return fail("cannot enlarge the picture");
      enlarged_stale_ = false;
    }
    source = enlarged_;
  }

  const auto* border = reinterpret_cast<const std::uint8_t*>(&border_);
  // Picking bytes by the layout's positions, not by shifts, gives the same colour on either byte
  // order.
  SDL_SetRenderDrawColor(renderer_, border[bgra_layout.red], border[bgra_layout.green], border[bgra_layout.blue], 255);
  SDL_RenderClear(renderer_);
  if (SDL_RenderCopy(renderer_, source, nullptr, &target) != 0) return fail("cannot draw the picture");
  // An empty list still goes through draw_overlays, which then releases the textures of overlays
  // shown before.
  static const std::vector<OverlayImage> no_overlays;
  if (!draw_overlays(frame.overlays != nullptr ? *frame.overlays : no_overlays, error)) return false;
  SDL_RenderPresent(renderer_);  // waits for the monitor's blank where vsync is on
  return true;
}

bool SdlPresenter::draw_overlays(const std::vector<OverlayImage>& overlays, std::string& error) {
  // All unchanged overlays claim their textures before the loop, so a changed one early in the
  // list cannot overwrite a same-sized texture that a later one still shows.
  const auto slots = overlay_textures_.claim_unchanged(overlays);
  for (std::size_t i = 0; i < overlays.size(); ++i) {
    const OverlayImage& o = overlays[i];
    if (o.w <= 0 || o.h <= 0 || o.rgba == nullptr) continue;
    auto* slot = slots[i];
    if (slot == nullptr) {
      slot = overlay_textures_.claim_free(o.w, o.h);
      if (slot == nullptr) {
        slot = &overlay_textures_.add(o.w, o.h);
        slot->texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, o.w, o.h);
        if (slot->texture == nullptr) {
          error = std::string("cannot create an overlay: ") + SDL_GetError();
          return false;
        }
        SDL_SetTextureBlendMode(slot->texture, SDL_BLENDMODE_BLEND);  // straight alpha
        SDL_SetTextureScaleMode(slot->texture, SDL_ScaleModeNearest);
      }
      // claim_unchanged compares this on the next draw; an overlay with serial 0 never matches, so
      // it uploads every time.
      slot->serial = o.serial;
      if (SDL_UpdateTexture(slot->texture, nullptr, o.rgba, o.w * 4) != 0) {
        error = std::string("cannot draw an overlay: ") + SDL_GetError();
        return false;
      }
      ++overlay_uploads_;
    }
    const SDL_Rect place{o.x, o.y, o.w, o.h};
    SDL_RenderCopy(renderer_, slot->texture, nullptr, &place);
  }
  // Last, because erasing entries moves the others and invalidates the slot pointers.
  overlay_textures_.release_unclaimed([](SDL_Texture* t) { SDL_DestroyTexture(t); });
  return true;
}

}  // namespace

std::unique_ptr<Presenter> make_sdl_presenter(SDL_Window* window, std::string& error) {
  // If open() fails, the presenter is destroyed on return and frees whatever it had made.
  auto presenter = std::make_unique<SdlPresenter>(window);
  if (!presenter->open(error)) return nullptr;
  return presenter;
}

}  // namespace retrace
