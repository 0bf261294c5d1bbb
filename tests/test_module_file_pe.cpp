// The check of a Windows module before it is loaded (modules/module_file.h),
// on PE files made here: one as the linker lays out a DLL's headers, and the
// same with each fault a file can have.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "modules/module_file.h"

namespace retrace {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low `size` bytes of `value` least significant first, the byte order of PE fields:
// 0x8664 with size 2 becomes 64 86. Nothing is bounds-checked, so the vector must already reach
// `at + size`, and `size` must not exceed 4, because a 32-bit value cannot be shifted by 32.
void put(Bytes& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A DLL's headers as the PE format lays them out: the DOS header whose word
// at 0x3c points at "PE\0\0", the COFF header (machine, sections, optional
// header's size, flags), the PE32+ optional header, then two sections whose
// raw data follows the headers.
constexpr std::size_t pe_at = 0x80, coff_at = pe_at + 4, optional_at = coff_at + 20, optional_size = 240;
// With the offsets above this is 128 + 4 + 20 + 240 = 392, so two section headers end at 392 + 2 *
// 40 = 472, the byte one of the expected messages names.
constexpr std::size_t sections_at = optional_at + optional_size, section_size = 40;
// Fields not set here stay zero. The cases below patch this image by offset, so a change to its
// layout or size also changes the numbers in their expected messages.
Bytes minimal_dll() {
  Bytes bytes(0x600, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  put(bytes, 0x3c, pe_at, 4);
  put(bytes, pe_at, 0x00004550, 4);
  put(bytes, coff_at, 0x8664, 2);           // x86-64
  put(bytes, coff_at + 2, 2, 2);            // two sections
  put(bytes, coff_at + 16, optional_size, 2);
  put(bytes, coff_at + 18, 0x2000 | 0x0022, 2);  // a DLL, executable, large addresses
  put(bytes, optional_at, 0x20b, 2);        // PE32+
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t at = sections_at + i * section_size;
    put(bytes, at + 16, 0x200, 4);          // raw size
    // The second section ends at 0x400 + 0x200 = 0x600, exactly the file's size, so a cut anywhere
    // in its data leaves the file too short.
    put(bytes, at + 20, 0x200 * (i + 1), 4);  // raw data from 0x200, 0x400
  }
  return bytes;
}

class PeFiles : public ::testing::Test {
 protected:
  // The test's name is part of the directory's, which keeps the tests of this fixture apart.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("retrace-pe-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Gives each image a new name, module1.dll, module2.dll and so on, within one test. The
  // temporary stream is destroyed at the end of its statement, so the bytes are flushed and the
  // file closed before the path is returned.
  std::string write(const Bytes& bytes) {
    const std::string path = (dir_ / ("module" + std::to_string(++count_) + ".dll")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::filesystem::path dir_;
  int count_ = 0;
};

TEST_F(PeFiles, TakesAWholeDllOfThisMachineAndRefusesEachFaultInOneLineNamingTheFile) {
  // The image's machine and optional header are fixed as 64-bit, so a 32-bit build could not
  // expect the whole DLL to be taken.
  if (sizeof(void*) != 8) GTEST_SKIP() << "the fixture is a 64-bit DLL";
  struct Case {
    const char* what;
    // Edits the image in place; it may also shorten or replace it.
    std::function<void(Bytes&)> change;
    const char* said;  // empty: taken
  };
  // Sizes and ends in the messages are decimal: 0x30 is 48, and coff_at + 10 is 132 + 10 = 142. In
  // the last case 0x200 + 0xffffff00 = 4294967552 does not fit in 32 bits; a sum wrapped to 256
  // would seem to lie inside the file.
  const Case cases[] = {
      {"a whole DLL", [](Bytes&) {}, ""},
      {"no MZ", [](Bytes& b) { b[0] = 'Z'; }, "is not a module: not a PE file"},
      {"an ELF file", [](Bytes& b) { b = {0x7f, 'E', 'L', 'F', 2, 1, 1, 0}; }, "is not a module: not a PE file"},
      {"no PE signature", [](Bytes& b) { b[pe_at + 1] = 'X'; }, "is not a module: not a PE file"},
      {"cut inside the DOS header", [](Bytes& b) { b.resize(0x30); },
       "is damaged or cut short: 48 bytes, shorter than its PE header"},
      {"cut before the COFF header ends", [](Bytes& b) { b.resize(coff_at + 10); },
       "is damaged or cut short: 142 bytes, shorter than its PE header"},
      {"another machine", [](Bytes& b) { put(b, coff_at, 0xaa64, 2); }, "is not a module of this machine"},
      {"a 32-bit image", [](Bytes& b) { put(b, optional_at, 0x10b, 2); }, "is not a module of this machine"},
      {"a program, not a DLL", [](Bytes& b) { put(b, coff_at + 18, 0x0022, 2); },
       "is not a module: a PE file, but not a DLL"},
      {"no sections", [](Bytes& b) { put(b, coff_at + 2, 0, 2); }, "is damaged: it has nothing to load"},
      {"cut inside its section headers", [](Bytes& b) { b.resize(sections_at + 50); },
       "is damaged or cut short: its section headers end at byte 472, past its 442 bytes"},
      {"cut inside its last section", [](Bytes& b) { b.resize(0x500); },
       "is damaged or cut short: its sections end at byte 1536, past its 1280 bytes"},
      {"a section's size past the end", [](Bytes& b) { put(b, sections_at + 16, 0xffffff00u, 4); },
       "is damaged or cut short: its sections end at byte 4294967552, past its 1536 bytes"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh image, so no fault carries over to the next.
    Bytes bytes = minimal_dll();
    c.change(bytes);
    const std::string path = write(bytes);
    std::string error;
    const bool taken = check_pe_module_file(path, error);
    if (*c.said == '\0') {
      EXPECT_TRUE(taken) << c.what << ": " << error;
      continue;
    }
    EXPECT_FALSE(taken) << c.what;
    // A result of 0 from `rfind` with position 0 means the message starts with the path and a
    // space.
    EXPECT_EQ(error.rfind(path + " ", 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find(c.said), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": " << error;
  }
}

// `error` is reused, but the three expected phrases differ, so a message left from an earlier call
// cannot satisfy a later check. SetUp has made the directory, and absent.dll is a name `write`
// never produces.
TEST_F(PeFiles, RefusesWhatIsNoFile) {
  std::string error;
  EXPECT_FALSE(check_pe_module_file(dir_.string(), error));
  EXPECT_NE(error.find("is a directory, not a module"), std::string::npos) << error;
  EXPECT_FALSE(check_pe_module_file(write({}), error));
  EXPECT_NE(error.find("is empty, not a module"), std::string::npos) << error;
  EXPECT_FALSE(check_pe_module_file((dir_ / "absent.dll").string(), error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

}  // namespace
}  // namespace retrace
