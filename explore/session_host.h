#pragma once
// Explore mode's session on a thread of its own, for a front end whose own
// thread takes the input and shows the pictures (the window, the terminal).
// The session's thread makes each picture when it is due and runs the engine
// ahead in the time between, so that a seek never waits for a draw nor a
// draw for a seek; the command channels' lines reach it from a thread of
// their own as they arrive.
//
// The front end's SessionFrontEnd is called on the session's thread; it
// hands what it must do itself (draw a picture, go fullscreen) to its own
// thread, and its input comes back through post().

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/seek_engine.h"
#include "session/explore_session.h"

namespace retrace {

class CommandChannels;

class SessionHost {
 public:
  using Clock = std::chrono::steady_clock;
  using Task = std::function<void(ExploreSession&)>;

  // Starts the session's thread, which runs `engine` ahead until begin(),
  // and with `channels` (or null) the thread that reads their lines.
  // `on_done` is called on the session's thread when the session ends.
  SessionHost(std::unique_ptr<SeekEngine> engine, SessionFrontEnd& front_end, CommandChannels* channels,
              std::function<void()> on_done);
  ~SessionHost();  // stops and joins both threads
  SessionHost(const SessionHost&) = delete;
  SessionHost& operator=(const SessionHost&) = delete;

  // Makes the session, whose play clock starts at `now`, and runs it.
  void begin(const SessionSettings& settings, Clock::time_point now);
  // Any thread: runs `task` on the session's thread before its next run
  // (an input, which carries the time it came).
  void post(Task task);
  // Any thread: whether the session has ended, and with which status.
  bool done() const;
  int exit_status() const;
  // Stops both threads (at the latest after the line the session is at);
  // afterwards the session can be read.
  void stop();
  const ExploreSession* session() const { return session_.get(); }

 private:
  void run();
  void read_channels();

  std::unique_ptr<SeekEngine> engine_;  // until begin()
  SessionFrontEnd& front_;
  CommandChannels* channels_;
  std::function<void()> on_done_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Task> tasks_;
  bool begun_ = false, stop_ = false, done_ = false;
  int status_ = 0;
  SessionSettings settings_;
  Clock::time_point begin_at_{};
  std::unique_ptr<ExploreSession> session_;  // the session's thread's alone while it runs

  std::thread thread_;
  std::thread reader_;
};

}  // namespace retrace
