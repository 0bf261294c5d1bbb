// Fuzz target for the triangle rasteriser: arbitrary corners, normals and
// vertex numbers must never change anything of the show outside the draw page
// and the edge tables (AddressSanitizer catches writes outside the show).
// Built by the fuzz preset and run by scripts/fuzz.
//
// Input: one flag byte, then up to four triangles of three corners, each
// corner 8 bytes: screen x, screen y, normal x, normal y (signed 16-bit,
// little-endian). Flags: bit 0 draws through draw_triangle instead of
// draw_mesh; bit 1 makes the map page the draw page too; bit 2 takes the
// vertex numbers of each face from 6 more bytes after its corners.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "objects/mesh_state.h"
#include "objects/raster.h"
#include "platform/headless.h"
#include "runtime/show.h"

namespace {

using namespace retrace;

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  bool take(std::size_t n) const { return size >= n; }
  std::uint16_t u16() {
    const std::uint16_t value = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    data += 2;
    size -= 2;
    return value;
  }
};

struct Fixture {
  HeadlessDisplay display;
  Show show{display};
  Fixture() {
    for (int p = 0; p < page_size; ++p)
      show.page_a.bytes[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p * 7 + (p >> 8));
  }
};

Fixture& fixture() {
  static Fixture* f = new Fixture;
  return *f;
}

// Every byte of the show outside the draw page and the edge tables equals its
// copy in `before`. The two excluded ranges do not overlap.
void check_only_page_and_tables_changed(const Show& show, const unsigned char* before) {
  const auto* base = reinterpret_cast<const unsigned char*>(&show);
  std::size_t page = static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&show.draw_page()) - base);
  std::size_t tables =
      static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&show.work.raster.edge_tables) - base);
  std::size_t page_end = page + sizeof(ImagePage), tables_end = tables + sizeof(EdgeTables);
  if (tables < page) {
    std::swap(page, tables);
    std::swap(page_end, tables_end);
  }
  const auto same = [&](std::size_t from, std::size_t to) {
    return std::memcmp(base + from, before + from, to - from) == 0;
  };
  if (!same(0, page) || !same(page_end, tables) || !same(tables_end, sizeof(Show))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Fixture& f = fixture();
  Show& show = f.show;
  MeshState& mesh = show.work.mesh;
  Reader in{data + 1, size - 1};
  const std::uint8_t flags = data[0];

  show.roles.map = Page::a;
  show.roles.draw = (flags & 2) != 0 ? Page::a : Page::b;

  int faces = 0;
  while (faces < 4 && in.take(24)) {
    for (int c = 0; c < 3; ++c) {
      const int vertex = 3 * faces + c;
      const auto x = static_cast<std::int16_t>(in.u16());
      const auto y = static_cast<std::int16_t>(in.u16());
      const auto nx = static_cast<std::int16_t>(in.u16());
      const auto ny = static_cast<std::int16_t>(in.u16());
      mesh.view_vertices[static_cast<std::size_t>(vertex)] = {static_cast<std::int16_t>(x - 160),
                                                              static_cast<std::int16_t>(y - 100), 0};
      mesh.view_normals()[vertex] = {nx, ny, 0};
      mesh.face_list[static_cast<std::size_t>(faces)].corner[static_cast<std::size_t>(c)] =
          static_cast<std::uint16_t>(vertex);
    }
    if ((flags & 4) != 0 && in.take(6))
      for (auto& corner : mesh.face_list[static_cast<std::size_t>(faces)].corner) corner = in.u16();
    mesh.draw_order[static_cast<std::size_t>(faces)] = static_cast<std::uint16_t>(faces);
    ++faces;
  }
  mesh.face_count = static_cast<std::uint16_t>(faces);

  static unsigned char before[sizeof(Show)];
  std::memcpy(before, &show, sizeof(Show));

  if ((flags & 1) == 0) {
    draw_mesh(show);
  } else {
    for (int i = 0; i < faces; ++i) {
      const auto& corners = mesh.face_list[static_cast<std::size_t>(i)].corner;
      if (corners[0] >= max_vertices || corners[1] >= max_vertices || corners[2] >= max_vertices) continue;
      RasterTriangle t = triangle_from_mesh(mesh, static_cast<std::uint16_t>(i));
      draw_triangle(t, show.work.raster.edge_tables, show.map_page(), show.draw_page());
    }
  }

  check_only_page_and_tables_changed(show, before);
  return 0;
}
