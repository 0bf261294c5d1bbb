#include "platform/sdl/sdl_window.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>


// Last: Xlib's macros (None, Status, ...) would clash with names above.
#include <X11/Xlib.h>

namespace retrace {

// ---- FrameMailbox

void FrameMailbox::period_image(const PeriodImage& image) {
  std::lock_guard lock(mutex_);
  std::memcpy(pixels_.data(), image.pixels, pixels_.size());
  std::memcpy(dac_.data(), image.dac, dac_.size());
  ++posted_;
  wake_locked();
}

void FrameMailbox::wake() {
  std::lock_guard lock(mutex_);
  wake_locked();
}

void FrameMailbox::wake_locked() {
  // One queued wake is enough: the window takes whatever is newest when it
  // wakes. Pushing under the lock keeps SDL from being stopped meanwhile.
  if (wake_event_ == 0 || wake_pending_) return;
  SDL_Event event{};
  event.type = wake_event_;
  wake_pending_ = SDL_PushEvent(&event) == 1;
}

bool FrameMailbox::take(Pixels& pixels, Dac& dac, std::uint64_t& seen) {
  std::lock_guard lock(mutex_);
  wake_pending_ = false;
  if (posted_ == seen) return false;
  pixels = pixels_;
  dac = dac_;
  seen = posted_;
  return true;
}

void FrameMailbox::set_wake_event(std::uint32_t type) {
  std::lock_guard lock(mutex_);
  wake_event_ = type;
  wake_pending_ = false;
}

// ---- SdlDisplay

void SdlDisplay::start_clock() {
  start_ = Clock::now();
  last_retrace_ = 0;
  last_return_ns_ = 0;
}

void SdlDisplay::pace_retrace() {
  // On the PC the retrace came from the adapter's own clock whatever the
  // program did; here a steady clock stands in for it. A wait that begins
  // late ends at the next retrace still to come, as on the PC: the retraces
  // that passed meanwhile are counted as missed, never caught up.
  const auto since_start = [this] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
  };
  const std::int64_t next = next_retrace(since_start(), last_retrace_);
  missed_.fetch_add(static_cast<std::uint64_t>(next - last_retrace_ - 1), std::memory_order_relaxed);
  last_retrace_ = next;
  std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(retrace_deadline_ns(next)));

  const std::int64_t now = since_start();
  const std::int64_t period = now - last_return_ns_;
  last_return_ns_ = now;
  if (period > worst_ns_.load(std::memory_order_relaxed)) worst_ns_.store(period, std::memory_order_relaxed);
  total_ns_.store(now, std::memory_order_relaxed);
  retraces_.fetch_add(1, std::memory_order_relaxed);
}

RetraceStats SdlDisplay::stats() const {
  RetraceStats s;
  s.retraces = retraces_.load(std::memory_order_relaxed);
  s.missed = missed_.load(std::memory_order_relaxed);
  s.worst_period_ns = worst_ns_.load(std::memory_order_relaxed);
  if (s.retraces != 0) s.mean_period_ns = total_ns_.load(std::memory_order_relaxed) / static_cast<std::int64_t>(s.retraces);
  return s;
}

// ---- SdlWindow

bool wayland_reachable(const char* socket, const char* display, const char* runtime_dir) {
  // As libwayland-client connects: a socket handed down by the compositor,
  // or WAYLAND_DISPLAY (wayland-0 by default), which names an absolute path
  // or a socket in XDG_RUNTIME_DIR.
  if (socket != nullptr && *socket != '\0') return true;
  if (display != nullptr && display[0] == '/') return true;
  return runtime_dir != nullptr && runtime_dir[0] == '/';
}

// Xlib gives a program no way back from a lost server connection: its
// handler for that may not return. So the program ends right here, with a
// message of its own instead of Xlib's, and without the orderly shutdown that
// would need the server. The show's thread goes down with the process.
extern "C" int on_display_lost(Display*) {
  static const char message[] = "retrace: lost the display: the X server connection closed\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
  ::_exit(1);
}

namespace {
XIOErrorHandler handler_before_window = nullptr;  // put back when the window closes
bool display_lost_handler_set = false;
}  // namespace

bool SdlWindow::open(bool fullscreen, FrameMailbox& mailbox, std::string& error) {
  if (!open_window(fullscreen, error)) return false;
  mailbox_ = &mailbox;
  mailbox_->set_wake_event(wake_event_);
  return true;
}

