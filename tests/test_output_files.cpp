// The files every output writes, as the file system sees them: the mode a
// plain create gives (0666 less the umask), and through a symbolic link the
// link's target written and the link left in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture/png_file.h"
#include "test_capture_support.h"
#include "test_capture_synthetic.h"

namespace retrace {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_retrace;
using testing::TempDir;

// One output as the command line asks for it. In `args`, "@" stands for the
// name given; `written` are the files that name makes.
struct Output {
  const char* what;
  std::vector<std::string> args;
  std::string given;
  std::vector<std::string> written;
};

const std::vector<Output>& outputs() {
  static const std::vector<Output> all = {
      {"raw stream", {"--periods", "0-2", "--render", "@"}, "show.pal8", {"show.pal8"}},
      {"screenshot", {"--screenshot", "3", "@"}, "shot.png", {"shot.png"}},
      {"PNG sequence", {"--periods", "0-2", "--render", "@"}, "f%03d.png", {"f000.png", "f001.png", "f002.png"}},
      {"FFV1 video", {"--periods", "0-2", "--render", "@"}, "show.mkv", {"show.mkv"}},
      {"H.264 video", {"--periods", "0-2", "--render", "@"}, "show.mp4", {"show.mp4"}},
  };
  return all;
}

int render(const Output& output, const std::string& path) {
  std::vector<std::string> args{"--quiet"};
  for (const std::string& arg : output.args) args.push_back(arg == "@" ? path : arg);
  return run_retrace(args);
}

// The umask for one scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

// The working directory for one scope.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~WorkingDirectory() { fs::current_path(old_); }

 private:
  fs::path old_;
};

mode_t mode_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 07777 + 1;  // matches no mode
  return st.st_mode & 07777;
}

bool has_partial_file(const fs::path& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().filename().string().find(".partial-") != std::string::npos) return true;
  }
  return false;
}

// Videos carry a random segment identifier (Matroska), so only their size
// can be compared with another render's; the rest byte for byte.
bool same_render(const Output& output, const std::string& a, const std::string& b) {
  const bool video = output.given.ends_with(".mkv") || output.given.ends_with(".mp4");
  if (video) return fs::file_size(a) == fs::file_size(b) && fs::file_size(a) > 0;
  return read_file(a) == read_file(b);
}

// 0 catches a file left private (mkstemp's 0600) or given a fixed 0644;
// 027 catches one given 0666 regardless of the umask.
constexpr mode_t umasks[] = {0, 022, 027};

TEST(OutputFiles, EveryOutputGetsTheModeOfAPlainCreate) {
  for (const mode_t mask : umasks) {
    const Umask scoped(mask);
    for (const Output& output : outputs()) {
      SCOPED_TRACE(std::string(output.what) + ", umask 0" + std::to_string(mask / 8) + std::to_string(mask % 8));
      TempDir dir;
      ASSERT_EQ(render(output, dir.file(output.given)), 0);
      EXPECT_EQ(dir.names(), output.written);
      for (const std::string& name : output.written) EXPECT_EQ(mode_of(dir.file(name)), 0666 & ~mask) << name;
    }
  }
}

TEST(OutputFiles, ExploreSavesGetTheModeOfAPlainCreate) {
  const testing::SyntheticPeriod picture(7);
  for (const mode_t mask : umasks) {
    SCOPED_TRACE(mask);
    const Umask scoped(mask);
    TempDir dir;
    const WorkingDirectory in(dir.path());
    std::string error;
    // The first name, and the numbered one a second save takes.
    for (const char* expected : {"retrace-0007.png", "retrace-0007-2.png"}) {
      EXPECT_EQ(write_new_period_png("retrace-0007", picture.pixels.data(), picture.dac.data(), error), expected)
          << error;
      EXPECT_EQ(mode_of(dir.file(expected)), 0666 & ~mask) << expected;
    }
  }
}

