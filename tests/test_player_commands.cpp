// One command script through the player headless (retrace --commands) and in
// the window (retrace --explore --commands, under Xvfb): the same files, byte
// for byte the pictures --screenshot gives.
#include "tests/test_xvfb_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "test_capture_support.h"

namespace retrace {
namespace {

using testing::Retrace;
using testing::TempDir;

const std::string tour = RETRACE_SOURCE_DIR "/tests/fixtures/tour.commands";

// The tour's screenshots and the periods its lines go to: 2997; three back;
// the next section's start (the turned solid, 2435 + 606); five seconds
// back; the last period; the start of its section (the logo, 2435 + 3014).
const std::pair<const char*, std::uint32_t> tour_shots[] = {
    {"tour-1.png", 2997}, {"tour-2.png", 2994}, {"tour-3.png", 3041},
    {"tour-4.png", 2691}, {"tour-5.png", 5955}, {"tour-6.png", 5449},
};

std::vector<char> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reference pictures, made by --screenshot.
void make_references(const TempDir& dir) {
  for (const auto& [name, period] : tour_shots) {
    Retrace shot({"--screenshot", std::to_string(period), dir.file(name)}, {});
    ASSERT_TRUE(shot.wait(testing::prompt_limit));
    ASSERT_EQ(shot.exit_status(), 0) << shot.error_text();
  }
}

void expect_tour(const TempDir& here, const TempDir& reference) {
  for (const auto& [name, period] : tour_shots) {
    const std::vector<char> made = bytes_of(here.file(name));
    ASSERT_FALSE(made.empty()) << name << " (period " << period << ") was not written";
    EXPECT_TRUE(made == bytes_of(reference.file(name))) << name << " is not the picture of period " << period;
  }
}

TEST(PlayerCommands, HeadlessScreenshotsAreThoseOfScreenshotN) {
  TempDir here, reference;
  make_references(reference);
  Retrace run({"--commands", tour}, {}, here.path().string());
  ASSERT_TRUE(run.wait(testing::prompt_limit));
  EXPECT_EQ(run.exit_status(), 0) << run.error_text();
  expect_tour(here, reference);
}

TEST(PlayerCommands, ABadLineIsReportedWithItsNumberAndTheRestRuns) {
  TempDir here;
  {
    std::ofstream script(here.file("bad.commands"));
    script << "goto 100\njump 5\nspeed 9\nscreenshot\n";
  }
  Retrace run({"--commands", "bad.commands", "--start", "0:01.00"}, {}, here.path().string());
  ASSERT_TRUE(run.wait(testing::prompt_limit));
  EXPECT_EQ(run.exit_status(), 1);
  const std::string said = run.error_text();
  EXPECT_NE(said.find("bad.commands:2: unknown command 'jump'"), std::string::npos) << said;
  EXPECT_NE(said.find("bad.commands:3: speed: 9 is out of range 1/16 to 4"), std::string::npos) << said;
  EXPECT_TRUE(std::filesystem::exists(here.file("retrace-0100.png"))) << said;
}

#ifdef RETRACE_WINDOW
using testing::XvfbWindow;

TEST_F(XvfbWindow, TheWindowRunsTheSameScriptToTheSameFiles) {
  TempDir here, reference;
  make_references(reference);
  Retrace run({"--explore", "--commands", tour}, env(), here.path().string());
  ASSERT_TRUE(run.wait(testing::show_limit)) << "the script's quit did not end the window";
  EXPECT_EQ(run.exit_status(), 0) << run.error_text();
  expect_tour(here, reference);
}
#endif

}  // namespace
}  // namespace retrace