bool SdlWindow::open(bool fullscreen, std::string& error) { return open_window(fullscreen, error); }

bool SdlWindow::open_window(bool fullscreen, std::string& error) {
  const auto fail = [&](const std::string& what) {
    error = what;
    close();
    return false;
  };
  const auto sdl_error = [](const char* what) { return std::string(what) + ": " + SDL_GetError(); };
  // The program handles SIGINT and SIGTERM itself (it must report them and
  // exit non-zero); SDL would turn them into a quiet window close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The drivers someone asked for (SDL_VIDEODRIVER), before this program
  // narrows the choice.
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const std::string requested = asked != nullptr ? asked : "";
  // Where no Wayland compositor can be reached, the Wayland library says so
  // on standard error in words of its own when SDL tries it; so SDL tries
  // every other driver in its usual order instead.
  const bool narrowed = requested.empty() && !wayland_reachable(std::getenv("WAYLAND_SOCKET"),
                                                                 std::getenv("WAYLAND_DISPLAY"),
                                                                 std::getenv("XDG_RUNTIME_DIR"));
  if (narrowed) {
    std::string others;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      const char* name = SDL_GetVideoDriver(i);
      if (name == nullptr || std::strcmp(name, "wayland") == 0) continue;
      if (!others.empty()) others += ',';
      others += name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, others.c_str());
  }
  const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
  // Only this start is narrowed; a later one looks at the environment afresh.
  if (narrowed) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!started) return fail(SDL_GetError());
  sdl_started_ = true;
  // With no display SDL falls back to drivers that draw into memory only. A
  // window nobody sees is no window, unless someone asked for exactly that.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      requested.find(driver) == std::string::npos) {
    return fail("no X11 or Wayland display answers");
  }
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
    handler_before_window = XSetIOErrorHandler(on_display_lost);
    display_lost_handler_set = true;
  }

  // Three times the picture's 320 columns at 4:3 where the desktop has room,
  // twice where it has not.
  int width = 960, height = 720;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && (usable.w < width || usable.h < height)) {
    width = 640;
    height = 480;
  }
  // Hidden until the renderer is made: making it may replace the window.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  SDL_DisplayMode desktop;
  if (fullscreen) {
    // The desktop's own mode, not a mode switch: the picture is letterboxed
    // into whatever the monitor runs at. The window starts at the desktop's
    // size too, so it covers the screen even where no window manager
    // carries out the fullscreen request.
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
      width = desktop.w;
      height = desktop.h;
    }
  }
  window_ = SDL_CreateWindow("retrace", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (window_ == nullptr) return fail(sdl_error("cannot open a window"));
  SDL_SetWindowMinimumSize(window_, 160, 120);
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);

  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);  // any, even software
  if (renderer_ == nullptr) return fail(sdl_error("cannot create a renderer"));
  SDL_RendererInfo info;
  vsync_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  if (!make_texture()) return fail(sdl_error("cannot create the picture texture"));
  SDL_ShowWindow(window_);

  wake_event_ = SDL_RegisterEvents(1);
  if (wake_event_ == static_cast<std::uint32_t>(-1)) return fail(sdl_error("cannot register an event"));
  dirty_ = true;
  return true;
}

bool SdlWindow::make_texture() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STREAMING, 320, 200);
  if (texture_ == nullptr) return false;
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  return true;
}

void SdlWindow::close() {
  // First stop the show's thread from pushing events into a queue that is
  // about to go away.
  if (mailbox_ != nullptr) mailbox_->set_wake_event(0);
  mailbox_ = nullptr;
  wake_event_ = 0;
  for (OverlaySlot& slot : overlay_slots_)
    if (slot.texture != nullptr) SDL_DestroyTexture(slot.texture);
  overlay_slots_.clear();
  overlays_.clear();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (sdl_started_) SDL_Quit();
  sdl_started_ = false;
  if (display_lost_handler_set) XSetIOErrorHandler(handler_before_window);
  display_lost_handler_set = false;
}

namespace {

// Keys that put nothing into the PC's keyboard buffer when pressed alone.
bool is_modifier(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_SCROLLLOCK:
    case SDL_SCANCODE_MODE:
      return true;
    default:
      return false;
  }
}

}  // namespace

