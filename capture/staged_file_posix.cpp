// The staged file's and the writers' file calls on Linux
// (capture/staged_file.h, capture/file_calls.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "capture/file_calls.h"
#include "capture/staged_file.h"

namespace retrace {

int create_new_file(const std::string& name) {
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int open_for_writing(const std::string& name) { return ::open(name.c_str(), O_WRONLY | O_CLOEXEC); }

bool remove_file(const std::string& name) { return std::remove(name.c_str()) == 0; }

bool sync_file(int fd) { return ::fsync(fd) == 0; }

long write_parts(int fd, const iovec* parts, int count) { return ::writev(fd, parts, count); }

long write_bytes(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }

bool close_file(int fd) { return ::close(fd) == 0; }

bool move_into_place(const std::string& from, const std::string& to, int& err) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  err = errno;
  return false;
}

namespace {

// The name a write to `path` lands on: the file at the end of its chain of
// symbolic links, followed as open() follows them, so that a render through a
// link writes the link's target (even one that does not exist yet) and the
// link stays. Relative links are read from the link's own directory. False
// with ELOOP in `err` for a chain that does not end.
bool follow_links(std::string& path, int& err) {
  for (int hop = 0; hop < 40; ++hop) {  // the kernel's own limit
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char to[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof to) return true;  // unreadable: the name as it is
    std::string next(to, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (next.front() != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    path = std::move(next);
  }
  err = ELOOP;
  return false;
}

}  // namespace

int StagedFile::begin(const std::string& target) {
  start(target, false);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      fail("cannot write", EISDIR);
      return -1;
    }
    if (!S_ISREG(st.st_mode)) {
      direct_ = true;
      const int fd = open_for_writing(target);
      if (fd < 0) fail("cannot open", errno);
      return fd;
    }
  }
  if (int err = 0; !follow_links(final_, err)) {
    fail("cannot create", err);
    return -1;
  }
  // With the mode any plain create gets (0666 less the umask, or what a
  // default ACL says): mkstemp would make it private.
  const int fd = create_unique(final_ + ".partial-", temp_, static_cast<std::uint64_t>(::getpid()));
  if (fd < 0) {
    fail("cannot create", errno);
    temp_.clear();
  }
  return fd;
}

}  // namespace retrace
