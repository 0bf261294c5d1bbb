#pragma once
// The few calls on files that each system makes its own way, for the
// writers that work on descriptors: POSIX calls on Linux
// (staged_file_posix.cpp), the C runtime's descriptors over Windows' own
// calls with UTF-8 names turned into UTF-16 (staged_file_windows.cpp).
// Failures set errno.

#include <cstddef>
#include <string>

#ifdef _WIN32
#include <io.h>
// What writev() takes; Windows has none.
struct iovec {
  void* iov_base;
  std::size_t iov_len;
};
#else
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace retrace {

// Creates `name` for writing only if nothing is there yet (0666 less the
// umask on Linux); -1 otherwise.
int create_new_file(const std::string& name);
// Opens an existing file or device for writing; -1 on failure.
int open_for_writing(const std::string& name);
bool remove_file(const std::string& name);
// Until the data is on disk.
bool sync_file(int fd);
// Writes from the parts in order; may stop anywhere (returns the bytes
// written, or -1).
long write_parts(int fd, const iovec* parts, int count);
long write_bytes(int fd, const void* data, std::size_t size);
bool close_file(int fd);

}  // namespace retrace
