#pragma once
// The overlays' textures, kept between draws by both presenters: an overlay
// whose serial and size are unchanged draws from the texture that holds it
// already; one that changed takes a texture of its size that no overlay of
// this draw claimed, or a new one; textures left unclaimed are let go, so
// that a list that shrinks does not keep its images. `Texture` is the
// backend's handle; creating, uploading and destroying stay with the backend.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "looks/overlay.h"

namespace retrace {

template <class Texture>
class OverlayTextures {
 public:
  struct Entry {
    Texture texture{};
    std::uint64_t serial = 0;  // of the pixels it holds; 0 for none
    int w = 0, h = 0;
    bool used = false;  // claimed by an overlay of the draw in progress
  };

  // Starts a draw of `overlays`: for each, the entry that holds its pixels
  // already (claimed), or null. Room for one new entry per overlay is
  // reserved, so the pointers stay valid through add().
  std::vector<Entry*> claim_unchanged(const std::vector<OverlayImage>& overlays) {
    for (Entry& e : entries_) e.used = false;
    entries_.reserve(entries_.size() + overlays.size());
    std::vector<Entry*> found(overlays.size(), nullptr);
    for (std::size_t i = 0; i < overlays.size(); ++i) {
      const OverlayImage& o = overlays[i];
      if (o.serial == 0) continue;
      for (Entry& e : entries_) {
        if (!e.used && e.serial == o.serial && e.w == o.w && e.h == o.h) {
          e.used = true;
          found[i] = &e;
          break;
        }
      }
    }
    return found;
  }

  // An unclaimed entry of w x h, claimed now; null if there is none.
  Entry* claim_free(int w, int h) {
    for (Entry& e : entries_) {
      if (!e.used && e.w == w && e.h == h) {
        e.used = true;
        return &e;
      }
    }
    return nullptr;
  }

  // A new entry for a texture of w x h, claimed, its texture still to make.
  Entry& add(int w, int h) {
    Entry& e = entries_.emplace_back();
    e.w = w;
    e.h = h;
    e.used = true;
    return e;
  }

  // Ends a draw: the entries no overlay claimed go, each through `destroy`.
  template <class Destroy>
  void release_unclaimed(Destroy destroy) {
    for (std::size_t i = entries_.size(); i-- > 0;) {
      if (entries_[i].used) continue;
      destroy(entries_[i].texture);
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  // Every entry goes (the renderer's textures are gone or going).
  template <class Destroy>
  void release_all(Destroy destroy) {
    for (Entry& e : entries_) destroy(e.texture);
    entries_.clear();
  }

  bool empty() const { return entries_.empty(); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace retrace
