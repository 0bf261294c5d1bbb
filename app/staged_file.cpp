/*
 * Stages output under a temporary name and renames it over the target on commit. begin or
 * begin_stream resets the state. The descriptor from begin belongs to the caller, who writes and
 * closes it; commit and discard here deal only with names.
 */
#include "app/staged_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace retrace {

void StagedFile::fail(const std::string& what, int err) {
  // The first error is kept, so a later failure cannot hide the cause.
  if (!error_.empty()) return;
  error_code_ = err;
  error_ = target_ + ": " + what + ": " + std::strerror(err);
}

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
    // A device or pipe must be written itself, not replaced by a new file, so temp_ stays empty
    // and commit has nothing to rename.
    if (!S_ISREG(st.st_mode)) {
      direct_ = true;
      const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) fail("cannot open", errno);
      return fd;
    }
    // Through a symbolic link the file it names is replaced, not the link.
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(target.c_str(), resolved) != nullptr) final_ = resolved;
    }
  }
  // Being in the same directory as the final name keeps the rename within one file system.
  temp_ = final_ + ".partial-XXXXXX";
  const int fd = ::mkstemp(temp_.data());
  if (fd < 0) {
    fail("cannot create", errno);
    temp_.clear();
    return -1;
  }
  // mkstemp makes the file private; give it the permissions a plain create would.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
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
  // The temporary name no longer exists; clearing it leaves a later discard nothing to remove.
  temp_.clear();
  return true;
}

void StagedFile::discard() {
  if (!temp_.empty()) std::remove(temp_.c_str());
  temp_.clear();
}

}  // namespace retrace
