#include "window/sdl_window.h"

#include <SDL.h>
#ifndef _WIN32
#include <dirent.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "window/display_mode_choice.h"

// Last: Xlib's macros (None, Status, ...) would clash with names above.
// On Windows SDL speaks to the system itself, and none of X's handling
// below is needed.
#ifndef _WIN32
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#define RETRACE_X11 1
#endif

namespace retrace {

// ---- SdlWindow

bool wayland_reachable(const char* socket, const char* display, const char* runtime_dir) {
  // As libwayland-client connects: a socket handed down by the compositor,
  // or WAYLAND_DISPLAY (wayland-0 by default), which names an absolute path
  // or a socket in XDG_RUNTIME_DIR.
  if (socket != nullptr && *socket != '\0') return true;
  if (display != nullptr && display[0] == '/') return true;
  return runtime_dir != nullptr && runtime_dir[0] == '/';
}

#ifdef RETRACE_X11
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
XErrorHandler error_handler_before_window = nullptr;  // the same
bool error_handler_set = false;

// SDL wakes a window that waits for events, from whichever thread pushes one,
// with an event sent on a connection of its own. One sent just as the window
// is destroyed can reach the server after the window has gone, and the
// server answers BadWindow; SDL leaves that error to the program, and Xlib's
// default handler would end the program with a report. Nothing is lost: the
// window it was to wake is gone. This program sends no events of its own, so
// only that error is dropped; every other goes to the handler before.
// It is set before SDL starts: SDL keeps the handler it finds, and puts it
// back just before it closes its connections, which is where such an error
// is read.
extern "C" int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return error_handler_before_window != nullptr ? error_handler_before_window(display, error) : 0;
}

// Whether the machine has a graphics device that OpenGL could draw with: a
// DRM node (Mesa's drivers, virtual machines' GPUs), NVIDIA's own, or the
// one Windows lends its Linux subsystem. Without one OpenGL can only be
// drawn in software, and finding that out by making a context would cost
// the first picture some 70 ms.
bool graphics_device_present() {
  if (access("/dev/nvidia0", F_OK) == 0 || access("/dev/dxg", F_OK) == 0) return true;
  DIR* dri = opendir("/dev/dri");
  if (dri == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dri)) {
    if (std::strncmp(entry->d_name, "card", 4) == 0 || std::strncmp(entry->d_name, "renderD", 7) == 0) found = true;
  }
  closedir(dri);
  return found;
}
}  // namespace
#else
namespace {
// A Windows machine always has a display driver; whether OpenGL is drawn
// in software there, the context's renderer tells (looks/renderer_choice.h).
bool graphics_device_present() { return true; }
}  // namespace
#endif

bool SdlWindow::open(bool fullscreen, PictureMailbox& mailbox, std::string& error) {
  if (!open_window(fullscreen, error)) return false;
  mailbox_ = &mailbox;
  // One queued event is enough: the window takes whatever is newest when it
  // wakes. The mailbox pushes it under its lock, so that close() cannot stop
  // SDL meanwhile.
  mailbox_->set_wake([type = wake_event_] {
    SDL_Event event{};
    event.type = type;
    return SDL_PushEvent(&event) == 1;
  });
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
#ifdef RETRACE_X11
  if (!error_handler_set) {
    error_handler_before_window = XSetErrorHandler(on_x_error);
    error_handler_set = true;
  }
#endif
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
#ifdef RETRACE_X11
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
    handler_before_window = XSetIOErrorHandler(on_display_lost);
    display_lost_handler_set = true;
    // X's own events, for the keys already down when the window opens or
    // gets the focus (from_held_key).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    focus_keys_due_ = true;
    held_keys_ = {};
  }
#endif

  // Three times the picture's 320 columns at 4:3 where the desktop has room,
  // twice where it has not.
  int width = 960, height = 720;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && (usable.w < width || usable.h < height)) {
    width = 640;
    height = 480;
  }
  // Fullscreen, the window starts at the desktop's size too, so that it
  // covers the screen even where no window manager carries out the request.
  SDL_DisplayMode desktop;
  if (fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    width = desktop.w;
    height = desktop.h;
  }
  if (!make_presenter(fullscreen, width, height, error)) return fail(error);
  SDL_SetWindowMinimumSize(window_, 160, 120);
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
  if (fullscreen && refresh_multiple_) apply_fullscreen(true);
  SDL_ShowWindow(window_);
  // --sync free presents at once; the others wait for the refresh where the
  // presenter can, and keep to the display's rate themselves where not.
  presenter_waits_ = presenter_->wait_for_refresh(sync_ != SyncMode::free);
  refresh_changed();

  wake_event_ = SDL_RegisterEvents(1);
  if (wake_event_ == static_cast<std::uint32_t>(-1)) return fail(sdl_error("cannot register an event"));
  dirty_ = true;
  return true;
}

