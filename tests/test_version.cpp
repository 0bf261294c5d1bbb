// `retrace --version` prints the version the build wrote for the package
// (cmake/version.cmake; its rules are tested in version_test.cmake).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

namespace {

TEST(Version, TheProgramPrintsThePackagesVersion) {
  std::ifstream file(RETRACE_VERSION_FILE);
  std::string version;
  ASSERT_TRUE(std::getline(file, version)) << RETRACE_VERSION_FILE;
  // Debian's syntax for a version without a revision.
  EXPECT_TRUE(std::regex_match(version, std::regex("[0-9][A-Za-z0-9.+~]*"))) << version;

  FILE* pipe = popen("'" RETRACE_BINARY "' --version", "r");
  ASSERT_NE(pipe, nullptr);
  std::string printed;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) printed += buffer;
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(printed, "retrace " + version + "\n");
}

}  // namespace