// A link in the output's directory to a file in real/: one that exists (the
// render replaces its contents) and one that does not yet (the render makes
// it), as a shell's `>` would.
TEST(OutputFiles, ThroughALinkTheTargetIsWrittenAndTheLinkStays) {
  for (const bool target_exists : {true, false}) {
    for (const Output& output : outputs()) {
      SCOPED_TRACE(std::string(output.what) + (target_exists ? ", to a file" : ", to no file yet"));
      TempDir dir, plain;
      ASSERT_EQ(render(output, plain.file(output.given)), 0);
      fs::create_directory(dir.file("real"));
      const std::string linked = output.written[1 % output.written.size()];
      const fs::path target = fs::path("real") / linked;
      if (target_exists) std::ofstream(dir.file(target)) << "an earlier render";
      fs::create_symlink(target, dir.file(linked));

      ASSERT_EQ(render(output, dir.file(output.given)), 0);
      ASSERT_TRUE(fs::is_symlink(dir.file(linked))) << "the link was replaced";
      EXPECT_EQ(fs::read_symlink(dir.file(linked)), target);
      ASSERT_TRUE(fs::is_regular_file(dir.file(target)));
      EXPECT_TRUE(same_render(output, dir.file(target), plain.file(linked)));
      std::vector<std::string> names = plain.names();  // the same files, the linked one in real/
      names.push_back("real");
      std::sort(names.begin(), names.end());
      EXPECT_EQ(dir.names(), names);
      EXPECT_FALSE(has_partial_file(dir.path()));
    }
  }
}

// A link to a link ends at the last one's target; a relative link is read
// from the directory the link is in, not the working directory.
TEST(OutputFiles, AChainOfRelativeLinksEndsAtItsLastTarget) {
  TempDir dir, plain;
  const Output& raw = outputs()[0];
  ASSERT_EQ(render(raw, plain.file("show.pal8")), 0);
  fs::create_directories(dir.file("a/b"));
  fs::create_symlink("b/second.pal8", dir.file("a/first.pal8"));
  fs::create_symlink("../../show.pal8", dir.file("a/b/second.pal8"));
  ASSERT_EQ(render(raw, dir.file("a/first.pal8")), 0);
  EXPECT_TRUE(fs::is_symlink(dir.file("a/first.pal8")));
  EXPECT_TRUE(fs::is_symlink(dir.file("a/b/second.pal8")));
  EXPECT_EQ(read_file(dir.file("show.pal8")), read_file(plain.file("show.pal8")));
  EXPECT_FALSE(has_partial_file(dir.path()));
}

TEST(OutputFiles, ALinkThatLeadsToItselfIsAnErrorAndWritesNothing) {
  TempDir dir;
  fs::create_symlink("loop.pal8", dir.file("loop.pal8"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(render(outputs()[0], dir.file("loop.pal8")), 1);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("Too many levels of symbolic links"), std::string::npos) << message;
  EXPECT_EQ(dir.names(), std::vector<std::string>{"loop.pal8"});
  EXPECT_TRUE(fs::is_symlink(dir.file("loop.pal8")));
}

// Explore mode's save never replaces a file, a link included: the link and
// the file it names stay as they were, and the picture takes the next name.
TEST(OutputFiles, AnExploreSaveLeavesALinkAndItsTargetAlone) {
  const testing::SyntheticPeriod picture(7);
  TempDir dir;
  const WorkingDirectory in(dir.path());
  std::ofstream("kept.png") << "someone else's picture";
  fs::create_symlink("kept.png", "retrace-0007.png");
  std::string error;
  EXPECT_EQ(write_new_period_png("retrace-0007", picture.pixels.data(), picture.dac.data(), error),
            "retrace-0007-2.png")
      << error;
  EXPECT_TRUE(fs::is_symlink("retrace-0007.png"));
  const auto kept = read_file("kept.png");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "someone else's picture");
  std::vector<std::uint8_t> expected;
  ASSERT_TRUE(encode_period_png(picture.pixels.data(), picture.dac.data(), 0, expected, error)) << error;
  EXPECT_EQ(read_file("retrace-0007-2.png"), expected);
}

}  // namespace
}  // namespace retrace