bool SdlWindow::make_presenter(bool fullscreen, int width, int height, std::string& error) {
  // Hidden until the presenter is made: making it may replace the window.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (fullscreen) {
    // The desktop's own mode, not a mode switch: the picture is letterboxed
    // into whatever the monitor runs at.
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  const auto open_plain = [&] {
    window_ = SDL_CreateWindow("retrace", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window_ == nullptr) error = std::string("cannot open a window: ") + SDL_GetError();
    return window_ != nullptr;
  };
  std::string why_not_gl;
  const bool no_device = renderer_choice_ == RendererChoice::automatic && !graphics_device_present();
  if (no_device) drawer_reason_ = "no graphics device for OpenGL to draw with (/dev/dri), so it would be drawn in software";
  if (!sdl_renderer_only_ && renderer_choice_ != RendererChoice::cpu && !no_device) {
    // Nothing but colour: no depth or stencil buffer to allocate and clear.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    window_ = SDL_CreateWindow("retrace", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               flags | SDL_WINDOW_OPENGL);
    std::string software;
    const bool take_software = renderer_choice_ == RendererChoice::gl;
    if (window_ != nullptr) presenter_ = make_gl_presenter(window_, take_software, why_not_gl, software);
    else why_not_gl = SDL_GetError();
    if (presenter_ != nullptr) {
      drawer_reason_ = take_software ? "--renderer gl" : "OpenGL is drawn by the graphics hardware";
      return true;
    }
    // Another presenter then gets a window of its own: one made for OpenGL
    // may not take another kind of drawing.
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (!software.empty()) drawer_reason_ = why_not_gl + "; --renderer gl to use it";
    else
      std::fprintf(stderr, "retrace: no OpenGL 3.3 or OpenGL ES 3.0 for the window (%s); the processor draws the "
                   "looks\n", why_not_gl.c_str());
  }
  if (!sdl_renderer_only_) {
    if (!open_plain()) return false;
    std::string why_not;
    presenter_ = make_cpu_presenter(window_, why_not);
    if (presenter_ != nullptr) {
      if (renderer_choice_ == RendererChoice::cpu) drawer_reason_ = "--renderer cpu";
      else if (drawer_reason_.empty()) drawer_reason_ = "no OpenGL (" + why_not_gl + ")";
      return true;
    }
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    std::fprintf(stderr, "retrace: the processor cannot draw into the window (%s); drawing with SDL's renderer, "
                 "where the crt look shows as sharp\n", why_not.c_str());
    drawer_reason_ = "the processor cannot draw into the window (" + why_not + ")";
  } else {
    drawer_reason_ = "asked for";
  }
  if (!open_plain()) return false;
  presenter_ = make_sdl_presenter(window_, error);
  return presenter_ != nullptr;
}

void SdlWindow::set_look(Look look) {
  look_ = look;
  dirty_ = true;
}

void SdlWindow::set_integer_scale(bool on) {
  integer_scale_ = on;
  dirty_ = true;
}

ScreenRect SdlWindow::picture_rect() const {
  int w = 0, h = 0;
  drawable_size(w, h);
  return retrace::picture_rect(w, h, integer_scale_);
}

void SdlWindow::close() {
  // First stop the show's thread from pushing events into a queue that is
  // about to go away.
  if (mailbox_ != nullptr) mailbox_->set_wake(nullptr);
  mailbox_ = nullptr;
  wake_event_ = 0;
  overlays_.clear();
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdl_started_) SDL_Quit();
  sdl_started_ = false;
#ifdef RETRACE_X11
  if (display_lost_handler_set) XSetIOErrorHandler(handler_before_window);
  display_lost_handler_set = false;
  // After SDL_Quit, which reads what its connections still had to say.
  if (error_handler_set) XSetErrorHandler(error_handler_before_window);
  error_handler_set = false;
