/*
 * Decides whether a file is a whole ELF shared object for this machine by measuring its headers
 * against its size, without mapping or running it. The checks go from the file's kind and size to
 * the ELF header, then the header tables, then each segment, and the first to fail writes the
 * error and ends the check. Later steps rely on earlier ones: a table is read only once its bounds
 * have passed.
 */
#include "modules/module_file.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// This object's own ELF header, which the linker provides: the module must
// be of the kind the program itself is.
extern "C" const ElfW(Ehdr) __ehdr_start;

namespace retrace {

namespace {

// Closes a file descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// Reads exactly `size` bytes or fails. pread may return fewer than asked, so the loop goes on from
// where it stopped; 0 means the file ended early, which counts as failure.
bool read_at(int fd, void* into, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

// Whether `count` items of `size` bytes from `offset` end within `file_size`,
// without overflow.
bool within(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t file_size) {
  // Dividing the room left avoids a product that could wrap, and the first test keeps the
  // subtraction from going below zero. With offset 64, 10 items of 56 bytes and a 600-byte file,
  // 536 / 56 gives 9, so 10 do not fit.
  if (offset > file_size || (size != 0 && count > (file_size - offset) / size)) return false;
  return true;
}

}  // namespace

bool check_module_file(const std::string& path, std::string& error) {
  const auto fail = [&](const std::string& why) {
    error = path + " " + why;
    return false;
  };
  Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
  struct stat status {};
  if (fstat(file.fd, &status) != 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
  if (S_ISDIR(status.st_mode)) return fail("is a directory, not a module");
  if (!S_ISREG(status.st_mode)) return fail("is not a regular file, so not a module");
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size == 0) return fail("is empty, not a module");

  ElfW(Ehdr) header{};
  const bool whole_header = size >= sizeof header && read_at(file.fd, &header, sizeof header, 0);
  // The magic is read by itself so that a 20-byte file starting with it is reported as cut short,
  // not as some other format.
  if (size < SELFMAG || !read_at(file.fd, &header, SELFMAG, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return fail("is not a module: not an ELF file");
  if (!whole_header) return fail("is damaged or cut short: " + bytes_text(size) + ", shorter than its ELF header");
  const ElfW(Ehdr)& own = __ehdr_start;
  if (header.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] || header.e_ident[EI_DATA] != own.e_ident[EI_DATA] ||
      header.e_machine != own.e_machine)
    return fail("is not a module of this machine (an ELF file of another class, byte order or machine)");
  if (header.e_type != ET_DYN) return fail("is not a module: an ELF file, but not a shared object");
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0)
    return fail("is damaged: its ELF header gives no program headers of this machine's size");

  const auto cut_short = [&](const char* what, std::uint64_t end) {
    return fail("is damaged or cut short: its " + std::string(what) + " end at byte " + std::to_string(end) +
                ", past its " + bytes_text(size));
  };
  if (!within(header.e_phoff, header.e_phnum, sizeof(ElfW(Phdr)), size))
    return cut_short("program headers", header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)));
  // An offset of 0 means the file has no section table, which is allowed.
  if (header.e_shoff != 0 && !within(header.e_shoff, header.e_shnum, header.e_shentsize, size))
    return cut_short("section headers", header.e_shoff + std::uint64_t{header.e_shnum} * header.e_shentsize);
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!read_at(file.fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), header.e_phoff))
    return fail("cannot be read whole");
  bool loads = false;
  for (const ElfW(Phdr)& segment : segments) {
    loads = loads || segment.p_type == PT_LOAD;
    // Measures the bytes held in the file, not the size in memory, which may be larger for
    // zero-filled data.
    if (!within(segment.p_offset, segment.p_filesz, 1, size)) return cut_short("segments", segment.p_offset + segment.p_filesz);
  }
  if (!loads) return fail("is damaged: it has nothing to load");
  return true;
}

}  // namespace retrace
