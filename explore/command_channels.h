#pragma once
// The native ways command lines reach explore mode's session, read as they
// arrive: the command file, standard input, a pipe or a FIFO (--commands),
// and every client of a Unix socket (--ipc). What comes in is handed out as
// events for the session's thread (ExploreSession::open_source, feed,
// end_source); answers go back to the client that sent the line, or, for the
// command file's `status`, to standard output.
//
// One thread waits in wait(); answer() and wake() may be called from any
// thread.
//
// On Windows (command_channels_windows.cpp) a thread of its own reads each
// source with blocking reads and hands what comes to wait() through a
// queue; there are no FIFOs to open again, and --ipc is refused when the
// command line is read (run/option_parser.cpp).

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "session/command_source.h"

namespace retrace {

struct ChannelEvent {
  enum class Kind : std::uint8_t { opened, bytes, ended } kind = Kind::bytes;
  SourceId source = 0;
  SourceKind source_kind = SourceKind::script;
  std::string text;  // opened: the source's name; bytes: what came
  std::chrono::steady_clock::time_point at{};
};

class CommandChannels {
 public:
  // The command file's source id; clients are numbered after it.
  static constexpr SourceId commands_source = 1;
  // A client that has not read this much of its answers is let go.
  static constexpr std::size_t most_unread_answers = 1 << 20;
  static constexpr int most_clients = 64;

  CommandChannels();
  ~CommandChannels();  // closes everything and removes the socket
  CommandChannels(const CommandChannels&) = delete;
  CommandChannels& operator=(const CommandChannels&) = delete;

  // --commands PATH: a file, "-" for standard input, a pipe or a FIFO. A
  // directory, or what cannot be opened for reading, is refused with
  // `error` ("PATH: Is a directory"). With `reopen`, a FIFO whose writer
  // closes it is opened again for the next one, so that a window can be
  // driven by one `echo` after another; without, that is its end.
  bool open_commands(const std::string& path, bool reopen, std::string& error);
  // --ipc PATH: a socket only this user can connect to, replacing a socket
  // there that nobody listens on, refusing anything else there.
  bool open_socket(const std::string& path, std::string& error);
  // A descriptor whose readability also ends a wait (a signal's pipe); the
  // caller drains it.
#ifdef _WIN32
  void also_wake_on(int fd);
#else
  void also_wake_on(int fd) { extra_fd_ = fd; }
#endif

  // Waits up to `timeout_ms` (-1: until something comes) and appends what
  // came. False once nothing is left to wait for: the command file has
  // ended and there is no socket.
  bool wait(int timeout_ms, std::vector<ChannelEvent>& events);

  // Any thread: the answer to a line of `source`, without its newline.
  void answer(SourceId source, const std::string& line);
  // Any thread: ends a wait at once.
  void wake();

  bool has_socket() const { return listener_ >= 0; }

#ifdef _WIN32
  struct Queue;  // what the readers' threads share with wait()
#endif

 private:
#ifdef _WIN32
  std::shared_ptr<Queue> queue_;
  void* commands_thread_ = nullptr;
  std::string commands_path_;
  bool announced_ = false;
  int listener_ = -1;  // never a socket here
#else
  struct Client;
  void accept_clients(std::vector<ChannelEvent>& events);
  void read_commands(std::vector<ChannelEvent>& events);
  void read_client(Client& client, std::vector<ChannelEvent>& events);
  void write_answers();
  void reopen_fifo();
  void drop(Client& client);

  std::string commands_path_;
  int commands_fd_ = -1;
  bool commands_owned_ = false;  // not standard input
  bool commands_fifo_ = false, reopen_ = false;
  bool announced_ = false;
  std::string socket_path_;
  dev_t socket_device_ = 0;
  ino_t socket_inode_ = 0;
  int listener_ = -1;
  int extra_fd_ = -1;
  int wake_read_ = -1, wake_write_ = -1;
  SourceId next_client_ = commands_source + 1;

  std::mutex mutex_;  // guards the clients' answers
  std::vector<std::unique_ptr<Client>> clients_;
#endif
};

}  // namespace retrace