#endif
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

// A key held down before the window had the focus (q, say, as the program
// was started) is no press: SDL, not knowing it was down, would give its
// first repeat as one. X follows the window's opening (the pointer coming
// in, or the focus, whichever is first) and each focus with the keys down
// at that moment (KeymapNotify; asking later would take a key pressed since
// for a held one), and each key event's key code comes first as X's own
// event; on Wayland a key held before has no repeats here at all.
bool SdlWindow::from_held_key(const SDL_Event& event) {
  switch (event.type) {
#ifdef RETRACE_X11
    case SDL_SYSWMEVENT: {
      if (event.syswm.msg->subsystem != SDL_SYSWM_X11) return true;
      const XEvent& x = event.syswm.msg->msg.x11.event;
      if (x.type == FocusIn) {
        focus_keys_due_ = true;
      } else if (x.type == KeymapNotify && focus_keys_due_) {  // not each time the pointer comes in
        focus_keys_due_ = false;
        for (std::size_t k = 0; k < held_keys_.size(); ++k)
          held_keys_[k] = (x.xkeymap.key_vector[k / 8] >> (k % 8)) & 1;
      } else if (x.type == KeyPress) {
        next_key_held_ = held_keys_[x.xkey.keycode & 0xFF];
      } else if (x.type == KeyRelease) {
        held_keys_[x.xkey.keycode & 0xFF] = false;
      }
      return true;
    }
#endif
    case SDL_KEYDOWN:
      text_held_ = next_key_held_;
      next_key_held_ = false;
      return text_held_;
    case SDL_TEXTINPUT: {
      const bool held = text_held_;
      text_held_ = false;
      return held;
    }
    default:
      return false;
  }
}

SdlWindow::Input SdlWindow::pump(int timeout_ms) {
  Input input;
  if (window_ == nullptr) return input;
  SDL_Event event;
  bool have = wait_event(timeout_ms, event);
  for (; have; have = SDL_PollEvent(&event) == 1) {
    if (from_held_key(event)) continue;
    switch (event.type) {
      case SDL_QUIT:
        input.closed = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.closed = true;
        else dirty_ = true;  // resized, exposed, restored: draw again
        if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) refresh_changed();
        break;
      case SDL_KEYDOWN:
        // Held keys repeat into the buffer as the PC's typematic did; a
        // modifier alone is no key press there.
        if (!is_modifier(event.key.keysym.scancode)) ++input.keys;
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        renderer_reset(event.type == SDL_RENDER_DEVICE_RESET, input);
        break;
      default:
        break;  // the mailbox's wake event and everything else
    }
  }
  if (!input.lost && !present_due()) input.lost = input.draw_failed = true;
  return input;
}

namespace {

Key key_of(SDL_Keycode code) {
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::f1) + (code - SDLK_F1));
  switch (code) {
    case SDLK_SPACE: return Key::space;
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::enter;
    case SDLK_TAB: return Key::tab;
    case SDLK_BACKSPACE: return Key::backspace;
    case SDLK_ESCAPE: return Key::escape;
    case SDLK_RIGHT: return Key::right;
    case SDLK_LEFT: return Key::left;
    case SDLK_UP: return Key::up;
    case SDLK_DOWN: return Key::down;
    case SDLK_HOME: return Key::home;
    case SDLK_END: return Key::end;
    case SDLK_PAGEDOWN: return Key::page_down;
    case SDLK_PAGEUP: return Key::page_up;
    default: return Key::other;
  }
}

