// The check of a Windows module (a PE file) before LoadLibraryW is handed it
// (modules/module_file.h). Windows maps a DLL's sections at the sizes its
// headers give, like the ELF loader; a file cut short is refused here, with
// the same words, instead of failing to load or faulting later. Plain code
// over the file's bytes, so that it is built and tested on every system.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "modules/module_file.h"

namespace retrace {

namespace {

// This program's own kind of machine, as a PE file's header names it.
#if defined(__x86_64__) || defined(_M_X64)
constexpr std::uint16_t own_machine = 0x8664;
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::uint16_t own_machine = 0xaa64;
#elif defined(__i386__) || defined(_M_IX86)
constexpr std::uint16_t own_machine = 0x014c;
#else
constexpr std::uint16_t own_machine = 0;
#endif
// The optional header's magic of 64-bit (PE32+) and 32-bit images.
constexpr std::uint16_t own_magic = sizeof(void*) == 8 ? 0x20b : 0x10b;
constexpr std::uint16_t dll_flag = 0x2000;  // IMAGE_FILE_DLL
constexpr std::uint64_t coff_header_size = 20, section_header_size = 40;

std::uint32_t little(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

}  // namespace

bool check_pe_module_file(const std::string& path, std::string& error) {
  const auto fail = [&](const std::string& why) {
    error = path + " " + why;
    return false;
  };
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
  std::error_code code;
  const auto status = std::filesystem::status(file, code);
  if (code) return fail("cannot be read: " + code.message());
  if (std::filesystem::is_directory(status)) return fail("is a directory, not a module");
  if (!std::filesystem::is_regular_file(status)) return fail("is not a regular file, so not a module");
  const std::uint64_t size = std::filesystem::file_size(file, code);
  if (code) return fail("cannot be read: " + code.message());
  if (size == 0) return fail("is empty, not a module");
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot be read");
  // The headers are all within the first pages; the sections are only
  // measured against the file's size.
  std::vector<unsigned char> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, 1 << 16)));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return fail("cannot be read whole");

  if (bytes.size() < 2 || bytes[0] != 'M' || bytes[1] != 'Z') return fail("is not a module: not a PE file");
  if (bytes.size() < 0x40) return fail("is damaged or cut short: " + bytes_text(size) + ", shorter than its PE header");
  const std::uint64_t pe = little(bytes, 0x3c, 4);
  if (pe + 4 + coff_header_size > size)
    return fail("is damaged or cut short: " + bytes_text(size) + ", shorter than its PE header");
  if (pe + 4 + coff_header_size > bytes.size()) return fail("is not a module: not a PE file");  // past any real header
  if (little(bytes, pe, 4) != 0x00004550) return fail("is not a module: not a PE file");  // "PE\0\0"
  const std::size_t coff = static_cast<std::size_t>(pe) + 4;
  const std::uint32_t machine = little(bytes, coff, 2), sections = little(bytes, coff + 2, 2);
  const std::uint32_t optional_size = little(bytes, coff + 16, 2), flags = little(bytes, coff + 18, 2);
  const std::uint64_t optional = coff + coff_header_size;
  if (optional + 2 > bytes.size() || optional_size < 2)
    return fail("is damaged: its PE header gives no optional header");
  if (machine != own_machine || little(bytes, optional, 2) != own_magic)
    return fail("is not a module of this machine (a PE file for another machine or word size)");
  if ((flags & dll_flag) == 0) return fail("is not a module: a PE file, but not a DLL");
  if (sections == 0) return fail("is damaged: it has nothing to load");

  const std::uint64_t table = optional + optional_size, table_end = table + sections * section_header_size;
  if (table_end > size) return fail("is damaged or cut short: its section headers end at byte " +
                                    std::to_string(table_end) + ", past its " + bytes_text(size));
  if (table_end > bytes.size()) return fail("is damaged: its section table lies past its headers");
  for (std::uint64_t i = 0; i < sections; ++i) {
    const std::size_t at = static_cast<std::size_t>(table + i * section_header_size);
    const std::uint64_t raw_size = little(bytes, at + 16, 4), raw_at = little(bytes, at + 20, 4);
    if (raw_size != 0 && raw_at + raw_size > size)
      return fail("is damaged or cut short: its sections end at byte " + std::to_string(raw_at + raw_size) +
                  ", past its " + bytes_text(size));
  }
  return true;
}

#ifdef _WIN32
bool check_module_file(const std::string& path, std::string& error) { return check_pe_module_file(path, error); }
#endif

}  // namespace retrace
