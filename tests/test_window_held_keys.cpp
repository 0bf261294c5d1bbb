// A key already down when the window opens (or gets the focus) is not a
// press: only once it has been let go does it count. In the real window on
// a private Xvfb server, the keys held and pressed through XTest.
#ifdef RETRACE_WINDOW
#include "tests/test_xvfb_support.h"

#include "test_capture_support.h"

#include <filesystem>

// Last: Xlib's macros clash with names above.
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace retrace {
namespace {

using namespace std::chrono_literals;
using testing::Retrace;
using testing::TempDir;
using testing::XvfbWindow;

// Waits for a file that is there and not empty.
bool wait_for_file(const std::string& path, Retrace& retrace) {
  const auto until = std::chrono::steady_clock::now() + testing::prompt_limit;
  while (std::chrono::steady_clock::now() < until && retrace.running()) {
    std::error_code ignored;
    if (std::filesystem::file_size(path, ignored) > 0 && !ignored) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// q or Esc held down from before the window maps, repeating once it has
// the focus: explore goes on (a key pressed after the repeats saves its
// picture); let go and pressed again, it quits.
TEST_F(XvfbWindow, AKeyHeldBeforeTheWindowOpensIsNoPress) {
  for (const KeySym key : {XK_q, XK_Escape}) {
    TempDir here;
    Display* x = XOpenDisplay(display_.c_str());
    ASSERT_NE(x, nullptr);
    const KeyCode held = XKeysymToKeycode(x, key), s = XKeysymToKeycode(x, XK_s);
    // The server repeats a held key every 5 ms from the first, so that the
    // window has repeats of it waiting from the moment it has the focus.
    XkbSetAutoRepeatRate(x, XkbUseCoreKbd, 1, 5);
    XTestFakeKeyEvent(x, held, True, CurrentTime);
    XSync(x, False);
    Retrace retrace({"--explore", "--start", "100"}, env(), here.path().string());
    const unsigned long window = wait_for_window(retrace);
    ASSERT_NE(window, 0u) << "no window, or it quit at once: " << retrace.error_text();
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    // s while the key is still held: the server takes it 50 ms on, after
    // the held key's repeats of those 50 ms, which the window reads first.
    XTestFakeKeyEvent(x, s, True, 50);
    XTestFakeKeyEvent(x, s, False, CurrentTime);
    XSync(x, False);
    EXPECT_TRUE(wait_for_file(here.file("retrace-0100.png"), retrace))
        << XKeysymToString(key) << " held from the start quit: " << retrace.error_text();
    EXPECT_TRUE(retrace.running());
    // Let go, and pressed again a moment on (a press within 2 ms of the
    // release would be taken for the server's repeat).
    XTestFakeKeyEvent(x, held, False, CurrentTime);
    XTestFakeKeyEvent(x, held, True, 20);
    XTestFakeKeyEvent(x, held, False, CurrentTime);
    XSync(x, False);
    XCloseDisplay(x);
    ASSERT_TRUE(retrace.wait(testing::prompt_limit)) << XKeysymToString(key) << " pressed again did not quit";
    EXPECT_EQ(retrace.exit_status(), 0) << retrace.error_text();
  }
}

}  // namespace
}  // namespace retrace
#endif
