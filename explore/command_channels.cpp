#include "explore/command_channels.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace retrace {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t read_size = 4096;

std::string system_error(const std::string& what, int error) { return what + ": " + std::strerror(error); }


}  // namespace

struct CommandChannels::Client {
  int fd = -1;
  SourceId id = 0;
  std::string unsent;  // answers not yet written
  // Each line it sends is answered with one: it is let go only once the
  // last has been answered, so that a client may send and stop sending.
  std::uint64_t lines = 0, answers = 0;
  bool partial = false;  // bytes since its last newline
  bool read_ended = false;
  bool gone = false;  // let go: nothing more is read or written
};

CommandChannels::CommandChannels() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
}

CommandChannels::~CommandChannels() {
  // The last answers (a quit's, say) go out if the clients can take them now.
  write_answers();
  for (const auto& client : clients_)
    if (client->fd >= 0) ::close(client->fd);
  if (listener_ >= 0) {
    ::close(listener_);
    // Only the socket made here: another may have taken the name since.
    struct stat st {};
    if (::lstat(socket_path_.c_str(), &st) == 0 && st.st_dev == socket_device_ && st.st_ino == socket_inode_)
      ::unlink(socket_path_.c_str());
  }
  if (commands_owned_ && commands_fd_ >= 0) ::close(commands_fd_);
  if (wake_read_ >= 0) ::close(wake_read_);
  if (wake_write_ >= 0) ::close(wake_write_);
}

bool CommandChannels::open_commands(const std::string& path, bool reopen, std::string& error) {
  commands_path_ = path;
  reopen_ = reopen;
  if (path == "-") {
    commands_fd_ = STDIN_FILENO;
    struct stat st {};
    if (::fstat(commands_fd_, &st) != 0) {
      error = system_error("standard input", errno);
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      error = "standard input: " + std::string(std::strerror(EISDIR));
      return false;
    }
    return true;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = system_error(path, errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = system_error(path, EISDIR);
    return false;
  }
  commands_fifo_ = S_ISFIFO(st.st_mode);
  // A FIFO is opened without waiting for its writer: the window opens, and
  // the lines come when someone writes them.
  commands_fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (commands_fifo_ ? O_NONBLOCK : 0));
  if (commands_fd_ < 0) {
    error = system_error(path, errno);
    return false;
  }
  commands_owned_ = true;
  return true;
}

bool CommandChannels::open_socket(const std::string& path, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    error = path + ": a socket's name is at most " + std::to_string(sizeof address.sun_path - 1) + " bytes";
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = path + ": exists and is not a socket";
      return false;
    }
    // A socket left by a run that ended without removing it is replaced;
    // one that answers belongs to a program still running.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answers = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0) ::close(probe);
    if (answers) {
      error = path + ": another program listens there";
      return false;
    }
    ::unlink(path.c_str());
  }
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    error = system_error(path, errno);
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    return false;
  }
  // The lines it takes save files and drive the window as this user: only
  // this user may connect. Nobody can before listen().
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(listener_, 16) != 0 || ::lstat(path.c_str(), &st) != 0) {
    error = system_error(path, errno);
    ::close(listener_);
    listener_ = -1;
    ::unlink(path.c_str());
    return false;
  }
  socket_path_ = path;
  socket_device_ = st.st_dev;
  socket_inode_ = st.st_ino;
  return true;
}

void CommandChannels::answer(SourceId source, const std::string& line) {
  if (source == commands_source) {
    // A command file's status: standard output, a line at once.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    for (const auto& client : clients_) {
      if (client->id != source || client->gone) continue;
      client->unsent += line;
      client->unsent += '\n';
      ++client->answers;
    }
  }
  wake();
}

void CommandChannels::wake() {
  if (wake_write_ < 0) return;
  const char byte = 1;
  // A full pipe already wakes the waiter.
  [[maybe_unused]] const ssize_t written = ::write(wake_write_, &byte, 1);
}

