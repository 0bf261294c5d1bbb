// The staged file's and the writers' file calls on Windows
// (capture/staged_file.h, capture/file_calls.h): Windows' own calls on
// UTF-16 names, handed to the writers as the C runtime's descriptors.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <cerrno>

#include "capture/file_calls.h"
#include "capture/staged_file.h"
#include "modules/wide_text.h"

namespace retrace {

namespace {

// The errno value nearest to a Windows error, for the messages the writers
// make on every system.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    default: return EIO;
  }
}

// A descriptor over `handle`, or -1 with errno set (the handle closed).
int descriptor_of(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) {
    errno = errno_of(GetLastError());
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

// Shared for deleting, so that a file still open can be renamed or removed.
constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_DELETE;

}  // namespace

int create_new_file(const std::string& name) {
  return descriptor_of(CreateFileW(wide_text(name).c_str(), GENERIC_WRITE, sharing, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
}

int open_for_writing(const std::string& name) {
  return descriptor_of(CreateFileW(wide_text(name).c_str(), GENERIC_WRITE, sharing | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool remove_file(const std::string& name) {
  if (DeleteFileW(wide_text(name).c_str()) != 0) return true;
  errno = errno_of(GetLastError());
  return false;
}

bool sync_file(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (FlushFileBuffers(handle) != 0) return true;
  errno = errno_of(GetLastError());
  return false;
}

long write_parts(int fd, const iovec* parts, int count) {
  // One part at a time: a short write is what writev may give too.
  for (int i = 0; i < count; ++i)
    if (parts[i].iov_len > 0) return write_bytes(fd, parts[i].iov_base, parts[i].iov_len);
  return 0;
}

long write_bytes(int fd, const void* data, std::size_t size) {
  // The C runtime's descriptor is only the handle's number here: writing
  // through the handle itself keeps the error Windows gives.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD written = 0;
  const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  if (WriteFile(handle, data, chunk, &written, nullptr) != 0) return static_cast<long>(written);
  errno = errno_of(GetLastError());
  return -1;
}

bool close_file(int fd) { return _close(fd) == 0; }

bool move_into_place(const std::string& from, const std::string& to, int& err) {
  if (MoveFileExW(wide_text(from).c_str(), wide_text(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
      0)
    return true;
  err = errno_of(GetLastError());
  return false;
}

int StagedFile::begin(const std::string& target) {
  start(target, false);
  const std::wstring wide = wide_text(target);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    fail("cannot write", EISDIR);
    return -1;
  }
  // A name that opens as no disk file (NUL, CON, a named pipe) is written
  // directly: there is nothing to move into place.
  const HANDLE existing = CreateFileW(wide.c_str(), GENERIC_WRITE, sharing | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    if (GetFileType(existing) != FILE_TYPE_DISK) {
      direct_ = true;
      const int fd = descriptor_of(existing);
      if (fd < 0) fail("cannot open", errno);
      return fd;
    }
    CloseHandle(existing);
  }
  const int fd = create_unique(final_ + ".partial-", temp_, static_cast<std::uint64_t>(_getpid()));
  if (fd < 0) {
    fail("cannot create", errno);
    temp_.clear();
  }
  return fd;
}

}  // namespace retrace
