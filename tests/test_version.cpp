// `retrace --version` prints the version the build wrote for the package
// (cmake/version.cmake; its rules are tested in version_test.cmake).
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <fstream>
#include <string>

namespace {

TEST(Version, TheProgramPrintsThePackagesVersion) {
  std::ifstream file(RETRACE_VERSION_FILE);
  std::string version;
  ASSERT_TRUE(std::getline(file, version)) << RETRACE_VERSION_FILE;
  // Debian's syntax for a version without a revision: a digit first, then
  // letters, digits and . + ~ only.
  ASSERT_FALSE(version.empty());
  EXPECT_TRUE(version.front() >= '0' && version.front() <= '9') << version;
  EXPECT_EQ(version.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.+~"),
            std::string::npos)
      << version;

#ifdef _WIN32
  // Through cmd, which takes the program by its Windows name and in double
  // quotes; it is beside this one.
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string program(self, length);
  program = program.substr(0, program.find_last_of('\\') + 1) + "retrace.exe";
  FILE* pipe = popen(("\"" + program + "\" --version").c_str(), "r");
#else
  FILE* pipe = popen("'" RETRACE_BINARY "' --version", "r");
#endif
  ASSERT_NE(pipe, nullptr);
  std::string printed;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) printed += buffer;
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(printed, "retrace " + version + "\n");
}

}  // namespace