SdlWindow::Input SdlWindow::pump(int timeout_ms) {
  Input input;
  if (window_ == nullptr) return input;
  SDL_Event event;
  bool have = SDL_WaitEventTimeout(&event, timeout_ms) == 1;
  for (; have; have = SDL_PollEvent(&event) == 1) {
    switch (event.type) {
      case SDL_QUIT:
        input.closed = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.closed = true;
        else dirty_ = true;  // resized, exposed, restored: draw again
        break;
      case SDL_KEYDOWN:
        // Held keys repeat into the buffer as the PC's typematic did; a
        // modifier alone is no key press there.
        if (!is_modifier(event.key.keysym.scancode)) ++input.keys;
        break;
      case SDL_RENDER_TARGETS_RESET:
        dirty_ = true;
        break;
      case SDL_RENDER_DEVICE_RESET:
        // The renderer lost its textures: the picture texture is made anew.
        if (!make_texture()) {
          error_ = std::string("the display was reset and the picture cannot be remade: ") + SDL_GetError();
          input.lost = true;
        }
        dirty_ = true;
        break;
      default:
        break;  // the mailbox's wake event and everything else
    }
  }
  if (mailbox_ != nullptr && mailbox_->take(pixels_, dac_, seen_)) dirty_ = true;
  if (dirty_ && !input.lost && !draw()) input.lost = true;
  return input;
}

namespace {

Key key_of(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::a) + (code - SDLK_a));
  switch (code) {
    case SDLK_SPACE: return Key::space;
    case SDLK_PERIOD: return Key::period;
    case SDLK_COMMA: return Key::comma;
    case SDLK_RIGHT: return Key::right;
    case SDLK_LEFT: return Key::left;
    case SDLK_HOME: return Key::home;
    case SDLK_END: return Key::end;
    case SDLK_PAGEDOWN: return Key::page_down;
    case SDLK_PAGEUP: return Key::page_up;
    case SDLK_RIGHTBRACKET: return Key::right_bracket;
    case SDLK_LEFTBRACKET: return Key::left_bracket;
    case SDLK_BACKSPACE: return Key::backspace;
    case SDLK_TAB: return Key::tab;
    case SDLK_ESCAPE: return Key::escape;
    default: return Key::other;
  }
}

}  // namespace

SdlWindow::Input SdlWindow::poll(int timeout_ms, std::vector<WindowEvent>& events) {
  Input input;
  if (window_ == nullptr) return input;
  // Mouse positions come in window coordinates; overlays are placed in
  // drawable pixels, which differ on high-DPI screens.
  int window_w = 1, window_h = 1, drawable_w = 1, drawable_h = 1;
  SDL_GetWindowSize(window_, &window_w, &window_h);
  drawable_size(drawable_w, drawable_h);
  const auto to_drawable = [&](int x, int y, WindowEvent& e) {
    e.x = window_w > 0 ? x * drawable_w / window_w : x;
    e.y = window_h > 0 ? y * drawable_h / window_h : y;
  };
  SDL_Event event;
  bool have = SDL_WaitEventTimeout(&event, timeout_ms) == 1;
  for (; have; have = SDL_PollEvent(&event) == 1) {
    WindowEvent e;
    switch (event.type) {
      case SDL_QUIT:
        input.closed = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          input.closed = true;
        } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
          e.kind = WindowEvent::Kind::mouse_left;
          events.push_back(e);
        } else {
          dirty_ = true;
        }
        break;
      case SDL_KEYDOWN:
        if (is_modifier(event.key.keysym.scancode)) break;
        e.kind = WindowEvent::Kind::key;
        e.key = key_of(event.key.keysym.sym);
        e.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
        e.repeat = event.key.repeat != 0;
        events.push_back(e);
        break;
      case SDL_MOUSEMOTION:
        e.kind = WindowEvent::Kind::mouse_move;
        to_drawable(event.motion.x, event.motion.y, e);
        events.push_back(e);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT) break;
        e.kind = event.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Kind::mouse_down : WindowEvent::Kind::mouse_up;
        to_drawable(event.button.x, event.button.y, e);
        events.push_back(e);
        break;
      case SDL_MOUSEWHEEL:
        e.kind = WindowEvent::Kind::wheel;
        e.wheel = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (e.wheel != 0) events.push_back(e);
        break;
      case SDL_RENDER_TARGETS_RESET:
        dirty_ = true;
        break;
      case SDL_RENDER_DEVICE_RESET:
        if (!make_texture()) {
          error_ = std::string("the display was reset and the picture cannot be remade: ") + SDL_GetError();
          input.lost = true;
        }
        for (OverlaySlot& slot : overlay_slots_) slot.serial = 0;  // their textures went too
        dirty_ = true;
        break;
      default:
        break;
    }
  }
  return input;
}