bool CommandChannels::wait(int timeout_ms, std::vector<ChannelEvent>& events) {
  if (!announced_ && commands_fd_ >= 0) {
    // The command file is a source from the start, before its first bytes.
    announced_ = true;
    events.push_back({ChannelEvent::Kind::opened, commands_source, SourceKind::script,
                      commands_path_ == "-" ? std::string("commands") : commands_path_, Clock::now()});
  }
  write_answers();
  if (commands_fd_ < 0 && listener_ < 0) return false;
  std::vector<pollfd> fds;
  fds.push_back({wake_read_, POLLIN, 0});
  fds.push_back({extra_fd_, POLLIN, 0});
  fds.push_back({commands_fd_, POLLIN, 0});
  fds.push_back({listener_, POLLIN, 0});
  {
    std::lock_guard lock(mutex_);
    for (const auto& client : clients_)
      fds.push_back({client->gone ? -1 : client->fd,
                     static_cast<short>((client->read_ended ? 0 : POLLIN) | (client->unsent.empty() ? 0 : POLLOUT)), 0});
  }
  if (::poll(fds.data(), fds.size(), timeout_ms) < 0) return true;  // a signal: the caller looks
  if (fds[0].revents != 0) {
    char drain[64];
    while (::read(wake_read_, drain, sizeof drain) > 0) {
    }
  }
  if (fds[2].revents != 0) read_commands(events);
  if (fds[3].revents != 0) accept_clients(events);
  for (std::size_t i = 4; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    Client* client = nullptr;
    {
      std::lock_guard lock(mutex_);
      for (const auto& c : clients_)
        if (c->fd == fds[i].fd) client = c.get();
    }
    if (client == nullptr) continue;
    bool reading = false;
    {
      std::lock_guard lock(mutex_);
      reading = !client->read_ended && !client->gone;
    }
    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && reading) read_client(*client, events);
  }
  write_answers();
  // Clients that have sent their last line and been answered go.
  std::lock_guard lock(mutex_);
  for (auto it = clients_.begin(); it != clients_.end();) {
    Client& c = **it;
    if (c.gone || (c.read_ended && c.unsent.empty() && c.answers >= c.lines)) {
      ::close(c.fd);
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
  return true;
}

void CommandChannels::read_commands(std::vector<ChannelEvent>& events) {
  const auto now = Clock::now();
  char buffer[read_size];
  const ssize_t n = ::read(commands_fd_, buffer, sizeof buffer);
  if (n > 0) {
    events.push_back({ChannelEvent::Kind::bytes, commands_source, SourceKind::script, std::string(buffer, n), now});
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n == 0 && commands_fifo_ && reopen_) {
    reopen_fifo();
    return;
  }
  // The end, or a read that failed: the lines so far are all there are.
  if (n < 0) std::fprintf(stderr, "retrace: %s\n", system_error(commands_path_, errno).c_str());
  events.push_back({ChannelEvent::Kind::ended, commands_source, SourceKind::script, {}, now});
  if (commands_owned_) ::close(commands_fd_);
  commands_fd_ = -1;
}

void CommandChannels::reopen_fifo() {
  // Its writer has closed it: open it again for the next writer. A FIFO
  // opened without one does not report a hang-up until one has come and
  // gone, so this waits quietly.
  ::close(commands_fd_);
  commands_fd_ = ::open(commands_path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

void CommandChannels::accept_clients(std::vector<ChannelEvent>& events) {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    std::lock_guard lock(mutex_);
    if (clients_.size() >= static_cast<std::size_t>(most_clients)) {
      static constexpr char full[] = "{\"ok\":false,\"error\":\"too many clients\"}\n";
      [[maybe_unused]] const ssize_t written = ::send(fd, full, sizeof full - 1, MSG_NOSIGNAL);
      ::close(fd);
      continue;
    }
    auto client = std::make_unique<Client>();
    client->fd = fd;
    client->id = next_client_++;
    events.push_back({ChannelEvent::Kind::opened, client->id, SourceKind::client, socket_path_, Clock::now()});
    clients_.push_back(std::move(client));
  }
}

void CommandChannels::read_client(Client& client, std::vector<ChannelEvent>& events) {
  char buffer[read_size];
  const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
  if (n > 0) {
    {
      std::lock_guard lock(mutex_);
      for (ssize_t i = 0; i < n; ++i) client.lines += buffer[i] == '\n';
      client.partial = buffer[n - 1] != '\n';
    }
    events.push_back({ChannelEvent::Kind::bytes, client.id, SourceKind::client, std::string(buffer, n), Clock::now()});
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  {
    std::lock_guard lock(mutex_);
    if (client.partial) ++client.lines;  // its last line, without a newline
    client.partial = false;
    client.read_ended = true;
  }
  events.push_back({ChannelEvent::Kind::ended, client.id, SourceKind::client, {}, Clock::now()});
  if (n < 0) drop(client);
}

void CommandChannels::drop(Client& client) {
  std::lock_guard lock(mutex_);
  client.gone = true;
  client.unsent.clear();
}

void CommandChannels::write_answers() {
  std::lock_guard lock(mutex_);
  for (const auto& client : clients_) {
    Client& c = *client;
    while (!c.gone && !c.unsent.empty()) {
      const ssize_t n = ::send(c.fd, c.unsent.data(), c.unsent.size(), MSG_NOSIGNAL);
      if (n > 0) {
        c.unsent.erase(0, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EINTR)) continue;
      if (n < 0 && errno == EAGAIN && c.unsent.size() <= most_unread_answers) break;
      // Gone, or reading none of its answers: let go.
      c.gone = true;
      c.unsent.clear();
    }
  }
}

}  // namespace retrace
