/*
 * Runs the object scenes' set-up and frame steps on a headless display and checks what they leave
 * behind. A set-up step writes the palette, builds a mesh and, for the lathe, fills the map page;
 * step_object_frame then turns, projects and sorts that mesh once per call. All steps share the
 * state inside one Show, so the palette, tube settings and angles that one step leaves are what
 * the next one starts from. Several tests depend on exactly that, and the order of their calls
 * matters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "objects/scenes.h"
#include "platform/headless.h"
#include "runtime/show.h"
#include "runtime/steps.h"

namespace retrace {
namespace {

// A show with the page roles of the object scenes: the fractal's page,
// page_a, is the map page and page_b the draw page.
struct SceneShow {
  // Declared before show, which is built on it: members are constructed in this order and
  // destroyed in reverse, so the display outlives the show.
  HeadlessDisplay display;
  std::unique_ptr<Show> show = std::make_unique<Show>(display);
  SceneShow() {
    show->roles.map = Page::a;
    show->roles.draw = show->roles.show = Page::b;
  }
  MeshState& mesh() { return show->work.mesh; }
  const std::uint8_t* shadow(int entry) const { return &show->work.tables.palette_shadow[3 * entry]; }
  const std::uint8_t* shown(int entry) const { return &display.dac()[3 * entry]; }
};

struct Entry {
  int entry, red, green, blue;
};

// Checks each entry twice: in the shadow, which keeps the full byte, and on the display. A shadow
// value of 128 is therefore expected to show as 0, and 254 as 62.
void expect_entries(const SceneShow& s, std::initializer_list<Entry> entries, const char* what) {
  for (const Entry& e : entries) {
    EXPECT_EQ(s.shadow(e.entry)[0], e.red) << what << " entry " << e.entry;
    EXPECT_EQ(s.shadow(e.entry)[1], e.green) << what << " entry " << e.entry;
    EXPECT_EQ(s.shadow(e.entry)[2], e.blue) << what << " entry " << e.entry;
    // The display keeps the low 6 bits of what was uploaded.
    EXPECT_EQ(s.shown(e.entry)[0], e.red & 63) << what << " entry " << e.entry;
    EXPECT_EQ(s.shown(e.entry)[1], e.green & 63) << what << " entry " << e.entry;
    EXPECT_EQ(s.shown(e.entry)[2], e.blue & 63) << what << " entry " << e.entry;
  }
}

TEST(LatheScene, PaletteTablesMapAndMesh) {
  SceneShow s;
  step_palette_black(*s.show);
  // A value that is neither 0 nor one of the map's expected values, so that a write to the draw
  // page would be noticed.
  s.show->page_b.bytes.fill(7);
  step_lathe_scene(*s.show);
  expect_entries(s, {{0, 0, 0, 0}, {1, 0, 0, 0}, {5, 0, 0, 0}, {6, 1, 0, 0}, {40, 9, 0, 0}, {160, 39, 0, 0},
                     {252, 62, 0, 0}, {255, 62, 0, 0}},
                 "lathe");
  EXPECT_EQ(s.show->work.tables.trig_amplitude, 256);
  EXPECT_EQ(s.show->work.tables.sine_table[64], 256);
  // A full turn is 256 steps, so 219 is 37 steps short of one, about 52 degrees: 256 * 0.615 =
  // 157.5, stored as 157.
  EXPECT_EQ(s.show->work.tables.cosine_table[219], 157);
  // The radial map goes into the map page; the draw page is not touched.
  EXPECT_EQ(s.show->page_a[128 * 256 + 128], 160);
  EXPECT_EQ(s.show->page_a[0], 1);
  EXPECT_EQ(s.show->page_b[1000], 7);
  EXPECT_EQ(s.mesh().vertex_count, 240);
  EXPECT_EQ(s.mesh().face_count, 448);
}

TEST(LatheScene, LeavesEntryZeroAlone) {
  SceneShow s;
  s.show->work.tables.palette_shadow.fill(17);
  step_lathe_scene(*s.show);
  // Entry 1 is written black while entry 0 keeps its 17s, and they reach the display too: the
  // upload takes in an entry that the scene itself does not write.
  expect_entries(s, {{0, 17, 17, 17}, {1, 0, 0, 0}}, "lathe over 17s");
}

TEST(TubeScene, PaletteRunsFromRedToGreen) {
  SceneShow s;
  step_palette_black(*s.show);
  step_lathe_scene(*s.show);
  s.show->work.tables.palette_shadow[3 * 100 + 2] = 33;  // blue is not written
  step_tube_scene(*s.show);
  // Red and green add up to 63 in each entry checked except 0, as in 39 + 24 at entry 100. The 33
  // planted there survives as blue.
  expect_entries(s, {{0, 0, 0, 0}, {1, 63, 0, 0}, {40, 54, 9, 0}, {100, 39, 24, 33}, {160, 24, 39, 0},
                     {255, 1, 62, 0}},
                 "tube");
  EXPECT_EQ(s.mesh().vertex_count, 272);
  EXPECT_EQ(s.mesh().vertex_table[8].x, 120);  // an equator spike: the initial settings
}

TEST(TubeVariant, SettingsMeshAndBandedPalette) {
  SceneShow s;
  step_palette_black(*s.show);
  step_lathe_scene(*s.show);
  step_tube_variant(*s.show);
  // From 1 to 254 the green checked equals the entry number. Since the display keeps six bits, it
  // starts again at 0 at entries 64 and 128, which makes the bands. Entry 255 breaks the run with
  // plain red.
  expect_entries(s, {{0, 0, 0, 0}, {1, 63, 1, 0}, {64, 48, 64, 15}, {128, 32, 128, 31}, {254, 1, 254, 62},
                     {255, 62, 0, 0}},
                 "variant");
  const MeshState& m = s.mesh();
  EXPECT_EQ(m.tube_frequency, 4);
  EXPECT_EQ(m.tube_radius, 20);
  EXPECT_EQ(m.tube_swell, 80);
  EXPECT_EQ(m.tube_band_high, 4);
  EXPECT_EQ(m.tube_band_low, 6);
  // Radius 20 and swell 80 add up to 100, and a point 100 out at 45 degrees has x = z = 71 to the
  // nearest whole number.
  EXPECT_EQ(m.vertex_table[4].x, 71);
  EXPECT_EQ(m.vertex_table[4].z, 71);
}

TEST(TubeScene, BuildsWithTheSettingsAsTheyStandThenRestoresTheBand) {
  SceneShow s;
  step_lathe_scene(*s.show);
  step_tube_variant(*s.show);
  // Building comes before the restoring inside this step. Swapping the two would change the mesh
  // checked below.
  step_tube_scene(*s.show);
  const MeshState& m = s.mesh();
  // The variant's settings, empty band included, built this tube: vertex 21
  // (meridian 1, countdown 13) is a fin edge at (65, 27, 71); the restored
  // band would have shrunk it to radius 20.
  EXPECT_EQ(m.vertex_table[21].x, 65);
  EXPECT_EQ(m.vertex_table[21].y, 27);
  EXPECT_EQ(m.vertex_table[21].z, 71);
  EXPECT_EQ(m.vertex_table[0].z, 100);
  // Only the band goes back to 13 and 4. Frequency and radius keep the variant's values, so a tube
  // built after this one would mix the two sets.
  EXPECT_EQ(m.tube_band_high, 13);
  EXPECT_EQ(m.tube_band_low, 4);
  EXPECT_EQ(m.tube_frequency, 4);
  EXPECT_EQ(m.tube_radius, 20);
}

TEST(ObjectFrame, FirstFrameIsAngleZero) {
  SceneShow s;
  step_lathe_scene(*s.show);
  step_object_frame(*s.show);
  const MeshState& m = s.mesh();
  // The frame is drawn with the angles as they were and then adds one to each, so they already
  // read 1 after the frame at angle 0.
  EXPECT_EQ(m.rotation_angles, (std::array<std::uint16_t, 3>{1, 1, 1}));
  // Unturned: the normals are scaled to 8.8, the vertices too and then projected.
  for (int v = 0; v < m.vertex_count; ++v) {
    ASSERT_EQ(m.view_normals()[v].x, 256 * m.vertex_normals[v].x) << v;
    ASSERT_EQ(m.view_normals()[v].y, 256 * m.vertex_normals[v].y) << v;
    ASSERT_EQ(m.view_normals()[v].z, 256 * m.vertex_normals[v].z) << v;
    ASSERT_EQ(m.view_vertices[v].z, 256 * m.vertex_table[v].z) << v;
  }
  // Vertex 0, (0, -100, 0): y = -25,600 * 256 / 84,480 = -77.58, truncated.
  EXPECT_EQ(m.view_vertices[0].x, 0);
  EXPECT_EQ(m.view_vertices[0].y, -77);
  const int start[] = {329, 328, 317, 316};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m.draw_order[i], start[i]) << i;
}

TEST(ObjectFrame, EleventhFrameTurnsByTen) {
  SceneShow s;
  step_lathe_scene(*s.show);
  // The first frame uses angle 0, so it takes eleven to reach angle 10.
  for (int frame = 0; frame < 11; ++frame) step_object_frame(*s.show);
  // Lathe vertex 1 at angle 10: rotated (682, -24676, 6448), projected (2, -80).
  const Point& p = s.mesh().view_vertices[1];
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, -80);
  EXPECT_EQ(p.z, 6448);
}

TEST(ObjectFrame, AnglesRunOnAcrossScenes) {
  SceneShow s;
  MeshState& m = s.mesh();
  struct Scene {
    void (*setup)(Show&);
    // The low 8 bits of the frames run so far: 600, 1200 and 1800 leave 88, 176 and 8 after whole
    // turns of 256.
    int start_angle;
  } scenes[] = {{step_lathe_scene, 0}, {step_tube_scene, 88}, {step_lathe_scene, 176}, {step_tube_variant, 8}};
  int frames = 0;
  for (const Scene& scene : scenes) {
    scene.setup(*s.show);  // a set-up step leaves the angles alone
    EXPECT_EQ(m.rotation_angles[0] & 255, scene.start_angle);
    for (int i = 0; i < 600; ++i) {
      step_object_frame(*s.show);
      ++frames;
      // The stored angle counts on past 255, here up to 2400; it is not cut to 8 bits where it is
      // kept.
      ASSERT_EQ(m.rotation_angles[0], frames);
      ASSERT_EQ(m.rotation_angles[1], frames);
      ASSERT_EQ(m.rotation_angles[2], frames);
    }
  }
  EXPECT_EQ(frames, 2400);
}

TEST(ObjectFrame, RepeatsAfter256Frames) {
  SceneShow s;
  step_lathe_scene(*s.show);
  step_object_frame(*s.show);
  // Copies, not references, because the frames below overwrite both arrays.
  const auto vertices = s.mesh().view_vertices;
  const auto order = s.mesh().draw_order;
  // The last of these frames runs at angle 256, whose low 8 bits are 0 again, like the first
  // frame's.
  for (int i = 0; i < 256; ++i) step_object_frame(*s.show);
  for (int v = 0; v < 240; ++v) {
    ASSERT_EQ(vertices[v].x, s.mesh().view_vertices[v].x) << v;
    ASSERT_EQ(vertices[v].y, s.mesh().view_vertices[v].y) << v;
    ASSERT_EQ(vertices[v].z, s.mesh().view_vertices[v].z) << v;
  }
  EXPECT_EQ(order, s.mesh().draw_order);
}

TEST(ClearDrawPage, ClearsThePictureOnly) {
  SceneShow s;
  s.show->page_b.bytes.fill(9);
  s.show->page_a.bytes.fill(9);
  clear_draw_page(*s.show);
  // The picture is 320 * 200 = 64,000 bytes of a 65,536-byte page. The 1,536 bytes behind it must
  // keep their contents, and so must the map page.
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(s.show->page_b.bytes[i], 0) << i;
  for (int i = 64000; i < 65536; ++i) ASSERT_EQ(s.show->page_b.bytes[i], 9) << i;
  EXPECT_EQ(s.show->page_a.bytes[0], 9);
}

}  // namespace
}  // namespace retrace