// The characters of a text input event's UTF-8, one at a time.
bool next_character(const char*& at, char32_t& c) {
  const auto byte = [&](int i) { return static_cast<unsigned char>(at[i]); };
  if (byte(0) == 0) return false;
  int length = 1;
  if (byte(0) < 0x80) c = byte(0);
  else if ((byte(0) & 0xE0) == 0xC0) c = byte(0) & 0x1F, length = 2;
  else if ((byte(0) & 0xF0) == 0xE0) c = byte(0) & 0x0F, length = 3;
  else c = byte(0) & 0x07, length = 4;
  for (int i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {  // cut short: skip what there is
      at += i;
      c = 0xFFFD;
      return true;
    }
    c = c << 6 | (byte(i) & 0x3F);
  }
  at += length;
  return true;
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
  if (!SDL_IsTextInputActive()) SDL_StartTextInput();  // characters as typed, on any layout
  SDL_Event event;
  bool have = wait_event(timeout_ms, event);
  for (; have; have = SDL_PollEvent(&event) == 1) {
    if (from_held_key(event)) continue;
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
          if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) refresh_changed();
        }
        break;
      case SDL_KEYDOWN: {
        if (is_modifier(event.key.keysym.scancode)) break;
        const SDL_Keymod mod = static_cast<SDL_Keymod>(event.key.keysym.mod);
        e.kind = WindowEvent::Kind::key;
        e.key = key_of(event.key.keysym.sym);
        e.shift = (mod & KMOD_SHIFT) != 0;
        e.ctrl = (mod & KMOD_CTRL) != 0;
        e.alt = (mod & KMOD_LALT) != 0;  // AltGr (right Alt) makes characters
        e.meta = (mod & KMOD_GUI) != 0;
        e.repeat = event.key.repeat != 0;
        // The text event that follows a key that types a character carries
        // no repeat flag of its own: it takes the key's.
        text_repeat_ = e.repeat;
        events.push_back(e);
        break;
      }
      case SDL_TEXTINPUT: {
        const char* at = event.text.text;
        WindowEvent t;
        t.kind = WindowEvent::Kind::text;
        t.repeat = text_repeat_;
        // Space comes as its key already.
        while (next_character(at, t.character))
          if (t.character != U' ') events.push_back(t);
        break;
      }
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
        // Ctrl or Meta with the wheel is a zoom elsewhere; the player leaves it alone.
        e.ctrl = (SDL_GetModState() & KMOD_CTRL) != 0;
        e.meta = (SDL_GetModState() & KMOD_GUI) != 0;
        if (e.wheel != 0) events.push_back(e);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        renderer_reset(event.type == SDL_RENDER_DEVICE_RESET, input);
        break;
      default:
        break;
    }
  }
  return input;
}

void SdlWindow::renderer_reset(bool device, Input& input) {
  // A device reset takes every texture, the overlays' too; a targets reset
  // only what was drawn into them (the enlarged picture).
  if (device && !presenter_->remake(error_)) input.lost = true;
  picture_changed_ = dirty_ = true;
}

bool SdlWindow::draw_if_needed() { return present_due(); }

void SdlWindow::add_picture(const TimelineEntry& entry, const std::uint8_t* pixels, const std::uint8_t* dac) {
  TimelineEntry e = entry;
  if (const TimedPicture* newest = history_.newest(); newest != nullptr && e.id <= newest->entry.id)
    e.id = newest->entry.id + 1;
  next_id_ = e.id + 1;
  history_.add(e, pixels, dac);
  report_.entry_due(e);
  held_mix_.count = 0;
}

void SdlWindow::show_mix(const std::vector<BlendPart>& parts) {
  RefreshPlan mix;
  for (const BlendPart& part : parts) {
    if (mix.count == max_refresh_shares) break;
    add_picture(TimelineEntry{next_id_, 0, now_ns(), false}, part.pixels, part.dac);
    mix.shares[mix.count++] = RefreshShare{history_.newest()->entry, part.weight};
  }
  timeline_rate_ = 0;
  held_mix_ = mix;
  dirty_ = true;
}

void SdlWindow::set_picture(const std::uint8_t* pixels, const std::uint8_t* dac) {
  timeline_rate_ = 0;
  add_picture(TimelineEntry{next_id_, 0, now_ns(), false}, pixels, dac);
}

std::int64_t SdlWindow::now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SdlWindow::refresh_changed() {
  if (window_ == nullptr) return;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const double reported = SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.refresh_rate : 0;
  const std::int64_t now = now_ns();
  meter_.reset(reported, presenter_waits_, now);
  next_refresh_ns_ = now;
  presented_ = false;
}

bool SdlWindow::wait_event(int timeout_ms, SDL_Event& event) {
  int limit = timeout_ms;
  if (history_.size() > 0 && sync_ != SyncMode::free) {
    const std::int64_t until = next_refresh_ns_ - now_ns();
    limit = std::min<std::int64_t>(limit, std::max<std::int64_t>(0, until / 1'000'000));
  }
  if (dirty_ && (sync_ == SyncMode::free || timeline_rate_ == 0)) limit = 0;
  return SDL_WaitEventTimeout(&event, limit) == 1;
}


