#pragma once
// A file that appears under its name only when it is complete: it is written
// under a temporary name beside the target (same directory, so the final
// rename is atomic and never crosses file systems) and renamed into place at
// the end, or removed on failure. A target that exists and is not a regular
// file (a device such as /dev/full, a named pipe) is written directly, since
// renaming over it would replace the device itself. Through a symbolic link
// the link's target is written (made if it does not exist) and the link
// stays. The file gets the mode a plain create gives: 0666 less the umask.
// On Windows the move into place is MoveFileExW, replacing a file there in
// one step, and a name that is no disk file (NUL, a named pipe) is written
// directly.

#include <cstdint>
#include <string>

namespace retrace {

class StagedFile {
 public:
  ~StagedFile() { discard(); }
  // Creates the file to write. Returns an open descriptor, or -1 with
  // error() set. path() is where the data goes until commit.
  int begin(const std::string& target);
  // For a stream that is already open (standard output): nothing to create
  // or rename; `name` is what messages call it.
  void begin_stream(const std::string& name);
  // Renames the written file into place. False: error() says why, and the
  // temporary file has been removed.
  bool commit();
  // Removes the temporary file, if any.
  void discard();

  const std::string& target() const { return target_; }
  const std::string& path() const { return direct_ ? target_ : temp_; }
  bool direct() const { return direct_; }
  const std::string& error() const { return error_; }
  int error_code() const { return error_code_; }
  void fail(const std::string& what, int err);  // keeps the first failure

 private:
  void start(const std::string& target, bool direct);  // forgets the last file
  std::string target_, final_, temp_, error_;
  int error_code_ = 0;
  bool direct_ = false;
};

// Renames `from` over `to` in one step; false with `err` an errno value.
bool move_into_place(const std::string& from, const std::string& to, int& err);
// Creates `stem` with a suffix of its own, exclusively (create_new_file);
// `process` tells this process's names from another's.
int create_unique(const std::string& stem, std::string& name, std::uint64_t process);

}  // namespace retrace
