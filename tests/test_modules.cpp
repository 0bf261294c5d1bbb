// The module lookup: the directories it searches (never the working
// directory), and what becomes of a module that is not this program's: one
// built for another interface, one with no interface at all, one whose
// libraries are missing, a damaged or cut one. Fixture modules
// (tests/fixtures/) and damaged copies of the real ones stand in for them,
// loaded in-process and by a copy of the program. And what the modules and
// the programs that load them export.
#include <elf.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "modules/modules.h"
#include "test_capture_support.h"

extern char** environ;

namespace retrace {
namespace {

using testing::TempDir;

// An interface number as the messages show it.
std::string interface_text(std::uint32_t number) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(number));
  return text;
}

bool is_absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

TEST(ModuleDirectories, ComeFromTheExecutableAndTheConfiguredPlaceOnly) {
  const ModulePlaces debian{"/usr/lib/x86_64-linux-gnu/retrace", "../lib/x86_64-linux-gnu/retrace"};
  struct Case {
    const char* what;
    std::string executable;
    ModulePlaces places;
    std::vector<std::string> directories;
  };
  const std::vector<Case> cases = {
      {"a build tree", "/home/ada/retrace/build/retrace", debian,
       {"/home/ada/retrace/build", "/home/ada/retrace/lib/x86_64-linux-gnu/retrace",
        "/usr/lib/x86_64-linux-gnu/retrace"}},
      {"installed: both ways lead to one directory", "/usr/bin/retrace", debian,
       {"/usr/bin", "/usr/lib/x86_64-linux-gnu/retrace"}},
      {"installed elsewhere, then moved", "/opt/retrace/bin/retrace", debian,
       {"/opt/retrace/bin", "/opt/retrace/lib/x86_64-linux-gnu/retrace", "/usr/lib/x86_64-linux-gnu/retrace"}},
      {"the executable's path unreadable (no /proc)", "", debian, {"/usr/lib/x86_64-linux-gnu/retrace"}},
      {"a relative executable path", "bin/retrace", debian, {"/usr/lib/x86_64-linux-gnu/retrace"}},
      {"a relative configured directory", "", {"lib/retrace", "../lib/retrace"}, {}},
      {"trailing slashes", "/usr/bin/retrace", {"/usr/lib/retrace/", "../lib/retrace/"},
       {"/usr/bin", "/usr/lib/retrace"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> directories = module_directories(c.executable, c.places);
    EXPECT_EQ(directories, c.directories);
    for (const std::string& directory : directories) EXPECT_TRUE(is_absolute(directory)) << directory;
  }
}

TEST(ModuleDirectories, ThisBuildConfiguresAnAbsoluteAndARelativePlace) {
  const ModulePlaces places = configured_module_places();
  EXPECT_TRUE(is_absolute(places.installed_dir)) << places.installed_dir;
  EXPECT_FALSE(places.installed_from_bindir.empty());
  EXPECT_FALSE(is_absolute(places.installed_from_bindir)) << places.installed_from_bindir;
  EXPECT_TRUE(is_absolute(executable_path())) << executable_path();
}

void put_file(const std::string& from, const std::filesystem::path& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

TEST(ModuleLoading, OnlyAModuleOfThisInterfaceIsCalled) {
  struct Case {
    const char* what;
    const char* fixture;  // null: no module at all
    bool loads;
    std::vector<std::string> says;  // besides the module's path
  };
  const std::vector<Case> cases = {
      {"this interface", RETRACE_FIXTURE_CURRENT, true, {}},
      {"another interface", RETRACE_FIXTURE_STALE, false,
       {"built for module interface " + interface_text(module_interface() + 1),
        "needs " + interface_text(module_interface())}},
      {"no interface", RETRACE_FIXTURE_UNVERSIONED, false,
       {"no module interface version", "needs interface " + interface_text(module_interface())}},
      {"a library it needs is missing", RETRACE_FIXTURE_UNLOADABLE, false,
       {"cannot load", "libretrace_fixture_absent.so"}},
      {"no such module", nullptr, false, {"is in none of: "}},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // A name of its own for each case: a module once loaded stays loaded.
    const std::string name = "libretrace_fixture_case" + std::to_string(++number) + ".so";
    if (c.fixture != nullptr) put_file(c.fixture, dir.path() / name);
    std::string error;
    void* entry = load_module_entry({dir.path().string()}, name.c_str(), "retrace_fixture_answer", error);
    if (c.loads) {
      ASSERT_NE(entry, nullptr) << error;
      EXPECT_EQ(reinterpret_cast<int (*)()>(entry)(), 42);
      continue;
    }
    EXPECT_EQ(entry, nullptr);
    EXPECT_NE(error.find(c.fixture != nullptr ? dir.file(name) : dir.path().string()), std::string::npos) << error;
    for (const std::string& words : c.says) EXPECT_NE(error.find(words), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// This build's own module beside the program.
std::filesystem::path built_module(const char* module) {
  return std::filesystem::path(RETRACE_BINARY).parent_path() / module;
}

std::vector<char> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files that are no module, or a module damaged: each made at `path` from
// a real module's bytes. The dynamic loader would map a file cut short past
// its end and die of SIGBUS on touching it; the lookup must refuse every one
// before it gets there.
// The damaged files are made from the terminal module, which is larger than
// 100,000 bytes (the video module is not).
struct DamagedModule {
  const char* what;
  std::function<void(const std::filesystem::path& path, const std::vector<char>& real)> make;
  const char* says;
};
std::vector<DamagedModule> damaged_modules() {
  const auto cut = [](std::size_t bytes) {
    return [bytes](const std::filesystem::path& path, const std::vector<char>& real) {
      write_bytes(path, std::vector<char>(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(bytes)));
    };
  };
  // The real module with one byte of its ELF header changed.
  const auto changed = [](std::size_t offset, char value) {
    return [offset, value](const std::filesystem::path& path, std::vector<char> real) {
      real[offset] = value;
      write_bytes(path, real);
    };
  };
  return {
      {"its first 1,000 bytes", cut(1000), "cut short"},
      {"its first 100,000 bytes", cut(100000), "cut short"},
      {"cut inside its ELF header", cut(40), "cut short"},
      {"random bytes",
       [](const std::filesystem::path& path, const std::vector<char>&) {
         std::vector<char> bytes(4096);
         std::uint32_t state = 12345;
         for (char& byte : bytes) byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
         write_bytes(path, bytes);
       },
       "not an ELF file"},
      {"an empty file", [](const std::filesystem::path& path, const std::vector<char>&) { write_bytes(path, {}); },
       "is empty"},
      {"a directory",
       [](const std::filesystem::path& path, const std::vector<char>&) { std::filesystem::create_directory(path); },
       "is a directory"},
      {"a 32-bit ELF file", changed(EI_CLASS, ELFCLASS32), "not a module of this machine"},
      {"an ELF file for another machine", changed(offsetof(Elf64_Ehdr, e_machine), 0x28), "not a module of this machine"},
      {"an executable, not a shared object", changed(offsetof(Elf64_Ehdr, e_type), ET_EXEC), "not a shared object"},
  };
}

TEST(ModuleLoading, RefusesADamagedFileInOneLineWithoutLoadingIt) {
  const std::vector<char> real = file_bytes(built_module(terminal_module));
  ASSERT_GT(real.size(), 100000u) << built_module(terminal_module);
  int number = 0;
  for (const DamagedModule& c : damaged_modules()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string name = "libretrace_fixture_damaged" + std::to_string(++number) + ".so";
    c.make(dir.path() / name, real);
    std::string error;
    EXPECT_EQ(load_module_entry({dir.path().string()}, name.c_str(), "retrace_fixture_answer", error), nullptr);
    EXPECT_EQ(error.rfind(dir.file(name), 0), 0u) << "names the file first: " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// A copy of the program in a directory of its own (bin/), run from another
// (work/): its modules, if any, are whatever the test puts beside it.
class ProgramCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(bin());
    std::filesystem::create_directories(work());
    put_file(RETRACE_BINARY, bin() / "retrace");
  }
  std::filesystem::path bin() const { return root_.path() / "bin"; }
  std::filesystem::path work() const { return root_.path() / "work"; }

  struct Run {
    int status = -1;
    std::string error_text;
  };
  // Runs the copy in work/ with no display at all, so that a window run
  // ends at once; returns its exit status and standard error.
  Run run(std::vector<std::string> args) const {
    const std::string err_path = (root_.path() / "stderr").string();
    args.insert(args.begin(), (bin() / "retrace").string());
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      bool drop = false;
      for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "XDG_RUNTIME_DIR=",
                               "SDL_VIDEODRIVER="})
        drop = drop || entry.rfind(name, 0) == 0;
      if (!drop) env.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string dir = work().string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null_fd = open("/dev/null", O_RDWR);
      if (err_fd < 0 || null_fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
      dup2(err_fd, STDERR_FILENO);
      dup2(null_fd, STDIN_FILENO);
      dup2(null_fd, STDOUT_FILENO);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    Run result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(err_path);
    std::stringstream text;
    text << in.rdbuf();
    result.error_text = text.str();
    return result;
  }

  TempDir root_;
};

// The ways into a module: a video render, the window and the terminal.
struct ModuleUse {
  const char* module;
  std::vector<std::string> args;
};
std::vector<ModuleUse> module_uses() {
  std::vector<ModuleUse> uses = {{video_module, {"--render", "out.mkv", "--periods", "0-0", "--quiet"}}};
#ifdef RETRACE_WINDOW
  uses.push_back({window_module, {}});
#endif
  uses.push_back({terminal_module, {"--terminal"}});
  return uses;
}

TEST_F(ProgramCopy, RefusesAModuleThatIsNotItsOwnInOneLine) {
  struct Case {
    const char* what;
    const char* fixture;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"another interface", RETRACE_FIXTURE_STALE,
       "was built for module interface " + interface_text(module_interface() + 1)},
      {"no interface", RETRACE_FIXTURE_UNVERSIONED, "has no module interface version"},
      {"a library it needs is missing", RETRACE_FIXTURE_UNLOADABLE, "libretrace_fixture_absent.so"},
  };
  for (const ModuleUse& use : module_uses()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(use.module) + ", " + c.what);
      put_file(c.fixture, bin() / use.module);
      const Run result = run(use.args);
      EXPECT_EQ(result.status, 1) << result.error_text;
      EXPECT_EQ(result.error_text.rfind("retrace: ", 0), 0u) << result.error_text;
      EXPECT_EQ(result.error_text.find('\n'), result.error_text.size() - 1) << "one line: " << result.error_text;
      EXPECT_NE(result.error_text.find((bin() / use.module).string()), std::string::npos) << result.error_text;
      EXPECT_NE(result.error_text.find(c.says), std::string::npos) << result.error_text;
      EXPECT_FALSE(std::filesystem::exists(work() / "out.mkv"));
      std::filesystem::remove(bin() / use.module);
    }
  }
}

TEST_F(ProgramCopy, RefusesADamagedModuleInOneLine) {
  const std::vector<char> real = file_bytes(built_module(terminal_module));
  ASSERT_GT(real.size(), 100000u) << built_module(terminal_module);
  for (const ModuleUse& use : module_uses()) {
    for (const DamagedModule& c : damaged_modules()) {
      SCOPED_TRACE(std::string(use.module) + ", " + c.what);
      c.make(bin() / use.module, real);
      const Run result = run(use.args);
      EXPECT_EQ(result.status, 1) << "not a crash (135 is SIGBUS): " << result.error_text;
      EXPECT_EQ(result.error_text.rfind("retrace: ", 0), 0u) << result.error_text;
      EXPECT_EQ(result.error_text.find('\n'), result.error_text.size() - 1) << "one line: " << result.error_text;
      EXPECT_NE(result.error_text.find((bin() / use.module).string()), std::string::npos) << result.error_text;
      EXPECT_NE(result.error_text.find(c.says), std::string::npos) << result.error_text;
      std::filesystem::remove_all(bin() / use.module);
    }
  }
}

TEST_F(ProgramCopy, CallsItsOwnModuleBesideIt) {
  // The fixture of this interface ends the program with status 98 when its
  // entry is called: the copy found it beside itself, checked and called it.
  // The window and the terminal are handed the command line as it was
  // given, and explore mode the engine the program started running ahead.
  struct Case {
    const char* module;
    std::vector<std::string> args;
    std::string says;
  };
  std::vector<Case> cases = {
      {video_module, {"--render", "out.mkv", "--periods", "0-0", "--quiet"}, "fixture module called\n"},
      {terminal_module, {"--terminal", "--stats"}, "fixture module called with --terminal --stats\n"},
      {terminal_module, {"--terminal=blocks", "--explore", "--ipc", "s", "--start=0:01"},
       "fixture module called with --terminal=blocks --explore --ipc s --start=0:01 and a run-ahead\n"},
  };
#ifdef RETRACE_WINDOW
  cases.push_back({window_module, {"--look", "crt"}, "fixture module called with --look crt\n"});
  cases.push_back({window_module, {"--explore", "--commands", "-"},
                   "fixture module called with --explore --commands - and a run-ahead\n"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    put_file(RETRACE_FIXTURE_CURRENT, bin() / c.module);
    const Run result = run(c.args);
    EXPECT_EQ(result.status, 98) << result.error_text;
    EXPECT_EQ(result.error_text, c.says);
    std::filesystem::remove(bin() / c.module);
  }
}

TEST_F(ProgramCopy, NeverLoadsAModuleFromTheWorkingDirectory) {
  // Files named like the modules in the working directory, which would
  // exit with status 99 the moment they were loaded. The copy has no module
  // beside it; whatever it finds elsewhere (an installed retrace, or
  // nothing), it must not be these.
  for (const ModuleUse& use : module_uses()) {
    SCOPED_TRACE(use.module);
    put_file(RETRACE_FIXTURE_LOUD, work() / use.module);
    const Run result = run(use.args);
    EXPECT_NE(result.status, 99) << result.error_text;
    EXPECT_EQ(result.error_text.find("fixture module loaded"), std::string::npos) << result.error_text;
  }
}

// The names an ELF file's dynamic symbol table defines (undefined: those it
// takes from elsewhere), as `nm -D` lists them.
std::vector<std::string> dynamic_symbols(const std::string& path, bool defined) {
  const std::string command =
      std::string("nm -D ") + (defined ? "--defined-only" : "--undefined-only") + " '" + path + "' 2>/dev/null";
  std::vector<std::string> names;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (!fields.empty()) names.push_back(fields.back());
  }
  pclose(pipe);
  return names;
}

bool have_nm() { return std::system("nm --version >/dev/null 2>&1") == 0; }

struct BuiltModule {
  const char* module;
  std::vector<std::string> exports;
};
std::vector<BuiltModule> built_modules() {
  std::vector<BuiltModule> modules = {
      {video_module, {module_interface_symbol, video_entry}},
      {terminal_module, {module_interface_symbol, terminal_entry, terminal_explore_entry}},
  };
#ifdef RETRACE_WINDOW
  modules.push_back({window_module, {module_interface_symbol, window_entry, explore_entry}});
#endif
  return modules;
}

TEST(ModuleExports, AModuleExportsItsInterfaceAndEntryPointsAlone) {
  if (!have_nm()) GTEST_SKIP() << "nm (binutils) is not installed";
  for (const BuiltModule& built : built_modules()) {
    SCOPED_TRACE(built.module);
    std::vector<std::string> exports = dynamic_symbols(built_module(built.module).string(), true);
    std::vector<std::string> expected = built.exports;
    std::sort(exports.begin(), exports.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(exports, expected);
  }
}

TEST(ModuleExports, NeitherTheProgramNorTheTestsExportWhatAModuleTakes) {
  // A name a module takes from elsewhere and a program that loads it defines
  // would be bound to the program's (a routine of the show, once): what may
  // be shared is the system libraries' own data, versioned ("@GLIBC_..."),
  // and in a sanitizer build the sanitizer's runtime, which the program holds.
  const auto shared_by_design = [](const std::string& name) {
    if (name.find('@') != std::string::npos) return true;
    for (const char* runtime : {"__asan", "__ubsan", "__tsan", "__lsan", "__sanitizer"})
      if (name.rfind(runtime, 0) == 0) return true;
    return false;
  };
  if (!have_nm()) GTEST_SKIP() << "nm (binutils) is not installed";
  for (const std::string& program : {std::string(RETRACE_BINARY), executable_path()}) {
    std::vector<std::string> exported = dynamic_symbols(program, true);
    std::sort(exported.begin(), exported.end());
    ASSERT_FALSE(dynamic_symbols(program, false).empty()) << "nm read nothing of " << program;
    for (const BuiltModule& built : built_modules()) {
      SCOPED_TRACE(program + " and " + built.module);
      for (const std::string& name : dynamic_symbols(built_module(built.module).string(), false))
        if (!shared_by_design(name)) {
          EXPECT_FALSE(std::binary_search(exported.begin(), exported.end(), name)) << name;
        }
    }
  }
}

}  // namespace
}  // namespace retrace
