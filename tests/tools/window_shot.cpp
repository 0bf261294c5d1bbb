// Writes what the window named "retrace" shows on an X display as an RGB
// PNG file, whole or a piece of it, each screen pixel as an N x N block if
// asked: the pictures of the looks in docs/ are screenshots of the real
// window (scripts/screenshots).
//   window_shot DISPLAY FILE.png [X Y W H [N]]

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Last: Xlib's macros (None, Status, ...) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

Window find_retrace(Display* x) {
  Window root_back, parent, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root_back, &parent, &children, &count) == 0) return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) != 0 && name != nullptr) {
      if (std::strcmp(name, "retrace") == 0) found = children[i];
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 7 && argc != 8) {
    std::fprintf(stderr, "usage: window_shot DISPLAY FILE.png [X Y W H [N]]\n");
    return 2;
  }
  Display* x = XOpenDisplay(argv[1]);
  if (x == nullptr) {
    std::fprintf(stderr, "window_shot: no display %s\n", argv[1]);
    return 1;
  }
  const Window window = find_retrace(x);
  XWindowAttributes a;
  if (window == 0 || XGetWindowAttributes(x, window, &a) == 0) {
    std::fprintf(stderr, "window_shot: no retrace window on %s\n", argv[1]);
    return 1;
  }
  int left = 0, top = 0, w = a.width, h = a.height, zoom = 1;
  if (argc == 8) zoom = std::atoi(argv[7]);
  if (argc >= 7) {
    left = std::atoi(argv[3]);
    top = std::atoi(argv[4]);
    w = std::atoi(argv[5]);
    h = std::atoi(argv[6]);
  }
  if (zoom < 1 || zoom > 16) {
    std::fprintf(stderr, "window_shot: N must be 1 to 16\n");
    return 2;
  }
  if (w <= 0 || h <= 0 || left < 0 || top < 0 || left + w > a.width || top + h > a.height) {
    std::fprintf(stderr, "window_shot: the piece is not inside the %dx%d window\n", a.width, a.height);
    return 2;
  }
  XImage* image = XGetImage(x, window, left, top, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                            ZPixmap);
  if (image == nullptr) return 1;
  const int out_w = w * zoom, out_h = h * zoom;
  std::vector<png_byte> rgb(static_cast<std::size_t>(out_w) * out_h * 3);
  for (int y = 0; y < out_h; ++y) {
    for (int col = 0; col < out_w; ++col) {
      const unsigned long p = XGetPixel(image, col / zoom, y / zoom);
      png_byte* out = &rgb[(static_cast<std::size_t>(y) * out_w + col) * 3];
      out[0] = static_cast<png_byte>((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
      out[1] = static_cast<png_byte>((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
      out[2] = static_cast<png_byte>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
    }
  }
  XDestroyImage(image);
  XCloseDisplay(x);

  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(out_w);
  png.height = static_cast<png_uint_32>(out_h);
  png.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&png, argv[2], 0, rgb.data(), out_w * 3, nullptr) == 0) {
    std::fprintf(stderr, "window_shot: cannot write %s: %s\n", argv[2], png.message);
    return 1;
  }
  return 0;
}
