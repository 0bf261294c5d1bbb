/*
 * Carries out the system-independent steps of a staged write: resetting state, the closing rename,
 * cleanup and the choice of a temporary name. begin() calls start() and fills temp_ through
 * create_unique(); commit() or discard() then ends the write. A non-empty temp_ marks a file still
 * to be renamed or removed.
 */
#include "capture/staged_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "capture/file_calls.h"

namespace retrace {

void StagedFile::fail(const std::string& what, int err) {
  if (!error_.empty()) return;
  error_code_ = err;
  error_ = target_ + ": " + what + ": " + std::strerror(err);
}

void StagedFile::start(const std::string& target, bool direct) {
  target_ = final_ = target;
  temp_.clear();
  error_.clear();
  error_code_ = 0;
  direct_ = direct;
}

void StagedFile::begin_stream(const std::string& name) { start(name, true); }

bool StagedFile::commit() {
  if (!error_.empty()) {
    discard();
    return false;
  }
  if (direct_ || temp_.empty()) return true;
  if (int err = 0; !move_into_place(temp_, final_, err)) {
    fail("cannot rename into place", err);
    discard();
    return false;
  }
  // The name is given up here, so the destructor's discard() has nothing to remove.
  temp_.clear();
  return true;
}

void StagedFile::discard() {
  if (!temp_.empty()) remove_file(temp_);
  temp_.clear();
}

int create_unique(const std::string& stem, std::string& name, std::uint64_t process) {
  static std::atomic<std::uint32_t> counter{0};
  constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       (process << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The counter advances on each attempt, so a retry hashes a new value.
    std::uint64_t x = seed + 0x9E3779B97F4A7C15u * (counter.fetch_add(1) + 1u);  // splitmix64
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    name = stem;
    // Lowest base-36 digit first: x = 37 gives "110000".
    for (int i = 0; i < 6; ++i, x /= 36) name += digits[x % 36];
    const int fd = create_new_file(name);
    // Only a name collision is retried; other errors return at once with errno intact.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace retrace
