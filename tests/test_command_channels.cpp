// The native ways command lines reach the session: files, FIFOs, standard
// input's kinds, the IPC socket and its clients.
#include "explore/command_channels.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_capture_support.h"

namespace retrace {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// Everything that came until `done` says so, or the hang limit passes.
template <typename Done>
std::vector<ChannelEvent> wait_until(CommandChannels& channels, Done done) {
  // Each wait gets the same list and `done` judges the whole of it, so the slices of 100 only let
  // the 20 s limit be looked at again. A wait that returns false has no source left. The caller is
  // not told why the loop stopped, so the tests check what came.
  std::vector<ChannelEvent> events;
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!done(events) && std::chrono::steady_clock::now() < until)
    if (!channels.wait(100, events)) break;
  return events;
}

std::string bytes_of(const std::vector<ChannelEvent>& events, SourceId source) {
  std::string all;
  for (const ChannelEvent& e : events)
    if (e.kind == ChannelEvent::Kind::bytes && e.source == source) all += e.text;
  return all;
}

bool ended(const std::vector<ChannelEvent>& events, SourceId source) {
  for (const ChannelEvent& e : events)
    if (e.kind == ChannelEvent::Kind::ended && e.source == source) return true;
  return false;
}

// The caller owns the descriptor; -1 means the connection failed. A Unix stream connect completes
// as soon as the listener's backlog takes it, so a test can connect and send on its own thread
// before the channels are waited on.
int connect_to(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void send_all(int fd, const std::string& text) {
  // MSG_NOSIGNAL makes a closed peer a failed send instead of a SIGPIPE that would kill the test
  // program.
  ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// One line from `fd`, waiting for it (a hang limit only).
std::string read_line(int fd) {
  std::string line;
  char c = 0;
  // Bytes are taken one at a time so that nothing after the newline is consumed and the next call
  // starts at the next line. A timeout, an error or the stream's end returns what came so far,
  // perhaps nothing. The limit applies to each byte, not to the line.
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 20000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

TEST(CommandChannels, WhatCannotBeReadIsOneClearError) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    std::string path, error;
  };
  // Linux opens a directory for reading without complaint and fails only the read, so the first
  // case makes open_commands itself find the trouble, not a later wait.
  const Case cases[] = {
      {dir.file("folder"), dir.file("folder") + ": Is a directory"},
      {dir.file("missing.commands"), dir.file("missing.commands") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    CommandChannels channels;
    std::string error;
    EXPECT_FALSE(channels.open_commands(c.path, false, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(CommandChannels, AFileIsOneSourceFromItsFirstByteToItsEnd) {
  TempDir dir;
  std::ofstream(dir.file("a.commands")) << "goto 10\nscreenshot\n";
  CommandChannels channels;
  std::string error;
  ASSERT_TRUE(channels.open_commands(dir.file("a.commands"), false, error)) << error;
  const auto events = wait_until(channels, [](const auto& e) { return ended(e, CommandChannels::commands_source); });
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, ChannelEvent::Kind::opened);
  EXPECT_EQ(events.front().text, dir.file("a.commands"));
  EXPECT_EQ(bytes_of(events, CommandChannels::commands_source), "goto 10\nscreenshot\n");
  std::vector<ChannelEvent> more;
  EXPECT_FALSE(channels.wait(0, more)) << "nothing is left to wait for";
}

TEST(CommandChannels, AFifoTakesOneWriterAfterAnotherWhenAskedTo) {
  for (const bool reopen : {true, false}) {
    SCOPED_TRACE(reopen ? "reopened" : "once");
    TempDir dir;
    const std::string fifo = dir.file("in");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CommandChannels channels;
    std::string error;
    // Opened with no writer yet: the window need not wait for one.
    ASSERT_TRUE(channels.open_commands(fifo, reopen, error)) << error;
    for (const char* line : {"goto 1\n", "goto 2\n"}) {
      // A non-blocking open for writing fails at once with ENXIO when nobody holds the reading
      // end, where a blocking one would hang. Success therefore shows that the channels are
      // reading, and failure in the second round of the once case that they have stopped.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (!reopen && std::string(line) == "goto 2\n") {
        EXPECT_LT(writer, 0) << "nobody reads the FIFO once its first writer has gone";
        if (writer >= 0) ::close(writer);
        break;
      }
      ASSERT_GE(writer, 0);
      ASSERT_EQ(::write(writer, line, 7), 7);
      ::close(writer);
      const auto events = wait_until(channels, [&](const auto& e) {
        return bytes_of(e, CommandChannels::commands_source) == line || ended(e, CommandChannels::commands_source);
      });
      EXPECT_EQ(bytes_of(events, CommandChannels::commands_source), line);
      if (!reopen) {
        // The end can come in the same batch as the bytes or in a later one, so both lists are
        // searched. Waiting for it also places it before the second round's open, which must find
        // no reader.
        const auto rest = wait_until(channels, [](const auto& e) { return ended(e, CommandChannels::commands_source); });
        EXPECT_TRUE(ended(events, CommandChannels::commands_source) || ended(rest, CommandChannels::commands_source));
      }
    }
  }
}

TEST(CommandChannels, EachClientIsASourceOfItsOwnAndHearsItsOwnAnswers) {
  TempDir dir;
  const std::string path = dir.file("ipc");
  CommandChannels channels;
  std::string error;
  ASSERT_TRUE(channels.open_socket(path, error)) << error;
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "only this user may drive it";

  const int a = connect_to(path), b = connect_to(path);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  send_all(a, "status\n");
  send_all(b, "goto 5\nplay");
  ::shutdown(b, SHUT_WR);  // b says all it has to say, then waits for its answers
  std::vector<SourceId> ids;
  const auto events = wait_until(channels, [&](const auto& e) {
    // The predicate sees the full list each time, so the ids are gathered afresh. Clients are
    // accepted in the order they connected, which makes ids[0] a and ids[1] b.
    ids.clear();
    for (const ChannelEvent& x : e)
      if (x.kind == ChannelEvent::Kind::opened) ids.push_back(x.source);
    // b's last line arrives without a newline: the channels pass bytes on as they are. Its ended
    // event means only that b sends no more, not that it can no longer be answered.
    return ids.size() == 2 && !bytes_of(e, ids[0]).empty() && ended(e, ids[1]) && bytes_of(e, ids[1]) == "goto 5\nplay";
  });
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  for (const ChannelEvent& e : events) {
    if (e.kind == ChannelEvent::Kind::opened) {
      EXPECT_EQ(e.source_kind, SourceKind::client);
    }
  }
  EXPECT_EQ(bytes_of(events, ids[0]), "status\n");
  // b's two lines are answered though it has stopped sending; a hears only its own.
  channels.answer(ids[1], "{\"ok\":true}");
  channels.answer(ids[0], "{\"ok\":true,\"period\":0}");
  channels.answer(ids[1], "{\"ok\":false,\"error\":\"x\"}");
  // The reads below block this thread, so another one drives the channels, for about 20 times 50
  // ms at most. This thread leaves `channels` alone until the join.
  std::thread waiter([&] {
    std::vector<ChannelEvent> more;
    for (int i = 0; i < 20; ++i) channels.wait(50, more);
  });
  EXPECT_EQ(read_line(a), "{\"ok\":true,\"period\":0}");
  EXPECT_EQ(read_line(b), "{\"ok\":true}");
  EXPECT_EQ(read_line(b), "{\"ok\":false,\"error\":\"x\"}");
  char c = 0;
  pollfd p{b, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 20000), 1);
  EXPECT_EQ(::read(b, &c, 1), 0) << "once answered, b is let go";
  // Only EXPECTs stand between the thread's start and this join: an ASSERT that returned early
  // would destroy a joinable std::thread, which terminates the program.
  waiter.join();
  ::close(a);
  ::close(b);
}

TEST(CommandChannels, TheSocketsNameIsTakenOnlyFromNobody) {
  TempDir dir;
  {
    // A file there is never replaced.
    std::ofstream(dir.file("file")) << "mine";
    CommandChannels channels;
    std::string error;
    EXPECT_FALSE(channels.open_socket(dir.file("file"), error));
    EXPECT_EQ(error, dir.file("file") + ": exists and is not a socket");
  }
  {
    // A socket that answers belongs to a program still running.
    CommandChannels first;
    std::string error;
    ASSERT_TRUE(first.open_socket(dir.file("live"), error)) << error;
    // `first` is never waited on here, so its being alive has to show without it accepting
    // anything.
    CommandChannels second;
    EXPECT_FALSE(second.open_socket(dir.file("live"), error));
    EXPECT_EQ(error, dir.file("live") + ": another program listens there");
  }
  // That one went with its channels; a socket left behind by a run that
  // ended without removing it is taken.
  EXPECT_FALSE(std::filesystem::exists(dir.file("live")));
  {
    // Closing a bound Unix socket does not remove its name, so bind and close without listen leave
    // a socket file on which every connect is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", dir.file("stale").c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    CommandChannels channels;
    std::string error;
    EXPECT_TRUE(channels.open_socket(dir.file("stale"), error)) << error;
    EXPECT_GE(connect_to(dir.file("stale")), 0);
  }
  {
    CommandChannels channels;
    std::string error;
    // Linux gives sun_path 108 bytes, one of them for the closing NUL, which leaves 107; 200
    // letters are too many whatever the directory's name.
    EXPECT_FALSE(channels.open_socket(dir.file(std::string(200, 'x')), error));
    EXPECT_NE(error.find("a socket's name is at most 107 bytes"), std::string::npos) << error;
  }
}

TEST(CommandChannels, TheLastAnswersGoOutAsTheChannelsClose) {
  // A quit's answer is given just before the program ends.
  TempDir dir;
  // The client outlives the inner block, whose end destroys the channels. No wait follows the
  // answer, so the destructor is the last chance to send it; what was sent stays readable after
  // the other end closes.
  int client = -1;
  {
    CommandChannels channels;
    std::string error;
    ASSERT_TRUE(channels.open_socket(dir.file("ipc"), error)) << error;
    client = connect_to(dir.file("ipc"));
    ASSERT_GE(client, 0);
    send_all(client, "quit\n");
    SourceId id = 0;
    wait_until(channels, [&](const auto& e) {
      for (const ChannelEvent& x : e)
        if (x.kind == ChannelEvent::Kind::bytes) id = x.source;
      return id != 0;
    });
    ASSERT_NE(id, 0u);
    channels.answer(id, "{\"ok\":true}");
  }
  EXPECT_EQ(read_line(client), "{\"ok\":true}");
  ::close(client);
}

TEST(CommandChannels, AClientThatReadsNoneOfItsAnswersIsLetGo) {
  TempDir dir;
  CommandChannels channels;
  std::string error;
  ASSERT_TRUE(channels.open_socket(dir.file("ipc"), error)) << error;
  const int reader = connect_to(dir.file("ipc"));
  ASSERT_GE(reader, 0);
  SourceId id = 0;
  wait_until(channels, [&](const auto& e) {
    for (const ChannelEvent& x : e)
      if (x.kind == ChannelEvent::Kind::opened) id = x.source;
    return id != 0;
  });
  ASSERT_NE(id, 0u);
  const std::string answer(1000, 'a');
  std::vector<ChannelEvent> events;
  // Each answer is 1000 bytes and a newline, 4,004,000 in all, and nothing is read until the loop
  // ends. The loop goes on after the client has been dropped, so answering an id that is gone must
  // do no harm.
  for (int i = 0; i < 4000; ++i) {
    channels.answer(id, answer);
    channels.wait(0, events);
  }
  // Let go: what it gets ends, well short of the 4 MB it was sent.
  std::size_t got = 0;
  char buffer[65536];
  // This read has no time limit: it returns only because the other end was closed, and would hang
  // on a client still connected.
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got += static_cast<std::size_t>(n);
  EXPECT_LT(got, 4000u * 1001u);
  ::close(reader);
}

}  // namespace
}  // namespace retrace
