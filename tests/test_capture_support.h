#pragma once
// Helpers for the render tests: a private directory per test, running the
// program in-process or as a command, and the raw stream as reference.

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture/render.h"
#include "run/option_parser.h"
#include "run/option_texts.h"
#include "run/options.h"

namespace retrace::testing {

// A fresh directory under the system's temporary directory, removed afterwards.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    // No mkdtemp: a name of this process's own, made only if it is new.
    static int count = 0;
    const auto stem = std::filesystem::temp_directory_path() /
                      ("retrace-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                       std::to_string(GetCurrentProcessId()) + "-");
    std::error_code code;
    do path_ = stem.string() + std::to_string(++count);
    while (!std::filesystem::create_directory(path_, code) && !code);
    if (code) ADD_FAILURE() << "cannot create a temporary directory: " << code.message();
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "retrace-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a temporary directory";
    path_ = pattern;
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }
  // The names in the directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::filesystem::path path_;
};

inline std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses `args` as the command line and runs the render or screenshot
// in-process. Returns the exit status (2 for a bad command line).
inline int run_retrace(std::vector<std::string> args, const RenderHooks* hooks = nullptr) {
  args.insert(args.begin(), "retrace");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  Options options;
  std::string error;
  if (!parse_options(static_cast<int>(argv.size()), argv.data(), options, error)) {
    ADD_FAILURE() << "bad command line: " << error;
    return 2;
  }
  if (options.mode == Options::Mode::screenshot) return render_screenshot(options, hooks);
  return render_show(options, hooks);
}

#ifndef _WIN32
// Runs `script` with bash; $RETRACE is the program. Returns the exit status.
// (Not under Windows, which has no such shell: scripts/test-windows runs the
// program's own command lines there.)
inline int run_shell(const std::string& script) {
  const std::string command = "RETRACE='" RETRACE_BINARY "' bash -c '" + script + "' </dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 256;
}
#endif

// One record of the raw stream: 64,000 indices, 256 words B, G, R, 0xFF.
struct RawRecord {
  const std::uint8_t* pixels;
  const std::uint8_t* palette;
  // The colour of pixel i as red, green, blue.
  std::array<std::uint8_t, 3> rgb(std::size_t i) const {
    const std::uint8_t* word = palette + 4 * pixels[i];
    return {word[2], word[1], word[0]};
  }
};

// The raw stream of periods first..last, rendered in-process.
class RawStream {
 public:
  RawStream(const TempDir& dir, std::uint32_t first, std::uint32_t last) : first_(first) {
    const std::string path = dir.file("reference.pal8");
    EXPECT_EQ(run_retrace({"--quiet", "--periods", std::to_string(first) + "-" + std::to_string(last),
                           "--render", path}),
              0);
    bytes_ = read_file(path);
    std::filesystem::remove(path);
  }
  std::size_t size() const { return bytes_.size() / 65024; }
  bool whole() const { return bytes_.size() % 65024 == 0; }
  RawRecord period(std::uint32_t period) const {
    const std::uint8_t* base = bytes_.data() + std::size_t{period - first_} * 65024;
    return {base, base + 64000};
  }

 private:
  std::uint32_t first_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace retrace::testing