bool SdlWindow::draw_if_needed() { return !dirty_ || draw(); }

void SdlWindow::set_picture(const std::uint8_t* pixels, const std::uint8_t* dac) {
  std::memcpy(pixels_.data(), pixels, pixels_.size());
  std::memcpy(dac_.data(), dac, dac_.size());
  dirty_ = true;
}

void SdlWindow::set_overlays(const std::vector<OverlayImage>& overlays) {
  overlays_ = overlays;
  dirty_ = true;
}

void SdlWindow::set_fullscreen(bool on) {
  if (window_ == nullptr) return;
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  dirty_ = true;
}

bool SdlWindow::fullscreen() const {
  return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindow::set_cursor_visible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void SdlWindow::drawable_size(int& width, int& height) const {
  width = height = 0;
  if (renderer_ != nullptr && SDL_GetRendererOutputSize(renderer_, &width, &height) == 0) return;
  if (window_ != nullptr) SDL_GetWindowSize(window_, &width, &height);
}

void SdlWindow::wake() const {
  if (wake_event_ == 0) return;
  SDL_Event event{};
  event.type = wake_event_;
  SDL_PushEvent(&event);
}

bool SdlWindow::draw_overlays() {
  if (overlay_slots_.size() < overlays_.size()) overlay_slots_.resize(overlays_.size());
  for (std::size_t i = 0; i < overlays_.size(); ++i) {
    const OverlayImage& o = overlays_[i];
    OverlaySlot& slot = overlay_slots_[i];
    if (o.w <= 0 || o.h <= 0 || o.rgba == nullptr) continue;
    if (slot.texture == nullptr || slot.w != o.w || slot.h != o.h) {
      if (slot.texture != nullptr) SDL_DestroyTexture(slot.texture);
      slot.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, o.w, o.h);
      if (slot.texture == nullptr) {
        error_ = std::string("cannot draw over the picture: ") + SDL_GetError();
        return false;
      }
      SDL_SetTextureBlendMode(slot.texture, SDL_BLENDMODE_BLEND);
      slot.w = o.w;
      slot.h = o.h;
      slot.serial = 0;
    }
    if (slot.serial != o.serial || o.serial == 0) {
      SDL_UpdateTexture(slot.texture, nullptr, o.rgba, o.w * 4);
      slot.serial = o.serial;
    }
    const SDL_Rect target{o.x, o.y, o.w, o.h};
    if (SDL_RenderCopy(renderer_, slot.texture, nullptr, &target) != 0) {
      error_ = std::string("cannot draw over the picture: ") + SDL_GetError();
      return false;
    }
  }
  return true;
}

bool SdlWindow::draw() {
  std::uint32_t bgra[colour_entries];
  convert_colour_table(dac_.data(), bgra_layout, reinterpret_cast<std::uint8_t*>(bgra));
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) != 0) {
    error_ = std::string("cannot draw the picture: ") + SDL_GetError();
    return false;
  }
  for (int y = 0; y < 200; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) + y * pitch);
    const std::uint8_t* indices = pixels_.data() + y * 320;
    for (int x = 0; x < 320; ++x) row[x] = bgra[indices[x]];
  }
  SDL_UnlockTexture(texture_);

  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    error_ = std::string("cannot read the window size: ") + SDL_GetError();
    return false;
  }
  // The bars show colour 0, as the border of a VGA monitor did.
  const auto* border = reinterpret_cast<const std::uint8_t*>(&bgra[0]);
  SDL_SetRenderDrawColor(renderer_, border[2], border[1], border[0], 255);
  SDL_RenderClear(renderer_);
  const ScreenRect r = letterbox_rect(width, height);
  const SDL_Rect target{r.x, r.y, r.w, r.h};
  if (SDL_RenderCopy(renderer_, texture_, nullptr, &target) != 0) {
    error_ = std::string("cannot draw the picture: ") + SDL_GetError();
    return false;
  }
  if (!draw_overlays()) return false;
  SDL_RenderPresent(renderer_);  // waits for the monitor's blank where vsync is on
  dirty_ = false;
  return true;
}

}  // namespace retrace