bool SdlWindow::present_due() {
  if (window_ == nullptr) return true;
  if (mailbox_ != nullptr) {
    // Watching: every period the show has posted since, due on the grid.
    mailbox_->take_each(
        [&](const MailboxPicture& p) {
          add_picture(TimelineEntry{p.period, p.period, p.due_ns, true}, p.pixels.data(), p.dac.data());
        },
        seen_);
  }
  if (history_.size() == 0) {
    // Nothing to show yet but the border.
    if (!dirty_) return true;
    if (!draw()) return false;
    report_.presented(RefreshPlan{}, now_ns(), 1);
    return true;
  }
  const bool playing = timeline_rate_ > 0;
  const double period = meter_.period_ns();
  std::int64_t now = now_ns();
  // When the refresh this draw is for begins on the screen.
  std::int64_t begins = now;
  if (sync_ == SyncMode::free) {
    if (shown_any_ && history_.newest()->entry.id == shown_.main().entry.id && !dirty_) return true;
  } else if (now < next_refresh_ns_) {
    const std::int64_t early = next_refresh_ns_ - now;
    if (!playing && dirty_) {
      // Paused: what changed shows at once.
    } else if (early > 1'500'000) {
      return true;  // the wait before the next pump or poll ends it
    } else {
      // The last millisecond or so by the steady clock: the event wait
      // counts in whole milliseconds.
      std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next_refresh_ns_)));
      now = std::max(now_ns(), next_refresh_ns_);
    }
  }
  // With presents that wait, the one drawn now is shown at the next refresh;
  // otherwise at once, in the refresh of the window's own clock that has
  // begun (its tick, whatever the wake-up's lateness).
  if (sync_ != SyncMode::free)
    begins = meter_.waits() ? meter_.next_refresh(now) : meter_.next_refresh(now) - std::llround(period);

  // The lead: locked or mixing, a refresh shows the timeline as it stood a
  // little before, so that every picture it needs has come (a period for
  // the show's or the engine's work, the refresh drawn ahead where presents
  // wait, and the refresh's own length where it mixes).
  const double hz = meter_.hz();
  const std::int64_t lead = refresh_lead_ns(sync_, hz, timeline_rate_, meter_.waits());
  const PeriodTimeline timeline = history_.timeline(timeline_rate_);
  const RefreshInterval interval{begins - lead, begins - lead + std::llround(period)};
  const RefreshPlan plan = held_mix_.count > 0 ? held_mix_ : plan_refresh(sync_, timeline, interval, hz, policy_);
  const bool same = shown_any_ && same_plan(plan, shown_);
  if (same && !dirty_) {
    // The picture on screen stays for this refresh too.
    next_refresh_ns_ = meter_.waits() ? begins + 500'000 : meter_.next_refresh(now);
    return true;
  }

  // The picture, or the pictures to mix.
  part_count_ = 0;
  for (std::size_t k = 0; k < plan.count; ++k) {
    const TimedPicture* p = history_.find(plan.shares[k].entry.id);
    if (p == nullptr) continue;
    parts_[part_count_++] = BlendPart{p->pixels.data(), p->dac.data(), plan.shares[k].weight};
  }
  if (part_count_ == 1) {
    if (std::memcmp(pixels_.data(), parts_[0].pixels, pixels_.size()) != 0 ||
        std::memcmp(dac_.data(), parts_[0].dac, dac_.size()) != 0) {
      std::memcpy(pixels_.data(), parts_[0].pixels, pixels_.size());
      std::memcpy(dac_.data(), parts_[0].dac, dac_.size());
      picture_changed_ = true;
    }
    part_count_ = 0;
  } else if (part_count_ > 1) {
    picture_changed_ = true;
  }
  // A period whose picture is the one on screen needs no drawing: the boot
  // screen stands still for seconds at a time. The display shows it all the
  // same.
  const bool drawn = part_count_ > 0 || picture_changed_ || dirty_;
  const bool consecutive = presented_ && static_cast<double>(now - last_present_ns_) < 0.5 * period;
  if (drawn && !draw()) return false;
  const std::int64_t done = now_ns();
  const std::int64_t refreshes =
      sync_ == SyncMode::free || !presented_
          ? 1
          : std::max<std::int64_t>(1, std::llround(static_cast<double>(done - last_present_ns_) / period));
  report_.presented(plan, done, refreshes, drawn);
  if (drawn && sync_ != SyncMode::free) meter_.presented(done, consecutive);
  last_present_ns_ = done;
  presented_ = true;
  shown_ = plan;
  shown_interval_ = interval;
  shown_any_ = true;
  next_refresh_ns_ = meter_.waits() ? done : meter_.next_refresh(done);
  return true;
}

