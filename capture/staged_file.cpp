#include "capture/staged_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace retrace {

void StagedFile::fail(const std::string& what, int err) {
  if (!error_.empty()) return;
  error_code_ = err;
  error_ = target_ + ": " + what + ": " + std::strerror(err);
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

// Creates `stem` with a suffix of its own, exclusively, with the mode any
// plain create gets (0666 less the umask, or what a default ACL says):
// mkstemp would make it private, and reading the umask means setting it,
// which other threads would see.
int create_unique(const std::string& stem, std::string& name) {
  static std::atomic<std::uint32_t> counter{0};
  constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       (static_cast<std::uint64_t>(::getpid()) << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t x = seed + 0x9E3779B97F4A7C15u * (counter.fetch_add(1) + 1u);  // splitmix64
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    name = stem;
    for (int i = 0; i < 6; ++i, x /= 36) name += digits[x % 36];
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int StagedFile::begin(const std::string& target) {
  target_ = final_ = target;
  temp_.clear();
  error_.clear();
  error_code_ = 0;
  direct_ = false;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      fail("cannot write", EISDIR);
      return -1;
    }
    if (!S_ISREG(st.st_mode)) {
      direct_ = true;
      const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) fail("cannot open", errno);
      return fd;
    }
  }
  if (int err = 0; !follow_links(final_, err)) {
    fail("cannot create", err);
    return -1;
  }
  const int fd = create_unique(final_ + ".partial-", temp_);
  if (fd < 0) {
    fail("cannot create", errno);
    temp_.clear();
  }
  return fd;
}

void StagedFile::begin_stream(const std::string& name) {
  target_ = final_ = name;
  temp_.clear();
  error_.clear();
  error_code_ = 0;
  direct_ = true;
}

bool StagedFile::commit() {
  if (!error_.empty()) {
    discard();
    return false;
  }
  if (direct_ || temp_.empty()) return true;
  if (std::rename(temp_.c_str(), final_.c_str()) != 0) {
    fail("cannot rename into place", errno);
    discard();
    return false;
  }
  temp_.clear();
  return true;
}

void StagedFile::discard() {
  if (!temp_.empty()) std::remove(temp_.c_str());
  temp_.clear();
}

}  // namespace retrace