std::vector<std::string> SdlWindow::presentation_lines() {
  // How far into the timeline the display got: the last refresh drawn and
  // those it stayed on screen for since (with free, the last present).
  const double period = meter_.period_ns();
  const std::int64_t on_screen =
      sync_ == SyncMode::free ? 0
                              : std::max<std::int64_t>(1, std::llround(static_cast<double>(now_ns() - last_present_ns_) / period));
  report_.finish(shown_interval_.begin_ns + 1 + std::llround(static_cast<double>(on_screen) * period));
  presented_ = false;
  DisplayFinding display;
  display.hz = meter_.hz();
  display.reported_hz = meter_.reported_hz();
  display.measured = meter_.measured();
  display.samples = meter_.samples();
  display.waits = meter_.waits();
  display.corrections = policy_.corrections;
  return retrace::presentation_lines(sync_, display, report_.summary());
}

void SdlWindow::set_overlays(const std::vector<OverlayImage>& overlays) {
  overlays_ = overlays;
  dirty_ = true;
}

void SdlWindow::set_fullscreen(bool on) {
  if (window_ == nullptr) return;
  apply_fullscreen(on);
  refresh_changed();
  dirty_ = true;
}

void SdlWindow::apply_fullscreen(bool on) {
  if (!on || !refresh_multiple_) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return;
  }
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  std::vector<SDL_DisplayMode> listed;
  std::vector<DisplayModeSpec> modes;
  for (int i = 0; i < SDL_GetNumDisplayModes(display); ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
    listed.push_back(m);
    modes.push_back({m.w, m.h, m.refresh_rate});
  }
  SDL_DisplayMode desktop{};
  SDL_GetDesktopDisplayMode(display, &desktop);
  const int chosen = choose_refresh_mode(modes, desktop.w, desktop.h);
  bool switched = false;
  if (chosen >= 0) {
    // A mode of its own: the display switches while the window is fullscreen.
    SDL_DisplayMode m = listed[static_cast<std::size_t>(chosen)];
    switched = SDL_SetWindowDisplayMode(window_, &m) == 0 && SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0;
  }
  std::string line = refresh_mode_line(modes, switched ? chosen : -1, {desktop.w, desktop.h, desktop.refresh_rate});
  if (chosen >= 0 && !switched)
    line = "the display would not switch to " + mode_text(modes[static_cast<std::size_t>(chosen)]) + " (" +
           SDL_GetError() + "); fullscreen at the desktop's " + mode_text({desktop.w, desktop.h, desktop.refresh_rate});
  if (!switched) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (line != refresh_said_) std::fprintf(stderr, "retrace: %s\n", line.c_str());
  refresh_said_ = line;
}

bool SdlWindow::fullscreen() const {
  return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlWindow::set_cursor_visible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void SdlWindow::drawable_size(int& width, int& height) const {
  width = height = 0;
  if (presenter_ != nullptr) presenter_->output_size(width, height);
}

void SdlWindow::wake() const {
  if (wake_event_ == 0) return;
  SDL_Event event{};
  event.type = wake_event_;
  SDL_PushEvent(&event);
}

bool SdlWindow::draw() {
  const auto start = std::chrono::steady_clock::now();
  PresentFrame frame;
  frame.pixels = pixels_.data();
  frame.dac = dac_.data();
  frame.blend = parts_.data();
  frame.blend_count = part_count_;
  frame.picture_changed = picture_changed_;
  frame.look = look_;
  frame.integer_scale = integer_scale_;
  frame.overlays = &overlays_;
  if (!presenter_->draw(frame, error_)) return false;
  picture_changed_ = dirty_ = false;
  if (first_drawn_ == std::chrono::steady_clock::time_point{}) first_drawn_ = std::chrono::steady_clock::now();

  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  costs_[static_cast<std::size_t>(look_)].frame_ns.push_back(
      static_cast<std::uint32_t>(std::min<std::int64_t>(ns.count(), UINT32_MAX)));
  return true;
}

}  // namespace retrace
